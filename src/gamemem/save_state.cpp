#include "gamemem/save_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "common/file_io.h"
#include "common/unique_fd.h"
#include "gamemem/memory_address.h"
#include "gamemem/pj_layout.h"

namespace visograft {

SaveStateFile SaveStateFile::FromBytes(std::vector<uint8_t> bytes) {
  auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  const size_t size = owner->size();
  return SaveStateFile(std::shared_ptr<const uint8_t>(owner, owner->data()), size, SaveStateKind::Pj,
                       kMemoryImageOffset);
}

SaveStateFile SaveStateFile::FromShared(std::shared_ptr<const uint8_t> data, size_t size) {
  return SaveStateFile(std::move(data), size, SaveStateKind::Pj, kMemoryImageOffset);
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Fresh memory for a file of this size. A save state is megabytes that are read once from
// front to back: huge pages let the kernel hand them out in a few faults instead of one per
// 4 KiB page, which would cost more than the read itself.
std::shared_ptr<uint8_t> AllocateFileBuffer(size_t size) {
  if (size < kHugePage) return std::shared_ptr<uint8_t>(new uint8_t[size == 0 ? 1 : size], std::default_delete<uint8_t[]>());
  const size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  const auto address = reinterpret_cast<uintptr_t>(memory);
  auto* aligned = reinterpret_cast<uint8_t*>((address + kHugePage - 1) / kHugePage * kHugePage);
  ::madvise(aligned, mapped - kHugePage, MADV_HUGEPAGE);
  return std::shared_ptr<uint8_t>(aligned, [memory, mapped](uint8_t*) { ::munmap(memory, mapped); });
}

// Memory that cannot be had is a refusal like any other, never an abort.
std::string NoMemory(const std::string& what) {
  return "There is not enough memory to " + what + ". Close other programs and try again.";
}

}  // namespace

Result<SaveStateFile> ReadSaveStateFile(const std::string& path) try {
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
  std::shared_ptr<uint8_t> bytes = AllocateFileBuffer(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd.get(), bytes.get() + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return R::Fail(DescribeErrno("Cannot read", path));
    }
    if (got == 0) break;  // the file shrank while it was read: what was there is what it holds
    done += size_t(got);
  }
  const std::span<const uint8_t> read(bytes.get(), done);

  if (HasContainerMagic(read)) {
    auto unpacked = UnpackSaveState(read);
    if (!unpacked) return R::Fail(path + ": " + unpacked.message());
    auto container = std::make_shared<const UnpackedSaveState>(std::move(unpacked.value()));
    const std::vector<uint8_t>& stateBytes = container->state;
    SaveStateFile state(std::shared_ptr<const uint8_t>(container, stateBytes.data()), stateBytes.size(),
                        container->kind, container->memoryOffset);
    state.imageEnd_ = container->memoryOffset + container->memorySize;
    state.hasRomHeader_ = container->hasRomHeader;
    state.byContent_ = true;
    state.sizeOnDisk_ = uint64_t(info.st_size);
    state.container_ = std::move(container);
    return state;
  }

  // The emulator's own layouts, read in place: no copy beyond the one read.
  size_t imageOffset = kMemoryImageOffset;
  SaveStateKind kind = SaveStateKind::Pj;
  const bool magic = HasPjMagic(read);
  if (magic) {
    auto layout = LocatePjLayout(read, path);
    if (!layout) return R::Fail(layout.message());
    imageOffset = layout->memoryOffset;
    if (layout->wide) kind = SaveStateKind::Pj4;
  } else if (size_t(info.st_size) < kMemoryImageOffset) {
    return R::Fail(path + " is too short to be a Project 64 save state: it holds " + std::to_string(info.st_size) +
                   " bytes, and the memory image starts at byte " + std::to_string(kMemoryImageOffset) + ".");
  }
  if (done < imageOffset) return R::Fail(path + " changed while it was read.");
  SaveStateFile state(std::move(bytes), done, kind, imageOffset);
  state.byContent_ = magic;
  state.sizeOnDisk_ = uint64_t(info.st_size);
  return state;
} catch (const std::bad_alloc&) {
  return Result<SaveStateFile>::Fail(NoMemory("read " + path));
}

Result<std::vector<uint8_t>> EncodeSaveStateFile(const SaveStateFile& original,
                                                 std::span<const uint8_t> patchedImage) try {
  using R = Result<std::vector<uint8_t>>;
  const std::span<const uint8_t> source = original.bytes();
  const size_t imageStart = original.imageOffset();
  if (original.container_ != nullptr) {
    const UnpackedSaveState& container = *original.container_;
    if (patchedImage.size() > container.memorySize)
      return R::Fail("A memory image of " + std::to_string(patchedImage.size()) + " bytes is larger than the " +
                     std::to_string(container.memorySize) + " bytes the save state holds.");
    std::vector<uint8_t> state(source.begin(), source.end());
    std::copy(patchedImage.begin(), patchedImage.end(), state.begin() + std::ptrdiff_t(imageStart));
    return PackSaveState(container, state);
  }
  if (patchedImage.size() > kPhysicalAddressMask + size_t(1))
    return R::Fail("A memory image of " + std::to_string(patchedImage.size()) + " bytes is larger than any console's.");
  std::vector<uint8_t> out(source.begin(), source.end());
  if (out.size() < imageStart + patchedImage.size()) out.resize(imageStart + patchedImage.size(), 0);
  std::copy(patchedImage.begin(), patchedImage.end(), out.begin() + std::ptrdiff_t(imageStart));
  return out;
} catch (const std::bad_alloc&) {
  return Result<std::vector<uint8_t>>::Fail(NoMemory("write the new save state"));
}

size_t SaveStateFile::StateEnd(size_t imageSize) const {
  if (container_ != nullptr) return size_;
  return imageOffset_ + imageSize + kSaveStateTrailer;
}

}  // namespace visograft
