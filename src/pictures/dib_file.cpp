/*
 * Gives the bitmap loader two byte sources behind one interface: MemoryDibFile reads and grows a
 * vector through one shared position, and DiskDibFile reads a stdio stream opened on a regular
 * file, taking its length from fstat.
 */
#include "pictures/dib_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "common/file_io.h"
#include "common/unique_fd.h"

namespace visograft {

size_t MemoryDibFile::Read(void* buffer, size_t count) {
  // A position at or past the end leaves nothing available, so the read returns 0 instead of
  // underflowing.
  const size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const size_t taken = std::min(count, available);
  if (taken > 0) std::memcpy(buffer, bytes_.data() + position_, taken);
  position_ += taken;
  return taken;
}

bool MemoryDibFile::Write(const void* bytes, size_t count) {
  const auto* first = static_cast<const uint8_t*>(bytes);
  // Writes overwrite from the position and grow the vector only as needed: 12 bytes, position 10,
  // 4 written gives 14.
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  if (count > 0) std::memcpy(bytes_.data() + position_, first, count);
  position_ += count;
  return true;
}

Result<DiskDibFile> DiskDibFile::OpenForReading(const std::string& path) {
  using R = Result<DiskDibFile>;
  auto opened = OpenRegularFile(path, "the bitmap");
  if (!opened) return R::Fail(opened.message());
  std::FILE* file = ::fdopen(opened->fd.get(), "rb");
  if (!file) return R::Fail(DescribeErrno("Cannot read the bitmap", path));
  (void)opened->fd.release();  // the stream owns it now
  return DiskDibFile(file);
}

DiskDibFile::~DiskDibFile() {
  if (file_) std::fclose(file_);
}

size_t DiskDibFile::Read(void* buffer, size_t count) { return file_ ? std::fread(buffer, 1, count, file_) : 0; }

uint64_t DiskDibFile::GetLength() {
  struct stat info {};
  if (!file_ || ::fstat(::fileno(file_), &info) != 0 || info.st_size < 0) return 0;
  return uint64_t(info.st_size);
}

}  // namespace visograft
