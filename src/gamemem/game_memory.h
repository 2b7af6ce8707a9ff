// The one word read of game memory, over whichever source the last load opened.
#pragma once

#include <cstdint>
#include <optional>

#include "app/session.h"

namespace visograft {

// A word of console memory; nothing when the read did not reach the console.
std::optional<uint32_t> ReadConsoleWord(const Session& session, uint32_t address);

// The same, but nothing when the console read did not reach the console, so that a load can
// stop instead of going on with words that were never read.
inline std::optional<uint32_t> TryReadGameWord(const Session& session, uint32_t address) {
  if (session.ActiveSource == GameSource::Emulator) return session.saveState.ReadWord(address);
  return ReadConsoleWord(session, address);
}

// The console's (big-endian) word at a physical game address. Never fails: an unreadable word
// is 0 on a save state; on the console the link has already told the user, and the word is 0.
inline uint32_t ReadGameWord(const Session& session, uint32_t address) {
  return TryReadGameWord(session, address).value_or(0);
}

}  // namespace visograft
