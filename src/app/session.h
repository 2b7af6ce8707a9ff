// The program-wide state of one run: what the last load found and where it came from.
// The application owns one for the whole run; tests make as many as they like.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/game_source.h"
#include "app/original_textures.h"
#include "app/texture_cache.h"
#include "gamemem/console_access.h"
#include "gamemem/console_factory.h"
#include "gamemem/game_memory.h"
#include "gamemem/save_state.h"
#include "record/texture_record.h"
#include "textures/game_version.h"
#include "textures/state_game.h"

namespace visograft {

// What the last load saw besides the table, for reports such as the command-line "info".
struct LoadReport {
  std::optional<GameBuild> build;  // none for the second game
  ScanRange range;
};

struct TextureTableDeleter {
  void* mapping = nullptr;
  void operator()(TextureRecord* table) const;
};

struct Session {
  Session();

  // kTextureTableSize records, zero at start.
  std::unique_ptr<TextureRecord[], TextureTableDeleter> TextureTable;
  int32_t TextureCount = 0;
  GameKind LoadedGame = GameKind::FirstGame;
  GameSource ActiveSource = GameSource::Emulator;
  std::string LoadedStatePath;
  std::string ExeFolder;

  TextureCache cache;                // no folder: no cache bitmaps are written (command-line use)
  SaveStateFile saveState;           // the save state of the last Emulator load, as read
  std::unique_ptr<ConsoleAccess> console;  // the console on the link, once opened
  ConsoleLinkOptions linkOptions;    // how to open the link on the first Console load
  GameChoice gameChoice;             // the user's word on a save state without a ROM header
  LoadReport lastLoad;
  OriginalTextures originals;        // the load's pictures of the records replaced since
  // Called by a load once record N and its cache bitmap are complete, for callers that act on
  // records while the scan goes on.
  std::function<void(int index)> recordMade;

  std::span<TextureRecord> Table() { return {TextureTable.get(), size_t(kTextureTableSize)}; }
  std::span<const TextureRecord> Table() const { return {TextureTable.get(), size_t(kTextureTableSize)}; }
  // The game memory of the last load's source.
  GameMemory Memory() const {
    if (ActiveSource == GameSource::Emulator) return {&saveState, nullptr};
    return {nullptr, console.get()};
  }
};

}  // namespace visograft
