// The bytes of the save state that "Write New Textures" writes for an Emulator load.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "gamemem/save_state.h"
#include "record/texture_record.h"
#include "textures/game_version.h"

namespace visograft {

// The source's first SaveStateEnd bytes with every listed record patched in: its texels with the
// odd rows exchanged back, its gap filled with its first texel bytes as written, and its palette,
// each 16-bit entry in its own place of its image word. Every other byte is the source's.
// Where stretches overlap, gap filler never covers texels or palettes, and of two textures the
// later one in the list wins. Fails, naming the record, when a stretch reaches beyond the memory
// image, and when the source is shorter than a save state of the loaded game.
Result<std::vector<uint8_t>> BuildNewSaveState(GameKind game, std::span<const TextureRecord> table,
                                               const SaveStateFile& source, std::span<const int> changeList);

}  // namespace visograft
