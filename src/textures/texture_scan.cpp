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
  const uint32_t address = record.texelAddress & kPhysicalAddressMask;
  if (auto view = scan.memory.ViewOf(address, bytes)) {
    const bool little = view->order == WordOrder::LittleEndianWords;
    for (uint32_t i = 0; i < words; ++i)
      record.texels[i] = little ? LoadLe32(view->bytes + 4 * i) : LoadBe32(view->bytes + 4 * i);
    return true;
  }
  uint8_t buffer[kTexelWords * 4] = {};
  if (!scan.memory.Read(address, std::span(buffer, bytes))) return false;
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

// The range comes in block reads of the source's preferred size. On the cable a word read is a
// whole command of 386 port operations for 4 bytes, where a block costs the same 330 operations of
// probe, handshake, operands, trailer and return once, and then 14 a byte; its 4 KiB blocks keep
// progress and the Cancel button lively, and a console that stops answering costs at most one
// block of what it had sent. A file reads in large blocks, only the range it is asked for, and
// words it holds in place are read there, in its order.
class BlockReader {
 public:
  struct Block {
    const uint8_t* bytes;
    uint32_t length;
    bool littleEndian;
  };

  // job, when given, hears of the bytes of the range scanned before each block of a source whose
  // load is paced: its blocks take long enough to show.
  BlockReader(MemorySource& memory, ScanRange range, JobControl* job)
      : memory_(memory), start_(range.start), end_(range.end), job_(memory.PacedLoad() ? job : nullptr),
        buffer_(std::clamp<uint32_t>(memory.PreferredReadSize(), 4, kLargestBlock) & ~3u) {}

  // The block from cursor on: whole words up to the first one at or beyond the end, as a
  // word-by-word scan reads. Nothing when the source did not answer.
  std::optional<Block> Next(uint32_t cursor) {
    const uint64_t words = (uint64_t(end_) - cursor + 3) / 4;
    if (job_ != nullptr) job_->Report(cursor - start_, end_ - start_);
    const uint32_t length = uint32_t(std::min<uint64_t>(words * 4, buffer_.size()));
    if (auto view = memory_.ViewOf(cursor, length))
      return Block{view->bytes, length, view->order == WordOrder::LittleEndianWords};
    if (!memory_.Read(cursor, std::span(buffer_.data(), length))) return std::nullopt;
    return Block{buffer_.data(), length, false};
  }

 private:
  static constexpr uint32_t kLargestBlock = 1u << 20;
  MemorySource& memory_;
  uint32_t start_;
  uint32_t end_;
  JobControl* job_;
  std::vector<uint8_t> buffer_;
};

// Whether the scan goes on after the descriptor word at cursor: the record it makes is counted.
enum class Step { Next, Stop, End };

Step TakeDescriptor(const Scan& scan, uint32_t start, uint32_t total, uint32_t cursor, uint32_t word,
                    std::span<TextureRecord> table, int32_t& count, const ScanHooks& hooks, ScanEnd& end) {
  if (size_t(count) >= table.size()) return Step::End;
  if (hooks.job != nullptr) {
    hooks.job->Report(cursor - start, total);
    if (hooks.job->Cancelled()) {
      end = ScanEnd::Cancelled;
      return Step::Stop;
    }
  }
  const int index = count;
  if (hooks.beforeRecord) hooks.beforeRecord(index, cursor, word);
  if (!MakeRecord(scan, table[size_t(index)], cursor, word)) {
    end = ScanEnd::ConsoleSilent;
    return Step::Stop;
  }
  count = index + 1;
  if (hooks.recordMade) hooks.recordMade(index);
  return Step::Next;
}

// The words of one block; most fail the descriptor test on their format byte alone, so the loop
// is kept tight and specialised for the block's word order.
template <bool kLittleEndian>
Step ScanBlock(const Scan& scan, const BlockReader::Block& block, uint32_t start, uint32_t total, uint32_t& cursor,
               std::span<TextureRecord> table, int32_t& count, const ScanHooks& hooks, ScanEnd& end) {
  for (uint32_t at = 0; at < block.length; at += 4, cursor += 4) {
    const uint32_t word = kLittleEndian ? LoadLe32(block.bytes + at) : LoadBe32(block.bytes + at);
    if (!IsFaceDescriptor(scan.game, word)) continue;
    const Step step = TakeDescriptor(scan, start, total, cursor, word, table, count, hooks, end);
    if (step != Step::Next) return step;
  }
  return Step::Next;
}

}  // namespace

ScanEnd ScanForTextures(MemorySource& memory, GameKind game, ScanRange range, std::span<TextureRecord> table,
                        int32_t& count, const ScanHooks& hooks) {
  const Scan scan{memory, game};
  // Beyond the end of the source's memory every word reads as 0, which is no descriptor.
  const uint32_t start = range.start;
  const uint32_t end = std::min(range.end, memory.MemorySize());
  const uint32_t total = end > start ? end - start : 0;
  BlockReader blocks(memory, {start, end}, hooks.job);
  ScanEnd ended = ScanEnd::Complete;
  for (uint32_t cursor = start; cursor < end;) {
    const std::optional<BlockReader::Block> block = blocks.Next(cursor);
    if (!block) return ScanEnd::ConsoleSilent;
    const Step step = block->littleEndian
                          ? ScanBlock<true>(scan, *block, start, total, cursor, table, count, hooks, ended)
                          : ScanBlock<false>(scan, *block, start, total, cursor, table, count, hooks, ended);
    if (step == Step::Stop) return ended;
    if (step == Step::End) break;
  }
  if (hooks.job != nullptr) hooks.job->Report(total, total);
  return ScanEnd::Complete;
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
