#include "replace/new_save_state.h"

#include <algorithm>
#include <array>

#include "app/session.h"
#include "common/text_format.h"
#include "gamemem/save_state.h"
#include "replace/change_list.h"

namespace visograft {

namespace {

// The texels as the image holds them: odd rows exchanged, each word little-endian.
std::array<uint8_t, kTexelWords * 4> StoredTexelBytes(const TextureRecord& record, OddRowSwap swap) {
  const std::array<uint32_t, kTexelWords> words = StoredTexelWords(record, swap);
  std::array<uint8_t, kTexelWords * 4> bytes;
  for (size_t w = 0; w < words.size(); ++w)
    for (size_t b = 0; b < 4; ++b) bytes[4 * w + b] = uint8_t(words[w] >> (8 * b));
  return bytes;
}

// Entries 2m and 2m + 1 share the image word at 4m: entry 2m is its upper half, which the file
// holds second. A last entry of an odd count leaves the first half of its word alone.
void PutPalette(std::vector<uint8_t>& out, size_t paletteOffset, const TextureRecord& record, uint32_t entries) {
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = paletteOffset + 4 * size_t(i / 2) + (i % 2 == 0 ? 2 : 0);
    out[at] = uint8_t(record.palette[i]);
    out[at + 1] = uint8_t(record.palette[i] >> 8);
  }
}

}  // namespace

Result<std::vector<uint8_t>> BuildNewSaveState(const Session& session, std::span<const uint8_t> source,
                                               std::span<const int> changeList) {
  using R = Result<std::vector<uint8_t>>;
  const GameKind game = session.LoadedGame;
  const size_t end = SaveStateEnd(game);
  if (source.size() < end)
    return R::Fail(Format("The loaded save state holds %zu bytes, fewer than the %zu of a save state of this game.",
                          source.size(), end));
  const uint64_t imageSize = MemoryImageSize(game);

  for (int index : changeList) {
    const TextureStretch stretch = StretchOf(game, session.TextureTable[index]);
    const uint64_t paletteBytes = 2 * uint64_t((stretch.paletteEntries + 1) / 2 * 2);
    const uint64_t stretchEnd = stretch.paletteAddress() + paletteBytes;
    if (stretchEnd > imageSize)
      return R::Fail(Format("Texture %d lies outside the save state's memory image: it reaches up to game address "
                            "0x%llX, and the image ends at 0x%llX.",
                            index, static_cast<unsigned long long>(stretchEnd),
                            static_cast<unsigned long long>(imageSize)));
  }

  std::vector<uint8_t> out(source.begin(), source.begin() + std::ptrdiff_t(end));
  std::vector<std::array<uint8_t, kTexelWords * 4>> storedTexels;
  storedTexels.reserve(changeList.size());
  for (int index : changeList) {
    const TextureRecord& record = session.TextureTable[index];
    storedTexels.push_back(StoredTexelBytes(record, StretchOf(game, record).swap));
  }
  // Filler first, so that no texture's texels or palette are covered by another's filler.
  for (size_t k = 0; k < changeList.size(); ++k) {
    const TextureStretch stretch = StretchOf(game, session.TextureTable[changeList[k]]);
    const auto& stored = storedTexels[k];
    const size_t gapOffset = kMemoryImageOffset + size_t(stretch.texelAddress) + stretch.texelBytes;
    for (size_t g = 0; g < stretch.gap && g < stored.size(); ++g) out[gapOffset + g] = stored[g];
  }
  for (size_t k = 0; k < changeList.size(); ++k) {
    const TextureRecord& record = session.TextureTable[changeList[k]];
    const TextureStretch stretch = StretchOf(game, record);
    const auto& stored = storedTexels[k];
    const size_t texelOffset = kMemoryImageOffset + size_t(stretch.texelAddress);
    std::copy_n(stored.begin(), stretch.texelBytes, out.begin() + std::ptrdiff_t(texelOffset));
    PutPalette(out, kMemoryImageOffset + size_t(stretch.paletteAddress()), record, stretch.paletteEntries);
  }
  return out;
}

}  // namespace visograft
