#include "textures/load_textures.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/front_end.h"
#include "app/session.h"
#include "app/settings_file.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "gamemem/console_access.h"
#include "gamemem/console_factory.h"
#include "gamemem/game_memory.h"
#include "textures/odd_rows.h"
#include "textures/texture_bitmap.h"
#include "textures/texture_layout.h"

namespace visograft {

namespace {

constexpr uint32_t kCartridgeBuildAddress = 0xB000000E;
constexpr uint32_t kCartridgeNameAddress = 0xB0000020;
constexpr uint8_t kConsoleNameBytes[4] = {'B', 'R', 'S', 'W'};

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The Emulator branch up to the scan range: choose, check and read the save state.
std::optional<ScanRange> OpenSaveState(Session& session, FrontEnd& frontEnd, CommandOutcome& outcome) {
  std::optional<std::string> chosen =
      frontEnd.ChooseFile(SaveStateFileDialog(FileDialogOptions::Kind::Open, "save.pj"));
  if (!chosen) {
    outcome = CommandOutcome::Cancelled;
    return std::nullopt;
  }
  const std::string previousPath = session.LoadedStatePath;
  session.LoadedStatePath = *chosen;
  if (!FileExists(*chosen)) {
    frontEnd.ShowMessage({"Invalid File Specified", "It Doesn't Exist", true});
    outcome = CommandOutcome::Refused;
    return std::nullopt;
  }

  // A file we cannot use must not leave the next write pointing at it.
  auto image = SaveStateImage::Open(*chosen);
  if (!image) {
    session.LoadedStatePath = previousPath;
    frontEnd.ShowMessage({image.message(), "Invalid File", true});
    outcome = CommandOutcome::Refused;
    return std::nullopt;
  }
  const std::string extension = FileExtension(*chosen);
  std::optional<GameKind> game = RecognizeSaveState(extension, image->NameWord());
  if (!game) {
    session.LoadedStatePath = previousPath;
    frontEnd.ShowMessage({FileStem(*chosen) + "." + extension + " is not\r\n a Brasswing PJ64 Save", "Invalid File", true});
    outcome = CommandOutcome::Refused;
    return std::nullopt;
  }

  session.LoadedGame = *game;
  session.ActiveSource = GameSource::Emulator;
  session.saveState = std::move(image.value());
  if (*game == GameKind::SecondGame) {
    session.lastLoad = {std::nullopt, {kSecondGameScanStart, kSecondGameScanEnd}};
  } else {
    GameBuild build = BuildFromCountryCode(session.saveState.CountryCode());
    session.lastLoad = {build, ReadFirstGameBounds(session, build)};
  }
  return session.lastLoad.range;
}

// The Console branch up to the scan range: read the cartridge header over the link.
std::optional<ScanRange> OpenConsoleSource(Session& session, FrontEnd& frontEnd, CommandOutcome& outcome) {
  if (session.console == nullptr) {
    auto opened = OpenConsole(session.linkOptions, frontEnd);
    if (!opened) {
      frontEnd.ShowMessage({opened.message(), std::nullopt, true});
      outcome = CommandOutcome::Refused;
      return std::nullopt;
    }
    session.ownedConsole = std::move(opened.value());
    session.console = session.ownedConsole.get();
  }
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
  const GameKind previousGame = session.LoadedGame;
  const GameSource previousSource = session.ActiveSource;
  session.LoadedGame = GameKind::FirstGame;
  session.ActiveSource = GameSource::Console;
  const GameBuild gameBuild = BuildFromConsoleBytes(build[0], build[1]);
  uint32_t endAsRead = 0;
  std::optional<ScanRange> range = TryReadFirstGameBounds(session, gameBuild, &endAsRead);
  if (!range) {
    // The table and the write-back still belong to the previous load.
    session.LoadedGame = previousGame;
    session.ActiveSource = previousSource;
    return std::nullopt;
  }
  frontEnd.SetStatus(Format("%X %X", endAsRead, range->start));
  session.lastLoad = {gameBuild, *range};
  outcome = CommandOutcome::Done;
  return range;
}

bool IsConsoleBlockSource(const Session& session) {
  return session.LoadedGame == GameKind::FirstGame && session.ActiveSource == GameSource::Console;
}

// False when the console stopped answering.
bool ReadTexels(Session& session, TextureRecord& record, TexelDepth depth) {
  const uint32_t bytes = std::min<uint32_t>(TexelBytes(depth, record.width, record.height), kTexelWords * 4);
  const uint32_t words = bytes / 4;
  if (words == 0) return true;  // a format without a texel size reads nothing
  if (IsConsoleBlockSource(session)) {
    uint8_t buffer[kTexelWords * 4] = {};
    if (!session.console->ReadBlock(record.texelAddress | kCachedSegment, bytes, buffer)) return false;
    for (uint32_t i = 0; i < words; ++i)
      record.texels[i] = uint32_t(buffer[4 * i]) << 24 | uint32_t(buffer[4 * i + 1]) << 16 |
                         uint32_t(buffer[4 * i + 2]) << 8 | buffer[4 * i + 3];
    return true;
  }
  for (uint32_t i = 0; i < words; ++i) {
    std::optional<uint32_t> word = TryReadGameWord(session, (record.texelAddress + 4 * i) & kPhysicalAddressMask);
    if (!word) return false;
    record.texels[i] = *word;
  }
  return true;
}

// False when the console stopped answering.
bool ReadPalette(Session& session, TextureRecord& record, uint32_t paletteAddress) {
  const int32_t count = record.paletteCount;
  if (IsConsoleBlockSource(session)) {
    uint8_t buffer[kPaletteEntries * 2] = {};
    if (!session.console->ReadBlock(paletteAddress | kCachedSegment, uint32_t(2 * count), buffer)) return false;
    for (int32_t i = 0; i < count; ++i) record.palette[i] = uint16_t(buffer[2 * i] << 8 | buffer[2 * i + 1]);
    return true;
  }
  // Two entries per word; an odd count fills one entry more, which the table has room for.
  for (int32_t i = 0; i < count; i += 2) {
    std::optional<uint32_t> word = TryReadGameWord(session, (paletteAddress + 2 * uint32_t(i)) & kPhysicalAddressMask);
    if (!word) return false;
    record.palette[i] = uint16_t(*word >> 16);
    record.palette[i + 1] = uint16_t(*word);
  }
  return true;
}

// False when the console stopped answering; the record is then not counted.
bool MakeRecord(Session& session, FrontEnd& frontEnd, uint32_t cursor, uint32_t word) {
  const int index = session.TextureCount;
  const bool firstGame = session.LoadedGame == GameKind::FirstGame;
  if (firstGame && session.ActiveSource == GameSource::Console && index % 7 == 0) {
    uint32_t pause = ReadSleepSetting(session.ExeFolder, frontEnd);
    if (pause != 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
  if (firstGame) frontEnd.SetStatus(Format("%X %X", cursor, word));

  TextureRecord& record = session.TextureTable[index];
  record.descriptorAddress = cursor | kCachedSegment;
  record.paletteCount = int32_t((word >> 8) & 0xFF) + 1;
  record.format = int32_t(word & 0xFF);
  record.width = int32_t(word >> 24);
  record.height = int32_t((word >> 16) & 0xFF);
  std::optional<uint32_t> texelAddress = TryReadGameWord(session, (record.descriptorAddress - 4) & kPhysicalAddressMask);
  if (!texelAddress) return false;
  record.texelAddress = *texelAddress;
  record.changed = 0;

  const TexelDepth depth = TexelDepthOf(session.LoadedGame, record.format);
  if (!ReadTexels(session, record, depth)) return false;
  ApplyOddRowSwap(OddRowSwapFor(session.LoadedGame, record.format, record.width, record.height), record.texels,
                  record.width, record.height);
  const uint32_t paletteAddress = record.texelAddress + TexelBytes(depth, record.width, record.height) +
                                  PaletteGap(session.LoadedGame, record.format, record.width, record.height);
  if (!ReadPalette(session, record, paletteAddress)) return false;

  if (session.cache.enabled()) {
    // A cache bitmap that cannot be written shows as a blank thumbnail; the load goes on.
    (void)WriteTextureBitmap(record.width, record.height, 16, record.texels, record.palette,
                             session.cache.CacheBitmapPath(index), record.format);
  }
  session.TextureCount = index + 1;
  if (session.recordMade) session.recordMade(index);
  return true;
}

}  // namespace

std::optional<ScanRange> TryReadFirstGameBounds(const Session& session, GameBuild build, uint32_t* endAsRead) {
  const uint32_t tableBounds = TableBoundsAddress(build);
  const std::optional<uint32_t> end = TryReadGameWord(session, tableBounds);
  if (!end) return std::nullopt;
  const std::optional<uint32_t> startWord = TryReadGameWord(session, tableBounds + 8);
  if (!startWord) return std::nullopt;
  if (endAsRead) *endAsRead = *end;
  return ScanRange{(*startWord + 8) & kPhysicalAddressMask, *end & kPhysicalAddressMask};
}

ScanRange ReadFirstGameBounds(const Session& session, GameBuild build, uint32_t* endAsRead) {
  const uint32_t tableBounds = TableBoundsAddress(build);
  const uint32_t end = ReadGameWord(session, tableBounds);
  const uint32_t start = ReadGameWord(session, tableBounds + 8) + 8;
  if (endAsRead) *endAsRead = end;
  return {start & kPhysicalAddressMask, end & kPhysicalAddressMask};
}

namespace {

// readWord is what TryReadGameWord gives for the session's source, chosen once for the whole
// range so that the per-word loop carries no check of the source.
template <typename ReadWord>
bool ScanWith(Session& session, FrontEnd& frontEnd, uint32_t start, uint32_t end, ReadWord readWord) {
  for (uint32_t cursor = start; cursor < end; cursor += 4) {
    const std::optional<uint32_t> word = readWord(cursor);
    if (!word) return false;
    if (!IsFaceDescriptor(session.LoadedGame, *word)) continue;
    if (session.TextureCount >= kTextureTableSize) break;
    if (!MakeRecord(session, frontEnd, cursor, *word)) return false;
  }
  return true;
}

}  // namespace

bool ScanForTextures(Session& session, FrontEnd& frontEnd, ScanRange range) {
  if (session.ActiveSource == GameSource::Emulator) {
    const SaveStateImage& image = session.saveState;
    // Beyond the end of a save state every word reads as 0, which is no descriptor.
    const uint32_t end = std::min(range.end, image.ImageEnd());
    return ScanWith(session, frontEnd, range.start, end,
                    [&image](uint32_t address) -> std::optional<uint32_t> { return image.ReadWord(address); });
  }
  return ScanWith(session, frontEnd, range.start, range.end,
                  [&session](uint32_t address) { return ReadConsoleWord(session, address); });
}

CommandOutcome LoadGameTextures(Session& session, FrontEnd& frontEnd) {
  CommandOutcome outcome = CommandOutcome::Done;
  const int sourceMode = frontEnd.PullSourceMode();
  std::optional<ScanRange> range = sourceMode == int(SourceMode::Emulator)
                                       ? OpenSaveState(session, frontEnd, outcome)
                                       : OpenConsoleSource(session, frontEnd, outcome);
  if (!range) return outcome;

  session.cache.RemoveFiles(session.TextureCount);
  session.TextureCount = 0;
  session.cache.EnsureFolder();
  const bool scannedAll = ScanForTextures(session, frontEnd, *range);
  session.saveState = SaveStateImage();  // nothing of the file outlives the command

  frontEnd.RebuildTextureList();
  if (session.ActiveSource == GameSource::Console) {
    if (!scannedAll) {
      // The console stopped answering and the user has been told once; the records read so far
      // stay, and a return sent now would only time out again.
      outcome = CommandOutcome::Refused;
    } else if (!session.console->ReturnToGame()) {
      frontEnd.ShowMessage({"Failed to return", std::nullopt, false});
      outcome = CommandOutcome::Refused;
    }
  }
  frontEnd.SetStatus(Format("%d Textures Found.", session.TextureCount));
  return outcome;
}

}  // namespace visograft
