// Fresh zeroed memory for megabytes that are filled once from front to back: huge pages let the
// kernel hand them out in a few faults instead of one per 4 KiB page, which would cost more than
// filling them. Pages never touched cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace visograft {

// size bytes, zero; throws std::bad_alloc when the system has none to give.
std::shared_ptr<uint8_t> AllocateBigBuffer(size_t size);

}  // namespace visograft
