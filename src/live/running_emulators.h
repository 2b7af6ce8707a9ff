// The emulators a user runs, found by program name among the user's own processes: the one list
// of emulators `running` knows, and the choice of the one that holds a game. Only the memory of
// processes on that list is ever read.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "live/live_source.h"
#include "live/process_memory.h"

namespace visograft {

struct KnownEmulator {
  std::string label;               // as a list shows it: "mupen64plus", "Project 64 under Wine"
  std::vector<std::string> names;  // its programs' file names, as the system shows them
};

// mupen64plus, Rosalie's Mupen GUI, simple64, gopher64, ares, RetroArch, Project 64 under Wine.
const std::vector<KnownEmulator>& KnownEmulators();
// The label of the known emulator whose program this is, by its name as the system keeps it
// (15 characters at most) or the file name it was started as; nothing for any other program.
std::optional<std::string> KnownEmulatorFor(std::string_view programName, std::string_view startedAs);

struct RunningEmulator {
  pid_t pid = 0;
  std::string label;                            // of the known emulator
  std::unique_ptr<ProcessMemorySource> source;  // opened on its game, when it holds one
  std::string refusal;                          // why not, when it holds none or may not be read

  // "pid 4242 mupen64plus (second game)".
  std::string Line() const;
};

// The user's own processes whose program is a known emulator, each with its game or the reason
// it has none. The processes are those of the real user of this program, whatever rights it has.
std::vector<RunningEmulator> FindRunningEmulators(const NameGame& nameGame);
// The one emulator of those that holds a game, taken out of the list; a sentence when none runs,
// none holds a game, or several do (with each one's pid, program and game, and how to name one).
Result<std::unique_ptr<ProcessMemorySource>> ChooseRunningEmulator(std::vector<RunningEmulator> running);

}  // namespace visograft
