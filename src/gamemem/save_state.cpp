#include "gamemem/save_state.h"

#include "common/file_io.h"
#include "textures/game_version.h"

namespace visograft {

Result<SaveStateImage> SaveStateImage::Open(const std::string& path) {
  // The highest game address is 0x0FFFFFFF; a word there ends 4 bytes later.
  constexpr size_t kLargestUsefulFile = size_t(kMemoryImageOffset) + kPhysicalAddressMask + 4;
  auto bytes = ReadFilePrefix(path, kLargestUsefulFile);
  if (!bytes) return Result<SaveStateImage>::Fail(bytes.message());
  if (bytes->size() < kMemoryImageOffset) {
    return Result<SaveStateImage>::Fail(path + " is too short to be a Project 64 save state: it holds " +
                                        std::to_string(bytes->size()) + " bytes, and the memory image starts at byte " +
                                        std::to_string(kMemoryImageOffset) + ".");
  }
  return SaveStateImage(std::move(bytes.value()));
}

}  // namespace visograft
