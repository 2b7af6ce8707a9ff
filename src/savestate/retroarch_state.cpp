/*
 * Reads and writes the two layers of a RetroArch state: the RZIP wrapper and the RASTATE block
 * stream inside it. ReadRzip checks the 20-byte header, then inflates one zlib stream per
 * length-prefixed chunk straight into a buffer of the announced total. WriteRzip does the reverse,
 * with one deflater reused for every chunk. ReadRastateBlocks walks the 8-byte-aligned blocks
 * after the 8-byte header, recording each block's tag, size and payload offset without copying
 * payloads. MakeRastate builds the smallest stream those checks accept, and the magic tests let a
 * caller pick a layer before reading it.
 */
#include "savestate/retroarch_state.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "common/printable.h"
#include "common/text_format.h"
#include "savestate/zlib_streams.h"

namespace visograft {

namespace {
constexpr char kRzipMagic[8] = {'#', 'R', 'Z', 'I', 'P', 'v', 1, '#'};
constexpr char kRastateMagic[7] = {'R', 'A', 'S', 'T', 'A', 'T', 'E'};
constexpr size_t kRastateHeaderSize = 8;
constexpr size_t kBlockHeaderSize = 8;
constexpr int kRzipLevel = 6;  // what RetroArch compresses with
// RetroArch writes a handful of blocks (MEM, ACHV, RPLY, END). A stream of many more is no state
// of RetroArch's: 64 MiB of zeros, say, reads as eight million empty blocks, which would cost
// hundreds of megabytes to list before the missing END refused it.
constexpr size_t kMaxRastateBlocks = 64;

// Rounds up to the next multiple of 8, the alignment each block's payload is padded to: 13 becomes
// 16, 16 stays 16, and 0 stays 0.
size_t Align8(size_t size) { return (size + 7) & ~size_t(7); }
}  // namespace

// Compares six bytes and leaves out the version byte, so a file of any RZIP version is recognised
// and ReadRzip can name the version it refuses.
bool HasRzipMagic(std::span<const uint8_t> bytes) { return bytes.size() >= 6 && std::memcmp(bytes.data(), kRzipMagic, 6) == 0; }

bool HasRastateMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kRastateMagic && std::memcmp(bytes.data(), kRastateMagic, sizeof kRastateMagic) == 0;
}

Result<std::vector<uint8_t>> ReadRzip(std::span<const uint8_t> fileBytes, size_t limit, uint32_t* chunkSize) {
  using R = Result<std::vector<uint8_t>>;
  if (fileBytes.size() < kRzipHeaderSize) return R::Fail("The RZIP file ends inside its header.");
  if (std::memcmp(fileBytes.data(), kRzipMagic, sizeof kRzipMagic) != 0)
    return R::Fail("The RZIP file is of version " + std::to_string(fileBytes[6]) +
                   ", which this program does not read; version 1 (zlib) is read.");
  // Header layout: 8 magic bytes, then the chunk size as 32-bit little-endian at offset 8, then
  // the inflated total as 64-bit little-endian at offset 12, 20 bytes in all.
  const uint32_t chunk = LoadLe32(fileBytes.data() + 8);
  const uint64_t total = LoadLe64(fileBytes.data() + 12);
  if (chunk < kRzipSmallestChunkSize)
    return R::Fail("The RZIP file's chunks are of " + std::to_string(chunk) + " bytes; RetroArch writes chunks of " +
                   std::to_string(kRzipDefaultChunkSize) + ", and chunks under " + std::to_string(kRzipSmallestChunkSize) +
                   " bytes, which no RetroArch writes, are refused.");
  if (total == 0) return R::Fail("The RZIP file says it holds nothing.");
  if (total > limit)
    return R::Fail("The RZIP file says it inflates to " + DescribeSize(total) + ", more than any save state holds (" +
                   DescribeSize(limit) + "); it is refused.");
  *chunkSize = chunk;

  // The whole result is allocated up front from the header's total, which the limit check above
  // bounds.
  std::vector<uint8_t> out(static_cast<size_t>(total));
  ZlibInflater inflater(ZlibInflater::Wrapper::Zlib);
  size_t written = 0;
  size_t at = kRzipHeaderSize;
  size_t index = 0;
  // Each chunk inflates into at most one chunk's worth of the remaining room: a total of 300000
  // bytes in 131072-byte chunks fills 131072, then 131072, then 37856.
  while (written < out.size()) {
    // at never passes the end of the file, since each chunk's length is checked against what is
    // left, so this subtraction cannot wrap.
    if (fileBytes.size() - at < 4)
      return R::Fail("The RZIP file ends after " + DescribeSize(written) + " of the " + DescribeSize(out.size()) +
                     " its header announces: it is truncated.");
    const uint32_t length = LoadLe32(fileBytes.data() + at);
    at += 4;
    if (length == 0) return R::Fail("The RZIP file's chunk " + std::to_string(index) + " is empty.");
    if (length > fileBytes.size() - at)
      return R::Fail("The RZIP file's chunk " + std::to_string(index) + " is cut short: it should hold " +
                     std::to_string(length) + " bytes, " + std::to_string(fileBytes.size() - at) +
                     " are left; the file is truncated.");
    const size_t room = std::min<size_t>(chunk, out.size() - written);
    auto inflated = inflater.InflateInto(fileBytes.subspan(at, length), std::span(out).subspan(written, room));
    if (!inflated) return R::Fail("The RZIP file's chunk " + std::to_string(index) + " is damaged: " + inflated.message() + ".");
    // A chunk that yields no bytes would leave written unchanged and the loop spinning, so it is
    // refused.
    if (inflated.value() == 0) return R::Fail("The RZIP file's chunk " + std::to_string(index) + " holds nothing.");
    written += inflated.value();
    at += length;
    ++index;
  }
  if (at != fileBytes.size())
    return R::Fail("The RZIP file holds " + std::to_string(fileBytes.size() - at) +
                   " bytes more than the content its header announces.");
  return out;
}

Result<std::vector<uint8_t>> WriteRzip(std::span<const uint8_t> content, uint32_t chunkSize) {
  using R = Result<std::vector<uint8_t>>;
  if (chunkSize == 0) return R::Fail("An RZIP file needs a chunk size above 0.");
  std::vector<uint8_t> out(kRzipHeaderSize);
  std::memcpy(out.data(), kRzipMagic, sizeof kRzipMagic);
  StoreLe32(out.data() + 8, chunkSize);
  StoreLe64(out.data() + 12, content.size());
  out.reserve(content.size() / 4 + 4096);
  // One compressor for every chunk: a state of millions of tiny chunks costs what its bytes do.
  ZlibDeflater deflater(kRzipLevel, chunkSize);
  for (size_t at = 0; at < content.size(); at += chunkSize) {
    const size_t lengthAt = out.size();
    // Four bytes are held for the chunk's length, filled in once the deflater has appended the
    // compressed chunk after them.
    out.resize(lengthAt + 4);
    Status deflated = deflater.DeflateAppend(content.subspan(at, std::min<size_t>(chunkSize, content.size() - at)), out);
    if (!deflated) return R::Fail(deflated.message());
    StoreLe32(out.data() + lengthAt, uint32_t(out.size() - lengthAt - 4));
  }
  return out;
}

Result<std::vector<RetroArchBlock>> ReadRastateBlocks(std::span<const uint8_t> stream) {
  using R = Result<std::vector<RetroArchBlock>>;
  if (stream.size() < kRastateHeaderSize) return R::Fail("The RetroArch state ends inside its header.");
  if (stream[7] != 1)
    return R::Fail("The RetroArch state is of version " + std::to_string(stream[7]) +
                   ", which this program does not read; version 1 is read.");
  std::vector<RetroArchBlock> blocks;
  size_t at = kRastateHeaderSize;
  int memBlocks = 0;
  bool ended = false;
  // at never exceeds the stream's size, because a block whose padded end runs past it fails the
  // walk unless it is END, and END stops the loop.
  while (!ended) {
    if (stream.size() - at < kBlockHeaderSize)
      return R::Fail("The RetroArch state ends without its END block: it is truncated.");
    if (blocks.size() == kMaxRastateBlocks)
      return R::Fail(Format("The RetroArch state has no END block among its first %zu blocks; RetroArch writes a "
                            "handful, so this is none of its states.",
                            kMaxRastateBlocks));
    RetroArchBlock block;
    std::memcpy(block.tag, stream.data() + at, 4);
    block.size = LoadLe32(stream.data() + at + 4);
    block.offset = at + kBlockHeaderSize;
    const auto tag = [&block] { return PrintableName(std::string_view(block.tag, 4)); };
    if (block.size > stream.size() - block.offset)
      return R::Fail("The RetroArch state's " + tag() + " block says it holds " + DescribeSize(block.size) +
                     ", but only " + DescribeSize(stream.size() - block.offset) +
                     " follow: it is truncated or lies about its size.");
    if (std::memcmp(block.tag, "MEM ", 4) == 0) ++memBlocks;
    ended = std::memcmp(block.tag, "END ", 4) == 0;
    blocks.push_back(block);
    // The next block starts after the payload's padding: a 13-byte MEM block whose payload starts
    // at 16 puts the next header at 32.
    const size_t next = block.offset + Align8(block.size);
    // Only END may have its padding run past the end of the stream, since nothing follows it.
    if (!ended && next > stream.size()) return R::Fail("The RetroArch state's " + tag() + " block is cut short.");
    at = next;
  }
  // The MEM blocks are counted only once END is reached, so a second MEM anywhere in the stream is
  // caught.
  if (memBlocks != 1)
    return R::Fail(memBlocks == 0 ? std::string("The RetroArch state has no MEM block: it holds no emulator state.")
                                  : "The RetroArch state has " + std::to_string(memBlocks) + " MEM blocks; it should have one.");
  return blocks;
}

std::vector<uint8_t> MakeRastate(std::span<const uint8_t> coreData) {
  // Zero-filled, so the padding after the core data and the END block's length are both zero; 10
  // bytes of core data make 8 + 8 + 16 + 8 = 40 bytes.
  std::vector<uint8_t> out(kRastateHeaderSize + kBlockHeaderSize + Align8(coreData.size()) + kBlockHeaderSize, 0);
  std::memcpy(out.data(), kRastateMagic, sizeof kRastateMagic);
  out[7] = 1;
  std::memcpy(out.data() + 8, "MEM ", 4);
  StoreLe32(out.data() + 12, uint32_t(coreData.size()));
  if (!coreData.empty()) std::memcpy(out.data() + 16, coreData.data(), coreData.size());
  std::memcpy(out.data() + 16 + Align8(coreData.size()), "END ", 4);
  return out;
}

}  // namespace visograft
