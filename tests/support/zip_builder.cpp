#include "support/zip_builder.h"

#include <zlib.h>

namespace visograft::testing {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The fields a local header and a central record share, in the same order: version needed,
// flags, method, time and date, CRC, sizes, name and extra field lengths.
void PutSharedFields(std::vector<uint8_t>& out, const ZipHeader& header) {
  Put16(out, 20);
  Put16(out, 0);
  Put16(out, header.method);
  Put32(out, 0);
  Put32(out, header.crc);
  Put32(out, header.compressedSize);
  Put32(out, header.uncompressedSize);
  Put16(out, uint32_t(header.name.size()));
  Put16(out, 0);
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> data) { return uint32_t(crc32(0, data.data(), uInt(data.size()))); }

uint32_t ZipBuilder::AddLocal(const ZipHeader& header, std::span<const uint8_t> data) {
  const uint32_t offset = uint32_t(bytes_.size());
  Put32(bytes_, 0x04034B50);
  PutSharedFields(bytes_, header);
  bytes_.insert(bytes_.end(), header.name.begin(), header.name.end());
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return offset;
}

void ZipBuilder::AddCentral(const ZipHeader& header, uint32_t localOffset) {
  Put32(central_, 0x02014B50);
  Put16(central_, 20);  // version made by
  PutSharedFields(central_, header);
  Put16(central_, 0);  // comment
  Put16(central_, 0);  // disk
  Put16(central_, 0);  // internal attributes
  Put32(central_, 0);  // external attributes
  Put32(central_, localOffset);
  central_.insert(central_.end(), header.name.begin(), header.name.end());
  ++count_;
}

void ZipBuilder::AddStored(const std::string& name, std::span<const uint8_t> data) {
  const ZipHeader header{name, 0, Crc32(data), uint32_t(data.size()), uint32_t(data.size())};
  AddCentral(header, AddLocal(header, data));
}

std::vector<uint8_t> ZipBuilder::Finish() const {
  std::vector<uint8_t> file = bytes_;
  file.insert(file.end(), central_.begin(), central_.end());
  Put32(file, 0x06054B50);
  Put16(file, 0);  // this disk
  Put16(file, 0);  // the central directory's disk
  Put16(file, count_);
  Put16(file, count_);
  Put32(file, uint32_t(central_.size()));
  Put32(file, uint32_t(bytes_.size()));
  Put16(file, 0);  // comment
  return file;
}

}  // namespace visograft::testing
