/*
 * Reads and writes the entries of one folder through a descriptor held open on it, so every name
 * is looked up in that folder, not by path. WriteFile fills an unnamed file and links it under the
 * name; a taken name is replaced through a temporary name and Place. Where unnamed files or links
 * are refused, WriteThroughNamedTemporary writes a named temporary and ends in the same Place.
 * linkByDescriptor is shared by every FolderFiles of the process.
 */
#include "common/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "common/file_io.h"
#include "common/file_io_detail.h"
#include "common/file_mode.h"

namespace visograft {

namespace {

// Whether linking an unnamed file by its descriptor has not been refused yet in this process.
std::atomic<bool> linkByDescriptor{true};

}  // namespace

Result<FolderFiles> FolderFiles::Open(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Result<FolderFiles>::Fail(DescribeErrno("Cannot open the folder", path));
  return FolderFiles(path, std::move(fd));
}

void FolderFiles::Lock(const std::function<void()>& beforeWaiting) {
  // Success returns at once; only EWOULDBLOCK, a lock held elsewhere, leads on to beforeWaiting
  // and the blocking call, which is retried only when a signal interrupts it.
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
  if (beforeWaiting) beforeWaiting();
  while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
}

std::optional<struct stat> FolderFiles::Entry(const std::string& name) const {
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW describes a link at the name itself; a missing or unreadable entry gives
  // nothing.
  if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

Result<std::vector<std::string>> FolderFiles::Names() const {
  using R = Result<std::vector<std::string>>;
  // fdopendir takes the descriptor it is given; a copy leaves this one open.
  const int copy = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::unique_ptr<DIR, int (*)(DIR*)> listing(copy < 0 ? nullptr : ::fdopendir(copy), ::closedir);
  if (!listing) {
    const int error = errno;
    // The copy is closed by hand only when fdopendir refused it; errno is saved around close for
    // the message.
    if (copy >= 0) ::close(copy);
    errno = error;
    return R::Fail(DescribeErrno("Cannot list the folder", path_));
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; clearing errno before each call lets only
  // a changed errno mark a failure.
  errno = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  if (errno != 0) return R::Fail(DescribeErrno("Cannot list the folder", path_));
  return names;
}

Result<std::vector<uint8_t>> FolderFiles::ReadFile(const std::string& name, size_t maxBytes) const {
  using R = Result<std::vector<uint8_t>>;
  // O_NOFOLLOW makes a link at the name fail with ELOOP, told below in the user's terms;
  // O_NONBLOCK keeps a FIFO from holding up the open.
  UniqueFd fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    if (errno == ELOOP) return R::Fail("Cannot read " + PathOf(name) + ": it is a symbolic link.");
    return R::Fail(DescribeErrno("Cannot open", PathOf(name)));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return R::Fail(DescribeErrno("Cannot read", PathOf(name)));
  if (!S_ISREG(info.st_mode)) return R::Fail("Cannot read " + PathOf(name) + ": it is not a regular file.");
  // A file over maxBytes is refused whole rather than cut short.
  if (uint64_t(info.st_size) > maxBytes)
    return R::Fail("Cannot read " + PathOf(name) + ": it holds more than " + std::to_string(maxBytes) + " bytes.");
  std::vector<uint8_t> bytes(size_t(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return R::Fail(DescribeErrno("Cannot read", PathOf(name)));
    // A file that shrank since fstat ends the read early, and the vector is cut to what came.
    if (got == 0) break;
    done += size_t(got);
  }
  bytes.resize(done);
  return bytes;
}

Status FolderFiles::Place(const std::string& temporary, const std::string& name, WhenTaken whenTaken,
                          bool* taken) const {
  // A rename replaces the entry itself, a link never replaces anything: neither follows a link
  // that stands at the name.
  int error = 0;
  if (whenTaken == WhenTaken::Replace) {
    if (::renameat(fd_.get(), temporary.c_str(), fd_.get(), name.c_str()) != 0) error = errno;
  } else {
    // Under Refuse the temporary is unlinked whether or not the link worked: on success the name
    // holds the file, on failure nothing may stay.
    if (::linkat(fd_.get(), temporary.c_str(), fd_.get(), name.c_str(), 0) != 0) error = errno;
    ::unlinkat(fd_.get(), temporary.c_str(), 0);
  }
  if (error == 0) return {};
  // A failed rename leaves the temporary in place, so it goes here.
  if (whenTaken == WhenTaken::Replace) ::unlinkat(fd_.get(), temporary.c_str(), 0);
  // taken, when given, lets a caller tell a name already in use from other failures.
  if (error == EEXIST && taken != nullptr) *taken = true;
  if (error == EEXIST) return Status::Fail("Cannot write " + PathOf(name) + ": a file of that name is already there.");
  return Status::Fail(DescribeWriteFailure(PathOf(name), error));
}

Status FolderFiles::WriteThroughNamedTemporary(const std::string& name, std::span<const uint8_t> bytes,
                                               WhenTaken whenTaken, bool* taken) const {
  std::string temporary;
  UniqueFd fd;
  // Up to 16 names; only EEXIST, a name already in use, tries the next one, and any other error
  // ends the loop with errno kept for the message.
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    temporary = detail::NextTemporaryName(name);
    fd.reset(::openat(fd_.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0666));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) return Status::Fail(DescribeWriteFailure(PathOf(name), errno));
  int error = detail::WriteAll(fd.get(), bytes) ? 0 : errno;
  // Only a replacing write takes over the old file's mode and owner.
  if (error == 0 && whenTaken == WhenTaken::Replace) KeepModeAndOwner(fd.get(), fd_.get(), name);
  if (error == 0 && !fd.close()) error = errno;
  if (error != 0) {
    ::unlinkat(fd_.get(), temporary.c_str(), 0);
    return Status::Fail(DescribeWriteFailure(PathOf(name), error));
  }
  return Place(temporary, name, whenTaken, taken);
}

Status FolderFiles::WriteFile(const std::string& name, std::span<const uint8_t> bytes, WhenTaken whenTaken,
                              bool* taken) const {
  // An unnamed file first: a kill during the write leaves nothing behind.
  UniqueFd fd(::openat(fd_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  // Where the folder cannot hold an unnamed file, the named way is used.
  if (!fd) return WriteThroughNamedTemporary(name, bytes, whenTaken, taken);
  if (!detail::WriteAll(fd.get(), bytes)) return Status::Fail(DescribeWriteFailure(PathOf(name), errno));
  if (whenTaken == WhenTaken::Replace) KeepModeAndOwner(fd.get(), fd_.get(), name);
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
  auto linkAs = [&](const std::string& as) {
    // The descriptor itself where the system lets its opener link it (Linux 6.10 on): that spares
    // the walk through /proc, a good part of a small file's write. Else, or on any doubt, /proc.
    if (linkByDescriptor.load(std::memory_order_relaxed)) {
      if (::linkat(fd.get(), "", fd_.get(), as.c_str(), AT_EMPTY_PATH) == 0) return 0;
      if (errno == EEXIST) return EEXIST;
      // These errors turn the descriptor way off for every later write in the process; EEXIST does
      // not, as then only the name was taken.
      if (errno == ENOENT || errno == EPERM || errno == EINVAL) linkByDescriptor.store(false, std::memory_order_relaxed);
    }
    return ::linkat(AT_FDCWD, procPath.c_str(), fd_.get(), as.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  };
  int error = linkAs(name);
  if (error == 0) return {};
  if (error == EEXIST) {
    if (whenTaken == WhenTaken::Refuse) {
      if (taken != nullptr) *taken = true;
      return Status::Fail("Cannot write " + PathOf(name) + ": a file of that name is already there.");
    }
    // A taken name under Replace: the unnamed file is linked under a free temporary name, and
    // Place renames it over the entry.
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string temporary = detail::NextTemporaryName(name);
      error = linkAs(temporary);
      if (error == 0) return Place(temporary, name, whenTaken, taken);
      if (error != EEXIST) break;
    }
  }
  // No /proc, or a file system that cannot link: the named way.
  if (error == ENOENT || error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP)
    return WriteThroughNamedTemporary(name, bytes, whenTaken, taken);
  return Status::Fail(DescribeWriteFailure(PathOf(name), error));
}

Status FolderFiles::Remove(const std::string& name) const {
  // A name already gone counts as removed, so a second Remove of one name succeeds.
  if (::unlinkat(fd_.get(), name.c_str(), 0) == 0 || errno == ENOENT) return {};
  return Status::Fail(DescribeErrno("Cannot remove", PathOf(name)));
}

}  // namespace visograft
