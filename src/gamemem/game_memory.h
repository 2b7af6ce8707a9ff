// The one word read of game memory, over whichever source the last load opened.
#pragma once

#include <cstdint>

namespace visograft {

struct Session;

// The console's (big-endian) word at a physical game address. Never fails: an unreadable word
// is 0 on a save state; on the console the link has already told the user.
uint32_t ReadGameWord(const Session& session, uint32_t address);

}  // namespace visograft
