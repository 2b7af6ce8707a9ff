/*
 * Tests WriteFileAtomically through detail::WriteFileAtomicallyAs, running each test once for each
 * way of making the new file, and tests ReadFilePrefix, all on real files in temporary folders.
 * The write tests check content, the mode and owner a file gets or keeps, and the exact messages.
 * They also check that a write failing part way, a full disk or a read-only folder keeps the old
 * bytes and leaves no temporary, which leftovers get removed, and how symbolic links are followed.
 * Process-wide state changed by a test (umask, file size limit, SIGXFSZ handler) is restored
 * before the test asserts or by a scoped object.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/file_io.h"
#include "common/file_io_detail.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;
using detail::NewFileKind;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Byte i is (i * 13 + seed) mod 256: seed 2 gives 2, 15, 28, ..., so buffers of equal size but
// different seeds always differ.
std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 13 + seed);
  return bytes;
}

// Names of all entries in a folder; comparing them with the expected set proves that no temporary
// file was left behind.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The process's umask as the kernel reports it, read without changing it.
std::string UmaskNow() {
  // umask() cannot read the mask without setting it, so the kernel's status file is read instead.
  // Comparisons are only ever between two results of this function, so the whitespace kept after
  // "Umask:" does not matter; "" means the line was not found.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return line.substr(6);
  return "";
}

class ScopedUmask {
 public:
  // umask returns the previous mask, which is kept here and put back by the destructor.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// A process id that no process holds: a child that has exited and been reaped.
pid_t DeadPid() {
  // The child exits at once and waitpid reaps it, so its pid no longer belongs to any process.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Both ways of making the new file: the unnamed file where the system offers it, and the named
// temporary that other file systems get.
class WriteFileAtomicallyTest : public ::testing::TestWithParam<NewFileKind> {
 protected:
  // Forwards to the way of writing under test; Flush defaults to No.
  Status Write(const std::string& path, std::span<const uint8_t> bytes, Flush flush = Flush::No) {
    return detail::WriteFileAtomicallyAs(GetParam(), path, bytes, flush);
  }
  TempDir dir;
};

// The lambda names the two instances "Unnamed" and "Named" in the test output.
INSTANTIATE_TEST_SUITE_P(BothWays, WriteFileAtomicallyTest,
                         ::testing::Values(NewFileKind::UnnamedFirst, NewFileKind::NamedOnly),
                         [](const auto& info) { return info.param == NewFileKind::UnnamedFirst ? "Unnamed" : "Named"; });

TEST_P(WriteFileAtomicallyTest, ReplacesALongerFileAndKeepsNothingOfIt) {
  const std::string path = dir.File("state.pj");
  // The old file is 5000 bytes and the new ones 700, so any remnant of the old tail would show in
  // the comparison.
  WriteBytes(path, Bytes(5000, 1));
  for (Flush flush : {Flush::No, Flush::ToDisk}) {
    // Seeds 2 and then 3, so the second write visibly changes what the first wrote.
    const std::vector<uint8_t> fresh = Bytes(700, flush == Flush::No ? 2 : 3);
    Status written = Write(path, fresh, flush);
    ASSERT_TRUE(written) << written.message();
    EXPECT_EQ(ReadBytes(path), fresh);
  }
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.pj"});
}

TEST_P(WriteFileAtomicallyTest, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  // With umask 027 a new file gets 0666 & ~027 = 0640.
  const ScopedUmask mask(027);
  const std::string made = dir.File("made.bmp");
  const std::string replaced = dir.File("replaced.bmp");
  WriteBytes(replaced, Bytes(10, 1));
  ::chmod(replaced.c_str(), 0604);
  const struct {
    std::string path;
    mode_t mode;
  } cases[] = {{made, 0640}, {replaced, 0604}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Write(c.path, Bytes(10, 2)));
    struct stat info {};
    ASSERT_EQ(::stat(c.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.path;
    EXPECT_EQ(ReadBytes(c.path), Bytes(10, 2));
  }
}

// As an editor's safe save: the file of another user stays theirs. Only root can give a file
// away, so elsewhere the owner stays ours and no one gains access by the change.
TEST_P(WriteFileAtomicallyTest, AReplacedFileKeepsItsOwnerWhereTheSystemAllows) {
  const std::string path = dir.File("theirs.pj");
  WriteBytes(path, Bytes(10, 1));
  // 65534 is used only as a uid and gid to give the file away, which only root may do.
  constexpr uid_t kNobody = 65534;
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
  ::chmod(path.c_str(), 02640);  // set-group: dropped unless the group is kept
  ASSERT_TRUE(Write(path, Bytes(10, 2)));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, root ? kNobody : ::geteuid());
  EXPECT_EQ(info.st_mode & 07777, 02640u);
}

// A file size limit makes the write fail after part of the data is on disk.
TEST_P(WriteFileAtomicallyTest, AWriteThatFailsPartWayKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string path = dir.File("state.pj");
  const std::vector<uint8_t> old = Bytes(100, 1);
  WriteBytes(path, old);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
  // killing the test process.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  // A 64 KiB soft limit against a 1 MiB write: part of the data reaches disk before the write
  // fails.
  limit.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  Status written = Write(path, Bytes(1 << 20, 2));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);

  // The limit and handler are restored before any ASSERT, because a failing ASSERT returns early
  // and would otherwise leave them in place for later tests.
  ASSERT_FALSE(written);
  EXPECT_EQ(written.message(), "Cannot write " + path + ": the file would be larger than this system allows.");
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state.pj"});
}

// A small file system of its own, where the test may mount one (it runs as root in the project's
// containers; elsewhere these tests say why they were skipped).
class SmallDisk {
 public:
  // Mounts a 256 KiB tmpfs at the given folder; mounted_ records whether that succeeded, and the
  // skip message reads errno from the failed mount.
  explicit SmallDisk(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts even when something still holds the mount open.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Remounts read-only with the same size and flags, so files already written stay readable.
  bool MakeReadOnly() {
    return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=256k") == 0;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST_P(WriteFileAtomicallyTest, AFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  SmallDisk disk(dir.path() / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs CAP_SYS_ADMIN: " << std::strerror(errno);
  const std::string path = (dir.path() / "disk" / "state.pj").string();
  // 100 KiB of old data plus 200 KiB of new cannot fit in 256 KiB while both exist, so the write
  // runs out of space.
  const std::vector<uint8_t> old = Bytes(100 * 1024, 1);
  WriteBytes(path, old);
  Status written = Write(path, Bytes(200 * 1024, 2));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.message(), "Cannot write " + path + ": the disk is full.");
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Names(dir.path() / "disk"), std::set<std::string>{"state.pj"});
}

// Permission bits do not stop root, so the folder is made unwritable by a read-only mount.
TEST_P(WriteFileAtomicallyTest, AnUnwritableFolderKeepsTheOldFile) {
  SmallDisk disk(dir.path() / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs CAP_SYS_ADMIN: " << std::strerror(errno);
  const std::string path = (dir.path() / "disk" / "state.pj").string();
  const std::vector<uint8_t> old = Bytes(100, 1);
  WriteBytes(path, old);
  // Made read-only after the old file is written, so that file exists and stays readable.
  ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
  Status written = Write(path, Bytes(100, 2));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.message(), "Cannot write " + path + ": its folder is on a read-only disk.");
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Names(dir.path() / "disk"), std::set<std::string>{"state.pj"});
}

TEST_P(WriteFileAtomicallyTest, LeftoversOfDeadWritersOfTheSameFileAreRemovedAndNothingElse) {
  const pid_t dead = DeadPid();
  // This is the only name below that matches on all three counts: the same target, the writer's
  // pattern, and a pid no process holds.
  const std::string deadLeftover = TemporaryFileName("out.pj", dead, 3);
  const std::vector<std::string> kept = {
      TemporaryFileName("out.pj", ::getppid(), 3),  // its writer still runs
      TemporaryFileName("out.pj", ::getpid(), 1000000),  // perhaps another thread's write
      TemporaryFileName("other.pj", dead, 3),  // another file's
      ".out.pj.visograft-" + std::to_string(dead) + "-x.tmp",  // not quite the pattern
      "out.pj." + std::to_string(dead) + "-3.tmp",
      "out.pj.XXXXXX",
  };
  WriteBytes(dir.File(deadLeftover), Bytes(10, 1));
  for (const std::string& name : kept) WriteBytes(dir.File(name), Bytes(10, 1));

  ASSERT_TRUE(Write(dir.File("out.pj"), Bytes(10, 2)));
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("out.pj");
  EXPECT_EQ(Names(dir.path()), expected);
}

TEST_P(WriteFileAtomicallyTest, ASymbolicLinkStaysALinkToTheNewFile) {
  fs::create_directories(dir.path() / "real");
  WriteBytes(dir.File("real/state.pj"), Bytes(300, 1));
  // A chain of two links; writing through the outer one must update real/state.pj and leave both
  // links in place.
  fs::create_symlink("real/state.pj", dir.path() / "link.pj");
  fs::create_symlink("link.pj", dir.path() / "link-to-link.pj");

  const std::vector<uint8_t> fresh = Bytes(100, 2);
  ASSERT_TRUE(Write(dir.File("link-to-link.pj"), fresh));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link-to-link.pj"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.pj"));
  EXPECT_EQ(ReadBytes(dir.File("real/state.pj")), fresh);
  // No temporary is left in the folder of the final target either.
  EXPECT_EQ(Names(dir.path() / "real"), std::set<std::string>{"state.pj"});
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"link.pj", "link-to-link.pj", "real"}));
}

TEST_P(WriteFileAtomicallyTest, ADanglingLinkMakesTheFileItNamesWhereItsFolderExists) {
  fs::create_directories(dir.path() / "real");
  // An absolute dangling link into an existing folder gets its file made; a relative one into a
  // missing folder is refused, and the link stays.
  fs::create_symlink(dir.path() / "real" / "new.pj", dir.path() / "link.pj");
  fs::create_symlink("missing/new.pj", dir.path() / "lost.pj");

  ASSERT_TRUE(Write(dir.File("link.pj"), Bytes(10, 2)));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.pj"));
  EXPECT_EQ(ReadBytes(dir.File("real/new.pj")), Bytes(10, 2));

  Status lost = Write(dir.File("lost.pj"), Bytes(10, 2));
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.message(), "Cannot write " + dir.File("lost.pj") + ": it is a link to " + dir.File("missing/new.pj") +
                                ", and the folder " + dir.File("missing") + " does not exist.");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "lost.pj"));
}

TEST_P(WriteFileAtomicallyTest, CreatingNeverReplacesAFileAndLeavesNoTemporary) {
  const std::vector<uint8_t> made = Bytes(15, 1);
  // Existing::Keep only creates: a second write to the same name is refused and the first content
  // remains.
  ASSERT_TRUE(detail::WriteFileAtomicallyAs(GetParam(), dir.File("new.ini"), made, Flush::ToDisk,
                                            detail::Existing::Keep));
  EXPECT_EQ(ReadBytes(dir.File("new.ini")), made);

  Status again = detail::WriteFileAtomicallyAs(GetParam(), dir.File("new.ini"), Bytes(30, 2), Flush::ToDisk,
                                               detail::Existing::Keep);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.message(), "Cannot write " + dir.File("new.ini") + ": a file of that name is already there.");
  EXPECT_EQ(ReadBytes(dir.File("new.ini")), made);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"new.ini"});
}

TEST_P(WriteFileAtomicallyTest, WhatCannotBeWrittenIsSaidInTheUsersTerms) {
  fs::create_directories(dir.path() / "adir");
  WriteBytes(dir.File("afile"), Bytes(10, 1));
  ::mkfifo(dir.File("fifo").c_str(), 0644);
  fs::create_symlink("loop2", dir.path() / "loop1");
  fs::create_symlink("loop1", dir.path() / "loop2");
  const std::string d = dir.path().string();
  const struct {
    std::string path, message;
  } cases[] = {
      {d + "/adir/", "Cannot write " + d + "/adir/: it names a folder, not a file."},
      {d + "/missing/", "Cannot write " + d + "/missing/: it names a folder, not a file."},
      {d + "/adir", "Cannot write " + d + "/adir: it names a folder, not a file."},
      {d + "/missing/x.pj", "Cannot write " + d + "/missing/x.pj: the folder " + d + "/missing does not exist."},
      {d + "/missing/deeper/x.pj",
       "Cannot write " + d + "/missing/deeper/x.pj: the folder " + d + "/missing does not exist."},
      {d + "/afile/x.pj", "Cannot write " + d + "/afile/x.pj: " + d + "/afile is not a folder."},
      {d + "/fifo", "Cannot write " + d + "/fifo: it is not a regular file."},
      {d + "/loop1", "Cannot write " + d + "/loop1: its symbolic links form a loop."},
  };
  for (const auto& c : cases) {
    Status written = Write(c.path, Bytes(10, 2));
    ASSERT_FALSE(written) << c.path;
    EXPECT_EQ(written.message(), c.message);
  }
  // None of the failed writes created, removed or changed an entry; the FIFO is still a FIFO and
  // afile keeps its bytes.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"adir", "afile", "fifo", "loop1", "loop2"}));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_EQ(ReadBytes(dir.File("afile")), Bytes(10, 1));
}

// The umask is process-wide: a writer that set it even for an instant could give a file written
// on another thread at that instant the wrong permissions.
TEST_P(WriteFileAtomicallyTest, TwoThreadsWritingLeaveTheUmaskAlone) {
  // Under umask 022 every new file should get 0666 & ~022 = 0644, which the permission check below
  // expects.
  const ScopedUmask mask(022);
  const std::string expected = UmaskNow();
  ASSERT_FALSE(expected.empty()) << "no Umask line in /proc/self/status";
  std::atomic<bool> writing{true};
  std::atomic<int> changes{0};
  // Polls the mask for as long as the writers run, counting every reading that differs from the
  // expected mask.
  std::thread watcher([&] {
    while (writing)
      if (UmaskNow() != expected) ++changes;
  });
  auto writer = [&](const std::string& prefix) {
    // Results are discarded here; the count of 600 files below shows that every write happened.
    for (int i = 0; i < 300; ++i) (void)Write(dir.File(prefix + std::to_string(i)), Bytes(64, uint8_t(i)));
  };
  std::thread first(writer, "a"), second(writer, "b");
  first.join();
  second.join();
  writing = false;
  watcher.join();

  EXPECT_EQ(changes, 0);
  EXPECT_EQ(UmaskNow(), expected);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(fs::status(entry.path()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
        << entry.path();
  }
  // Two threads times 300 writes each, with no other entries in the folder.
  EXPECT_EQ(files, 600);
}

TEST(ReadFilePrefix, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string path = dir.File("state.pj");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  // Run asynchronously so that an open blocked on the FIFO can be timed out instead of hanging the
  // test.
  auto read = std::async(std::launch::async, [&] { return ReadFilePrefix(path, 1024); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the blocked open go, so that the test ends with its failure instead of hanging.
    int unblock = ::open(path.c_str(), O_WRONLY);
    if (unblock >= 0) ::close(unblock);
    FAIL() << "reading a FIFO waited for a writer";
  }
  auto result = read.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.message(), "Cannot read " + path + ": it is not a regular file.");
}

TEST(ReadFilePrefix, ReadsAtMostTheLimit) {
  TempDir dir;
  WriteBytes(dir.File("a"), Bytes(100, 1));
  const std::vector<uint8_t> all = Bytes(100, 1);
  // A limit above the file's size returns the whole file; a limit of 10 returns exactly the first
  // 10 bytes.
  EXPECT_EQ(ReadFilePrefix(dir.File("a"), 1000).value(), all);
  EXPECT_EQ(ReadFilePrefix(dir.File("a"), 10).value(), std::vector<uint8_t>(all.begin(), all.begin() + 10));
  auto missing = ReadFilePrefix(dir.File("missing"), 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(), "Cannot open " + dir.File("missing") + ": No such file or directory.");
}

}  // namespace
}  // namespace visograft
