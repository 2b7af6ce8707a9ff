#include "textures/texture_scan.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "common/byte_order.h"
#include "textures/odd_rows.h"
#include "textures/texture_layout.h"

namespace visograft {

namespace {

struct Scan {
  MemorySource& memory;
  GameKind game;
};

// False when the source stopped answering.
bool ReadTexels(const Scan& scan, TextureRecord& record, TexelDepth depth) {
  const uint32_t bytes = std::min<uint32_t>(TexelBytes(depth, record.width, record.height), kTexelWords * 4);
  const uint32_t words = bytes / 4;
  if (words == 0) return true;  // a format without a texel size reads nothing
  uint8_t buffer[kTexelWords * 4] = {};
  if (!scan.memory.Read(record.texelAddress & kPhysicalAddressMask, std::span(buffer, bytes))) return false;
  for (uint32_t i = 0; i < words; ++i) record.texels[i] = LoadBe32(buffer + 4 * i);
  return true;
}

// False when the source stopped answering. An odd count reads one entry more, which the table
// has room for, as a word read of the last pair would.
bool ReadPalette(const Scan& scan, TextureRecord& record, uint32_t paletteAddress) {
  const int32_t count = record.paletteCount;
  const uint32_t bytes = uint32_t(2 * ((count + 1) / 2 * 2));
  uint8_t buffer[kPaletteEntries * 2 + 2] = {};
  if (!scan.memory.Read(paletteAddress & kPhysicalAddressMask, std::span(buffer, bytes))) return false;
  for (uint32_t i = 0; i < bytes / 2; ++i) record.palette[i] = LoadBe16(buffer + 2 * i);
  return true;
}

// False when the console stopped answering; the record is then not counted.
bool MakeRecord(const Scan& scan, TextureRecord& record, uint32_t cursor, uint32_t word) {
  record.descriptorAddress = cursor | kCachedSegment;
  record.paletteCount = int32_t((word >> 8) & 0xFF) + 1;
  record.format = int32_t(word & 0xFF);
  record.width = int32_t(word >> 24);
  record.height = int32_t((word >> 16) & 0xFF);
  std::optional<uint32_t> texelAddress = scan.memory.TryReadWord((record.descriptorAddress - 4) & kPhysicalAddressMask);
  if (!texelAddress) return false;
  record.texelAddress = *texelAddress;
  record.changed = 0;

  const TexelDepth depth = TexelDepthOf(scan.game, record.format);
  if (!ReadTexels(scan, record, depth)) return false;
  ApplyOddRowSwap(OddRowSwapFor(scan.game, record.format, record.width, record.height), record.texels, record.width,
                  record.height);
  const uint32_t paletteAddress = record.texelAddress + TexelBytes(depth, record.width, record.height) +
                                  PaletteGap(scan.game, record.format, record.width, record.height);
  return ReadPalette(scan, record, paletteAddress);
}

template <typename ReadWord>
ScanEnd ScanWith(const Scan& scan, uint32_t start, uint32_t end, std::span<TextureRecord> table, int32_t& count,
                 const ScanHooks& hooks, ReadWord readWord) {
  const uint64_t total = end > start ? end - start : 0;
  for (uint32_t cursor = start; cursor < end; cursor += 4) {
    const std::optional<uint32_t> word = readWord(cursor);
    if (!word) return ScanEnd::ConsoleSilent;
    if (!IsFaceDescriptor(scan.game, *word)) continue;
    if (size_t(count) >= table.size()) break;
    if (hooks.job != nullptr) {
      hooks.job->Report(cursor - start, total);
      if (hooks.job->Cancelled()) return ScanEnd::Cancelled;
    }
    const int index = count;
    if (hooks.beforeRecord) hooks.beforeRecord(index, cursor, *word);
    if (!MakeRecord(scan, table[size_t(index)], cursor, *word)) return ScanEnd::ConsoleSilent;
    count = index + 1;
    if (hooks.recordMade) hooks.recordMade(index);
  }
  if (hooks.job != nullptr) hooks.job->Report(total, total);
  return ScanEnd::Complete;
}

// The range comes in block reads of the source's preferred size. On the cable a word read is a
// whole command of 386 port operations for 4 bytes, where a block costs the same 330 operations of
// probe, handshake, operands, trailer and return once, and then 14 a byte; its 4 KiB blocks keep
// progress and the Cancel button lively, and a console that stops answering costs at most one
// block of what it had sent. A file reads in large blocks, only the range it is asked for.
class BlockReader {
 public:
  // job, when given, hears of the bytes of the range scanned before each block of a source whose
  // load is paced: its blocks take long enough to show.
  BlockReader(MemorySource& memory, ScanRange range, JobControl* job)
      : memory_(memory), start_(range.start), end_(range.end), job_(memory.PacedLoad() ? job : nullptr),
        buffer_(std::clamp<uint32_t>(memory.PreferredReadSize(), 4, kLargestBlock) & ~3u) {}

  // cursor only ever grows by 4 from one call to the next, and stays below the end.
  std::optional<uint32_t> operator()(uint32_t cursor) {
    if (length_ == 0 || cursor - blockStart_ >= length_) {
      // Whole words up to the first one at or beyond the end, as a word-by-word scan reads.
      const uint64_t words = (uint64_t(end_) - cursor + 3) / 4;
      if (job_ != nullptr) job_->Report(cursor - start_, end_ - start_);
      blockStart_ = cursor;
      length_ = uint32_t(std::min<uint64_t>(words * 4, buffer_.size()));
      if (!memory_.Read(cursor, std::span(buffer_.data(), length_))) {
        length_ = 0;
        return std::nullopt;
      }
    }
    return LoadBe32(buffer_.data() + (cursor - blockStart_));
  }

 private:
  static constexpr uint32_t kLargestBlock = 1u << 20;
  MemorySource& memory_;
  uint32_t start_;
  uint32_t end_;
  JobControl* job_;
  uint32_t blockStart_ = 0;
  uint32_t length_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace

ScanEnd ScanForTextures(MemorySource& memory, GameKind game, ScanRange range, std::span<TextureRecord> table,
                        int32_t& count, const ScanHooks& hooks) {
  const Scan scan{memory, game};
  // Beyond the end of the source's memory every word reads as 0, which is no descriptor.
  const uint32_t end = std::min(range.end, memory.MemorySize());
  BlockReader blocks(memory, {range.start, end}, hooks.job);
  return ScanWith(scan, range.start, end, table, count, hooks, std::ref(blocks));
}

std::optional<ScanRange> TryReadFirstGameBounds(MemorySource& memory, GameBuild build, uint32_t* endAsRead) {
  const uint32_t tableBounds = TableBoundsAddress(build);
  const std::optional<uint32_t> end = memory.TryReadWord(tableBounds);
  if (!end) return std::nullopt;
  const std::optional<uint32_t> startWord = memory.TryReadWord(tableBounds + 8);
  if (!startWord) return std::nullopt;
  if (endAsRead) *endAsRead = *end;
  return ScanRange{(*startWord + 8) & kPhysicalAddressMask, *end & kPhysicalAddressMask};
}

ScanRange ReadFirstGameBounds(MemorySource& memory, GameBuild build, uint32_t* endAsRead) {
  const uint32_t tableBounds = TableBoundsAddress(build);
  const uint32_t end = memory.ReadWord(tableBounds);
  const uint32_t start = memory.ReadWord(tableBounds + 8) + 8;
  if (endAsRead) *endAsRead = end;
  return {start & kPhysicalAddressMask, end & kPhysicalAddressMask};
}

}  // namespace visograft
