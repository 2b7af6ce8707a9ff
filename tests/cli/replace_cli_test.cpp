// visograft-cli replace, run as the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/load_textures.h"
#include "app/session.h"
#include "pictures/texture_bitmap.h"
#include "replace/encode_bitmap.h"
#include "support/fake_front_end.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;

// exit starts at -1 so that a run never filled in cannot read as a success.
struct CliRun {
  int exit = -1;
  std::string out;
  std::string err;
};

// Converts the support library's ProcessResult into this file's CliRun shape.
CliRun RunCli(const testing::TempDir&, const std::vector<std::string>& arguments) {
  testing::ProcessResult run = testing::RunCli(arguments);
  return {run.exitCode, run.out, run.err};
}

// Located from this source file, like the other fixture folders: two folders up, then
// replace/fixtures.
const fs::path kFixtures = fs::path(__FILE__).parent_path().parent_path() / "replace" / "fixtures";

// A bitmap of one colour, written as "Save As Bitmap" writes them.
std::string UniformBitmap(const testing::TempDir& dir, const std::string& name, int width, int height,
                          uint16_t colour) {
  // All texels are zero, so every texel names palette entry 0; only that entry holds the colour
  // and the rest are zero, giving a one-colour bitmap.
  uint32_t texels[kTexelWords] = {};
  uint16_t palette[kPaletteEntries] = {colour};
  auto bytes = EncodeTextureBitmap(width, height, 16, texels, palette, 0x09);
  const std::string path = dir.File(name);
  testing::WriteBytes(path, bytes.value());
  return path;
}

// Owns the loaded session. operator[] returns a reference into its TextureTable, which stays valid
// only while this Loaded lives.
struct Loaded {
  std::unique_ptr<Session> session = std::make_unique<Session>();
  const TextureRecord& operator[](int i) const { return session->TextureTable[i]; }
};

// The fake front end answers the load's file prompt with the given path; a load that does not
// return Done is reported with that path.
Loaded Load(const std::string& path) {
  Loaded loaded;
  testing::FakeFrontEnd frontEnd;
  frontEnd.fileAnswers.push_back(path);
  EXPECT_EQ(LoadGameTextures(*loaded.session, frontEnd), CommandOutcome::Done) << path;
  return loaded;
}

// Compares every texel word, but palettes only over a's paletteCount entries; entries past that
// count may differ without failing.
bool SameTexels(const TextureRecord& a, const TextureRecord& b) {
  return std::equal(std::begin(a.texels), std::end(a.texels), std::begin(b.texels)) &&
         std::equal(std::begin(a.palette), std::begin(a.palette) + a.paletteCount, std::begin(b.palette));
}

class ReplaceCliTest : public ::testing::Test {
 protected:
  // A default sample is made for each test, and its bytes are kept so that refusals can be shown
  // to leave the source untouched.
  void SetUp() override {
    source = dir.File("sample.pj");
    ASSERT_EQ(RunCli(dir, {"sample", "-o", source}).exit, 0);
    sourceBytes = testing::ReadBytes(source);
  }

  // A refusal: exit 1, the message on standard error, nothing on standard output, no file.
  void ExpectRefused(const std::vector<std::string>& arguments, const std::string& error) {
    CliRun run = RunCli(dir, arguments);
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, error);
    EXPECT_FALSE(fs::exists(dir.File("out.pj")));
    EXPECT_EQ(testing::ReadBytes(source), sourceBytes);
  }

  testing::TempDir dir;
  std::string source;
  std::vector<uint8_t> sourceBytes;
};

TEST_F(ReplaceCliTest, ReplacesFacesAndWritesTheNewSaveState) {
  // Record 6 is 4-bit 32 x 32 with 16 colours, record 1 8-bit 32 x 32 with 64.
  const std::string face4 = (kFixtures / "face4.bmp").string();
  const std::string red = UniformBitmap(dir, "red.bmp", 32, 32, 0xF800);
  const std::string face8 = (kFixtures / "face8.bmp").string();
  // Record 1 is named twice: red first, then face8.
  CliRun run = RunCli(dir, {"replace", source, "6=" + face4, "1=" + red, "1=" + face8, "-o", dir.File("out.pj")});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, "Heads changed successfully!\n");
  EXPECT_EQ(run.err, "");

  Loaded before = Load(source);
  Loaded after = Load(dir.File("out.pj"));
  ASSERT_EQ(after.session->TextureCount, before.session->TextureCount);
  // Every record other than 1 and 6 must keep its texels and palette.
  for (int i = 0; i < before.session->TextureCount; ++i) {
    if (i == 1 || i == 6) continue;
    EXPECT_TRUE(SameTexels(before[i], after[i])) << "texture " << i;
  }

  // The later pair for record 1 wins; each reads back as the import made it.
  for (auto [index, file] : {std::pair{6, face4}, std::pair{1, face8}}) {
    uint32_t texels[kTexelWords];
    uint16_t palette[kPaletteEntries];
    int32_t colours = 0;
    // The expected data is produced by encoding the fixture again with the record's own format,
    // then compared with what the state holds.
    auto encoded = EncodeBitmapBytes(testing::ReadBytes(file), texels, palette, colours, after[index].format);
    ASSERT_TRUE(encoded.ok() && encoded.value() == FaceBitmapResult::Ok);
    // Texel words used: pixels / 4 when the format's low nibble is 9, else pixels / 8. A 32 x 32
    // record gives 1024 / 4 = 256 words, or 128.
    const size_t words = size_t(after[index].width * after[index].height) / ((after[index].format & 0x0F) == 9 ? 4 : 8);
    EXPECT_TRUE(std::equal(texels, texels + words, after[index].texels)) << "texture " << index;
    // Only the first `colours` palette entries are compared, as many as the encoder reported.
    EXPECT_TRUE(std::equal(palette, palette + colours, after[index].palette)) << "texture " << index;
  }
}

TEST_F(ReplaceCliTest, RefusesWithAMessageAndWritesNothing) {
  const std::string out = dir.File("out.pj");
  const std::string red = UniformBitmap(dir, "red.bmp", 32, 32, 0xF800);
  // No N=FILE pair at all is a refusal, not a usage error.
  ExpectRefused({"replace", source, "-o", out}, "Visograft: Name at least one texture to replace, as N=FILE.bmp.\n");
  // The sample has 22 textures, so 22 is one past the last.
  ExpectRefused({"replace", source, "22=" + red, "-o", out},
                "Visograft: There is no texture 22: the load found 22, numbered 0 to 21.\n");
  // The extension check is case-sensitive: a copy named .BMP is refused even though its bytes are
  // the same bitmap.
  const std::string upper = dir.File("red.BMP");
  fs::copy_file(red, upper);
  ExpectRefused({"replace", source, "1=" + upper, "-o", out},
                "Visograft: " + upper + " is not a bitmap: its name does not end in .bmp.\n");
  // A refusal after an accepted pair still writes nothing.
  ExpectRefused({"replace", source, "1=" + red, "0=" + red, "-o", out},
                "Wrong Size!: Wrong Size!\n\n20 x 20 is not:\n20 x 40\n");
  // Writing over the source is refused; ExpectRefused also proves the source bytes stay as they
  // were.
  ExpectRefused({"replace", source, "1=" + red, "-o", source}, "Need new filename: Same file!\n");

  CliRun run = RunCli(dir, {"replace", source, "1=" + dir.File("missing.bmp"), "-o", out});
  EXPECT_EQ(run.exit, 1);
  // rfind(prefix, 0) == 0 tests that the message starts with the prefix, leaving the rest of the
  // message unpinned.
  EXPECT_EQ(run.err.rfind("Bad file: Cannot open " + dir.File("missing.bmp"), 0), 0u) << run.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ReplaceCliTest, ArgumentsOutOfShapeAreUsageErrors) {
  const std::string red = UniformBitmap(dir, "red.bmp", 32, 32, 0xF800);
  // In order: no -o, a non-numeric index, an empty file name, a negative index, no "=" at all, -o
  // without a value, and no arguments.
  const std::vector<std::vector<std::string>> calls = {
      {"replace", source, "1=" + red},
      {"replace", source, "x=" + red, "-o", dir.File("out.pj")},
      {"replace", source, "1=", "-o", dir.File("out.pj")},
      {"replace", source, "-1=" + red, "-o", dir.File("out.pj")},
      {"replace", source, red, "-o", dir.File("out.pj")},
      {"replace", source, "1=" + red, "-o"},
      {"replace"},
  };
  for (const auto& call : calls) {
    CliRun run = RunCli(dir, call);
    // The call's argument count goes into the failure message to tell the cases apart.
    EXPECT_EQ(run.exit, 2) << call.size() << ": " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage:"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir.File("out.pj")));
}

}  // namespace
}  // namespace visograft
