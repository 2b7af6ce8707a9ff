#include "replace/new_save_state.h"

#include <algorithm>
#include <array>

#include "common/byte_order.h"
#include "common/text_format.h"
#include "replace/change_list.h"

namespace visograft {

namespace {

// The texels as the image holds them: odd rows exchanged, each word little-endian.
std::array<uint8_t, kTexelWords * 4> StoredTexelBytes(const TextureRecord& record, OddRowSwap swap) {
  const std::array<uint32_t, kTexelWords> words = StoredTexelWords(record, swap);
  std::array<uint8_t, kTexelWords * 4> bytes;
  for (size_t w = 0; w < words.size(); ++w) StoreLe32(bytes.data() + 4 * w, words[w]);
  return bytes;
}

// Entries 2m and 2m + 1 share the image word at 4m: entry 2m is its upper half, which the file
// holds second. A last entry of an odd count leaves the first half of its word alone.
void PutPalette(std::vector<uint8_t>& out, size_t paletteOffset, const TextureRecord& record, uint32_t entries) {
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = paletteOffset + 4 * size_t(i / 2) + (i % 2 == 0 ? 2 : 0);
    StoreLe16(out.data() + at, record.palette[i]);
  }
}

}  // namespace

Result<std::vector<uint8_t>> BuildNewSaveState(GameKind game, std::span<const TextureRecord> table,
                                               const SaveStateFile& source, std::span<const int> changeList) {
  using R = Result<std::vector<uint8_t>>;
  const size_t end = source.StateEnd(MemoryImageSize(game));
  if (source.bytes().size() < end)
    return R::Fail(Format("The loaded save state holds %zu bytes, fewer than the %zu of a save state of this game.",
                          source.bytes().size(), end));
  const uint64_t imageSize = MemoryImageSize(game);
  if (source.image().size() < imageSize)
    return R::Fail(Format("The loaded save state's memory image holds %zu bytes, fewer than the %llu of this game.",
                          source.image().size(), static_cast<unsigned long long>(imageSize)));

  for (int index : changeList) {
    const TextureStretch stretch = StretchOf(game, table[size_t(index)]);
    const uint64_t paletteBytes = 2 * uint64_t((stretch.paletteEntries + 1) / 2 * 2);
    const uint64_t stretchEnd = stretch.paletteAddress() + paletteBytes;
    if (stretchEnd > imageSize)
      return R::Fail(Format("Texture %d lies outside the save state's memory image: it reaches up to game address "
                            "0x%llX, and the image ends at 0x%llX.",
                            index, static_cast<unsigned long long>(stretchEnd),
                            static_cast<unsigned long long>(imageSize)));
  }

  // The image of this game's size; the file around it is the writer's business.
  const std::span<const uint8_t> sourceImage = source.image().first(size_t(imageSize));
  std::vector<uint8_t> out(sourceImage.begin(), sourceImage.end());
  std::vector<std::array<uint8_t, kTexelWords * 4>> storedTexels;
  storedTexels.reserve(changeList.size());
  for (int index : changeList) {
    const TextureRecord& record = table[size_t(index)];
    storedTexels.push_back(StoredTexelBytes(record, StretchOf(game, record).swap));
  }
  // Filler first, so that no texture's texels or palette are covered by another's filler.
  for (size_t k = 0; k < changeList.size(); ++k) {
    const TextureStretch stretch = StretchOf(game, table[size_t(changeList[k])]);
    const auto& stored = storedTexels[k];
    const size_t gapOffset = size_t(stretch.texelAddress) + stretch.texelBytes;
    for (size_t g = 0; g < stretch.gap && g < stored.size(); ++g) out[gapOffset + g] = stored[g];
  }
  for (size_t k = 0; k < changeList.size(); ++k) {
    const TextureRecord& record = table[size_t(changeList[k])];
    const TextureStretch stretch = StretchOf(game, record);
    const auto& stored = storedTexels[k];
    const size_t texelOffset = size_t(stretch.texelAddress);
    std::copy_n(stored.begin(), stretch.texelBytes, out.begin() + std::ptrdiff_t(texelOffset));
    PutPalette(out, size_t(stretch.paletteAddress()), record, stretch.paletteEntries);
  }
  auto file = EncodeSaveStateFile(source, out);
  // A save state of this game ends after its trailer; nothing further of the source is carried.
  // A packed kind keeps its own length, which the emulator checks.
  if (file && !source.packed()) file->resize(end);
  return file;
}

}  // namespace visograft
