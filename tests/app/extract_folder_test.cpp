/*
 * Tests that an extract into a folder it has just created keeps any file or folder put under a
 * face's name after the folder was made. Each such name is kept, reported with a reason, and left
 * out of faces.tsv, while the other faces are written as usual.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/face_manifest.h"
#include "app/extract_folder.h"
#include "common/sha256.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A manifest row for an 8 x 8 face of format 0x09 with 16 colours, an original digest of 64 'a's,
// and the digest of the picture's own bytes.
FaceManifestRow RowFor(int face, const std::string& file, const std::vector<uint8_t>& bytes) {
  return {face, 8, 8, 0x09, 16, std::string(64, 'a'), file, Sha256Hex(bytes)};
}

// An extract into a new folder writes its faces without looking for each name first; a file that
// another program puts under a face's name meanwhile must still be kept, never replaced.
TEST(ExtractFolder, AFileThatAppearsInTheNewFolderUnderAFacesNameIsKept) {
  TempDir dir;
  const std::string path = dir.File("faces");
  auto opened = ExtractFolder::Open(path, false, {}, [](const std::string&) {});
  ASSERT_TRUE(opened) << opened.message();
  ExtractFolder& folder = *opened.value();
  const std::vector<uint8_t> theirs = {1, 2, 3};
  // Both names are taken only after Open made the folder, so the extract cannot have seen them;
  // face 1's name is taken by a folder rather than a file.
  WriteBytes(path + "/face-0000.bmp", theirs);
  std::filesystem::create_directory(path + "/face-0001.bmp");

  const std::vector<uint8_t> picture(70, 9);
  for (int face = 0; face < 3; ++face) {
    const std::string name = "face-000" + std::to_string(face) + ".bmp";
    // WriteFace succeeds even for the two kept names; the keeping shows only in the list Finish
    // returns.
    ASSERT_TRUE(folder.WriteFace(name, picture, RowFor(face, name, picture))) << name;
  }
  auto kept = folder.Finish(true);
  ASSERT_TRUE(kept) << kept.message();

  EXPECT_EQ(ReadBytes(path + "/face-0000.bmp"), theirs);
  EXPECT_TRUE(std::filesystem::is_directory(path + "/face-0001.bmp"));
  EXPECT_EQ(ReadBytes(path + "/face-0002.bmp"), picture);
  // One sentence for each kept name, in face order.
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_NE(kept.value()[0].find("no earlier extract wrote it"), std::string::npos) << kept.value()[0];
  EXPECT_NE(kept.value()[1].find("it is a folder"), std::string::npos) << kept.value()[1];
  const std::vector<uint8_t> manifest = ReadBytes(path + "/faces.tsv");
  const std::string text(manifest.begin(), manifest.end());
  EXPECT_EQ(text.find("face-0000.bmp"), std::string::npos);
  EXPECT_NE(text.find("face-0002.bmp"), std::string::npos);
}

}  // namespace
}  // namespace visograft
