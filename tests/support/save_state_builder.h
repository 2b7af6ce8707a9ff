// Small save states built in code: a header with the name and country words, and a memory
// image written in the console's (big-endian) terms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace visograft::testing {

class SaveStateBuilder {
 public:
  // imageBytes: how much memory image the file holds (the real files hold 4 or 8 MiB).
  SaveStateBuilder(uint32_t nameWord, uint8_t countryCode, uint32_t imageBytes);

  SaveStateBuilder& Word(uint32_t address, uint32_t value);
  SaveStateBuilder& Half(uint32_t address, uint16_t value);
  uint32_t WordAt(uint32_t address) const;

  // The file bytes: 0x75C header bytes, the image as little-endian words.
  std::vector<uint8_t> Bytes() const;
  void Write(const std::string& path) const;

 private:
  uint32_t nameWord_;
  uint8_t countryCode_;
  std::vector<uint8_t> memory_;  // console byte order
};

}  // namespace visograft::testing
