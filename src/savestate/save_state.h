// A save state loaded from a file, as a source of game memory: every kind of the codec registry.
// A kind read in place is read only where the load looks, and checked to be unchanged before a
// write-back builds from it; a packed kind is unpacked once. Writes are kept until the commit,
// which writes a new file of the loaded kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "common/result.h"
#include "common/unique_fd.h"
#include "memory/memory_source.h"
#include "savestate/state_codec.h"

namespace visograft {

class SaveStateFile final : public MemorySource {
 public:
  ~SaveStateFile() override;
  // Bytes already in memory, as if read from a file at path; a file with no kind's mark is taken
  // for the older Project 64 layout. For callers that make save states in memory.
  static Result<std::unique_ptr<SaveStateFile>> FromBytes(std::vector<uint8_t> bytes, const std::string& path = "",
                                                          const HoldsGame& holdsGame = {});

  // The first size bytes that data points at, shared rather than copied, taken as FromBytes takes
  // bytes: for a caller that keeps one buffer for many states (a fuzzer), and does not change it
  // while the state is in use. A packed kind is unpacked from them as usual.
  static Result<std::unique_ptr<SaveStateFile>> FromShared(std::shared_ptr<const uint8_t> data, size_t size,
                                                           const std::string& path = "",
                                                           const HoldsGame& holdsGame = {});

  std::string Kind() const override { return codec_->Name(); }
  bool WritesNewFile() const override { return true; }
  Result<std::optional<RomHeader>> ReadRomHeader() override;
  uint32_t MemorySize() const override { return memorySize_; }
  bool Read(uint32_t address, std::span<uint8_t> out) override;
  bool Write(uint32_t address, std::span<const uint8_t> bytes) override;
  std::optional<View> ViewOf(uint32_t address, uint32_t length) override;
  // A stretch not yet read comes from the file straight into scratch, and is read again
  // (under the same check that the file is unchanged) if a write-back needs it.
  std::optional<View> LookAt(uint32_t address, uint32_t length, std::vector<uint8_t>& scratch) override;
  Status HoldWhole() override { return EnsureWhole(); }
  Status Commit(const CommitTarget& target) override;
  std::optional<std::string> WriteBackRefusal(uint32_t memorySize) const override;
  uint32_t PreferredReadSize() const override { return 256 * 1024; }
  // A new job drops writes that no commit took.
  void BeginJob() override { patches_.clear(); }

  const StateCodec& codec() const { return *codec_; }
  const std::string& path() const { return path_; }
  // Whether the kind was told from the content; false for a file taken by its name.
  bool recognisedByContent() const { return byContent_; }
  uint64_t sizeOnDisk() const { return sizeOnDisk_; }
  // The memory image in the console's byte order, as far as the file holds it, for a simulated
  // console; a failure when the file can no longer be read as it was loaded.
  Result<std::vector<uint8_t>> MemoryImage();
  // The file bytes of the loaded kind holding image (console byte order) in place of the memory
  // image; an image longer than the file's grows a plain state. For a simulated console's memory.
  Result<std::vector<uint8_t>> WithMemoryImage(std::span<const uint8_t> image);

 private:
  friend Result<std::unique_ptr<SaveStateFile>> ReadSaveStateFile(const std::string& path, const HoldsGame& holdsGame);
  SaveStateFile() = default;
  // Where a kind read in place keeps its parts, for a file of this size.
  void TakeInPlaceLayout(const InPlaceLayout& layout, size_t fileSize);
  // The file's bytes [offset, offset + length), read from the file where not read yet.
  bool Ensure(size_t offset, size_t length);
  // Whether the file's bytes [offset, offset + length) are all in memory.
  bool Holds(size_t offset, size_t length) const;
  Status EnsureWhole();
  // The file bytes of the loaded kind with patch applied to the state bytes, which it may grow
  // where the kind is read in place.
  Result<std::vector<uint8_t>> Build(const std::function<bool(std::vector<uint8_t>& state)>& patch);
  std::span<uint8_t> Bytes() { return {data_.get(), size_}; }

  const StateCodec* codec_ = nullptr;
  std::string path_;
  bool byContent_ = false;
  uint64_t sizeOnDisk_ = 0;

  // The state bytes: the file's for a kind read in place, filled as far as chunks are read; the
  // unpacked state of a packed kind, filled at once.
  std::shared_ptr<uint8_t> data_;
  size_t size_ = 0;
  UniqueFd fd_;  // open while chunks remain to be read
  FileIdentity identity_;  // as the file was opened
  std::vector<bool> chunkRead_;
  UnpackedState unpacked_;  // for a packed kind: everything but the state bytes themselves

  size_t imageOffset_ = 0;
  size_t trailerBytes_ = 0;  // after the image, for a kind read in place
  uint32_t memorySize_ = 0;
  std::optional<size_t> romHeaderOffset_;

  struct Patch {
    uint32_t address;
    std::vector<uint8_t> bytes;
  };
  std::vector<Patch> patches_;
};

// Opens the file, tells its kind from its content (a file with none of their marks is taken for
// the older Project 64 layout) and reads it: a kind read in place only as far as its header now,
// a packed kind whole. A FIFO or device is refused without ever blocking. Game addresses are 28
// bits, so nothing beyond the highest address is read of an oversized file.
Result<std::unique_ptr<SaveStateFile>> ReadSaveStateFile(const std::string& path, const HoldsGame& holdsGame = {});

}  // namespace visograft
