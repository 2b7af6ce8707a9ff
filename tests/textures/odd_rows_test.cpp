/*
 * Checks the odd-row exchange for 8-bit and 4-bit textures: which words move, that a second pass
 * restores the data, and how short textures and short buffers are handled. It also checks the
 * layout tables: the palette gap for each game, format and size, which descriptors need which
 * exchange, and that a descriptor match ignores one byte.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "textures/odd_rows.h"
#include "textures/texture_layout.h"

namespace visograft {
namespace {

// Each word holds its own index, so after a swap the value of a moved word shows where it came
// from.
std::vector<uint32_t> Numbered(size_t count) {
  std::vector<uint32_t> words(count);
  std::iota(words.begin(), words.end(), 0u);
  return words;
}

TEST(SwapOddRows, EightBitRowsExchangeWordPairsInOddRowsOnly) {
  // 32 x 32 at 8 bits is 32 bytes, or 8 words, per row, over 32 rows, which makes 256 words; row 1
  // is words 8 to 15.
  std::vector<uint32_t> words = Numbered(256);
  SwapOddRows8(words, 32, 32);
  // Within an odd row, each neighbouring pair of words trades places: 8 with 9, 10 with 11, and so
  // on.
  EXPECT_EQ(std::vector<uint32_t>(words.begin() + 8, words.begin() + 16),
            (std::vector<uint32_t>{9, 8, 11, 10, 13, 12, 15, 14}));
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 8), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(words[16], 16u);
  // The exchange is its own inverse, so the same call undoes it.
  SwapOddRows8(words, 32, 32);
  EXPECT_EQ(words, Numbered(256));
}

TEST(SwapOddRows, FourBitRowsOfTwoWords) {
  std::vector<uint32_t> words = Numbered(64);  // 16 x 32, two words a row
  // At 16 pixels wide and 4 bits a pixel, each row is 8 bytes, so each odd row holds exactly one
  // pair to exchange.
  SwapOddRows4(words, 16, 32);
  for (uint32_t row = 0; row < 32; ++row) {
    const bool odd = row % 2 == 1;
    EXPECT_EQ(words[2 * row], odd ? 2 * row + 1 : 2 * row) << row;
    EXPECT_EQ(words[2 * row + 1], odd ? 2 * row : 2 * row + 1) << row;
  }
}

TEST(SwapOddRows, ShortTexturesAndSmallBuffers) {
  std::vector<uint32_t> words = Numbered(24);
  // With a height of 1 there is no odd row, so nothing changes.
  SwapOddRows8(words, 32, 1);
  EXPECT_EQ(words, Numbered(24));
  SwapOddRows8(words, 32, 3);  // only row 1 moves
  EXPECT_EQ(words[8], 9u);
  // words[16] starts row 2, which is even and so stays in place.
  EXPECT_EQ(words[16], 16u);
  // A buffer shorter than the texture: nothing beyond it is touched, nothing crashes.
  std::vector<uint32_t> tiny = Numbered(10);
  // Ten words cover row 0 and the first two words of row 1, so only that one complete pair, 8 and
  // 9, is exchanged.
  SwapOddRows8(tiny, 32, 64);
  EXPECT_EQ(tiny[8], 9u);
  EXPECT_EQ(tiny[9], 8u);
}

TEST(TextureLayout, GapsAndExchangesFollowGameFormatAndSize) {
  // The expected gaps are taken as given; they depend on the game, the format byte, the width and
  // the height.
  EXPECT_EQ(PaletteGap(GameKind::FirstGame, 0xC9, 32, 32), 376u);
  EXPECT_EQ(PaletteGap(GameKind::FirstGame, 0xC8, 16, 32), 248u);
  EXPECT_EQ(PaletteGap(GameKind::FirstGame, 0x69, 32, 48), 480u);
  EXPECT_EQ(PaletteGap(GameKind::FirstGame, 0x09, 32, 64), 0u);
  EXPECT_EQ(PaletteGap(GameKind::SecondGame, 0xA8, 128, 16), 344u);
  EXPECT_EQ(PaletteGap(GameKind::SecondGame, 0xA8, 64, 16), 184u);
  EXPECT_EQ(PaletteGap(GameKind::SecondGame, 0x68, 64, 48), 504u);
  EXPECT_EQ(PaletteGap(GameKind::SecondGame, 0xA9, 8, 32), 240u);

  // First game: 0x08 and 0x09 stay; every other accepted kind is exchanged. Second game: all.
  for (uint32_t word : DescriptorList(GameKind::FirstGame)) {
    // A descriptor word holds the width in its top byte, the height in the next and the format in
    // its low byte. For example, 0x20400F09 is 32 wide and 64 high with format 0x09.
    const int32_t format = int32_t(word & 0xFF), width = int32_t(word >> 24), height = int32_t((word >> 16) & 0xFF);
    const bool plain = format == 0x08 || format == 0x09;
    EXPECT_EQ(OddRowSwapFor(GameKind::FirstGame, format, width, height) == OddRowSwap::None, plain) << std::hex << word;
  }
  for (uint32_t word : DescriptorList(GameKind::SecondGame)) {
    const int32_t format = int32_t(word & 0xFF), width = int32_t(word >> 24), height = int32_t((word >> 16) & 0xFF);
    // For the second game, a low format nibble of 9 selects the 8-bit exchange and anything else
    // selects the 4-bit one.
    const OddRowSwap expected = (format & 0x0F) == 9 ? OddRowSwap::Swap8 : OddRowSwap::Swap4;
    EXPECT_EQ(OddRowSwapFor(GameKind::SecondGame, format, width, height), expected) << std::hex << word;
  }
}

TEST(TextureLayout, DescriptorMatchIgnoresThePaletteSizeByte) {
  EXPECT_TRUE(IsFaceDescriptor(GameKind::FirstGame, 0x20400F09));
  // This differs from the word above only in its third byte, the palette-size byte, and still
  // matches.
  EXPECT_TRUE(IsFaceDescriptor(GameKind::FirstGame, 0x2040FF09));
  // The same shape with a different format byte does not match.
  EXPECT_FALSE(IsFaceDescriptor(GameKind::FirstGame, 0x20400F0A));
  EXPECT_FALSE(IsFaceDescriptor(GameKind::FirstGame, 0x40400008));  // a second-game shape
  EXPECT_TRUE(IsFaceDescriptor(GameKind::SecondGame, 0x40400F08));
  // Zero matches nothing.
  EXPECT_FALSE(IsFaceDescriptor(GameKind::SecondGame, 0));
}

}  // namespace
}  // namespace visograft
