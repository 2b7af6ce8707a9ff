#include "replace/change_list.h"

#include <algorithm>

#include "app/session.h"
#include "textures/odd_rows.h"

namespace visograft {

std::vector<int> BuildChangeList(const Session& session) {
  std::vector<int> list;
  const int count = std::clamp(session.TextureCount, 0, kTextureTableSize);
  for (int i = 0; i < count; ++i)
    if (session.TextureTable[i].changed == 1) list.push_back(i);
  std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
    return session.TextureTable[a].texelAddress < session.TextureTable[b].texelAddress;
  });
  return list;
}

TextureStretch StretchOf(GameKind game, const TextureRecord& record) {
  TextureStretch stretch;
  stretch.texelAddress = record.texelAddress & kPhysicalAddressMask;
  const TexelDepth depth = (record.format & 0x0F) == 9   ? TexelDepth::Bits8
                           : (record.format & 0x0F) == 8 ? TexelDepth::Bits4
                                                         : TexelDepth::None;
  stretch.texelBytes = std::min<uint32_t>(TexelBytes(depth, record.width, record.height), kTexelWords * 4);
  stretch.gap = PaletteGap(game, record.format, record.width, record.height);
  stretch.paletteEntries = uint32_t(std::clamp<int32_t>(record.paletteCount, 0, kPaletteEntries));
  stretch.swap = OddRowSwapFor(game, record.format, record.width, record.height);
  return stretch;
}

std::array<uint32_t, kTexelWords> StoredTexelWords(const TextureRecord& record, OddRowSwap swap) {
  std::array<uint32_t, kTexelWords> words;
  std::copy(std::begin(record.texels), std::end(record.texels), words.begin());
  ApplyOddRowSwap(swap, words, record.width, record.height);
  return words;
}

}  // namespace visograft
