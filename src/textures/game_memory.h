// The one word read of game memory, over whichever source the last load opened: a save state
// read into memory, or the console on the link.
#pragma once

#include <cstdint>
#include <optional>

#include "console/console_access.h"
#include "savestate/save_state.h"

namespace visograft {

struct GameMemory {
  const SaveStateFile* saveState = nullptr;  // set: words come from the save state
  ConsoleAccess* console = nullptr;          // else from the console, when there is one

  // The console's (big-endian) word at a physical game address; nothing when the read did not
  // reach the console, so that a load can stop instead of going on with words never read.
  std::optional<uint32_t> TryReadWord(uint32_t address) const {
    if (saveState != nullptr) return saveState->ReadWord(address);
    return ReadConsoleWord(address);
  }
  // Never fails: an unreadable word is 0 on a save state; on the console the link has already
  // reported it, and the word is 0.
  uint32_t ReadWord(uint32_t address) const { return TryReadWord(address).value_or(0); }

  std::optional<uint32_t> ReadConsoleWord(uint32_t address) const;
};

}  // namespace visograft
