// Where a load reads game memory: the radio buttons of the main window (a save state or the
// console), or a running emulator chosen from the File menu.
#pragma once

namespace visograft {

enum class GameSource : int { Emulator = 0, Console = 1, RunningEmulator = 2 };

}  // namespace visograft
