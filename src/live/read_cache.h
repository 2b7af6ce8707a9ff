// A source read in whole aligned blocks that are kept: a recogniser that asks for memory word by
// word then costs a network source one exchange per block, not one per word. For judging what a
// source holds, not for writing.
#pragma once

#include <map>
#include <vector>

#include "memory/memory_source.h"

namespace visograft {

class ReadCache : public MemorySource {
 public:
  explicit ReadCache(MemorySource& inner, uint32_t blockSize = 64 * 1024) : inner_(inner), blockSize_(blockSize) {}

  std::string Kind() const override { return inner_.Kind(); }
  bool WritesNewFile() const override { return false; }
  Result<std::optional<RomHeader>> ReadRomHeader() override { return inner_.ReadRomHeader(); }
  uint32_t MemorySize() const override { return inner_.MemorySize(); }
  bool Read(uint32_t address, std::span<uint8_t> out) override;
  bool Write(uint32_t, std::span<const uint8_t>) override { return false; }
  Status Commit(const CommitTarget&) override { return Status::Fail("Memory held for a look cannot be written."); }
  uint32_t PreferredReadSize() const override { return blockSize_; }

 private:
  MemorySource& inner_;
  uint32_t blockSize_;
  std::map<uint32_t, std::vector<uint8_t>> blocks_;
};

}  // namespace visograft
