/*
 * Streams bytes into a named temporary beside the resolved target and renames it over the target
 * on Commit. Open resolves links and clears leftover temporaries as WriteFileAtomically does, then
 * hands the temporary's descriptor to the object, which owns it from then on. Write gathers small
 * pieces in a 64 KiB buffer and keeps the first errno in error_, after which writes are ignored.
 * An fd_ of -1 marks a stream already committed or abandoned, so a second Commit fails and the
 * destructor has nothing left to remove.
 */
#include "common/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.h"
#include "common/file_io_detail.h"
#include "common/file_mode.h"

namespace visograft {

namespace {
constexpr size_t kBufferBytes = size_t(1) << 16;
}  // namespace

Result<std::unique_ptr<AtomicFileStream>> AtomicFileStream::Open(const std::string& path) {
  using R = Result<std::unique_ptr<AtomicFileStream>>;
  auto target = ResolveWriteTarget(path);
  if (!target) return R::Fail(target.message());
  detail::RemoveLeftoverTemporaries(target.value());
  std::string temporary;
  UniqueFd fd = detail::OpenTemporaryBeside(target.value(), temporary);
  if (!fd) return R::Fail(DescribeWriteFailure(path, errno));
  return std::unique_ptr<AtomicFileStream>(new AtomicFileStream(path, target.value(), temporary, fd.release()));
}

AtomicFileStream::AtomicFileStream(std::string path, std::string target, std::string temporary, int fd)
    : path_(std::move(path)), target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {
  buffer_.reserve(kBufferBytes);
}

AtomicFileStream::~AtomicFileStream() { Abandon(); }

void AtomicFileStream::Abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

bool AtomicFileStream::FlushBuffer() {
  if (error_ == 0 && !detail::WriteAll(fd_, buffer_)) error_ = errno;
  buffer_.clear();
  return error_ == 0;
}

void AtomicFileStream::Write(const void* data, size_t size) {
  if (fd_ < 0 || error_ != 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A piece that would overflow the buffer first empties it, keeping bytes in order: with 60,000
  // bytes held and 10,000 more coming, the 60,000 are written and the 10,000 are then buffered, as
  // they fit.
  if (buffer_.size() + size > kBufferBytes && !FlushBuffer()) return;
  if (size >= kBufferBytes) {
    if (!detail::WriteAll(fd_, std::span(bytes, size))) error_ = errno;
    return;
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
}

Status AtomicFileStream::Commit() {
  if (fd_ < 0) return Status::Fail("Cannot write " + path_ + ": it was written already.");
  if (!FlushBuffer()) {
    const int error = error_;
    Abandon();
    return Status::Fail(DescribeWriteFailure(path_, error) + " The file as it was before is kept.");
  }
  KeepModeAndOwner(fd_, AT_FDCWD, target_);
  const int fd = fd_;
  // fd_ is cleared before close so that Abandon, run later by the destructor, never closes it
  // twice; on a failed close or rename the temporary is unlinked here instead.
  fd_ = -1;
  int error = ::close(fd) == 0 ? 0 : errno;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error == 0) return {};
  ::unlink(temporary_.c_str());
  return Status::Fail(DescribeWriteFailure(path_, error) + " The file as it was before is kept.");
}

}  // namespace visograft
