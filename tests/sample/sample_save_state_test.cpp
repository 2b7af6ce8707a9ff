/*
 * Tests that a save state built by MakeSampleSaveState loads back through LoadGameTextures with
 * the expected texture count and game. LoadSample writes the sample into a temporary folder and
 * queues its path as the fake front end's file answer, so the load reads exactly that file. The
 * checks cover every game and country code, texels and palettes that match PaintFace for the same
 * seed, and the limit of kMaxSampleTextures.
 */
#include <gtest/gtest.h>

#include <set>

#include "savestate/pj_layout.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "sample/face_painter.h"
#include "sample/sample_save_state.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"
#include "textures/texture_layout.h"

namespace visograft {
namespace {

struct Loaded {
  // The session is kept behind a pointer, so a Loaded can be returned by value.
  std::unique_ptr<Session> session = std::make_unique<Session>();
  testing::FakeFrontEnd frontEnd;
};

Loaded LoadSample(const SampleOptions& options, testing::TempDir& dir) {
  auto bytes = MakeSampleSaveState(options);
  // Only an expectation, so a failed build is reported and the test goes on.
  EXPECT_TRUE(bytes);
  testing::WriteBytes(dir.File("sample.pj"), bytes.value());
  Loaded loaded;
  loaded.frontEnd.fileAnswers.push_back(dir.File("sample.pj"));
  LoadGameTextures(*loaded.session, loaded.frontEnd);
  return loaded;
}

TEST(SampleSaveState, EveryGameAndBuildLoadsWithEveryDescriptorKind) {
  struct Case {
    GameKind game;
    uint8_t country;
  };
  for (Case c : {Case{GameKind::FirstGame, 0x45}, Case{GameKind::FirstGame, 0x50}, Case{GameKind::FirstGame, 0x4A},
                 Case{GameKind::SecondGame, 0x45}}) {
    testing::TempDir dir;
    SampleOptions options;
    options.game = c.game;
    options.countryCode = c.country;
    auto bytes = MakeSampleSaveState(options);
    ASSERT_TRUE(bytes);
    // The file size is the state size for the game's memory image size.
    EXPECT_EQ(bytes->size(), PjStateSize(MemoryImageSize(c.game)));
    Loaded loaded = LoadSample(options, dir);
    const Session& session = *loaded.session;
    ASSERT_EQ(session.TextureCount, DefaultSampleTextures(c.game));
    EXPECT_EQ(session.LoadedGame, c.game);
    std::set<uint32_t> kinds;
    for (int i = 0; i < session.TextureCount; ++i) {
      const TextureRecord& r = session.TextureTable[i];
      // Width, height and format packed into one key, so each distinct descriptor shape counts
      // once.
      kinds.insert(uint32_t(r.width) << 24 | uint32_t(r.height) << 16 | uint32_t(r.format));
    }
    // As many distinct shapes as the game has descriptors, so every descriptor kind appears among
    // the loaded textures.
    EXPECT_EQ(kinds.size(), DescriptorList(c.game).size());
  }
}

TEST(SampleSaveState, LoadedTexelsAndPalettesAreThePaintedFaces) {
  testing::TempDir dir;
  SampleOptions options;
  options.game = GameKind::SecondGame;
  options.seed = 42;
  Loaded loaded = LoadSample(options, dir);
  const Session& session = *loaded.session;
  ASSERT_GT(session.TextureCount, 0);
  for (int k = 0; k < session.TextureCount; ++k) {
    const TextureRecord& r = session.TextureTable[k];
    // The seed the sample gives texture k: options.seed * 7919 + k.
    FacePicture face = PaintFace(r.width, r.height, r.paletteCount, options.seed * 7919 + uint64_t(k));
    const bool eightBit = (r.format & 0x0F) == 9;
    for (size_t t = 0; t < face.indices.size(); ++t) {
      const uint32_t word = r.texels[eightBit ? t / 4 : t / 8];
      // Indices come from each word's high end: a byte each for 8-bit formats, a nibble each
      // otherwise.
      const uint32_t index = eightBit ? (word >> (24 - 8 * (t % 4))) & 0xFF : (word >> (28 - 4 * (t % 8))) & 0xF;
      ASSERT_EQ(index, face.indices[t]) << "texture " << k << " texel " << t;
    }
    // Only the first paletteCount entries come from the painted face.
    for (int i = 0; i < r.paletteCount; ++i) ASSERT_EQ(r.palette[i], face.palette[size_t(i)]) << k << " " << i;
  }
}

TEST(SampleSaveState, FillsTheTableWhenAsked) {
  for (GameKind game : {GameKind::FirstGame, GameKind::SecondGame}) {
    testing::TempDir dir;
    SampleOptions options;
    options.game = game;
    options.textures = kMaxSampleTextures;
    Loaded loaded = LoadSample(options, dir);
    EXPECT_EQ(loaded.session->TextureCount, kMaxSampleTextures);
  }
  SampleOptions tooMany;
  tooMany.textures = kMaxSampleTextures + 1;
  // One texture over the maximum makes no state at all.
  EXPECT_FALSE(MakeSampleSaveState(tooMany));
}

}  // namespace
}  // namespace visograft
