// The one word read of game memory, over whichever source the last load opened.
#pragma once

#include <cstdint>
#include <optional>

namespace visograft {

struct Session;

// The console's (big-endian) word at a physical game address. Never fails: an unreadable word
// is 0 on a save state; on the console the link has already told the user, and the word is 0.
uint32_t ReadGameWord(const Session& session, uint32_t address);

// The same, but nothing when the console read did not reach the console, so that a load can
// stop instead of going on with words that were never read.
std::optional<uint32_t> TryReadGameWord(const Session& session, uint32_t address);

}  // namespace visograft
