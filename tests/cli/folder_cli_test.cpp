// visograft-cli replace --from DIR: a whole folder of faces in one command, matched by faces.tsv
// across save states, refusals listed together.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/face_folder.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "pictures/png_writer.h"
#include "pictures/texture_decode.h"
#include "support/loaded_session.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunCli;
using testing::WriteBytes;

std::string FaceName(int face, const char* extension = "png") {
  char name[32];
  std::snprintf(name, sizeof name, "face-%04d.%s", face, extension);
  return name;
}

class FolderCliTest : public ::testing::Test {
 protected:
  std::string Sample(const std::string& name, std::vector<std::string> flags) {
    std::vector<std::string> call = {"sample", "-o", dir.File(name), "--textures", "40", "--seed", "3"};
    call.insert(call.end(), flags.begin(), flags.end());
    auto made = RunCli(call);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return dir.File(name);
  }
  // The face's picture with every colour changed, as a paint program would leave it.
  void Edit(const TextureRecord& record, const std::string& path) {
    auto pixels = DecodeTexture(record);
    ASSERT_TRUE(pixels.ok());
    for (int k = 0; k < record.paletteCount; ++k) pixels.value().palette[size_t(k)] ^= 0x0842;
    WriteBytes(path, EncodeTexturePng(pixels.value()).value());
  }

  testing::TempDir dir;
};

// Ten faces edited from one state, put into another where they sit at other numbers, in one
// command; then the faces of the written state are the edited pictures.
TEST_F(FolderCliTest, TenEditedFacesGoToTheSameFacesOfAnotherState) {
  const std::string first = Sample("first.pj", {});
  const std::string second = Sample("second.pj", {"--first-face", "10"});
  auto session = testing::LoadState(first);
  const std::string faces = dir.File("faces");
  ASSERT_TRUE(SaveAllFaces(*session, faces, FacePictureType::Png));
  for (int face = 10; face < 20; ++face) Edit(session->TextureTable[size_t(face)], faces + "/" + FaceName(face));

  const std::string out = dir.File("out.pj");
  auto replaced = RunCli({"replace", second, "--from", faces, "-o", out});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "10 faces replaced from " + faces + ".\nHeads changed successfully!\n");
  EXPECT_EQ(replaced.err, "");

  ASSERT_EQ(RunCli({"extract", out, "-o", dir.File("after"), "--format", "png"}).exitCode, 0);
  for (int n = 0; n < 40; ++n) {
    const auto now = ReadBytes(dir.File("after") + "/" + FaceName(n));
    if (n < 10) EXPECT_EQ(now, ReadBytes(faces + "/" + FaceName(n + 10))) << "face " << n;
    else if (n < 30) EXPECT_EQ(now, ReadBytes(faces + "/" + FaceName(n + 10))) << "face " << n << " untouched";
  }
  // The same folder on its own state: the faces of the same numbers.
  auto own = RunCli({"replace", first, "--from", faces, "-o", dir.File("own.pj")});
  ASSERT_EQ(own.exitCode, 0) << own.err;
  EXPECT_EQ(own.out, "10 faces replaced from " + faces + ".\nHeads changed successfully!\n");
}

TEST_F(FolderCliTest, RefusalsAreListedTogetherAndWriteNothingUnlessSkipped) {
  const std::string source = Sample("source.pj", {});
  auto session = testing::LoadState(source);
  const std::string faces = dir.File("faces");
  ASSERT_TRUE(SaveAllFaces(*session, faces, FacePictureType::Bmp));
  fs::remove(faces + "/faces.tsv");
  // Two pictures of another face's size, and one of a face the load does not hold.
  for (int face : {1, 2}) fs::copy_file(faces + "/" + FaceName(0, "bmp"), faces + "/" + FaceName(face, "bmp"),
                                        fs::copy_options::overwrite_existing);
  fs::copy_file(faces + "/" + FaceName(0, "bmp"), faces + "/" + FaceName(300, "bmp"));
  ASSERT_NE(session->TextureTable[0].width * 1000 + session->TextureTable[0].height,
            session->TextureTable[1].width * 1000 + session->TextureTable[1].height);

  const std::string out = dir.File("out.pj");
  auto refused = RunCli({"replace", source, "--from", faces, "-o", out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("Visograft: face-0300.bmp: this load has no face 300.\n"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Visograft: face-0001.bmp (face 1): Wrong Size! "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Visograft: face-0002.bmp (face 2): Wrong Size! "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Visograft: 2 of 40 pictures were refused; nothing was written.\n"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(out));

  auto skipped = RunCli({"replace", source, "--from", faces, "--skip-refused", "-o", out});
  EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
  EXPECT_EQ(skipped.out, "38 faces replaced from " + faces + ".\nHeads changed successfully!\n");
  EXPECT_NE(skipped.err.find("(face 1): Wrong Size! "), std::string::npos) << skipped.err;
  EXPECT_NE(skipped.err.find("(face 2): Wrong Size! "), std::string::npos) << skipped.err;
  EXPECT_TRUE(fs::exists(out));
  // A bitmap's own face back in its place changes nothing but the alpha bits the import clears;
  // the refused faces are as the source has them.
  auto written = testing::LoadState(out);
  for (int face : {1, 2})
    EXPECT_TRUE(std::equal(written->TextureTable[face].texels, written->TextureTable[face].texels + kTexelWords,
                           session->TextureTable[face].texels));
}

TEST_F(FolderCliTest, FitAndTheUsageOfTheFlags) {
  const std::string source = Sample("source.pj", {});
  const std::string faces = dir.File("faces");
  fs::create_directories(faces);
  // Any picture, fitted to the face its name numbers.
  auto session = testing::LoadState(source);
  ASSERT_TRUE(SaveAllFaces(*session, dir.File("all"), FacePictureType::Bmp));
  fs::copy_file(dir.File("all") + "/" + FaceName(0, "bmp"), faces + "/" + FaceName(7, "bmp"));
  const std::string out = dir.File("fit.pj");
  auto fitted = RunCli({"replace", "--fit", "--no-dither", source, "--from", faces, "-o", out});
  EXPECT_EQ(fitted.exitCode, 0) << fitted.err;
  EXPECT_EQ(fitted.out, "1 faces replaced from " + faces + ".\nHeads changed successfully!\n");

  // A folder with nothing for this load is refused; a folder that is not there too.
  fs::remove(faces + "/" + FaceName(7, "bmp"));
  auto empty = RunCli({"replace", source, "--from", faces, "-o", dir.File("none.pj")});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.err, "Visograft: " + faces + " holds no picture to put in place of a face of this load.\n");
  auto missing = RunCli({"replace", source, "--from", dir.File("nowhere"), "-o", dir.File("none.pj")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(fs::exists(dir.File("none.pj")));

  for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
           {"replace", source, "--skip-refused", "1=" + faces + "/x.bmp", "-o", out},
           {"replace", source, "--from", faces, "1=" + faces + "/x.bmp", "-o", out},
           {"replace", source, "--from", "-o", out},
           {"sample", "-o", out, "--first-face", "-3"}}) {
    auto run = RunCli(call);
    EXPECT_EQ(run.exitCode, 2) << call[2] << ": " << run.err;
    EXPECT_NE(run.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace visograft
