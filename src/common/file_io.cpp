#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Status::Fail(DescribeErrno("Cannot write", path));
  // mkstemp makes the file private; a saved picture should get the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      std::string message = DescribeErrno("Cannot write", path);
      ::close(fd);
      ::unlink(temporary.c_str());
      return Status::Fail(message);
    }
    done += static_cast<size_t>(wrote);
  }
  if (::close(fd) != 0) {
    std::string message = DescribeErrno("Cannot write", path);
    ::unlink(temporary.c_str());
    return Status::Fail(message);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string message = DescribeErrno("Cannot write", path);
    ::unlink(temporary.c_str());
    return Status::Fail(message);
  }
  return {};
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
