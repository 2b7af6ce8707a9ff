// visograft-cli's pictures: extract --format png, PNGs offered to replace, and replace --fit.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/load_textures.h"
#include "app/session.h"
#include "pictures/png_reader.h"
#include "support/loaded_session.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;

// Resolved from this source file's own location, two folders up and then into pictures/fixtures,
// so the fixtures are found whatever the working directory of the test run.
const fs::path kPictureFixtures = fs::path(__FILE__).parent_path().parent_path() / "pictures" / "fixtures";

// Each test gets its own fresh TempDir; every state, extracted folder and output file a test makes
// lives inside it.
class PictureCliTest : public ::testing::Test {
 protected:
  // Writes a sample state with the CLI's "sample" command, always with seed 11. EXPECT is used
  // instead of ASSERT because gtest's ASSERT macros only work in functions returning void; a
  // failed sample still returns the path, and the caller's later steps then fail on it.
  std::string Sample(const std::string& game, int textures) {
    const std::string path = dir.File("sample-" + game + ".pj");
    auto made = testing::RunCli({"sample", "-o", path, "--game", game, "--textures", std::to_string(textures),
                                 "--seed", "11"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return path;
  }

  testing::TempDir dir;
};

// Every face out as PNG and each one back into its own record: the written state is the source.
TEST_F(PictureCliTest, EveryFaceExtractedAsPngAndReplacedByItselfGivesTheSourceByteForByte) {
  // Both games are round-tripped, each with its own sample, folder and output names.
  for (const std::string game : {"first", "second"}) {
    const std::string source = Sample(game, 80);
    const std::string faces = dir.File("png-" + game);
    auto extracted = testing::RunCli({"extract", source, "-o", faces, "--format", "png"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(extracted.out, "80 Textures Found.\n");

    std::vector<std::string> replace = {"replace", source};
    // The expected folder listing is the manifest faces.tsv plus one PNG per record; the same loop
    // builds the replace arguments.
    std::set<std::string> names = {"faces.tsv"};
    for (int i = 0; i < 80; ++i) {
      char name[32];
      // %04d zero-pads the record number: record 7 becomes face-0007.png.
      std::snprintf(name, sizeof name, "face-%04d.png", i);
      names.insert(name);
      // Pairs each record with the picture extracted from it, e.g. "7=<faces>/face-0007.png".
      replace.push_back(std::to_string(i) + "=" + faces + "/" + name);
    }
    std::set<std::string> found;
    // Comparing sets ignores listing order but still fails on any extra or missing file in the
    // folder.
    for (const auto& entry : fs::directory_iterator(faces)) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, names) << game;

    const std::string out = dir.File("round-" + game + ".pj");
    // The output option goes after all 80 pairs.
    replace.insert(replace.end(), {"-o", out});
    auto replaced = testing::RunCli(replace);
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "Heads changed successfully!\n");
    // Equality of whole files: putting every face back changed no byte of the state.
    EXPECT_EQ(testing::ReadBytes(out), testing::ReadBytes(source)) << game;
  }
}

// A bitmap's import clears every alpha bit of the face's palette: its PNG shows the face opaque,
// and taking that PNG back changes nothing.
TEST_F(PictureCliTest, AFaceReplacedFromABitmapIsAnOpaquePngThatComesBackExactly) {
  const std::string source = Sample("first", 12);
  // Without --format the faces come out as bitmaps, read below as bmp/face-0003.bmp.
  ASSERT_EQ(testing::RunCli({"extract", source, "-o", dir.File("bmp")}).exitCode, 0);
  const std::string once = dir.File("once.pj");
  auto replaced = testing::RunCli({"replace", source, "3=" + dir.File("bmp/face-0003.bmp"), "-o", once});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  // The import must change the state; otherwise the checks that follow would prove nothing about
  // the bitmap's effect.
  ASSERT_NE(testing::ReadBytes(once), testing::ReadBytes(source));

  ASSERT_EQ(testing::RunCli({"extract", once, "-o", dir.File("png"), "--format", "png"}).exitCode, 0);
  auto png = DecodePng(testing::ReadBytes(dir.File("png/face-0003.png")));
  ASSERT_TRUE(png.ok()) << png.message();
  // Starting at 3 and stepping 4 visits only the alpha byte of each RGBA pixel; p / 4 names the
  // pixel, so p = 7 reports pixel 1.
  for (size_t p = 3; p < png->rgba.rgba.size(); p += 4) ASSERT_EQ(png->rgba.rgba[p], 255) << "pixel " << p / 4;
  const std::string twice = dir.File("twice.pj");
  replaced = testing::RunCli({"replace", once, "3=" + dir.File("png/face-0003.png"), "-o", twice});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  // The second import of the opaque PNG must leave the state exactly as the first import left it.
  EXPECT_EQ(testing::ReadBytes(twice), testing::ReadBytes(once));
}

// Each fitted face has its record's size and at most its colours, read back from the state.
void ExpectFittedFaces(const std::string& state, const std::string& folder, const std::vector<int>& records) {
  auto extracted = testing::RunCli({"extract", state, "-o", folder, "--format", "png"});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  // The state is loaded separately so that each PNG can be checked against its record's table
  // entry.
  auto session = testing::LoadState(state);
  for (int i : records) {
    char name[32];
    std::snprintf(name, sizeof name, "/face-%04d.png", i);
    auto png = DecodePng(testing::ReadBytes(folder + name));
    ASSERT_TRUE(png.ok()) << png.message();
    const TextureRecord& record = session->TextureTable[i];
    EXPECT_EQ(int(png.value().header.width), record.width);
    EXPECT_EQ(int(png.value().header.height), record.height);
    std::set<uint32_t> colours;
    const auto& rgba = png.value().rgba.rgba;
    // The p + 3 < size bound keeps a trailing partial pixel from being read past the buffer's end.
    for (size_t p = 0; p + 3 < rgba.size(); p += 4)
      colours.insert(uint32_t(rgba[p]) << 24 | rgba[p + 1] << 16 | rgba[p + 2] << 8 | rgba[p + 3]);
    // A fitted picture may use no more distinct colours than the record's palette holds.
    EXPECT_LE(int(colours.size()), record.paletteCount) << "texture " << i;
    // More than one colour: a fit that collapsed the picture to a single flat colour fails here.
    EXPECT_GT(colours.size(), 1u) << "texture " << i;
  }
}

TEST_F(PictureCliTest, FitScalesAndReducesAnyPictureTheSameWayEveryTime) {
  const std::string source = Sample("first", 12);
  const std::string photo = (kPictureFixtures / "photo-48x32.png").string();
  const std::string rle = (kPictureFixtures / "rle8-40.bmp").string();
  // Builds "replace --fit [flags] source 0=photo 1=rle 6=photo -o out". The extra flags go before
  // the source, and record 6 takes the same photo as record 0.
  auto fit = [&](const std::string& out, std::vector<std::string> flags) {
    std::vector<std::string> call = {"replace", "--fit"};
    call.insert(call.end(), flags.begin(), flags.end());
    call.insert(call.end(), {source, "0=" + photo, "1=" + rle, "6=" + photo, "-o", dir.File(out)});
    auto run = testing::RunCli(call);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Heads changed successfully!\n");
    return testing::ReadBytes(dir.File(out));
  };
  const auto first = fit("a.pj", {});
  // Two runs with identical inputs must give byte-identical states.
  EXPECT_EQ(fit("b.pj", {}), first) << "the same picture fitted twice";
  EXPECT_NE(first, testing::ReadBytes(source));
  // --stretch and --no-dither must each change the result relative to the default fit.
  EXPECT_NE(fit("stretched.pj", {"--stretch"}), first);
  EXPECT_NE(fit("plain.pj", {"--no-dither"}), first);
  // Only the default and stretched outputs are checked for size and colour count.
  ExpectFittedFaces(dir.File("a.pj"), dir.File("faces-a"), {0, 1, 6});
  ExpectFittedFaces(dir.File("stretched.pj"), dir.File("faces-s"), {0, 1, 6});
}

TEST_F(PictureCliTest, RefusalsAndUsageErrors) {
  const std::string source = Sample("first", 12);
  const std::string out = dir.File("out.pj");
  const std::string notAPicture = dir.File("notes.png");
  // One hundred 'x' bytes behind a .png name: the reader must reject the content, whatever the
  // name says.
  testing::WriteBytes(notAPicture, std::vector<uint8_t>(100, 'x'));
  auto refused = testing::RunCli({"replace", "--fit", source, "0=" + notAPicture, "-o", out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Bad file: " + notAPicture + ": The file is neither a PNG nor a bitmap.\n");
  // Without --fit a PNG must be the texture's size, as a bitmap must.
  auto wrongSize = testing::RunCli(
      {"replace", source, "0=" + (kPictureFixtures / "photo-48x32.png").string(), "-o", out});
  EXPECT_EQ(wrongSize.exitCode, 1);
  // Exit 1 with a message naming two sizes; the output file must not be created.
  EXPECT_EQ(wrongSize.err, "Wrong Size!: Wrong Size!\n\n30 x 20 is not:\n20 x 40\n");
  EXPECT_FALSE(fs::exists(out));

  // --stretch or --no-dither without --fit, an unknown format, and --format with no value are all
  // usage errors (exit 2 with a usage text), never refusals.
  const std::vector<std::vector<std::string>> calls = {
      {"replace", "--stretch", source, "0=" + notAPicture, "-o", out},
      {"replace", "--no-dither", source, "0=" + notAPicture, "-o", out},
      {"extract", source, "-o", dir.File("faces"), "--format", "gif"},
      {"extract", source, "-o", dir.File("faces"), "--format"},
  };
  for (const auto& call : calls) {
    auto run = testing::RunCli(call);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("usage:"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(out));
  // A usage error must not even create the extraction folder.
  EXPECT_FALSE(fs::exists(dir.File("faces")));
}

}  // namespace
}  // namespace visograft
