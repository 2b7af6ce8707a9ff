#include "app/load_textures.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/console_opening.h"
#include "console/console_source.h"
#include "savestate/save_state.h"
#include "app/front_end.h"
#include "app/session.h"
#include "app/settings_file.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "textures/texture_scan.h"

namespace visograft {

namespace {

constexpr uint8_t kConsoleNameBytes[4] = {'B', 'R', 'S', 'W'};

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A source without a ROM header: the one game its memory fits, or the one the user picks among
// several. Nothing, with the reason shown, when neither decides.
std::optional<GameCandidate> GameFromMemory(MemorySource& source, const GameChoice& choice, FrontEnd& frontEnd) {
  const std::vector<GameCandidate> candidates = ApplyGameChoice(GameCandidatesFromMemory(source), choice);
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

// What a load found out before its scan: the game, and the range to scan.
struct Opened {
  GameKind game = GameKind::FirstGame;
  LoadReport report;
};

// The cartridge itself, read over the link: the first game by its name bytes, its build by its
// build bytes, and its table bounds read from memory.
std::optional<Opened> OpenByCartridge(MemorySource& source, const RomHeader& header, FrontEnd& frontEnd) {
  if (!std::equal(std::begin(kConsoleNameBytes), std::end(kConsoleNameBytes), header.bytes.begin() + 0x20)) {
    // Not the first game: show the fixed bounds, and keep the previous load rather than scan
    // with another load's game and source.
    frontEnd.ShowStatus("400000 200000");
    return std::nullopt;
  }
  const GameBuild build = BuildFromConsoleBytes(header.bytes[0x0E], header.bytes[0x0F]);
  uint32_t endAsRead = 0;
  // A read that did not reach the console ends the load: the user has seen "Comms Timeout!".
  std::optional<ScanRange> range = TryReadFirstGameBounds(source, build, &endAsRead);
  if (!range) return std::nullopt;
  frontEnd.ShowStatus(Format("%X %X", endAsRead, range->start));
  return Opened{GameKind::FirstGame, {build, *range}};
}

// The game of a source, and the range to scan; nothing (the reason shown) when it holds neither.
std::optional<Opened> OpenSource(MemorySource& source, const std::string& path, const GameChoice& choice,
                                 FrontEnd& frontEnd) {
  auto header = source.ReadRomHeader();
  if (!header) {
    if (!header.message().empty()) frontEnd.ShowMessage({header.message(), "Invalid File", true});
    return std::nullopt;
  }
  if (header.value() && header.value()->origin == RomHeader::Origin::Cartridge)
    return OpenByCartridge(source, *header.value(), frontEnd);

  std::optional<GameCandidate> game;
  if (header.value()) {
    // A file with the mark of its kind is known by its content, whatever its name.
    const std::string extension = FileExtension(path);
    const bool byName = header.value()->origin == RomHeader::Origin::UnmarkedSaveStateCopy;
    std::optional<GameKind> kind = RecognizeSaveState(byName ? extension : "pj", header.value()->NameWord());
    if (!kind) {
      frontEnd.ShowMessage({FileStem(path) + "." + extension + " is not\r\n a Brasswing PJ64 Save", "Invalid File", true});
      return std::nullopt;
    }
    game = GameCandidate{*kind, BuildFromCountryCode(header.value()->CountryCode())};
  } else {
    game = GameFromMemory(source, choice, frontEnd);
    if (!game) return std::nullopt;
  }
  if (game->game == GameKind::SecondGame)
    return Opened{GameKind::SecondGame, {std::nullopt, {kSecondGameScanStart, kSecondGameScanEnd}}};
  return Opened{GameKind::FirstGame, {game->build, ReadFirstGameBounds(source, game->build)}};
}

CommandOutcome Scan(Session& session, FrontEnd& frontEnd, CommandOutcome outcome, JobControl* job) {
  session.cache.RemoveFiles(session.TextureCount);
  session.TextureCount = 0;
  session.originals.Forget();
  session.cache.EnsureFolder();

  MemorySource& source = *session.source;
  const bool firstGame = session.LoadedGame == GameKind::FirstGame;
  ScanHooks hooks;
  hooks.job = job;
  // A file's reads cannot fail, so a load that lists records only may leave its pictures unread.
  // A console's or an emulator's reads are part of what the load does (their traffic, where a
  // silent link ends the list), and are made all the same.
  session.listed.clear();
  const bool fieldsOnly = session.recordsOnly && source.WritesNewFile();
  if (fieldsOnly) hooks.fieldsOnly = &session.listed;
  hooks.beforeRecord = [&](int index, uint32_t cursor, uint32_t word) {
    if (firstGame && source.PacedLoad() && index % 7 == 0) {
      const uint32_t pause = SleepPauseMs(ReadSleepSetting(session.ExeFolder, frontEnd));
      // A cancel ends the pause at once; the scan then stops at its next record.
      if (pause != 0 && job != nullptr) job->Pause(std::chrono::milliseconds(pause));
      else if (pause != 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    if (firstGame) frontEnd.ShowStatus(Format("%X %X", cursor, word));
  };
  hooks.recordMade = [&session, fieldsOnly](int index) {
    if (!fieldsOnly) session.cache.WriteFace(index, session.TextureTable[index]);
    if (session.recordsOnly && !fieldsOnly) session.listed.push_back(TextureFields::Of(session.TextureTable[index]));
    if (session.recordMade) session.recordMade(index);
  };
  const ScanEnd end =
      ScanForTextures(source, session.LoadedGame, session.lastLoad.range, session.Table(), session.TextureCount, hooks);

  frontEnd.ShowFaces();
  if (end == ScanEnd::Cancelled) outcome = CommandOutcome::Cancelled;
  if (end == ScanEnd::ConsoleSilent) {
    // The source stopped answering and the user has been told once; the records read so far
    // stay, and a return sent now would only time out again.
    outcome = CommandOutcome::Refused;
  } else if (!source.EndReads()) {
    // A cancelled load ends like a whole one: the game goes on.
    frontEnd.ShowMessage({"Failed to return", std::nullopt, false});
    outcome = CommandOutcome::Refused;
  }
  // The list keeps what the scan made before it ended; the status line says when that is not
  // the whole range.
  std::string status = Format("%d Textures Found.", session.TextureCount);
  if (end == ScanEnd::ConsoleSilent) status += " The console stopped answering; the list is incomplete.";
  if (end == ScanEnd::Cancelled) status += " The load was cancelled; the list is incomplete.";
  frontEnd.ShowStatus(status);
  return outcome;
}

// The console on the session's link: the one already open, or a new one.
Result<std::unique_ptr<MemorySource>> OpenConsoleSource(Session& session, FrontEnd& frontEnd) {
  if (session.source != nullptr && session.source->Kind() == "console") return std::move(session.source);
  if (session.openLink != nullptr) return std::move(session.openLink);
  auto opened = OpenConsole(session.linkOptions, frontEnd, session.gameChoice);
  if (!opened) return Status::Fail(opened.message());
  return std::unique_ptr<MemorySource>(std::make_unique<ConsoleSource>(std::move(opened.value())));
}

}  // namespace

CommandOutcome LoadFromSource(Session& session, FrontEnd& frontEnd, std::unique_ptr<MemorySource> source,
                              const std::string& path, JobControl* job) {
  source->BeginJob();
  std::optional<Opened> opened = OpenSource(*source, path, session.gameChoice, frontEnd);
  if (!opened) {
    // On failure the table and the write-back still belong to the previous load; an open link
    // stays open for the next one.
    if (source->Kind() == "console") {
      if (session.source == nullptr) session.source = std::move(source);
      else session.openLink = std::move(source);
    }
    return CommandOutcome::Refused;
  }
  // The faces can be shown and saved, and the user hears now when the write-back will refuse.
  if (auto refusal = source->WriteBackRefusal(MemoryImageSize(opened->game)))
    frontEnd.ShowMessage({*refusal, std::nullopt, true});
  // Kept until the next load: the write-back goes where these records were read.
  session.source = std::move(source);
  session.LoadedStatePath = path;
  session.LoadedGame = opened->game;
  session.lastLoad = opened->report;
  return Scan(session, frontEnd, CommandOutcome::Done, job);
}

CommandOutcome LoadFromSaveState(Session& session, FrontEnd& frontEnd, const std::string& path, JobControl* job) {
  if (!FileExists(path)) {
    // A mistyped name changes nothing: the list still shows the previous file's faces, and the
    // next write-back must build from that file, not from one that is not there.
    frontEnd.ShowMessage({"Invalid File Specified", "It Doesn't Exist", true});
    return CommandOutcome::Refused;
  }
  auto state = ReadSaveStateFile(path, HoldsKnownGame);
  if (!state) {
    frontEnd.ShowMessage({state.message(), "Invalid File", true});
    return CommandOutcome::Refused;
  }
  return LoadFromSource(session, frontEnd, std::move(state.value()), path, job);
}

CommandOutcome LoadFromSaveStateBytes(Session& session, FrontEnd& frontEnd, const std::string& path,
                                      std::vector<uint8_t> bytes, JobControl* job) {
  auto state = SaveStateFile::FromBytes(std::move(bytes), path, HoldsKnownGame);
  if (!state) {
    frontEnd.ShowMessage({state.message(), "Invalid File", true});
    return CommandOutcome::Refused;
  }
  return LoadFromSource(session, frontEnd, std::move(state.value()), path, job);
}

CommandOutcome LoadFromConsole(Session& session, FrontEnd& frontEnd, JobControl* job) {
  auto source = OpenConsoleSource(session, frontEnd);
  if (!source) {
    frontEnd.ShowMessage({source.message(), std::nullopt, true});
    return CommandOutcome::Refused;
  }
  return LoadFromSource(session, frontEnd, std::move(source.value()), "", job);
}

std::optional<LoadRequest> AskWhatToLoad(FrontEnd& frontEnd) {
  // Unless a save state is the source chosen, the console is read (also when none is chosen).
  if (frontEnd.ChosenSource() != GameSource::Emulator) return LoadRequest{GameSource::Console, {}};
  std::optional<std::string> chosen =
      frontEnd.ChooseFile(SaveStateFileDialog(FileDialogOptions::Kind::Open, "save.pj"));
  if (!chosen) return std::nullopt;
  return LoadRequest{GameSource::Emulator, *chosen};
}

CommandOutcome RunLoad(Session& session, FrontEnd& frontEnd, const LoadRequest& request, JobControl* job) {
  if (request.source == GameSource::Console) return LoadFromConsole(session, frontEnd, job);
  if (request.source == GameSource::RunningEmulator) {
    auto source = request.openSource ? request.openSource()
                                     : Result<std::unique_ptr<MemorySource>>::Fail("No running emulator was chosen.");
    if (!source) {
      frontEnd.ShowMessage({source.message(), std::nullopt, true});
      return CommandOutcome::Refused;
    }
    return LoadFromSource(session, frontEnd, std::move(source.value()), "", job);
  }
  return LoadFromSaveState(session, frontEnd, request.path, job);
}

CommandOutcome LoadGameTextures(Session& session, FrontEnd& frontEnd, JobControl* job) {
  std::optional<LoadRequest> request = AskWhatToLoad(frontEnd);
  if (!request) return CommandOutcome::Cancelled;
  return RunLoad(session, frontEnd, *request, job);
}

}  // namespace visograft
