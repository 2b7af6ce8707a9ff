/*
 * Tests that UnpackTexels reads 4-bit or 8-bit indices from each 32-bit word starting at its high
 * end and fills any indices past the last word with zero, and that PackTexels is its exact inverse
 * for both widths.
 */
#include <gtest/gtest.h>

#include <vector>

#include "record/texel_words.h"

namespace visograft {
namespace {

TEST(TexelWordsTest, UnpacksFromEachWordsHighEndAndZeroesWhatTheWordsDoNotHold) {
  const std::vector<uint32_t> words = {0x12345678, 0x9ABCDEF0};
  struct Case {
    int bits;
    size_t indices;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {8, 8, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}},
      {8, 6, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},                // ends inside the second word
      {8, 10, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0}},  // beyond the words
      {4, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
      {4, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {4, 18, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0}},
      {16, 5, {0x34, 0x78, 0xBC, 0xF0, 0}},  // wider than an index: its low byte
  };
  for (const Case& c : cases) {
    // Filled with 0xEE, so any index the unpacking did not write shows up in the comparison.
    std::vector<uint8_t> indices(c.indices, 0xEE);
    UnpackTexels(words, c.bits, indices);
    EXPECT_EQ(indices, c.expected) << c.bits << " bits, " << c.indices << " indices";
  }
}

TEST(TexelWordsTest, UnpackUndoesPack) {
  for (int bits : {4, 8}) {
    std::vector<uint8_t> indices(64);
    // Values from the shift of (i * 7 + 3), masked to fit the width, so every nibble or byte slot
    // gets a varied value.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7 + 3) & ((1u << bits) - 1));
    // Exactly enough words: 64 x 4 / 32 = 8, or 64 x 8 / 32 = 16.
    std::vector<uint32_t> words(indices.size() * size_t(bits) / 32);
    PackTexels(indices, bits, words);
    std::vector<uint8_t> back(indices.size());
    UnpackTexels(words, bits, back);
    EXPECT_EQ(back, indices) << bits;
  }
}

}  // namespace
}  // namespace visograft
