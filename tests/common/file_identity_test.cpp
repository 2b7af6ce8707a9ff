/*
 * Checks SameFileOnDisk and IdentifyFile against files made in a temporary folder. Names count as
 * the same file when they lead to it through "..", a hard link or a symbolic link; equal bytes in
 * another file do not count, and a missing name never equals itself. An identity read twice
 * compares equal. An atomic rewrite with unchanged bytes yields a different file, while a rewrite
 * in place keeps the file but changes its identity.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "common/file_identity.h"
#include "common/file_io.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

TEST(SameFileOnDisk, NamesAreComparedByTheFileTheyLeadTo) {
  TempDir dir;
  WriteBytes(dir.File("face.bmp"), {1, 2, 3});
  WriteBytes(dir.File("copy.bmp"), {1, 2, 3});
  fs::create_hard_link(dir.path() / "face.bmp", dir.path() / "hard.bmp");
  fs::create_symlink("face.bmp", dir.path() / "soft.bmp");
  fs::create_directories(dir.path() / "sub");
  const std::string face = dir.File("face.bmp");

  EXPECT_TRUE(SameFileOnDisk(face, face));
  EXPECT_TRUE(SameFileOnDisk(face, dir.File("sub/../face.bmp")));
  EXPECT_TRUE(SameFileOnDisk(face, dir.File("hard.bmp")));
  EXPECT_TRUE(SameFileOnDisk(dir.File("soft.bmp"), face));
  EXPECT_FALSE(SameFileOnDisk(face, dir.File("copy.bmp")));  // equal bytes, another file
  // A name that leads to no file is not the same file even as itself.
  EXPECT_FALSE(SameFileOnDisk(dir.File("missing.bmp"), dir.File("missing.bmp")));
}

TEST(FileIdentity, ChangesWhenTheFileIsReplacedOrRewritten) {
  TempDir dir;
  const std::string path = dir.File("state.pj");
  WriteBytes(path, {1, 2, 3});
  auto first = IdentifyFile(path);
  ASSERT_TRUE(first) << first.message();
  EXPECT_EQ(first->size, 3);
  EXPECT_EQ(IdentifyFile(path).value(), first.value());

  const std::vector<uint8_t> same = {1, 2, 3};
  ASSERT_TRUE(WriteFileAtomically(path, same));
  auto replaced = IdentifyFile(path);
  ASSERT_TRUE(replaced);
  // SameFileAs asks only whether it is the same file, whereas == also sees the change; the size
  // going from 3 to 4 is one such change.
  EXPECT_FALSE(replaced->SameFileAs(first.value()));
  EXPECT_NE(replaced.value(), first.value());

  WriteBytes(path, {1, 2, 3, 4});  // rewritten in place: the same file, changed
  auto rewritten = IdentifyFile(path);
  ASSERT_TRUE(rewritten);
  EXPECT_TRUE(rewritten->SameFileAs(replaced.value()));
  EXPECT_NE(rewritten.value(), replaced.value());

  auto missing = IdentifyFile(dir.File("missing.pj"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(), "Cannot open " + dir.File("missing.pj") + ": No such file or directory.");
}

}  // namespace
}  // namespace visograft
