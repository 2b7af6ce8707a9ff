/*
 * Lists this user's running processes whose names match a known emulator, and tries to open the
 * game memory of each. FindRunningEmulators compares each process's kernel name, and the file name
 * of its command line's first word, with KnownEmulators. It then calls ProcessMemorySource::Open
 * on each match, keeping the source or its refusal. ChooseRunningEmulator takes that list and
 * gives back the one source that holds a game, or a sentence naming what was found.
 */
#include "live/running_emulators.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "live/process_access.h"

namespace visograft {

namespace {

// The system keeps 15 characters of a program's name.
constexpr size_t kProgramNameLength = 15;

bool SameName(std::string_view a, std::string_view b) {
  // Equal length, and letters alike but for case byte by byte; the cast to uint8_t keeps a
  // negative char away from tolower.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
         });
}

// The file name of the first word of a command line: after its last '/' or, for a Windows
// program under Wine, its last '\'.
std::string_view FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string StartedAs(pid_t pid) {
  std::string commandLine;
  if (ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline", commandLine) != 0) return "";
  // cmdline holds the arguments separated by NUL bytes, and c_str() ends the view at the first,
  // the program as started; on failure the empty name matches none of the known names.
  return std::string(FileNameOf(std::string_view(commandLine.c_str())));
}

}  // namespace

const std::vector<KnownEmulator>& KnownEmulators() {
  static const std::vector<KnownEmulator> known = {
      {"mupen64plus", {"mupen64plus", "mupen64plus-gui"}},
      {"Rosalie's Mupen GUI", {"RMG"}},
      {"simple64", {"simple64", "simple64-gui"}},
      {"gopher64", {"gopher64"}},
      {"ares", {"ares"}},
      {"RetroArch", {"retroarch"}},
      {"Project 64 under Wine", {"Project64.exe"}},
  };
  return known;
}

std::optional<std::string> KnownEmulatorFor(std::string_view programName, std::string_view startedAs) {
  for (const KnownEmulator& emulator : KnownEmulators())
    for (const std::string& name : emulator.names) {
      // The kernel keeps only the first 15 characters, so each known name is cut alike before the
      // comparison; the command line's file name is compared whole.
      const std::string_view kept = std::string_view(name).substr(0, kProgramNameLength);
      if (SameName(programName, kept) || SameName(startedAs, name)) return emulator.label;
    }
  return std::nullopt;
}

std::string RunningEmulator::Line() const {
  // As "pid 1234 RetroArch (name)", with the game's name only when the memory was opened.
  std::string line = "pid " + std::to_string(pid) + " " + label;
  if (source) line += " (" + source->gameName() + ")";
  return line;
}

std::vector<RunningEmulator> FindRunningEmulators(const NameGame& nameGame) {
  std::vector<RunningEmulator> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  const uid_t user = ::getuid();
  const pid_t self = ::getpid();
  std::vector<pid_t> emulators;
  std::vector<std::string> labels;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    // Only all-digit entries are processes; more than nine digits is passed over, so stol and the
    // pid_t cast cannot overflow.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (name.size() > 9) continue;
    const pid_t pid = pid_t(std::stol(name));
    struct stat info {};
    // Another user's process is passed over before anything of it is read, its name included.
    if (pid == self || ::stat(("/proc/" + name).c_str(), &info) != 0 || info.st_uid != user) continue;
    if (std::optional<std::string> label = KnownEmulatorFor(ProgramName(pid), StartedAs(pid))) {
      emulators.push_back(pid);
      labels.push_back(*label);
    }
  }
  ::closedir(proc);

  // Each match is opened in turn; a failure keeps its sentence as refusal for
  // ChooseRunningEmulator.
  for (size_t i = 0; i < emulators.size(); ++i) {
    RunningEmulator emulator{emulators[i], labels[i], nullptr, ""};
    auto source = ProcessMemorySource::Open(emulators[i], nameGame);
    if (source)
      emulator.source = std::move(source.value());
    else
      emulator.refusal = source.message();
    found.push_back(std::move(emulator));
  }
  // By pid, so lines come in that order and "the first" below is the lowest pid.
  std::sort(found.begin(), found.end(),
            [](const RunningEmulator& a, const RunningEmulator& b) { return a.pid < b.pid; });
  return found;
}

Result<std::unique_ptr<ProcessMemorySource>> ChooseRunningEmulator(std::vector<RunningEmulator> running) {
  using Chosen = Result<std::unique_ptr<ProcessMemorySource>>;
  // Nothing found: the sentence names every known emulator by its label.
  if (running.empty()) {
    std::string names;
    for (const KnownEmulator& emulator : KnownEmulators()) names += (names.empty() ? "" : ", ") + emulator.label;
    return Chosen::Fail("No emulator this program knows is running as you (" + names +
                        "). Start one with a game, or name the process: pid:<PID>.");
  }
  std::vector<RunningEmulator*> withGame;
  for (RunningEmulator& emulator : running)
    if (emulator.source) withGame.push_back(&emulator);
  // One emulator with a game: its source is taken, and the others are dropped with the list.
  if (withGame.size() == 1) return std::move(withGame.front()->source);
  if (withGame.empty()) {
    std::string text = "No emulator running holds a game this program knows:";
    for (const RunningEmulator& emulator : running) text += " " + emulator.Line() + ": " + emulator.refusal;
    // Each refusal is a sentence of its own, ending in its full stop.
    return Chosen::Fail(text);
  }
  std::string text = "Several emulators hold a game:";
  for (size_t i = 0; i < withGame.size(); ++i) text += (i == 0 ? " " : "; ") + withGame[i]->Line();
  text += ". Name the one to use as pid:<PID>, as pid:" + std::to_string(withGame.front()->pid) + " for the first.";
  return Chosen::Fail(text);
}

}  // namespace visograft
