#include "gamemem/save_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/file_io.h"
#include "common/unique_fd.h"
#include "gamemem/memory_address.h"

namespace visograft {

const char* SaveStateKindName(SaveStateKind kind) {
  switch (kind) {
    case SaveStateKind::Pj: break;
  }
  return "pj";
}

SaveStateFile SaveStateFile::FromBytes(std::vector<uint8_t> bytes) {
  return SaveStateFile(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), SaveStateKind::Pj,
                       kMemoryImageOffset);
}

Result<SaveStateFile> ReadSaveStateFile(const std::string& path) {
  using R = Result<SaveStateFile>;
  // Non-blocking, so that a FIFO named as a save state cannot hang the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return R::Fail(DescribeErrno("Cannot open", path));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return R::Fail(DescribeErrno("Cannot read", path));
  if (!S_ISREG(info.st_mode)) return R::Fail("Cannot read " + path + ": it is not a regular file.");
  // The highest game address is 0x0FFFFFFF; nothing of a larger file beyond its word is ever read.
  constexpr size_t kLargestUsefulFile = size_t(kMemoryImageOffset) + kPhysicalAddressMask + 4;
  const size_t size = std::min(size_t(info.st_size), kLargestUsefulFile);
  if (size < kMemoryImageOffset)
    return R::Fail(path + " is too short to be a Project 64 save state: it holds " + std::to_string(info.st_size) +
                   " bytes, and the memory image starts at byte " + std::to_string(kMemoryImageOffset) + ".");

  std::vector<uint8_t> bytes(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return R::Fail(DescribeErrno("Cannot read", path));
    }
    if (got == 0) break;  // the file shrank while it was read: what was there is what it holds
    done += size_t(got);
  }
  if (done < kMemoryImageOffset) return R::Fail(path + " changed while it was read.");
  bytes.resize(done);
  SaveStateFile state = SaveStateFile::FromBytes(std::move(bytes));
  state.sizeOnDisk_ = uint64_t(info.st_size);
  return state;
}

Result<std::vector<uint8_t>> EncodeSaveStateFile(const SaveStateFile& original, std::span<const uint8_t> patchedImage) {
  using R = Result<std::vector<uint8_t>>;
  const std::span<const uint8_t> source = original.bytes();
  const size_t imageStart = original.imageOffset();
  if (patchedImage.size() > kPhysicalAddressMask + size_t(1))
    return R::Fail("A memory image of " + std::to_string(patchedImage.size()) + " bytes is larger than any console's.");
  std::vector<uint8_t> out(source.begin(), source.end());
  if (out.size() < imageStart + patchedImage.size()) out.resize(imageStart + patchedImage.size(), 0);
  std::copy(patchedImage.begin(), patchedImage.end(), out.begin() + std::ptrdiff_t(imageStart));
  return out;
}

}  // namespace visograft
