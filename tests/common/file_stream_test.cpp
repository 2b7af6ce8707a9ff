/*
 * Tests AtomicFileStream, whose writes stay out of sight at the target path until Commit puts the
 * new file in place. The first test checks that the old content and mode last until commit, that a
 * stream dropped without commit changes nothing, and that only the target name is left in the
 * folder. The second lowers the process file-size limit so that the writes fail, then checks that
 * Commit reports it and the old file stays.
 */
#include "common/file_stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Collects the entry names in a folder, so a test can show that no extra file is left beside the
// target.
std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(AtomicFileStream, TheFileAppearsWholeOnlyOnCommitAndKeepsTheOldOnesMode) {
  TempDir dir;
  const std::string path = dir.File("wire.log");
  WriteBytes(path, {'o', 'l', 'd'});
  ::chmod(path.c_str(), 0600);
  auto stream = AtomicFileStream::Open(path);
  ASSERT_TRUE(stream.ok()) << stream.message();
  std::string line = "W 0378 14\n";
  // 20000 lines of 10 bytes give the 200000 bytes checked after Commit.
  for (int i = 0; i < 20000; ++i) stream.value()->Write(line.data(), line.size());
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  ASSERT_TRUE(stream.value()->Commit());
  EXPECT_EQ(ReadBytes(path).size(), 200000u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"wire.log"});

  // Given up without a commit, as when the command dies: the file stays as it was.
  auto abandoned = AtomicFileStream::Open(path);
  ASSERT_TRUE(abandoned.ok());
  abandoned.value()->Write(line.data(), line.size());
  // reset destroys the stream without a Commit.
  abandoned.value().reset();
  EXPECT_EQ(ReadBytes(path).size(), 200000u);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"wire.log"});
}

TEST(AtomicFileStream, AWriteThatFailsPartWayKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("wire.log");
  WriteBytes(path, {'o', 'l', 'd'});
  auto stream = AtomicFileStream::Open(path);
  ASSERT_TRUE(stream.ok());
  // A file size limit stands for a full disk.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ turns an oversized write into a failing call instead of a signal that ends
  // the process.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::vector<uint8_t> chunk(4096, 'x');
  // 64 chunks of 4096 bytes make 256 KiB, four times the 64 KiB limit; the Write results are not
  // checked, since Commit is where the failure must show.
  for (int i = 0; i < 64; ++i) stream.value()->Write(chunk.data(), chunk.size());
  Status committed = stream.value()->Commit();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  // Asserted only after the limit and handler are restored, since a failing ASSERT returns from
  // the test at once.
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.message(), "Cannot write " + path +
                                     ": the file would be larger than this system allows. The file as it was before is kept.");
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"wire.log"});
}

}  // namespace
}  // namespace visograft
