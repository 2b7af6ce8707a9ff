// A Project 64 save state held in memory: the ROM header copy and the console's memory image,
// both stored as little-endian 32-bit words.
#pragma once

#include <cstddef>
#include <endian.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

inline constexpr uint32_t kNameWordOffset = 0x28;
inline constexpr uint32_t kCountryWordOffset = 0x44;
inline constexpr uint32_t kMemoryImageOffset = 0x75C;
inline constexpr uint32_t kSaveStateTrailer = 0x2000;  // bytes after the image, carried along unread

class SaveStateImage {
 public:
  // Reads the file once. Game addresses are 28 bits, so nothing beyond the highest address is
  // read of an oversized file. A file shorter than the header before the memory image is refused.
  static Result<SaveStateImage> Open(const std::string& path);
  static SaveStateImage FromBytes(std::vector<uint8_t> bytes);

  SaveStateImage() = default;

  // The little-endian word at a file offset; bytes beyond the end of the file read as 0.
  uint32_t FileWord(size_t offset) const {
    if (offset + 4 <= size_) {
      uint32_t word;
      std::memcpy(&word, data_.get() + offset, 4);
      return le32toh(word);
    }
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
      if (offset + i < size_) word |= uint32_t(data_.get()[offset + i]) << (8 * i);
    return word;
  }

  // The console's word at a physical game address.
  uint32_t ReadWord(uint32_t address) const { return FileWord(size_t(kMemoryImageOffset) + address); }

  uint32_t NameWord() const { return FileWord(kNameWordOffset); }
  uint32_t CountryWord() const { return FileWord(kCountryWordOffset); }
  uint8_t CountryCode() const { return uint8_t(CountryWord() >> 8); }

  // Game addresses from here on read as 0: the end of the memory image as far as the file goes.
  uint32_t ImageEnd() const { return size_ <= kMemoryImageOffset ? 0 : uint32_t(size_ - kMemoryImageOffset); }
  bool empty() const { return size_ == 0; }
  std::span<const uint8_t> bytes() const { return {data_.get(), size_}; }

 private:
  SaveStateImage(std::shared_ptr<const uint8_t> data, size_t size) : data_(std::move(data)), size_(size) {}
  // The file's bytes: mapped from the page cache when opened, owned when made in memory.
  std::shared_ptr<const uint8_t> data_;
  size_t size_ = 0;
};

}  // namespace visograft
