#include "app/session.h"

#include "common/big_buffer.h"

namespace visograft {

// The table is 6 MB that a load fills from the front; fresh memory is zero.
Session::Session() {
  std::shared_ptr<uint8_t> memory = AllocateBigBuffer(size_t(kTextureTableSize) * sizeof(TextureRecord));
  TextureTable = std::shared_ptr<TextureRecord[]>(memory, reinterpret_cast<TextureRecord*>(memory.get()));
}

}  // namespace visograft
