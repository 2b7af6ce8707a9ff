#include "gamemem/save_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "textures/game_version.h"

namespace visograft {

SaveStateImage SaveStateImage::FromBytes(std::vector<uint8_t> bytes) {
  auto owner = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  const size_t size = owner->size();
  return SaveStateImage(std::shared_ptr<const uint8_t>(owner, owner->data()), size);
}

Result<SaveStateImage> SaveStateImage::Open(const std::string& path) {
  using R = Result<SaveStateImage>;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return R::Fail(DescribeErrno("Cannot open", path));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    std::string message = DescribeErrno("Cannot read", path);
    ::close(fd);
    return R::Fail(message);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return R::Fail("Cannot read " + path + ": it is not a regular file.");
  }
  // The highest game address is 0x0FFFFFFF; nothing of a larger file beyond its word is ever read.
  constexpr size_t kLargestUsefulFile = size_t(kMemoryImageOffset) + kPhysicalAddressMask + 4;
  const size_t size = std::min(size_t(info.st_size), kLargestUsefulFile);
  if (size < kMemoryImageOffset) {
    ::close(fd);
    return R::Fail(path + " is too short to be a Project 64 save state: it holds " + std::to_string(info.st_size) +
                   " bytes, and the memory image starts at byte " + std::to_string(kMemoryImageOffset) + ".");
  }
  // Mapping serves every word straight from the page cache: no copy of the image is made.
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    // Some files cannot be mapped (special file systems); read them instead.
    auto bytes = ReadFilePrefix(path, size);
    if (!bytes) return R::Fail(bytes.message());
    if (bytes->size() < kMemoryImageOffset) return R::Fail(path + " changed while it was read.");
    return FromBytes(std::move(bytes.value()));
  }
  std::shared_ptr<const uint8_t> data(static_cast<const uint8_t*>(mapped),
                                      [size](const uint8_t* p) { ::munmap(const_cast<uint8_t*>(p), size); });
  return SaveStateImage(std::move(data), size);
}

}  // namespace visograft
