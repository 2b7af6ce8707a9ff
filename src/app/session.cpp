#include "app/session.h"

#include <sys/mman.h>

#include <new>

namespace visograft {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kTableBytes = size_t(kTextureTableSize) * sizeof(TextureRecord);
constexpr size_t kMappedBytes = (kTableBytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;

}  // namespace

void TextureTableDeleter::operator()(TextureRecord*) const {
  if (mapping != nullptr) ::munmap(mapping, kMappedBytes);
}

// The table is 6 MB that a load fills from the front. Fresh anonymous memory is zero, and huge
// pages let the kernel hand it out in a few faults instead of one per 4 KB page.
static std::unique_ptr<TextureRecord[], TextureTableDeleter> AllocateTextureTable() {
  void* mapped = ::mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto address = reinterpret_cast<uintptr_t>(mapped);
  const auto aligned = (address + kHugePage - 1) / kHugePage * kHugePage;
  ::madvise(reinterpret_cast<void*>(aligned), kTableBytes, MADV_HUGEPAGE);
  return std::unique_ptr<TextureRecord[], TextureTableDeleter>(reinterpret_cast<TextureRecord*>(aligned),
                                                               TextureTableDeleter{mapped});
}

Session::Session() : TextureTable(AllocateTextureTable()) {}

}  // namespace visograft
