/*
 * Hands out zeroed buffers. Those under 2 MiB come from the heap; larger ones come from an
 * anonymous mapping whose start is moved up to a 2 MiB boundary.
 */
#include "common/big_buffer.h"

#include <sys/mman.h>

#include <new>

namespace visograft {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

std::shared_ptr<uint8_t> AllocateBigBuffer(size_t size) {
  if (size < kHugePage) return std::shared_ptr<uint8_t>(new uint8_t[size == 0 ? 1 : size](), std::default_delete<uint8_t[]>());
  // The size is rounded up to whole 2 MiB pages, plus one spare page so that alignment has room: a
  // 3 MiB request maps 6 MiB.
  const size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  const auto address = reinterpret_cast<uintptr_t>(memory);
  auto* aligned = reinterpret_cast<uint8_t*>((address + kHugePage - 1) / kHugePage * kHugePage);
  ::madvise(aligned, mapped - kHugePage, MADV_HUGEPAGE);
  // The deleter unmaps the whole mapping from its real start, not from the aligned pointer it is
  // handed.
  return std::shared_ptr<uint8_t>(aligned, [memory, mapped](uint8_t*) { ::munmap(memory, mapped); });
}

}  // namespace visograft
