/*
 * Checks three things: how a save state is recognised from its extension and name word, how the
 * game build is chosen from a country code or two console bytes, and the expected whole-file sizes
 * of both games' save states.
 */
#include <gtest/gtest.h>

#include "savestate/pj_layout.h"
#include "textures/game_version.h"

namespace visograft {
namespace {

constexpr uint32_t kBras = 0x42524153, kBrasLower = 0x62726173, kQuil = 0x5175696C, kQuilUpper = 0x5155494C;

TEST(RecognizeSaveState, ExtensionAndNameWordDecideTheGame) {
  struct Case {
    const char* extension;
    uint32_t nameWord;
    std::optional<GameKind> game;
  };
  // The extension is case-sensitive in a different way for each game. The first game accepts "pj"
  // and "PJ", while the second accepts only "pj". The second game's name word is accepted in both
  // of the case forms listed but not the lower-case one. Mixed case, a longer extension and an
  // empty extension are all rejected.
  const Case cases[] = {
      {"pj", kBras, GameKind::FirstGame},   {"PJ", kBras, GameKind::FirstGame},
      {"Pj", kBras, std::nullopt},          {"pj3", kBras, std::nullopt},
      {"pj", kBrasLower, std::nullopt},     {"pj", kQuil, GameKind::SecondGame},
      {"pj", kQuilUpper, GameKind::SecondGame}, {"PJ", kQuil, std::nullopt},
      {"pj", 0x7175696C /* quil */, std::nullopt}, {"", kBras, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RecognizeSaveState(c.extension, c.nameWord), c.game) << c.extension;
}

TEST(GameBuild, CountryCodeAndConsoleBytesPickTheBoundsAddress) {
  EXPECT_EQ(TableBoundsAddress(BuildFromCountryCode(0x45)), 0x8C724u);
  EXPECT_EQ(TableBoundsAddress(BuildFromCountryCode(0x50)), 0x73B04u);
  EXPECT_EQ(TableBoundsAddress(BuildFromCountryCode(0x4A)), 0x8C794u);
  EXPECT_EQ(BuildFromConsoleBytes(0xDC, 0xBC), GameBuild::BuildE);
  EXPECT_EQ(BuildFromConsoleBytes(0x04, 0x14), GameBuild::BuildP);
  // The same two bytes in the reverse order give BuildOther, so the order of the bytes matters.
  EXPECT_EQ(BuildFromConsoleBytes(0xBC, 0xDC), GameBuild::BuildOther);
}

TEST(GameVersion, SaveStateEndsAfterImageAndTrailer) {
  // The two expected sizes differ by exactly 4194304 bytes (4 MiB).
  EXPECT_EQ(PjStateSize(MemoryImageSize(GameKind::FirstGame)), 4204380u);
  EXPECT_EQ(PjStateSize(MemoryImageSize(GameKind::SecondGame)), 8398684u);
}

}  // namespace
}  // namespace visograft
