/*
 * Maps cartridge country codes and console build bytes to a build, maps a build to its
 * texture-table bounds address and its name, and gives each game its memory size and its
 * save-state recognition rule.
 */
#include "textures/game_version.h"


namespace visograft {

GameBuild BuildFromCountryCode(uint8_t countryCode) {
  if (countryCode == 0x45) return GameBuild::BuildE;
  if (countryCode == 0x50) return GameBuild::BuildP;
  return GameBuild::BuildOther;
}

GameBuild BuildFromConsoleBytes(uint8_t first, uint8_t second) {
  if (first == 0xDC && second == 0xBC) return GameBuild::BuildE;
  if (first == 0x04 && second == 0x14) return GameBuild::BuildP;
  return GameBuild::BuildOther;
}

uint32_t TableBoundsAddress(GameBuild build) {
  switch (build) {
    case GameBuild::BuildE: return 0x8C724;
    case GameBuild::BuildP: return 0x73B04;
    case GameBuild::BuildOther: break;
  }
  // BuildOther falls back to its own address rather than failing.
  return 0x8C794;
}

std::optional<GameKind> RecognizeSaveState(const std::string& extension, uint32_t nameWord) {
  // The first game accepts either case of the extension; the second accepts only lowercase "pj".
  if ((extension == "pj" || extension == "PJ") && nameWord == kFirstGameNameWord) return GameKind::FirstGame;
  if (extension == "pj" && (nameWord == kSecondGameNameWord || nameWord == kSecondGameNameWordUpper))
    return GameKind::SecondGame;
  return std::nullopt;
}

uint32_t MemoryImageSize(GameKind game) { return game == GameKind::FirstGame ? 0x400000 : 0x800000; }

const char* BuildName(GameBuild build) {
  switch (build) {
    case GameBuild::BuildE: return "E";
    case GameBuild::BuildP: return "P";
    case GameBuild::BuildOther: break;
  }
  return "other";
}

}  // namespace visograft
