// Game memory held as bytes: the image inside a save state, a dump, a block read from another
// process. Images come in one of two word orders; reads and writes here give and take the
// console's byte order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "memory/memory_source.h"

namespace visograft {

// length bytes at a game address of image, in the console's byte order; zeros beyond the image.
void CopyFromImage(std::span<const uint8_t> image, WordOrder order, uint32_t address, std::span<uint8_t> out);
// bytes, in the console's byte order, put at a game address of image; false (nothing written)
// when they reach beyond it.
bool CopyIntoImage(std::span<uint8_t> image, WordOrder order, uint32_t address, std::span<const uint8_t> bytes);

// An image in memory as a source, for a candidate to be judged, a dump, or a test.
class ImageView : public MemorySource {
 public:
  ImageView(std::span<const uint8_t> image, WordOrder order) : image_(image), order_(order) {}
  std::string Kind() const override { return "image"; }
  bool WritesNewFile() const override { return false; }
  uint32_t MemorySize() const override { return uint32_t(std::min<size_t>(image_.size(), kPhysicalAddressMask + 1)); }
  bool Read(uint32_t address, std::span<uint8_t> out) override {
    CopyFromImage(image_, order_, address, out);
    return true;
  }
  bool Write(uint32_t, std::span<const uint8_t>) override { return false; }
  Status Commit(const CommitTarget&) override { return Status::Fail("A memory image on view cannot be written."); }

 private:
  std::span<const uint8_t> image_;
  WordOrder order_;
};

}  // namespace visograft
