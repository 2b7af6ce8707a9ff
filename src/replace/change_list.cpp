/*
 * Picks the changed records for the write-back and works out where each one's texels and palette
 * lie in game memory. BuildChangeList orders them by texel address, StretchOf sizes each piece
 * from the game and format, and StoredTexelWords redoes the odd-row exchange on a copy.
 */
#include "replace/change_list.h"

#include <algorithm>

#include "textures/odd_rows.h"

namespace visograft {

std::vector<int> BuildChangeList(std::span<const TextureRecord> table, int32_t count) {
  std::vector<int> list;
  // A negative count gives an empty list, and a count above the table's size is cut to it.
  const int records = std::clamp<int32_t>(count, 0, int32_t(table.size()));
  for (int i = 0; i < records; ++i)
    if (table[size_t(i)].changed == 1) list.push_back(i);
  // A stable sort keeps records that share a texel address in table order.
  std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
    return table[size_t(a)].texelAddress < table[size_t(b)].texelAddress;
  });
  return list;
}

TextureStretch StretchOf(GameKind game, const TextureRecord& record) {
  TextureStretch stretch;
  stretch.texelAddress = record.texelAddress & kPhysicalAddressMask;
  const TexelDepth depth = FormatTexelDepth(record.format);
  // Capped at 4096 bytes, the size of the record's texel words.
  stretch.texelBytes = std::min<uint32_t>(TexelBytes(depth, record.width, record.height), kTexelWords * 4);
  stretch.gap = PaletteGap(game, record.format, record.width, record.height);
  // Clamped to 0 to 256 entries, whatever the record holds.
  stretch.paletteEntries = uint32_t(std::clamp<int32_t>(record.paletteCount, 0, kPaletteEntries));
  stretch.swap = OddRowSwapFor(game, record.format, record.width, record.height);
  return stretch;
}

std::array<uint32_t, kTexelWords> StoredTexelWords(const TextureRecord& record, OddRowSwap swap) {
  std::array<uint32_t, kTexelWords> words;
  std::copy(std::begin(record.texels), std::end(record.texels), words.begin());
  // The exchange is applied to the copy, so the record keeps its plain rows.
  ApplyOddRowSwap(swap, words, record.width, record.height);
  return words;
}

}  // namespace visograft
