// Synthetic Project 64 save states with faces in them, since no real game memory can be shipped.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"
#include "textures/game_version.h"

namespace visograft {

struct SampleOptions {
  GameKind game = GameKind::FirstGame;
  uint8_t countryCode = 0x45;  // 'E'
  int textures = -1;           // -1: two of every descriptor kind of the game
  uint64_t seed = 1;
  // Face n of the state is face n + firstFace of the state made with 0: the same faces at other
  // numbers, as another level of the game holds them.
  int firstFace = 0;
};

inline constexpr int kMaxSampleTextures = 1280;

int DefaultSampleTextures(GameKind game);

// The whole file: header with the ROM header copy, memory image, and the trailer after it.
// Every descriptor of the game's list occurs in turn, texels stored in the console's layout,
// palettes after their gaps.
Result<std::vector<uint8_t>> MakeSampleSaveState(const SampleOptions& options);

}  // namespace visograft
