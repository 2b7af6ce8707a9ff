#include "record/texel_words.h"

#include <algorithm>

namespace visograft {

void PackTexels(std::span<const uint8_t> indices, int bitsPerTexel, std::span<uint32_t> words) {
  const size_t bits = size_t(bitsPerTexel), perWord = 32 / bits;
  const uint32_t mask = (1u << bits) - 1;
  for (size_t t = 0; t < indices.size() && t / perWord < words.size(); ++t)
    words[t / perWord] |= (indices[t] & mask) << (32 - bits * (t % perWord + 1));
}

namespace {

// The texels of whole words, each word's from its most significant end; the depths the games use
// get a loop of their own, which a picture of thousands of texels notices.
template <size_t kBits>
void UnpackWholeWords(std::span<const uint32_t> words, uint8_t* indices) {
  constexpr size_t kPerWord = 32 / kBits;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  for (uint32_t word : words)
    for (size_t k = 1; k <= kPerWord; ++k) *indices++ = uint8_t((word >> (32 - kBits * k)) & kMask);
}

}  // namespace

void UnpackTexels(std::span<const uint32_t> words, int bitsPerTexel, std::span<uint8_t> indices) {
  const size_t bits = size_t(bitsPerTexel), perWord = 32 / bits;
  const uint32_t mask = (1u << bits) - 1;
  size_t t = 0;
  if (bits == 4 || bits == 8) {
    const size_t wholeWords = std::min(words.size(), indices.size() / perWord);
    if (bits == 4) UnpackWholeWords<4>(words.first(wholeWords), indices.data());
    else UnpackWholeWords<8>(words.first(wholeWords), indices.data());
    t = wholeWords * perWord;
  }
  for (; t < indices.size(); ++t)
    indices[t] = t / perWord < words.size() ? uint8_t((words[t / perWord] >> (32 - bits * (t % perWord + 1))) & mask) : 0;
}

}  // namespace visograft
