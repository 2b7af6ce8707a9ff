// Where a load reads game memory: the radio buttons of the main window, and the source of the
// last load, which decides where the write-back goes.
#pragma once

namespace visograft {

enum class GameSource : int { Emulator = 0, Console = 1 };

}  // namespace visograft
