#include "app/load_textures.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/console_opening.h"
#include "app/front_end.h"
#include "app/session.h"
#include "app/settings_file.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "pictures/texture_bitmap.h"
#include "textures/texture_scan.h"

namespace visograft {

namespace {

constexpr uint32_t kCartridgeBuildAddress = 0xB000000E;
constexpr uint32_t kCartridgeNameAddress = 0xB0000020;
constexpr uint8_t kConsoleNameBytes[4] = {'B', 'R', 'S', 'W'};

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A state without a ROM header: the one game its memory fits, or the one the user picks among
// several. Nothing, with the reason shown, when neither decides.
std::optional<GameCandidate> GameFromMemory(const SaveStateFile& state, const GameChoice& choice, FrontEnd& frontEnd) {
  const std::vector<GameCandidate> candidates = ApplyGameChoice(GameCandidatesFromMemory(state), choice);
  if (candidates.size() == 1) return candidates.front();
  if (candidates.size() > 1) {
    std::vector<std::string> names;
    for (const GameCandidate& candidate : candidates) names.push_back(CandidateName(candidate));
    std::optional<size_t> picked = frontEnd.ChooseGame(names);
    if (picked && *picked < candidates.size()) return candidates[*picked];
  }
  frontEnd.ShowMessage({UndecidedGameMessage(candidates), "Invalid File", true});
  return std::nullopt;
}

// The Emulator branch up to the scan range: check and read the save state.
// given: the file's bytes when the caller has read them already.
std::optional<ScanRange> OpenSaveState(Session& session, FrontEnd& frontEnd, const std::string& path,
                                       CommandOutcome& outcome, std::optional<SaveStateFile> given = std::nullopt) {
  const std::string previousPath = session.LoadedStatePath;
  if (!given && !FileExists(path)) {
    // A mistyped name changes nothing: the list still shows the previous file's faces, and the
    // next write-back must build from that file, not from one that is not there.
    frontEnd.ShowMessage({"Invalid File Specified", "It Doesn't Exist", true});
    outcome = CommandOutcome::Refused;
    return std::nullopt;
  }
  session.LoadedStatePath = path;

  // A file we cannot use must not leave the next write pointing at it.
  auto state = given ? Result<SaveStateFile>(std::move(*given)) : ReadSaveStateFile(path);
  if (!state) {
    session.LoadedStatePath = previousPath;
    frontEnd.ShowMessage({state.message(), "Invalid File", true});
    outcome = CommandOutcome::Refused;
    return std::nullopt;
  }
  std::optional<GameCandidate> game;
  if (state->hasRomHeader()) {
    // A file with a magic word is known by its content, whatever its name.
    const std::string extension = FileExtension(path);
    std::optional<GameKind> kind = RecognizeSaveState(state->recognisedByContent() ? "pj" : extension, state->NameWord());
    if (!kind) {
      session.LoadedStatePath = previousPath;
      frontEnd.ShowMessage({FileStem(path) + "." + extension + " is not\r\n a Brasswing PJ64 Save", "Invalid File", true});
      outcome = CommandOutcome::Refused;
      return std::nullopt;
    }
    game = GameCandidate{*kind, BuildFromCountryCode(state->CountryCode())};
  } else {
    game = GameFromMemory(state.value(), session.gameChoice, frontEnd);
    if (!game) {
      session.LoadedStatePath = previousPath;
      outcome = CommandOutcome::Refused;
      return std::nullopt;
    }
  }

  // The image is whole (a state cut inside it is refused), but the part after it may be missing:
  // the faces can be shown and saved, and the user hears now that the write-back will refuse.
  if (state->recognisedByContent() && !state->packed()) {
    const size_t end = state->StateEnd(MemoryImageSize(game->game));
    if (state->bytes().size() < end)
      frontEnd.ShowMessage({Format("%s ends %zu bytes before a save state of this game does: its faces can be listed, "
                                   "shown and saved, but writing new faces back into it will be refused.",
                                   path.c_str(), end - state->bytes().size()),
                            std::nullopt, true});
  }
  session.LoadedGame = game->game;
  session.ActiveSource = GameSource::Emulator;
  // Kept until the next load: the write-back builds from these very bytes.
  session.saveState = std::move(state.value());
  if (game->game == GameKind::SecondGame) {
    session.lastLoad = {std::nullopt, {kSecondGameScanStart, kSecondGameScanEnd}};
  } else {
    session.lastLoad = {game->build, ReadFirstGameBounds(session.Memory(), game->build)};
  }
  return session.lastLoad.range;
}

// The Console branch up to the scan range: read the cartridge header over the link.
std::optional<ScanRange> OpenConsoleSource(Session& session, FrontEnd& frontEnd, CommandOutcome& outcome) {
  if (session.console == nullptr) {
    auto opened = OpenConsole(session.linkOptions, frontEnd, session.gameChoice);
    if (!opened) {
      frontEnd.ShowMessage({opened.message(), std::nullopt, true});
      outcome = CommandOutcome::Refused;
      return std::nullopt;
    }
    session.console = std::move(opened.value());
  }
  session.console->BeginJob();
  outcome = CommandOutcome::Refused;
  uint8_t build[2] = {0, 0};
  uint8_t name[4] = {0, 0, 0, 0};
  // A read that did not reach the console ends the load: the user has seen "Comms Timeout!",
  // and bytes that never came must not decide the game.
  if (!session.console->ReadBlock(kCartridgeBuildAddress, 2, build)) return std::nullopt;
  if (!session.console->ReadBlock(kCartridgeNameAddress, 4, name)) return std::nullopt;
  if (!std::equal(std::begin(name), std::end(name), std::begin(kConsoleNameBytes))) {
    // Not the first game: show the fixed bounds, and keep the previous load rather than scan
    // with another load's game and source.
    frontEnd.SetStatus("400000 200000");
    return std::nullopt;
  }
  const GameBuild gameBuild = BuildFromConsoleBytes(build[0], build[1]);
  uint32_t endAsRead = 0;
  std::optional<ScanRange> range =
      TryReadFirstGameBounds(GameMemory{nullptr, session.console.get()}, gameBuild, &endAsRead);
  // On failure the table and the write-back still belong to the previous load.
  if (!range) return std::nullopt;
  session.LoadedGame = GameKind::FirstGame;
  session.ActiveSource = GameSource::Console;
  session.saveState = SaveStateFile();
  frontEnd.SetStatus(Format("%X %X", endAsRead, range->start));
  session.lastLoad = {gameBuild, *range};
  outcome = CommandOutcome::Done;
  return range;
}

CommandOutcome Scan(Session& session, FrontEnd& frontEnd, ScanRange range, CommandOutcome outcome, JobControl* job) {
  session.cache.RemoveFiles(session.TextureCount);
  session.TextureCount = 0;
  session.originals.Forget();
  session.cache.EnsureFolder();

  const bool firstGame = session.LoadedGame == GameKind::FirstGame;
  const bool console = session.ActiveSource == GameSource::Console;
  ScanHooks hooks;
  hooks.job = job;
  hooks.beforeRecord = [&](int index, uint32_t cursor, uint32_t word) {
    if (firstGame && console && index % 7 == 0) {
      const uint32_t pause = SleepPauseMs(ReadSleepSetting(session.ExeFolder, frontEnd));
      if (pause != 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    if (firstGame) frontEnd.SetStatus(Format("%X %X", cursor, word));
  };
  hooks.recordMade = [&session](int index) {
    if (session.cache.enabled()) {
      const TextureRecord& record = session.TextureTable[index];
      // A cache bitmap that cannot be written shows as a blank thumbnail; the load goes on.
      (void)WriteTextureBitmap(record.width, record.height, 16, record.texels, record.palette,
                               session.cache.CacheBitmapPath(index), record.format);
    }
    if (session.recordMade) session.recordMade(index);
  };
  const ScanEnd end =
      ScanForTextures(session.Memory(), session.LoadedGame, range, session.Table(), session.TextureCount, hooks);

  frontEnd.RebuildTextureList();
  if (end == ScanEnd::Cancelled) outcome = CommandOutcome::Cancelled;
  if (console) {
    if (end == ScanEnd::ConsoleSilent) {
      // The console stopped answering and the user has been told once; the records read so far
      // stay, and a return sent now would only time out again.
      outcome = CommandOutcome::Refused;
    } else if (!session.console->ReturnToGame()) {
      // A cancelled load ends like a whole one: the game goes on.
      frontEnd.ShowMessage({"Failed to return", std::nullopt, false});
      outcome = CommandOutcome::Refused;
    }
  }
  // The list keeps what the scan made before it ended; the status line says when that is not
  // the whole range.
  std::string status = Format("%d Textures Found.", session.TextureCount);
  if (end == ScanEnd::ConsoleSilent) status += " The console stopped answering; the list is incomplete.";
  if (end == ScanEnd::Cancelled) status += " The load was cancelled; the list is incomplete.";
  frontEnd.SetStatus(status);
  return outcome;
}

}  // namespace

CommandOutcome LoadFromSaveState(Session& session, FrontEnd& frontEnd, const std::string& path, JobControl* job) {
  CommandOutcome outcome = CommandOutcome::Done;
  std::optional<ScanRange> range = OpenSaveState(session, frontEnd, path, outcome);
  if (!range) return outcome;
  return Scan(session, frontEnd, *range, outcome, job);
}

CommandOutcome LoadFromSaveStateBytes(Session& session, FrontEnd& frontEnd, const std::string& path,
                                      SaveStateFile state, JobControl* job) {
  CommandOutcome outcome = CommandOutcome::Done;
  std::optional<ScanRange> range = OpenSaveState(session, frontEnd, path, outcome, std::move(state));
  if (!range) return outcome;
  return Scan(session, frontEnd, *range, outcome, job);
}

CommandOutcome LoadFromConsole(Session& session, FrontEnd& frontEnd, JobControl* job) {
  CommandOutcome outcome = CommandOutcome::Done;
  std::optional<ScanRange> range = OpenConsoleSource(session, frontEnd, outcome);
  if (!range) return outcome;
  return Scan(session, frontEnd, *range, outcome, job);
}

std::optional<LoadRequest> AskWhatToLoad(FrontEnd& frontEnd) {
  if (frontEnd.PullSourceMode() != int(GameSource::Emulator)) return LoadRequest{GameSource::Console, {}};
  std::optional<std::string> chosen =
      frontEnd.ChooseFile(SaveStateFileDialog(FileDialogOptions::Kind::Open, "save.pj"));
  if (!chosen) return std::nullopt;
  return LoadRequest{GameSource::Emulator, *chosen};
}

CommandOutcome RunLoad(Session& session, FrontEnd& frontEnd, const LoadRequest& request, JobControl* job) {
  if (request.source == GameSource::Console) return LoadFromConsole(session, frontEnd, job);
  return LoadFromSaveState(session, frontEnd, request.path, job);
}

CommandOutcome LoadGameTextures(Session& session, FrontEnd& frontEnd, JobControl* job) {
  std::optional<LoadRequest> request = AskWhatToLoad(frontEnd);
  if (!request) return CommandOutcome::Cancelled;
  return RunLoad(session, frontEnd, *request, job);
}

}  // namespace visograft
