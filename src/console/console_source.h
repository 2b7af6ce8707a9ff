// The console on the cable as a source of game memory: reads and writes are block commands over
// the link, the cartridge's build and name bytes come from the cartridge itself, and the game goes
// on once a load's reads are over.
#pragma once

#include <memory>

#include "console/console_access.h"
#include "memory/memory_source.h"

namespace visograft {

class ConsoleSource final : public MemorySource {
 public:
  explicit ConsoleSource(std::unique_ptr<ConsoleAccess> console) : console_(std::move(console)) {}

  std::string Kind() const override { return "console"; }
  bool WritesNewFile() const override { return false; }
  Result<std::optional<RomHeader>> ReadRomHeader() override;
  // The console answers for every address; the game decides how far its memory goes.
  uint32_t MemorySize() const override { return kPhysicalAddressMask + 1; }
  bool Read(uint32_t address, std::span<uint8_t> out) override;
  bool Write(uint32_t address, std::span<const uint8_t> bytes) override;
  Status Commit(const CommitTarget&) override { return {}; }
  uint32_t PreferredReadSize() const override { return 4096; }
  void BeginJob() override { console_->BeginJob(); }
  bool EndReads() override { return console_->ReturnToGame(); }
  bool PacedLoad() const override { return true; }

  ConsoleAccess& console() { return *console_; }
  // The console's commands, for a caller that wraps them and puts them back in a new source.
  std::unique_ptr<ConsoleAccess> TakeConsole() { return std::move(console_); }

 private:
  std::unique_ptr<ConsoleAccess> console_;
};

}  // namespace visograft
