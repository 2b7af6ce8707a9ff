// CMainDlg, the load from a running emulator: the user's emulators that hold a game, found by
// their programs' names, and the servers of RetroArch and ares on this machine, offered in one
// list. The chosen one is read by the window's job as a save state is, and "Write New Textures"
// then writes into it.
#include <memory>
#include <string>
#include <vector>

#include "app/load_textures.h"
#include "live/gdb_source.h"
#include "live/live_source_word.h"
#include "live/retroarch_source.h"
#include "live/running_emulators.h"
#include "textures/state_game.h"
#include "ui/dialog_answerer.h"
#include "ui/main_dlg.h"
#include "ui/qt_front_end.h"

namespace visograft {

namespace {

constexpr const char* kRunningCaption = "Load From Running Emulator";

// The list names each emulator's game as "second game", "first game, build E".
std::optional<std::string> GameOf(MemorySource& memory) { return NameKnownGame(memory); }

// A source opened on the worker from one of the words the command line takes.
LoadRequest LoadOfWord(const std::string& word) {
  LoadRequest request{GameSource::RunningEmulator, {}, {}};
  request.openSource = [word]() -> Result<std::unique_ptr<MemorySource>> {
    auto opened = OpenLiveSource(word, NameGame(GameOf));
    if (!opened) return Result<std::unique_ptr<MemorySource>>::Fail(opened.message());
    return std::unique_ptr<MemorySource>(std::move(opened.value()));
  };
  return request;
}

}  // namespace

void CMainDlg::OnLoadFromRunningEmulator() {
  if (!IdleSession() || !MayDiscardUnwritten([this] { OnLoadFromRunningEmulator(); })) return;
  // Finding reads only the memory of the user's own processes of known emulators, and takes a
  // fraction of a second: the window asks here, on its own thread, as it does for a file.
  std::vector<RunningEmulator> running = FindRunningEmulators(GameOf);
  std::vector<std::string> items;
  std::vector<LoadRequest> loads;
  std::string without;
  for (RunningEmulator& emulator : running) {
    if (!emulator.source) {
      without += "\r\n" + emulator.Line() + ": " + emulator.refusal;
      continue;
    }
    items.push_back(emulator.Line());
    // The memory found here is the memory loaded: shared, since a request is copied into the job.
    auto found = std::make_shared<std::unique_ptr<ProcessMemorySource>>(std::move(emulator.source));
    LoadRequest request{GameSource::RunningEmulator, {}, {}};
    request.openSource = [found]() -> Result<std::unique_ptr<MemorySource>> {
      if (!*found) return Result<std::unique_ptr<MemorySource>>::Fail("That emulator's memory was loaded already.");
      return std::unique_ptr<MemorySource>(std::move(*found));
    };
    loads.push_back(std::move(request));
  }
  items.push_back("RetroArch's network commands on this machine (port " +
                  std::to_string(RetroArchSource::kDefaultPort) + ")");
  loads.push_back(LoadOfWord("retroarch"));
  items.push_back("ares's GDB server on this machine (port " + std::to_string(GdbSource::kDefaultPort) + ")");
  loads.push_back(LoadOfWord("gdb"));

  std::string text = loads.size() > 2 ? "Choose the running emulator to read the faces from."
                                      : "None of your processes is an emulator holding a game. RetroArch and ares "
                                        "can be reached through their servers once these are turned on.";
  if (!without.empty()) text += "\r\n\r\nWithout a game this program knows:" + without;
  std::optional<size_t> chosen = dialogs_.ChooseItem({text, kRunningCaption, true}, items, this);
  if (!chosen || *chosen >= loads.size()) return;
  StartLoad(loads[*chosen]);
}

}  // namespace visograft
