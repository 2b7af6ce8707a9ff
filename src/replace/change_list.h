// Which textures the write-back writes, and where each one's pieces lie in game memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "record/texture_record.h"
#include "textures/game_version.h"
#include "textures/texture_layout.h"

namespace visograft {

// The indices of the changed records among the first count of the table, ordered by texel address (unsigned), equal addresses in
// table order. Every changed record is in it, however many there are.
std::vector<int> BuildChangeList(std::span<const TextureRecord> table, int32_t count);

// A changed texture as the write-back lays it out.
struct TextureStretch {
  uint32_t texelAddress = 0;  // physical game address of the texels
  uint32_t texelBytes = 0;
  uint32_t gap = 0;           // bytes between the texels and the palette
  uint32_t paletteEntries = 0;
  OddRowSwap swap = OddRowSwap::None;

  uint64_t paletteAddress() const { return uint64_t(texelAddress) + texelBytes + gap; }
};

// Texel bytes go by FormatTexelDepth;
// swap and gap by the game, the whole format and the size.
TextureStretch StretchOf(GameKind game, const TextureRecord& record);

// The texel words as game memory holds them: the record's plain rows with the odd-row exchange
// put back. The record itself stays in plain order.
std::array<uint32_t, kTexelWords> StoredTexelWords(const TextureRecord& record, OddRowSwap swap);

}  // namespace visograft
