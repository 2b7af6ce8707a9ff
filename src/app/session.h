// The program-wide state of one run: what the last load found and where it came from.
// The application owns one for the whole run; tests make as many as they like.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/original_textures.h"
#include "app/texture_cache.h"
#include "memory/memory_source.h"
#include "record/texture_record.h"
#include "simulator/console_factory.h"
#include "textures/game_version.h"
#include "textures/state_game.h"

namespace visograft {

// What the last load saw besides the table, for reports such as the command-line "info".
struct LoadReport {
  std::optional<GameBuild> build;  // none for the second game
  ScanRange range;
};

struct Session {
  Session();

  // kTextureTableSize records, zero at start.
  std::shared_ptr<TextureRecord[]> TextureTable;
  int32_t TextureCount = 0;
  GameKind LoadedGame = GameKind::FirstGame;
  std::string LoadedStatePath;
  std::string ExeFolder;

  TextureCache cache;                // no folder: no cache bitmaps are written (command-line use)
  // Where the last load read the game's memory, and where a write-back goes.
  std::unique_ptr<MemorySource> source;
  // A console link opened by a load that then kept the previous source (a cartridge of another
  // game): open for the next console load, which takes it.
  std::unique_ptr<MemorySource> openLink;
  ConsoleLinkOptions linkOptions;    // how to open the link on a Console load
  GameChoice gameChoice;             // the user's word on a save state without a ROM header
  LoadReport lastLoad;
  OriginalTextures originals;        // the load's pictures of the records replaced since
  // Called by a load once record N and its cache bitmap are complete, for callers that act on
  // records while the scan goes on.
  std::function<void(int index)> recordMade;
  // Set by a caller that only lists the records (list, info): a load then keeps each record's
  // fields in `listed`, in order. From a file it reads no texels or palettes, which it would
  // never show, and leaves TextureTable as it was: only `listed` holds that load's records.
  bool recordsOnly = false;
  std::vector<TextureFields> listed;

  std::span<TextureRecord> Table() { return {TextureTable.get(), size_t(kTextureTableSize)}; }
  std::span<const TextureRecord> Table() const { return {TextureTable.get(), size_t(kTextureTableSize)}; }
};

}  // namespace visograft
