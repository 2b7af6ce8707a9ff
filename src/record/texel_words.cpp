#include "record/texel_words.h"

namespace visograft {

void PackTexels(std::span<const uint8_t> indices, int bitsPerTexel, std::span<uint32_t> words) {
  const size_t bits = size_t(bitsPerTexel), perWord = 32 / bits;
  const uint32_t mask = (1u << bits) - 1;
  for (size_t t = 0; t < indices.size() && t / perWord < words.size(); ++t)
    words[t / perWord] |= (indices[t] & mask) << (32 - bits * (t % perWord + 1));
}

void UnpackTexels(std::span<const uint32_t> words, int bitsPerTexel, std::span<uint8_t> indices) {
  const size_t bits = size_t(bitsPerTexel), perWord = 32 / bits;
  const uint32_t mask = (1u << bits) - 1;
  for (size_t t = 0; t < indices.size(); ++t)
    indices[t] = t / perWord < words.size() ? uint8_t((words[t / perWord] >> (32 - bits * (t % perWord + 1))) & mask) : 0;
}

}  // namespace visograft
