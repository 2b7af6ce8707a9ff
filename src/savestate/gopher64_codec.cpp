/*
 * Reads and writes gopher64 save states, zips of zstd-compressed entries. Unpack reads the zip and
 * inflates and CRC-checks every entry. It keeps the "device" entry's content as the state and
 * finds RDRAM in it by content, requiring the varint length that postcard writes before a byte
 * vector. The rest of the zip travels in Gopher64Parts. Pack requires that only the image changed,
 * recompresses the new device bytes into a copy of that zip and writes it out. FromPlainPj builds
 * a whole four-entry zip around a Project 64 memory image.
 */
#include "savestate/gopher64_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "savestate/codec_support.h"
#include "savestate/memory_finder.h"
#include "savestate/raw_zip.h"
#include "savestate/zlib_streams.h"
#include "savestate/zstd_frames.h"

namespace visograft {

namespace {

// Sniff accepts a file only when its first entry has one of these names.
constexpr const char* kEntryNames[] = {"device", "saves", "rdp_state", "ra_state"};
constexpr const char* kDeviceEntry = "device";
// The level gopher64 compresses its entries with.
constexpr int kZstdLevel = 1;

// Travels from Unpack to Pack through UnpackedState::carried; deviceEntry indexes zip.entries.
struct Gopher64Parts : CarriedParts {
  RawZip zip;  // the device entry without its bytes, which are packed again from the state
  size_t deviceEntry = 0;
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

bool IsStateEntryName(std::string_view name) {
  return std::any_of(std::begin(kEntryNames), std::end(kEntryNames), [&](const char* n) { return name == n; });
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0, Z_NULL, 0);
  for (size_t at = 0; at < bytes.size();) {
    // zlib's crc32 takes its length as uInt, so the bytes go in slices of at most 1 GiB, each
    // continuing the running crc.
    const size_t step = std::min<size_t>(bytes.size() - at, 1u << 30);
    crc = crc32(crc, bytes.data() + at, uInt(step));
    at += step;
  }
  return uint32_t(crc);
}

void PutVarint(std::vector<uint8_t>& out, uint64_t value) {
  // Postcard's varint is LEB128: seven bits per byte, lowest first, with the high bit set on every
  // byte but the last; 0x800000 becomes 80 80 80 04.
  while (value >= 0x80) {
    out.push_back(uint8_t(value | 0x80));
    value >>= 7;
  }
  out.push_back(uint8_t(value));
}

// Whether a postcard varint of value ends just before offset. Asked at every place the memory
// size word is found, so without allocating.
bool VarintBefore(std::span<const uint8_t> bytes, size_t offset, uint64_t value) {
  // Ten bytes hold any 64-bit value at seven bits each. The encoding matches PutVarint: for
  // 0x400000 it is 80 80 80 02, and those bytes must end exactly at offset. An offset smaller than
  // the encoding's length fails.
  uint8_t varint[10];
  size_t length = 0;
  do {
    varint[length++] = uint8_t((value & 0x7F) | (value >= 0x80 ? 0x80 : 0));
    value >>= 7;
  } while (value != 0);
  return offset >= length && std::equal(varint, varint + length, bytes.begin() + std::ptrdiff_t(offset - length));
}

// An entry's content, checked against the sizes and checksum of its headers.
Result<std::vector<uint8_t>> EntryContent(const RawZipEntry& entry) {
  using R = Result<std::vector<uint8_t>>;
  const std::string what = "The zip entry " + Quoted(entry.name);
  std::vector<uint8_t> content;
  if (entry.method == kZipMethodZstd) {
    // Decompression is bounded by the header's uncompressed size.
    auto inflated = DecompressZstd(entry.compressed, entry.uncompressedSize, what);
    if (!inflated) return inflated;
    content = std::move(inflated.value());
  } else if (entry.method == kZipMethodStored) {
    if (entry.compressed.size() != entry.uncompressedSize)
      return R::Fail(what + " is stored, but its two sizes differ; its sizes are wrong, and it is refused.");
    content = entry.compressed;
  } else {
    return R::Fail(what + " is compressed with method " + std::to_string(entry.method) +
                   "; gopher64 writes zstd (93), and only zstd and stored entries can be read.");
  }
  // Stored entries are CRC-checked too, and any mismatch refuses the whole file.
  if (Crc32(content) != entry.crc)
    return R::Fail(what + " is damaged: the checksum (CRC) of its content does not match its header.");
  return content;
}

RawZipEntry NewEntry(const char* name, std::span<const uint8_t> content, std::vector<uint8_t> compressed) {
  // As gopher64's zip crate writes them: made on Unix, zstd needing version 6.3, a file of mode
  // 0644, 2025-01-01 00:00.
  RawZipEntry entry;
  entry.name = name;
  // High byte 3 marks Unix; low byte 63 is the specification version, matching versionNeeded.
  entry.versionMadeBy = 0x033F;
  entry.versionNeeded = 63;
  entry.method = kZipMethodZstd;
  // A DOS date packs years since 1980 into bits 9 to 15, the month into bits 5 to 8 and the day
  // into bits 0 to 4; the time stays zero.
  entry.dosDate = uint16_t((2025 - 1980) << 9 | 1 << 5 | 1);
  entry.crc = Crc32(content);
  entry.uncompressedSize = uint32_t(content.size());
  // Unix mode bits sit in the high half of the external attributes.
  entry.externalAttributes = 0100644u << 16;
  entry.compressed = std::move(compressed);
  return entry;
}

}  // namespace

bool Gopher64Codec::Sniff(std::span<const uint8_t> head, uint64_t) const {
  // A zip local file header is at least 30 bytes, with the method at offset 8 and the name length
  // at offset 26. The file must begin with a zstd entry whose full name is present in head.
  if (head.size() < 30 || LoadLe32(head.data()) != 0x04034B50 || LoadLe16(head.data() + 8) != kZipMethodZstd)
    return false;
  const size_t nameSize = LoadLe16(head.data() + 26);
  return head.size() >= 30 + nameSize && IsStateEntryName({reinterpret_cast<const char*>(head.data() + 30), nameSize});
}

Result<UnpackedState> Gopher64Codec::Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const {
  using R = Result<UnpackedState>;
  auto zip = ReadRawZip(file);
  if (!zip) return R::Fail(zip.message());
  auto parts = std::make_shared<Gopher64Parts>();
  parts->zip = std::move(zip.value());
  const std::vector<RawZipEntry>& entries = parts->zip.entries;

  const auto device =
      std::find_if(entries.begin(), entries.end(), [](const RawZipEntry& e) { return e.name == kDeviceEntry; });
  if (device == entries.end())
    return R::Fail(
        "The zip file holds no entry \"device\", where gopher64 keeps the console's state; it is not a "
        "gopher64 save state, or it is damaged.");
  // With a second "device" entry the chosen index would be arbitrary, so duplicates fail instead
  // of taking the first.
  if (std::count_if(entries.begin(), entries.end(), [](const RawZipEntry& e) { return e.name == kDeviceEntry; }) > 1)
    return R::Fail("The zip file holds two entries \"device\"; it is not clear which one to open.");
  parts->deviceEntry = size_t(device - entries.begin());

  uint64_t declared = 0;
  for (const RawZipEntry& entry : entries) declared += entry.uncompressedSize;
  // The headers' declared sizes are summed and checked before anything is inflated, so a small
  // file that declares huge entries allocates nothing for them.
  if (declared > limit_)
    return R::Fail("The zip file's entries say they inflate to " + DescribeSize(declared) +
                   " in all, more than any save state holds (" + DescribeSize(limit_) + "); it is refused.");
  // Every entry is checked, so that a damaged one is never copied into a new file.
  std::vector<uint8_t> state;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto content = EntryContent(entries[i]);
    if (!content) return R::Fail(content.message());
    if (i == parts->deviceEntry) state = std::move(content.value());
  }
  // Only the device's compressed bytes are dropped, because Pack always supplies freshly
  // compressed ones; the other entries keep theirs and are written back unchanged.
  parts->zip.entries[parts->deviceEntry].compressed.clear();

  MemorySearch search{{WordOrder::LittleEndianWords},
                      1,
                      [&](size_t offset, size_t size) { return VarintBefore(state, offset, size); },
                      "The gopher64 state's entry \"device\""};
  auto found = FindMemoryImage(state, search, holdsGame);
  if (!found) return R::Fail(found.message());

  UnpackedState unpacked = StateWithFoundImage(*this, std::move(state), found.value());
  unpacked.carried = std::move(parts);
  return unpacked;
}

Result<std::vector<uint8_t>> Gopher64Codec::Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const {
  using R = Result<std::vector<uint8_t>>;
  Status checked = CheckOnlyImageChanged(loaded, newState);
  if (!checked) return checked;
  // carried is typed only as CarriedParts, so a state unpacked by another codec, or carrying
  // nothing, is refused here.
  const auto* parts = dynamic_cast<const Gopher64Parts*>(loaded.carried.get());
  if (!parts || parts->deviceEntry >= parts->zip.entries.size())
    return R::Fail("The gopher64 state was not read as one; it cannot be written as one.");
  auto compressed = CompressZstd(newState, kZstdLevel);
  if (!compressed) return R::Fail(compressed.message());
  // Edits a copy, leaving loaded usable for another Pack.
  RawZip zip = parts->zip;
  RawZipEntry& device = zip.entries[parts->deviceEntry];
  device.method = kZipMethodZstd;
  device.compressed = std::move(compressed.value());
  device.crc = Crc32(newState);
  device.uncompressedSize = uint32_t(newState.size());
  return WriteRawZip(zip);
}

Result<std::vector<uint8_t>> Gopher64Codec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  using R = Result<std::vector<uint8_t>>;
  auto image = ImageFromPlainPj(pjBytes);
  if (!image) return image;
  // The device as postcard lays it out: the processors' registers, the cartridge, the RSP's
  // memories, then RDRAM (its length, its bytes, its size again, its registers), then the rest.
  std::vector<uint8_t> device;
  AppendSampleFiller(device, 0x5A3, 1);
  PutVarint(device, 0x2000);
  AppendSampleFiller(device, 0x2000, 2);
  AppendSampleFiller(device, 0x91, 3);
  // This prefix is the varint that VarintBefore looks for when such a sample is read back.
  PutVarint(device, image->size());
  device.insert(device.end(), image->begin(), image->end());
  PutVarint(device, image->size());
  device.insert(device.end(), 40, 0);
  AppendSampleFiller(device, 0x3C7, 4);

  std::vector<uint8_t> saves;
  PutVarint(saves, 0x200);
  saves.insert(saves.end(), 0x200, 0xFF);
  saves.insert(saves.end(), 6, 0);
  std::vector<uint8_t> rdpState;
  AppendSampleFiller(rdpState, 0x1400, 5);

  RawZip zip;
  const std::pair<const char*, std::span<const uint8_t>> contents[] = {
      {"device", device}, {"saves", saves}, {"rdp_state", rdpState}, {"ra_state", {}}};
  for (const auto& [name, content] : contents) {
    auto compressed = CompressZstd(content, kZstdLevel);
    if (!compressed) return R::Fail(compressed.message());
    zip.entries.push_back(NewEntry(name, content, std::move(compressed.value())));
  }
  return WriteRawZip(zip);
}

}  // namespace visograft
