// The console of a session whose last load read it, for tests that look at the link or stand in
// for it.
#pragma once

#include <memory>

#include "app/session.h"
#include "console/console_source.h"

namespace visograft::testing {

// The console commands of the session's source, or of the link it keeps open; null when neither
// is a console.
inline ConsoleAccess* SessionConsole(Session& session) {
  auto* source = dynamic_cast<ConsoleSource*>(session.source.get());
  if (source == nullptr) source = dynamic_cast<ConsoleSource*>(session.openLink.get());
  return source != nullptr ? &source->console() : nullptr;
}

inline void SetSessionConsole(Session& session, std::unique_ptr<ConsoleAccess> console) {
  session.source = std::make_unique<ConsoleSource>(std::move(console));
}

inline std::unique_ptr<ConsoleAccess> TakeSessionConsole(Session& session) {
  auto* source = dynamic_cast<ConsoleSource*>(session.source.get());
  return source != nullptr ? source->TakeConsole() : nullptr;
}

inline bool LoadedFromConsole(const Session& session) {
  return session.source != nullptr && session.source->Kind() == "console";
}

}  // namespace visograft::testing
