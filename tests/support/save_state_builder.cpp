/*
 * Builds a save-state file in memory from a zeroed memory image of a chosen size. Word and Half
 * write big-endian values into the image, and WordAt reads them back. Bytes lays out a 0x75C-byte
 * header holding the name word and the country code, followed by the image turned into
 * little-endian words. Write saves that result to a path.
 */
#include "support/save_state_builder.h"

#include <stdexcept>

#include "support/temp_dir.h"

namespace visograft::testing {

SaveStateBuilder::SaveStateBuilder(uint32_t nameWord, uint8_t countryCode, uint32_t imageBytes)
    : nameWord_(nameWord), countryCode_(countryCode), memory_(imageBytes, 0) {}

SaveStateBuilder& SaveStateBuilder::Word(uint32_t address, uint32_t value) {
  // With a 0x1000-byte image, Word(0xFFC, ...) fits, while Word(0xFFD, ...) throws.
  if (address + 4 > memory_.size()) throw std::out_of_range("word outside the test image");
  // The most significant byte goes first, so Word(0, 0x11223344) stores 11 22 33 44.
  for (int i = 0; i < 4; ++i) memory_[address + uint32_t(i)] = uint8_t(value >> (24 - 8 * i));
  return *this;
}

SaveStateBuilder& SaveStateBuilder::Half(uint32_t address, uint16_t value) {
  if (address + 2 > memory_.size()) throw std::out_of_range("half-word outside the test image");
  memory_[address] = uint8_t(value >> 8);
  memory_[address + 1] = uint8_t(value);
  return *this;
}

uint32_t SaveStateBuilder::WordAt(uint32_t address) const {
  uint32_t value = 0;
  // at() throws for a read past the end of the image.
  for (int i = 0; i < 4; ++i) value = value << 8 | memory_.at(address + uint32_t(i));
  return value;
}

std::vector<uint8_t> SaveStateBuilder::Bytes() const {
  std::vector<uint8_t> file(0x75C + memory_.size(), 0);
  auto putLittle = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
  };
  putLittle(0x28, nameWord_);
  // The country code lands in the second byte of the little-endian word at 0x44, so 0x45 gives
  // bytes 00 45 00 00.
  putLittle(0x44, uint32_t(countryCode_) << 8);
  // Each group of four image bytes is reversed. If the image size is not a multiple of four, its
  // last few bytes stay zero in the file.
  for (size_t i = 0; i + 3 < memory_.size(); i += 4)
    putLittle(0x75C + i, uint32_t(memory_[i]) << 24 | uint32_t(memory_[i + 1]) << 16 |
                             uint32_t(memory_[i + 2]) << 8 | memory_[i + 3]);
  return file;
}

void SaveStateBuilder::Write(const std::string& path) const { WriteBytes(path, Bytes()); }

}  // namespace visograft::testing
