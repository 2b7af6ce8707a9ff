#include "textures/odd_rows.h"

#include <utility>

namespace visograft {

static void SwapOddRows(std::span<uint32_t> texels, int32_t wordsPerRow, int32_t height) {
  if (height < 2 || wordsPerRow <= 0) return;
  const size_t rowWords = size_t(wordsPerRow);
  for (int32_t row = 1; row < height; row += 2) {
    size_t first = size_t(row) * rowWords;
    // A row of an odd number of words keeps its last word in place, so no pair reaches into
    // the next row; no accepted texture has such rows.
    for (size_t pair = 0; pair < rowWords / 2; ++pair) {
      size_t a = first + 2 * pair;
      if (a + 1 >= texels.size()) return;
      std::swap(texels[a], texels[a + 1]);
    }
  }
}

void SwapOddRows8(std::span<uint32_t> texels, int32_t width, int32_t height) {
  SwapOddRows(texels, width / 4, height);
}

void SwapOddRows4(std::span<uint32_t> texels, int32_t width, int32_t height) {
  SwapOddRows(texels, (width / 4) / 2, height);
}

void ApplyOddRowSwap(OddRowSwap swap, std::span<uint32_t> texels, int32_t width, int32_t height) {
  if (swap == OddRowSwap::Swap8) SwapOddRows8(texels, width, height);
  if (swap == OddRowSwap::Swap4) SwapOddRows4(texels, width, height);
}

}  // namespace visograft
