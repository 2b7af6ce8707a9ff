// The one reader and writer of save-state files: every kind the program knows is recognised here,
// and everything above sees only the console's memory image and the ROM-header words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/result.h"
#include "gamemem/pj_layout.h"
#include "gamemem/state_container.h"

namespace visograft {

// The older Project 64 layout (pj_layout.h) under the names the scan and the write-back use: the
// ROM header words, the memory image as little-endian words, and a trailer carried along unread.
inline constexpr uint32_t kNameWordOffset = uint32_t(kPjNameWordOffset);
inline constexpr uint32_t kCountryWordOffset = uint32_t(kPjCountryWordOffset);
inline constexpr uint32_t kMemoryImageOffset = uint32_t(kPjMemoryOffset);
inline constexpr uint32_t kSaveStateTrailer = uint32_t(kPjTrailerSize);

// A save state as it was read: the file's bytes, owned, and where the memory image lies in them.
// Copies share the bytes.
class SaveStateFile {
 public:
  SaveStateFile() = default;
  // Bytes already in memory, taken as a Project 64 save state; a file too short for the header
  // gives an empty image.
  static SaveStateFile FromBytes(std::vector<uint8_t> bytes);
  // The first size bytes that data points at, shared rather than copied: for a caller that keeps
  // one buffer for many states (a fuzzer), and must not change it while the state is in use.
  static SaveStateFile FromShared(std::shared_ptr<const uint8_t> data, size_t size);

  SaveStateKind kind() const { return kind_; }
  // Whether the bytes carry a copy of the ROM header (the Project 64 layouts); mupen64plus and
  // RetroArch states carry only the ROM's MD5.
  bool hasRomHeader() const { return hasRomHeader_; }
  // Whether the file starts with a Project 64 magic word, or is of a kind recognised by its content;
  // false for a plain image of the older layout without one, taken by its name.
  bool recognisedByContent() const { return byContent_; }
  // The file's size as it was opened; more than bytes() holds when only its useful part was read.
  uint64_t sizeOnDisk() const { return sizeOnDisk_; }
  bool empty() const { return size_ == 0; }
  std::span<const uint8_t> bytes() const { return {data(), size_}; }
  size_t imageOffset() const { return imageOffset_; }
  // The image as far as the file goes.
  std::span<const uint8_t> image() const {
    return bytes().first(imageEnd_).subspan(std::min(imageOffset_, imageEnd_));
  }

  // The console's word at a physical game address; bytes beyond the end of the file read as 0.
  uint32_t ReadWord(uint32_t address) const { return FileWord(imageOffset_ + address); }
  uint32_t NameWord() const { return hasRomHeader_ ? FileWord(kNameWordOffset) : 0; }
  uint32_t CountryWord() const { return hasRomHeader_ ? FileWord(kCountryWordOffset) : 0; }
  uint8_t CountryCode() const { return uint8_t(CountryWord() >> 8); }
  // Where the state bytes of a save state holding an image of this size end: after the trailer
  // for the Project 64 layouts read as they are, the unpacked state's own length for the others.
  size_t StateEnd(size_t imageSize) const;
  // Whether the bytes were unpacked from a container, which a write packs again.
  bool packed() const { return container_ != nullptr; }
  // Game addresses from here on read as 0: the end of the memory image as far as the file goes.
  uint32_t ImageEnd() const { return imageEnd_ <= imageOffset_ ? 0 : uint32_t(imageEnd_ - imageOffset_); }

 private:
  friend Result<SaveStateFile> ReadSaveStateFile(const std::string& path);
  friend Result<std::vector<uint8_t>> EncodeSaveStateFile(const SaveStateFile&, std::span<const uint8_t>);
  SaveStateFile(std::shared_ptr<const uint8_t> data, size_t size, SaveStateKind kind, size_t imageOffset)
      : data_(std::move(data)), size_(size), imageEnd_(size), sizeOnDisk_(size), kind_(kind), imageOffset_(imageOffset) {}
  const uint8_t* data() const { return data_.get(); }
  // The little-endian word at a file offset, 0 beyond the image. The fast path is the scan's
  // inner loop.
  uint32_t FileWord(size_t offset) const {
    if (offset + 4 <= imageEnd_) return LoadLe32(data() + offset);
    return LoadLe32(bytes().first(imageEnd_), offset);
  }

  std::shared_ptr<const uint8_t> data_;  // owned by the program, never a mapping of the file
  size_t size_ = 0;
  size_t imageEnd_ = 0;  // of the memory image within the bytes: the file's end for a plain state
  uint64_t sizeOnDisk_ = 0;
  SaveStateKind kind_ = SaveStateKind::Pj;
  size_t imageOffset_ = kMemoryImageOffset;
  bool hasRomHeader_ = true;
  bool byContent_ = false;
  // The container a compressed or foreign kind came in, whose state bytes data_ points into;
  // none for the Project 64 layouts read as they are.
  std::shared_ptr<const UnpackedSaveState> container_;
};

// Reads the file once into memory of its own: a file truncated by another program while it is
// used can do no harm. A FIFO or device is refused without ever blocking. Game addresses are 28
// bits, so nothing beyond the highest address is read of an oversized file. Every kind of
// SaveStateKind is recognised by its content; a file with none of their marks is taken for the
// older Project 64 layout, as files without a magic word always were. A file shorter than the
// header before the memory image is refused.
Result<SaveStateFile> ReadSaveStateFile(const std::string& path);

// The bytes of the original save state with its memory image replaced from the start by
// patchedImage; every other byte is the original's. An original too short for the patched image
// grows to hold it. A compressed or foreign kind is packed again in its own container, where the
// patched image may not be longer than the memory image it came with. Fails when the image does
// not fit in a file at all.
Result<std::vector<uint8_t>> EncodeSaveStateFile(const SaveStateFile& original, std::span<const uint8_t> patchedImage);

// Where a save state with an image of this size ends.
inline size_t SaveStateFileEnd(size_t imageSize) { return size_t(kMemoryImageOffset) + imageSize + kSaveStateTrailer; }

}  // namespace visograft
