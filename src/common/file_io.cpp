#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace visograft {

std::string DescribeErrno(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno) + ".";
}

Result<std::vector<uint8_t>> ReadFilePrefix(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Result<std::vector<uint8_t>>::Fail(DescribeErrno("Cannot open", path));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    std::string message = DescribeErrno("Cannot read", path);
    ::close(fd);
    return Result<std::vector<uint8_t>>::Fail(message);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Result<std::vector<uint8_t>>::Fail("Cannot read " + path + ": it is not a regular file.");
  }
  size_t expected = static_cast<size_t>(info.st_size) < maxBytes ? static_cast<size_t>(info.st_size) : maxBytes;
  std::vector<uint8_t> bytes(expected);
  size_t done = 0;
  while (done < expected) {
    ssize_t got = ::read(fd, bytes.data() + done, expected - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::string message = DescribeErrno("Cannot read", path);
      ::close(fd);
      return Result<std::vector<uint8_t>>::Fail(message);
    }
    if (got == 0) break;  // the file shrank while we read it
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

namespace {

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A named file beside the target, renamed over it once complete.
Status WriteThroughTemporaryName(const std::string& path, std::span<const uint8_t> bytes) {
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Status::Fail(DescribeErrno("Cannot write", path));
  // mkstemp makes the file private; a saved file should get the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  bool written = WriteAll(fd, bytes);
  if (::close(fd) != 0) written = false;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string message = DescribeErrno("Cannot write", path);
    ::unlink(temporary.c_str());
    return Status::Fail(message);
  }
  return {};
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  // Fast path: an unnamed file in the target's folder, given its name only once complete.
  // It can only take a name that is free; an existing file is replaced by rename instead.
  int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return WriteThroughTemporaryName(path, bytes);
    return Status::Fail(DescribeErrno("Cannot write", path));
  }
  if (!WriteAll(fd, bytes)) {
    std::string message = DescribeErrno("Cannot write", path);
    ::close(fd);
    return Status::Fail(message);
  }
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  auto link = [&](const std::string& name) {
    return ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  };
  int linkError = link(path);
  // The name is taken: give the finished file a free name beside it, then rename it over.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; linkError == EEXIST && attempt < 16; ++attempt) {
    const std::string temporary =
        path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    linkError = link(temporary);
    if (linkError != 0) continue;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      std::string message = DescribeErrno("Cannot write", path);
      ::unlink(temporary.c_str());
      ::close(fd);
      return Status::Fail(message);
    }
  }
  ::close(fd);
  if (linkError == 0) return {};
  // No /proc, or a file system that cannot link: the plain way.
  if (linkError == ENOENT || linkError == EPERM || linkError == EXDEV || linkError == EMLINK)
    return WriteThroughTemporaryName(path, bytes);
  errno = linkError;
  return Status::Fail(DescribeErrno("Cannot write", path));
}

static size_t NameStart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FileExtension(const std::string& path) {
  size_t start = NameStart(path);
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < start) return "";
  return path.substr(dot + 1);
}

std::string FileStem(const std::string& path) {
  size_t start = NameStart(path);
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < start) return path.substr(start);
  return path.substr(start, dot - start);
}

}  // namespace visograft
