#include "textures/texture_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/byte_order.h"
#include "textures/odd_rows.h"
#include "textures/texture_layout.h"

namespace visograft {

namespace {

struct Scan {
  MemorySource& memory;
  GameKind game;
  bool pictures;
  TextureRecord* scratch;  // where a listing's records are made, none of them kept in the table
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

// False when the console stopped answering; the record is then not counted. texelPointer is the
// word before the descriptor where the scan holds it in place already.
bool MakeRecord(const Scan& scan, TextureRecord& record, uint32_t cursor, uint32_t word,
                std::optional<uint32_t> texelPointer) {
  record.descriptorAddress = cursor | kCachedSegment;
  record.paletteCount = int32_t((word >> 8) & 0xFF) + 1;
  record.format = int32_t(word & 0xFF);
  record.width = int32_t(word >> 24);
  record.height = int32_t((word >> 16) & 0xFF);
  std::optional<uint32_t> texelAddress =
      texelPointer ? texelPointer : scan.memory.TryReadWord((record.descriptorAddress - 4) & kPhysicalAddressMask);
  if (!texelAddress) return false;
  record.texelAddress = *texelAddress;
  record.changed = 0;
  if (!scan.pictures) return true;

  const TexelDepth depth = TexelDepthOf(scan.game, record.format);
  if (!ReadTexels(scan, record, depth)) return false;
  ApplyOddRowSwap(OddRowSwapFor(scan.game, record.format, record.width, record.height), record.texels, record.width,
                  record.height);
  const uint32_t paletteAddress = record.texelAddress + TexelBytes(depth, record.width, record.height) +
                                  PaletteGap(scan.game, record.format, record.width, record.height);
  return ReadPalette(scan, record, paletteAddress);
}

// The bits that every descriptor of a game has alike, and their values there.
struct DescriptorBits {
  uint32_t mask;
  uint32_t value;
};

DescriptorBits SharedDescriptorBits(GameKind game) {
  const std::span<const uint32_t> list = DescriptorList(game);
  uint32_t differing = 0;
  for (uint32_t descriptor : list) differing |= descriptor ^ list.front();
  const uint32_t mask = kDescriptorMask & ~differing;
  return {mask, list.front() & mask};
}

constexpr uint32_t ByteSwap32(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

// The offset of the first whole word from at on whose bits under mask are value (both in the
// host's order), or length when there is none.
uint32_t NextCandidate(const uint8_t* bytes, uint32_t at, uint32_t length, uint32_t mask, uint32_t value) {
#if defined(__SSE2__)
  const __m128i masks = _mm_set1_epi32(int32_t(mask));
  const __m128i values = _mm_set1_epi32(int32_t(value));
  auto hits = [&](uint32_t from) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    return _mm_cmpeq_epi32(_mm_and_si128(words, masks), values);
  };
  // Sixteen words at a time; the words of a group with a hit are then taken one by one.
  for (; uint64_t(at) + 64 <= length; at += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(hits(at), hits(at + 16)), _mm_or_si128(hits(at + 32), hits(at + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  for (; uint64_t(at) + 4 <= length; at += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + at, 4);
    if ((word & mask) == value) return at;
  }
  return length;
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
    bool inPlace;  // a view of the source's bytes: a word there is what a word read gives
  };

  // job, when given, hears of the bytes of the range scanned before each block of a source whose
  // load is paced: its blocks take long enough to show.
  BlockReader(MemorySource& memory, ScanRange range, JobControl* job)
      : memory_(memory), start_(range.start), end_(range.end), job_(memory.PacedLoad() ? job : nullptr),
        bufferSize_(std::clamp<uint32_t>(memory.PreferredReadSize(), 4, kLargestBlock) & ~3u) {}

  // The block from cursor on: whole words up to the first one at or beyond the end, as a
  // word-by-word scan reads. Nothing when the source did not answer.
  std::optional<Block> Next(uint32_t cursor) {
    const uint64_t words = (uint64_t(end_) - cursor + 3) / 4;
    if (job_ != nullptr) job_->Report(cursor - start_, end_ - start_);
    const uint32_t length = uint32_t(std::min<uint64_t>(words * 4, bufferSize_));
    if (auto view = memory_.LookAt(cursor, length, buffer_))
      return Block{view->bytes, length, view->order == WordOrder::LittleEndianWords, true};
    if (buffer_.size() < bufferSize_) buffer_.resize(bufferSize_);
    if (!memory_.Read(cursor, std::span(buffer_.data(), length))) return std::nullopt;
    return Block{buffer_.data(), length, false, false};
  }

 private:
  static constexpr uint32_t kLargestBlock = 1u << 20;
  MemorySource& memory_;
  uint32_t start_;
  uint32_t end_;
  JobControl* job_;
  uint32_t bufferSize_;
  std::vector<uint8_t> buffer_;
};

// Whether the scan goes on after the descriptor word at cursor: the record it makes is counted.
enum class Step { Next, Stop, End };

Step TakeDescriptor(const Scan& scan, uint32_t start, uint32_t total, uint32_t cursor, uint32_t word,
                    std::optional<uint32_t> texelPointer, std::span<TextureRecord> table, int32_t& count,
                    const ScanHooks& hooks, ScanEnd& end) {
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
  TextureRecord& record = hooks.fieldsOnly ? *scan.scratch : table[size_t(index)];
  if (!MakeRecord(scan, record, cursor, word, texelPointer)) {
    end = ScanEnd::ConsoleSilent;
    return Step::Stop;
  }
  if (hooks.fieldsOnly) hooks.fieldsOnly->push_back(TextureFields::Of(record));
  count = index + 1;
  if (hooks.recordMade) hooks.recordMade(index);
  return Step::Next;
}

// The words of one block. Nearly every word of memory differs from all descriptors in the bits
// they share, which a word is tested on first, several at a time; the rest take the full test.
template <bool kLittleEndian>
Step ScanBlock(const Scan& scan, const BlockReader::Block& block, uint32_t start, uint32_t total, uint32_t& cursor,
               std::span<TextureRecord> table, int32_t& count, const ScanHooks& hooks, ScanEnd& end) {
  const DescriptorBits shared = SharedDescriptorBits(scan.game);
  // The test on the word as it lies in the block, taken in the host's order.
  constexpr bool kHostOrder = kLittleEndian == (std::endian::native == std::endian::little);
  const uint32_t mask = kHostOrder ? shared.mask : ByteSwap32(shared.mask);
  const uint32_t value = kHostOrder ? shared.value : ByteSwap32(shared.value);
  const uint32_t blockStart = cursor;
  for (uint32_t at = NextCandidate(block.bytes, 0, block.length, mask, value); at < block.length;
       at = NextCandidate(block.bytes, at + 4, block.length, mask, value)) {
    const uint32_t word = kLittleEndian ? LoadLe32(block.bytes + at) : LoadBe32(block.bytes + at);
    if (!IsFaceDescriptor(scan.game, word)) continue;
    std::optional<uint32_t> texelPointer;
    if (block.inPlace && at >= 4)
      texelPointer = kLittleEndian ? LoadLe32(block.bytes + at - 4) : LoadBe32(block.bytes + at - 4);
    const Step step = TakeDescriptor(scan, start, total, blockStart + at, word, texelPointer, table, count, hooks, end);
    if (step != Step::Next) return step;
  }
  cursor = blockStart + block.length;
  return Step::Next;
}

}  // namespace

ScanEnd ScanForTextures(MemorySource& memory, GameKind game, ScanRange range, std::span<TextureRecord> table,
                        int32_t& count, const ScanHooks& hooks) {
  TextureRecord scratch;
  const Scan scan{memory, game, hooks.fieldsOnly == nullptr, &scratch};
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
