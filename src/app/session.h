// The program-wide state of one run: what the last load found and where it came from.
// The application owns one for the whole run; tests make as many as they like.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gamemem/console_access.h"
#include "gamemem/console_factory.h"
#include "gamemem/save_state.h"
#include "textures/game_version.h"
#include "textures/texture_cache.h"
#include "textures/texture_record.h"

namespace visograft {

enum class GameSource : uint8_t { Emulator = 0, Console = 1 };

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
  SaveStateImage saveState;          // the save state open during an Emulator load
  ConsoleAccess* console = nullptr;  // the console on the link, once opened
  std::unique_ptr<ConsoleAccess> ownedConsole;  // set when the session opened the link itself
  ConsoleLinkOptions linkOptions;    // how to open the link on the first Console load
  LoadReport lastLoad;
  // Called by a load once record N and its cache bitmap are complete, for callers that act on
  // records while the scan goes on.
  std::function<void(int index)> recordMade;
};

}  // namespace visograft
