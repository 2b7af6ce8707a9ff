// Which game and build a memory image belongs to, and the stretch of memory to search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "memory/memory_address.h"

namespace visograft {

enum class GameKind : int32_t { FirstGame = 0, SecondGame = 1 };
enum class GameBuild { BuildE, BuildP, BuildOther };

struct ScanRange {
  uint32_t start = 0;  // inclusive
  uint32_t end = 0;    // exclusive
};

// Name words ("BRAS", "Quil", "QUIL" taken big-endian).
inline constexpr uint32_t kFirstGameNameWord = 0x42524153;
inline constexpr uint32_t kSecondGameNameWord = 0x5175696C;
inline constexpr uint32_t kSecondGameNameWordUpper = 0x5155494C;

inline constexpr uint32_t kSecondGameScanStart = 0x500000;
inline constexpr uint32_t kSecondGameScanEnd = 0x800000;

GameBuild BuildFromCountryCode(uint8_t countryCode);
// The cartridge's two build bytes as the console link delivers them.
GameBuild BuildFromConsoleBytes(uint8_t first, uint8_t second);
// Where the first game keeps the bounds of its texture table: end at A, start - 8 at A + 8.
uint32_t TableBoundsAddress(GameBuild build);

// The save-state rule: the extension as the file dialog reports it, and the name word.
std::optional<GameKind> RecognizeSaveState(const std::string& extension, uint32_t nameWord);

// Bytes of the console's memory that the game has, and so a save state of it holds.
uint32_t MemoryImageSize(GameKind game);

const char* BuildName(GameBuild build);  // "E", "P", "other"

}  // namespace visograft
