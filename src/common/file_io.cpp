#include "common/file_io.h"

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "common/file_io_detail.h"
#include "common/file_mode.h"
#include "common/unique_fd.h"

namespace visograft {

std::string DescribeErrno(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno) + ".";
}

Result<OpenedFile> OpenRegularFile(const std::string& path, const std::string& what) {
  using R = Result<OpenedFile>;
  const std::string named = what.empty() ? path : what + " " + path;
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the check for a
  // regular file comes after the open, so the open itself must not wait. Reads then wait as usual.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return R::Fail(DescribeErrno("Cannot open", named));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return R::Fail(DescribeErrno("Cannot read", named));
  if (!S_ISREG(info.st_mode)) return R::Fail("Cannot read " + named + ": it is not a regular file.");
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return R::Fail(DescribeErrno("Cannot read", named));
  return OpenedFile{std::move(fd), uint64_t(info.st_size)};
}

Result<size_t> ReadAt(int fd, uint64_t offset, std::span<uint8_t> out, const std::string& path) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, off_t(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Result<size_t>::Fail(DescribeErrno("Cannot read", path));
    }
    if (got == 0) break;  // the file ends here, or shrank while it was read
    done += size_t(got);
  }
  return done;
}

Result<std::vector<uint8_t>> ReadFilePrefix(const std::string& path, size_t maxBytes) {
  auto file = OpenRegularFile(path);
  if (!file) return Result<std::vector<uint8_t>>::Fail(file.message());
  std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(file->size, maxBytes)));
  auto done = ReadAt(file->fd.get(), 0, bytes, path);
  if (!done) return Result<std::vector<uint8_t>>::Fail(done.message());
  bytes.resize(done.value());
  return bytes;
}

std::string TemporaryFileName(const std::string& fileName, long pid, unsigned long number) {
  return "." + fileName + ".visograft-" + std::to_string(pid) + "-" + std::to_string(number) + ".tmp";
}

namespace {

using detail::Existing;

constexpr std::string_view kTemporaryMark = ".visograft-";
constexpr std::string_view kTemporaryEnd = ".tmp";

std::string Sentence(const std::string& path, const std::string& reason) {
  return "Cannot write " + path + ": " + reason + ".";
}

size_t NameStart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporaries of one process are told apart by a number that no two writes share.
std::atomic<unsigned long> temporaryCounter{0};

}  // namespace

namespace detail {

std::string NextTemporaryName(const std::string& fileName) {
  return TemporaryFileName(fileName, static_cast<long>(::getpid()), temporaryCounter.fetch_add(1));
}

}  // namespace detail

namespace {

std::string NextTemporaryPath(const std::string& target) {
  return target.substr(0, NameStart(target)) + detail::NextTemporaryName(target.substr(NameStart(target)));
}

// What stops a file from being made at path when its folder is the trouble: the first folder on
// the way that is missing or is not a folder; "" when every folder is there.
std::string FolderProblem(const std::string& path) {
  struct stat folderInfo {};
  if (::stat(FolderOf(path).c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode)) return "";
  for (size_t slash = path.find('/', 1); slash != std::string::npos && slash < NameStart(path);
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
      if (errno == ENOENT) return "the folder " + folder + " does not exist";
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  }
  return "";
}

// The file that a write to path replaces: path itself, or the file its chain of symbolic links
// ends at, which need not exist yet.
Result<std::string> ResolveTarget(const std::string& path) {
  if (path.empty()) return Result<std::string>::Fail("Cannot write a file without a name.");
  if (path.back() == '/') return Result<std::string>::Fail(Sentence(path, "it names a folder, not a file"));
  std::string current = path;
  // Past this many links the chain is taken for a loop, as the system itself does.
  for (int link = 0; link <= 40; ++link) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      const int error = errno;
      if (error != ENOENT && error != ENOTDIR) return Result<std::string>::Fail(DescribeWriteFailure(path, error));
      std::string problem = FolderProblem(current);
      if (problem.empty() && error == ENOENT) return current;  // a new file
      if (problem.empty()) problem = std::strerror(error);
      if (current != path) problem = "it is a link to " + current + ", and " + problem;
      return Result<std::string>::Fail(Sentence(path, problem));
    }
    if (S_ISLNK(info.st_mode)) {
      char buffer[PATH_MAX];
      const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
      if (length < 0) return Result<std::string>::Fail(DescribeWriteFailure(path, errno));
      if (length == 0 || static_cast<size_t>(length) >= sizeof buffer)
        return Result<std::string>::Fail(Sentence(path, "it is a link that names no file"));
      const std::string named(buffer, static_cast<size_t>(length));
      current = named.front() == '/' ? named : current.substr(0, NameStart(current)) + named;
      if (current.back() == '/')
        return Result<std::string>::Fail(Sentence(path, "it is a link to " + current + ", which names a folder, not a file"));
      continue;
    }
    if (S_ISDIR(info.st_mode)) return Result<std::string>::Fail(Sentence(path, "it names a folder, not a file"));
    // Renaming over a device or a FIFO would replace it; writing into it would not be atomic.
    if (!S_ISREG(info.st_mode)) return Result<std::string>::Fail(Sentence(path, "it is not a regular file"));
    return current;
  }
  return Result<std::string>::Fail(Sentence(path, "its symbolic links form a loop"));
}

// The writer's process id from the "PID-N" part of a temporary's name.
std::optional<pid_t> WriterOf(std::string_view middle) {
  const size_t dash = middle.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9 || dash + 1 == middle.size()) return std::nullopt;
  long pid = 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9') return std::nullopt;
    if (i < dash) pid = pid * 10 + (middle[i] - '0');
  }
  if (pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// A temporary is left behind when its writer is killed between making it and renaming it.
// Only that writer could still finish it, so once the writer is gone it is only clutter. The
// process's own temporaries may belong to a write in progress on another thread.
struct Leftover {
  std::string fileName;  // of the file the temporary was for
  std::string entry;
  pid_t writer;
};

std::vector<Leftover> ListLeftovers(const std::string& folder) {
  std::vector<Leftover> leftovers;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return leftovers;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTemporaryEnd)) continue;
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark < 2) continue;
    const size_t middle = mark + kTemporaryMark.size();
    if (middle + kTemporaryEnd.size() > name.size()) continue;
    const auto writer = WriterOf(name.substr(middle, name.size() - kTemporaryEnd.size() - middle));
    if (writer) leftovers.push_back({std::string(name.substr(1, mark - 1)), std::string(name), *writer});
  }
  return leftovers;
}

}  // namespace

namespace detail {

// Listing the folder on every write made a write of many files into one folder (extract's 1,280
// faces) quadratic: each folder is listed once per process, on its first write there, and the
// leftovers found are remembered until their writers are gone.
void RemoveLeftoverTemporaries(const std::string& target) {
  static std::mutex mutex;
  static std::map<std::string, std::vector<Leftover>> leftoversByFolder;
  const std::string folder = FolderOf(target);
  const std::string fileName = target.substr(NameStart(target));
  const pid_t self = ::getpid();

  std::lock_guard lock(mutex);
  auto [place, fresh] = leftoversByFolder.try_emplace(folder);
  if (fresh) place->second = ListLeftovers(folder);
  std::erase_if(place->second, [&](const Leftover& leftover) {
    if (leftover.fileName != fileName || leftover.writer == self) return false;
    if (::kill(leftover.writer, 0) == 0 || errno != ESRCH) return false;  // alive, or beyond our reach to tell
    ::unlink((folder + "/" + leftover.entry).c_str());
    return true;
  });
}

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

// The kernel applies the umask to the mode given here, so nothing has to read or change it.
UniqueFd OpenTemporaryBeside(const std::string& target, std::string& temporary) {
  UniqueFd fd;
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    temporary = NextTemporaryPath(target);
    fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd && errno != EEXIST) return fd;
  }
  return fd;
}

}  // namespace detail

namespace {

using detail::RemoveLeftoverTemporaries;
using detail::WriteAll;

Status Failure(const std::string& path, int error) { return Status::Fail(DescribeWriteFailure(path, error)); }

Status FillFile(const std::string& path, int fd, std::span<const uint8_t> bytes, Flush flush) {
  if (!WriteAll(fd, bytes)) return Failure(path, errno);
  if (flush == Flush::ToDisk && ::fsync(fd) != 0)
    return Status::Fail(Sentence(path, std::string("the new file could not be flushed to disk (") + std::strerror(errno) +
                                           "); the old file is kept"));
  return {};
}

// A rename is durable only once the folder that records it is flushed as well.
Status FlushFolder(const std::string& path, const std::string& target) {
  UniqueFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot flush a folder and say so with EINVAL; there is nothing to wait for.
  if (folder && (::fsync(folder.get()) == 0 || errno == EINVAL)) return {};
  return Status::Fail(Sentence(path, std::string("the new file is in place, but it could not be flushed to disk (") +
                                         std::strerror(errno) + ")"));
}

// The plain way: a named temporary beside the target, renamed over it once complete.
Status WriteThroughNamedTemporary(const std::string& path, const std::string& target, std::span<const uint8_t> bytes,
                                  Flush flush, Existing existing) {
  std::string temporary;
  UniqueFd fd = detail::OpenTemporaryBeside(target, temporary);
  if (!fd) return Failure(path, errno);
  Status written = FillFile(path, fd.get(), bytes, flush);
  if (written && existing == Existing::Replace) KeepModeAndOwner(fd.get(), AT_FDCWD, target);
  if (written && !fd.close()) written = Failure(path, errno);
  if (written && existing == Existing::Replace && ::rename(temporary.c_str(), target.c_str()) != 0)
    written = Failure(path, errno);
  // A link, unlike a rename, fails rather than replace a file that is there.
  if (written && existing == Existing::Keep && ::link(temporary.c_str(), target.c_str()) != 0)
    written = errno == EEXIST ? Status::Fail(Sentence(path, "a file of that name is already there")) : Failure(path, errno);
  if (!written || existing == Existing::Keep) ::unlink(temporary.c_str());
  if (!written) return written;
  return flush == Flush::ToDisk ? FlushFolder(path, target) : Status{};
}

// The fast way: an unnamed file in the target's folder, given a name only once complete, so
// that a kill during the write leaves nothing. It can only take a name that is free; an
// existing file is replaced through a temporary name. Nothing when the system cannot do this.
std::optional<Status> WriteThroughUnnamedFile(const std::string& path, const std::string& target,
                                              std::span<const uint8_t> bytes, Flush flush, Existing existing) {
  UniqueFd fd(::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    return Failure(path, errno);
  }
  if (Status filled = FillFile(path, fd.get(), bytes, flush); !filled) return filled;
  if (existing == Existing::Replace) KeepModeAndOwner(fd.get(), AT_FDCWD, target);
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
  auto link = [&](const std::string& name) {
    return ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  };
  int linkError = link(target);
  if (linkError == EEXIST && existing == Existing::Keep)
    return Status::Fail(Sentence(path, "a file of that name is already there"));
  for (int attempt = 0; linkError == EEXIST && attempt < 16; ++attempt) {
    const std::string temporary = NextTemporaryPath(target);
    linkError = link(temporary);
    if (linkError != 0) continue;
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      return Failure(path, error);
    }
  }
  // No /proc, or a file system that cannot link: the plain way.
  if (linkError == ENOENT || linkError == EPERM || linkError == EXDEV || linkError == EMLINK) return std::nullopt;
  if (linkError != 0) return Failure(path, linkError);
  return flush == Flush::ToDisk ? FlushFolder(path, target) : Status{};
}

// A name that is free takes the new file at once. Resolving the name first (is it a link, a
// FIFO, a folder?) costs lookups in the folder that a write of many new files into one folder,
// extract's 1,280 faces, pays for again and again; a link can only be made under a free name, so
// anything else there sends the write the long way, which looks at the name and says what is
// wrong. Nothing when the long way must run; a flushed write always takes it, so that a name
// that is taken never costs a flush of a file that is thrown away.
std::optional<Status> WriteUnderFreeName(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty() || path.back() == '/') return std::nullopt;
  UniqueFd fd(::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd) return std::nullopt;
  if (Status filled = FillFile(path, fd.get(), bytes, Flush::No); !filled) return filled;
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
  if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) return std::nullopt;
  RemoveLeftoverTemporaries(path);
  return Status{};
}

}  // namespace

std::string DescribeWriteFailure(const std::string& path, int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return Sentence(path, "the disk is full");
    case EFBIG:
      return Sentence(path, "the file would be larger than this system allows");
    case EROFS:
      return Sentence(path, "its folder is on a read-only disk");
    case EACCES:
    case EPERM:
      return Sentence(path, "there is no permission to write in its folder");
    case EISDIR:
      return Sentence(path, "it names a folder, not a file");
    default:
      return Sentence(path, std::strerror(error));
  }
}

namespace detail {

Status WriteFileAtomicallyAs(NewFileKind kind, const std::string& path, std::span<const uint8_t> bytes, Flush flush,
                             Existing existing) {
  if (kind == NewFileKind::UnnamedFirst && flush == Flush::No) {
    if (auto done = WriteUnderFreeName(path, bytes)) return *done;
  }
  auto target = ResolveTarget(path);
  if (!target) return Status::Fail(target.message());
  RemoveLeftoverTemporaries(target.value());
  if (kind == NewFileKind::UnnamedFirst) {
    if (auto done = WriteThroughUnnamedFile(path, target.value(), bytes, flush, existing)) return *done;
  }
  return WriteThroughNamedTemporary(path, target.value(), bytes, flush, existing);
}

}  // namespace detail

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Flush flush) {
  return detail::WriteFileAtomicallyAs(detail::NewFileKind::UnnamedFirst, path, bytes, flush, detail::Existing::Replace);
}

Status CreateFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Flush flush) {
  return detail::WriteFileAtomicallyAs(detail::NewFileKind::UnnamedFirst, path, bytes, flush, detail::Existing::Keep);
}

Result<std::string> ResolveWriteTarget(const std::string& path) { return ResolveTarget(path); }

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
