/*
 * Parses a zip file into its entries' header fields and still-compressed bytes, and writes such a
 * list back, so one entry's data can be swapped without decoding the rest. ReadRawZip starts from
 * the end-of-central-directory record, walks the central directory and checks each entry's local
 * header against it. WriteRawZip lays out local headers with their data, then the central
 * directory, then the end record. Zip64 extra fields are dropped on reading, zip64 values are
 * refused both ways, and the data-descriptor flag is cleared because written local headers carry
 * the sizes.
 */
#include "savestate/raw_zip.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "common/byte_order.h"

namespace visograft {

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
// Bit 0 of the general-purpose flags marks encryption; bit 3 marks sizes given in a descriptor
// after the data.
constexpr uint16_t kFlagEncrypted = 1;
constexpr uint16_t kFlagDataDescriptor = 8;
constexpr uint16_t kZip64ExtraId = 0x0001;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The extra fields other than zip64's, whose sizes would no longer hold once an entry changes.
std::vector<uint8_t> WithoutZip64Field(std::span<const uint8_t> extra) {
  std::vector<uint8_t> kept;
  // Each extra field is a 2-byte id, a 2-byte size and that many bytes; the loop ends when fewer
  // than four bytes remain.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = LoadLe16(extra.data() + at);
    const size_t size = LoadLe16(extra.data() + at + 2);
    // Because at + 4 ≤ extra.size() holds inside the loop, the subtraction cannot wrap.
    if (size > extra.size() - at - 4) break;  // a malformed tail is left out rather than copied
    if (id != kZip64ExtraId) kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + size);
    at += 4 + size;
  }
  return kept;
}

// Where the end-of-central-directory record starts: the last signature whose comment reaches
// exactly to the end of the file.
std::optional<size_t> FindEndRecord(std::span<const uint8_t> file) {
  if (file.size() < kEndRecordSize) return std::nullopt;
  // A record comment holds at most 0xFFFF bytes, so the search reaches back no further. For a
  // 100-byte file the min gives 78 and lowest is 0.
  const size_t lowest = file.size() - kEndRecordSize - std::min<size_t>(file.size() - kEndRecordSize, 0xFFFF);
  // The index starts one past the last possible start and is decremented before each test, so it
  // checks size − 22 down to lowest without wrapping below zero.
  for (size_t at = file.size() - kEndRecordSize + 1; at-- > lowest;) {
    // A signature counts only if its comment length ends exactly at the file's end; scanning
    // backward, the match nearest the end wins.
    if (LoadLe32(file.data() + at) == kEndSignature &&
        at + kEndRecordSize + LoadLe16(file.data() + at + 20) == file.size())
      return at;
  }
  return std::nullopt;
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  uint8_t bytes[2];
  StoreLe16(bytes, value);
  out.insert(out.end(), bytes, bytes + 2);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  StoreLe32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

template <typename Bytes>
void PutBytes(std::vector<uint8_t>& out, const Bytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The fields from the version needed to the name's length, which both headers hold alike.
void PutSharedFields(std::vector<uint8_t>& out, const RawZipEntry& entry) {
  Put16(out, entry.versionNeeded);
  Put16(out, entry.flags);
  Put16(out, entry.method);
  Put16(out, entry.dosTime);
  Put16(out, entry.dosDate);
  Put32(out, entry.crc);
  // The size comes from the bytes held, so a replaced entry's size follows its data, but its crc
  // and uncompressedSize must be set to match by whoever replaced it.
  Put32(out, uint32_t(entry.compressed.size()));
  Put32(out, entry.uncompressedSize);
  Put16(out, uint16_t(entry.name.size()));
}

}  // namespace

Result<RawZip> ReadRawZip(std::span<const uint8_t> file) {
  using R = Result<RawZip>;
  const auto end = FindEndRecord(file);
  if (!end) return R::Fail("The zip file is damaged: the record that ends its table of entries is missing.");
  const uint8_t* record = file.data() + *end;
  // Offset 10 is the total entry count; offsets 4 and 6 are disk numbers, and offset 8 is this
  // disk's entry count.
  const uint16_t count = LoadLe16(record + 10);
  const uint32_t directorySize = LoadLe32(record + 12);
  const uint32_t directoryOffset = LoadLe32(record + 16);
  if (LoadLe16(record + 4) != 0 || LoadLe16(record + 6) != 0 || LoadLe16(record + 8) != count)
    return R::Fail("The zip file is one part of a zip split over several files; it cannot be read alone.");
  if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF)
    return R::Fail("The zip file uses zip64 sizes, which no save state needs; it is not a save state's zip.");
  // Written as two comparisons so neither side can overflow, the check requires the directory to
  // lie wholly before the end record.
  if (directoryOffset > *end || directorySize > *end - directoryOffset)
    return R::Fail("The zip file is damaged: its table of entries lies outside the file.");

  RawZip zip;
  // FindEndRecord made this comment length reach exactly to the file's end, so the read stays in
  // bounds.
  zip.comment.assign(reinterpret_cast<const char*>(record + kEndRecordSize), LoadLe16(record + 20));
  const size_t directoryEnd = size_t(directoryOffset) + directorySize;
  size_t at = directoryOffset;
  size_t dataEnd = 0;  // of the entry before: entries follow one another and never overlap
  for (uint16_t index = 0; index < count; ++index) {
    // The subtraction cannot wrap, since at starts at directoryOffset and advances only past bytes
    // the size check has shown lie within the directory.
    if (directoryEnd - at < kCentralHeaderSize || LoadLe32(file.data() + at) != kCentralSignature)
      return R::Fail("The zip file is damaged: its table of entries ends after " + std::to_string(index) + " of its " +
                     std::to_string(count) + " entries.");
    const uint8_t* central = file.data() + at;
    const size_t nameSize = LoadLe16(central + 28), extraSize = LoadLe16(central + 30),
                 commentSize = LoadLe16(central + 32);
    if (directoryEnd - at - kCentralHeaderSize < nameSize + extraSize + commentSize)
      return R::Fail("The zip file is damaged: an entry of its table reaches beyond the table.");
    RawZipEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(central + kCentralHeaderSize), nameSize);
    entry.versionMadeBy = LoadLe16(central + 4);
    entry.versionNeeded = LoadLe16(central + 6);
    // The descriptor bit is cleared because WriteRawZip puts sizes in the local header and writes
    // no descriptor; the encryption test below reads the original flags.
    entry.flags = uint16_t(LoadLe16(central + 8) & ~kFlagDataDescriptor);
    entry.method = LoadLe16(central + 10);
    entry.dosTime = LoadLe16(central + 12);
    entry.dosDate = LoadLe16(central + 14);
    entry.crc = LoadLe32(central + 16);
    const uint32_t compressedSize = LoadLe32(central + 20);
    entry.uncompressedSize = LoadLe32(central + 24);
    entry.internalAttributes = LoadLe16(central + 36);
    entry.externalAttributes = LoadLe32(central + 38);
    const uint32_t localOffset = LoadLe32(central + 42);
    entry.centralExtra = WithoutZip64Field({central + kCentralHeaderSize + nameSize, extraSize});
    entry.comment.assign(reinterpret_cast<const char*>(central + kCentralHeaderSize + nameSize + extraSize),
                         commentSize);
    // at moves to the next central header now; the checks below use only this entry's saved
    // fields.
    at += kCentralHeaderSize + nameSize + extraSize + commentSize;

    const std::string name = Quoted(entry.name);
    if (LoadLe16(central + 8) & kFlagEncrypted)
      return R::Fail("The zip entry " + name + " is encrypted; it cannot be read.");
    if (compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF || localOffset == 0xFFFFFFFF)
      return R::Fail("The zip entry " + name +
                     " uses zip64 sizes, which no save state needs; it is not a save state's zip.");
    // Local headers must follow the directory's order, each beginning after the previous entry's
    // data, with its 30 bytes wholly before the directory, so shared or reordered data is refused.
    if (localOffset < dataEnd || localOffset > directoryOffset || directoryOffset - localOffset < kLocalHeaderSize)
      return R::Fail("The zip file is damaged: the entry " + name + " overlaps another or lies outside the file.");
    const uint8_t* local = file.data() + localOffset;
    // The local name and extra lengths may differ from the central ones, so they are read from the
    // local header, which the check above placed before the directory.
    const size_t localNameSize = LoadLe16(local + 26), localExtraSize = LoadLe16(local + 28);
    const size_t dataStart = size_t(localOffset) + kLocalHeaderSize + localNameSize + localExtraSize;
    if (LoadLe32(local) != kLocalSignature || dataStart > directoryOffset)
      return R::Fail("The zip entry " + name + " is damaged: its local header cannot be read.");
    // Only the method and name are compared; sizes and CRC come from the central directory, since
    // a local header written with a data descriptor may hold zeros there.
    if (LoadLe16(local + 8) != entry.method ||
        std::string_view(reinterpret_cast<const char*>(local + kLocalHeaderSize), localNameSize) != entry.name)
      return R::Fail("The zip entry " + name + " is damaged: its local header does not match the table of entries.");
    // For example, data starting at byte 100 with the directory at byte 150 allows a compressed
    // size of at most 50.
    if (compressedSize > directoryOffset - dataStart)
      return R::Fail("The zip entry " + name + " is truncated: its data reaches beyond the file.");
    entry.localExtra = WithoutZip64Field({local + kLocalHeaderSize + localNameSize, localExtraSize});
    entry.compressed.assign(file.begin() + std::ptrdiff_t(dataStart),
                            file.begin() + std::ptrdiff_t(dataStart + compressedSize));
    // The next entry's local header must start at or after this entry's data end.
    dataEnd = dataStart + compressedSize;
    zip.entries.push_back(std::move(entry));
  }
  return zip;
}

Result<std::vector<uint8_t>> WriteRawZip(const RawZip& zip) {
  using R = Result<std::vector<uint8_t>>;
  constexpr size_t kMax16 = std::numeric_limits<uint16_t>::max();
  constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max() - 1;  // all ones means zip64
  // An entry count of 0xFFFF would read as zip64 in the end record, so it is refused too.
  if (zip.entries.size() >= kMax16 || zip.comment.size() > kMax16)
    return R::Fail("The zip file would need zip64 fields, which this program does not write.");
  size_t total = 0;
  // Only the local parts are summed; the 64 bytes per entry and the 4096 are a reserve hint
  // covering central headers, and output grows past it if needed.
  for (const RawZipEntry& entry : zip.entries) total += entry.compressed.size() + kLocalHeaderSize + entry.name.size();
  std::vector<uint8_t> out;
  out.reserve(total + 64 * zip.entries.size() + 4096);

  std::vector<uint32_t> offsets;
  for (const RawZipEntry& entry : zip.entries) {
    // out.size() is checked before the entry is written, so its recorded offset fits in 32 bits;
    // data pushing past that is caught by the directory check below.
    if (entry.name.size() > kMax16 || entry.localExtra.size() > kMax16 || entry.centralExtra.size() > kMax16 ||
        entry.comment.size() > kMax16 || entry.compressed.size() > kMax32 || out.size() > kMax32)
      return R::Fail("The zip file would need zip64 fields, which this program does not write.");
    // The offsets are remembered because each central header must point back at its entry's local
    // header.
    offsets.push_back(uint32_t(out.size()));
    Put32(out, kLocalSignature);
    PutSharedFields(out, entry);
    Put16(out, uint16_t(entry.localExtra.size()));
    PutBytes(out, entry.name);
    PutBytes(out, entry.localExtra);
    PutBytes(out, entry.compressed);
  }
  const size_t directoryOffset = out.size();
  for (size_t i = 0; i < zip.entries.size(); ++i) {
    const RawZipEntry& entry = zip.entries[i];
    Put32(out, kCentralSignature);
    Put16(out, entry.versionMadeBy);
    PutSharedFields(out, entry);
    Put16(out, uint16_t(entry.centralExtra.size()));
    Put16(out, uint16_t(entry.comment.size()));
    Put16(out, 0);  // the disk it starts on
    Put16(out, entry.internalAttributes);
    Put32(out, entry.externalAttributes);
    Put32(out, offsets[i]);
    PutBytes(out, entry.name);
    PutBytes(out, entry.centralExtra);
    PutBytes(out, entry.comment);
  }
  const size_t directorySize = out.size() - directoryOffset;
  // Both values are stored as 32-bit fields, so sizes that need all ones or more are refused.
  if (directoryOffset > kMax32 || directorySize > kMax32)
    return R::Fail("The zip file would need zip64 fields, which this program does not write.");
  Put32(out, kEndSignature);
  // Both disk numbers are zero and both counts are equal: this is always one single-disk zip.
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint16_t(zip.entries.size()));
  Put16(out, uint16_t(zip.entries.size()));
  Put32(out, uint32_t(directorySize));
  Put32(out, uint32_t(directoryOffset));
  // This comment length fits 16 bits, since the first check refused longer comments.
  Put16(out, uint16_t(zip.comment.size()));
  PutBytes(out, zip.comment);
  return out;
}

}  // namespace visograft
