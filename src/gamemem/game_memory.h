// The one word read of game memory, over whichever source the last load opened.
#pragma once

#include <cstdint>

#include "app/session.h"

namespace visograft {

uint32_t ReadConsoleWord(const Session& session, uint32_t address);

// The console's (big-endian) word at a physical game address. Never fails: an unreadable word
// is 0 on a save state; on the console the link has already told the user.
inline uint32_t ReadGameWord(const Session& session, uint32_t address) {
  if (session.ActiveSource == GameSource::Emulator) return session.saveState.ReadWord(address);
  return ReadConsoleWord(session, address);
}

}  // namespace visograft
