/*
 * Checks a PNG's raw bytes for what its decoder lets pass: it walks the chunks, takes size and
 * format from IHDR, and inflates the joined IDAT data only to count it. A file fails when its
 * pixel stream inflates beyond its filtered rows, when bytes follow the stream's end, or when an
 * indexed picture's tRNS is longer than its palette.
 */
#include "pictures/png_strictness.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/text_format.h"

namespace visograft {

namespace {

constexpr size_t kSignatureSize = 8;

struct Chunk {
  // Four type bytes plus a zero terminator, so strcmp can compare it.
  char type[5] = {};
  std::span<const uint8_t> data;
};

std::vector<Chunk> Chunks(std::span<const uint8_t> file) {
  std::vector<Chunk> chunks;
  // Each chunk takes 12 bytes beyond its data: length, type and CRC, the CRC unchecked here.
  for (size_t at = kSignatureSize; file.size() - at >= 12;) {
    const uint32_t length = LoadBe32(file.data() + at);
    // A chunk whose data and CRC would run past the file ends the walk, keeping the chunks before
    // it.
    if (length > file.size() - at - 12) break;
    Chunk chunk;
    std::memcpy(chunk.type, file.data() + at + 4, 4);
    chunk.data = file.subspan(at + 8, length);
    chunks.push_back(chunk);
    if (std::strcmp(chunk.type, "IEND") == 0) break;
    at += 12 + size_t(length);
  }
  return chunks;
}

// The bytes of the filtered rows the picture takes: one filter byte a row, for each Adam7 pass
// of an interlaced picture.
uint64_t FilteredSize(uint32_t width, uint32_t height, int bitsPerPixel, bool interlaced) {
  // Example: 3 x 2 RGB at 8 bits (24 bits a pixel) gives 2 * (1 + 9) = 20 bytes; an empty pass
  // adds nothing, not even filter bytes.
  const auto rows = [&](uint64_t w, uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * uint64_t(bitsPerPixel) + 7) / 8); };
  if (!interlaced) return rows(width, height);
  static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};  // x, y, x step, y step
  uint64_t total = 0;
  for (const auto& pass : kPasses) {
    // A pass holds ceil((width - start) / step) pixels a row when it starts inside the picture; a
    // 1-wide picture has none in passes starting at x 4, 2 or 1.
    const uint64_t w = width > uint32_t(pass[0]) ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
    const uint64_t h = height > uint32_t(pass[1]) ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
    total += rows(w, h);
  }
  return total;
}

int ChannelsOf(int colourType) {
  switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
  }
  return 0;
}

// Inflates the pixel data to nowhere, counting: whether it holds more than expected bytes, or
// bytes after its stream's end. Damage of another kind is the library's to report.
Status CheckPixelData(const std::vector<std::span<const uint8_t>>& parts, uint64_t expected) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Status::Fail("There is not enough memory to read the PNG file.");
  // Ends the stream on every return below, early failures included.
  struct Ender {
    z_stream* s;
    ~Ender() { inflateEnd(s); }
  } ender{&stream};
  std::vector<uint8_t> scratch(size_t(1) << 16);
  uint64_t produced = 0;
  bool ended = false;
  for (size_t part = 0; part < parts.size(); ++part) {
    stream.next_in = const_cast<Bytef*>(parts[part].data());
    stream.avail_in = uInt(parts[part].size());
    while (stream.avail_in > 0 && !ended) {
      stream.next_out = scratch.data();
      stream.avail_out = uInt(scratch.size());
      const int code = inflate(&stream, Z_NO_FLUSH);
      // Checked after every call, so inflating stops within one scratch buffer of passing the
      // expected size.
      produced += scratch.size() - stream.avail_out;
      if (produced > expected)
        return Status::Fail(Format("The PNG file is damaged: it holds more pixel data than its picture takes (%llu "
                                   "bytes of rows).",
                                   static_cast<unsigned long long>(expected)));
      if (code == Z_STREAM_END) ended = true;
      else if (code != Z_OK) return {};
    }
    if (ended) {
      // Trailing bytes are those left unread in this part plus every later IDAT part.
      uint64_t after = stream.avail_in;
      for (size_t rest = part + 1; rest < parts.size(); ++rest) after += parts[rest].size();
      if (after > 0)
        return Status::Fail(Format("The PNG file is damaged: %llu bytes follow the end of its compressed pixels.",
                                   static_cast<unsigned long long>(after)));
      return {};
    }
  }
  // A stream that never reaches its end passes here.
  return {};
}

}  // namespace

Status CheckNothingBeyondThePicture(std::span<const uint8_t> file) {
  if (file.size() < kSignatureSize) return {};
  const std::vector<Chunk> chunks = Chunks(file);
  // Without a 13-byte IHDR first there is no size to check against, so the file passes.
  if (chunks.empty() || std::strcmp(chunks.front().type, "IHDR") != 0 || chunks.front().data.size() != 13) return {};
  const uint8_t* ihdr = chunks.front().data.data();
  const uint32_t width = LoadBe32(ihdr), height = LoadBe32(ihdr + 4);
  const int bitDepth = ihdr[8], colourType = ihdr[9];
  const bool interlaced = ihdr[12] == 1;

  size_t paletteEntries = 0;
  std::vector<std::span<const uint8_t>> pixelData;
  for (const Chunk& chunk : chunks) {
    if (std::strcmp(chunk.type, "PLTE") == 0) paletteEntries = chunk.data.size() / 3;
    // The palette size counted so far is used, so a tRNS before any PLTE is measured against zero
    // entries.
    if (std::strcmp(chunk.type, "tRNS") == 0 && colourType == 3 && chunk.data.size() > paletteEntries)
      return Status::Fail(Format("The PNG file is damaged: its transparency table (tRNS) has %zu entries, more than "
                                 "the %zu colours of its palette.",
                                 chunk.data.size(), paletteEntries));
    if (std::strcmp(chunk.type, "IDAT") == 0) pixelData.push_back(chunk.data);
  }
  return CheckPixelData(pixelData, FilteredSize(width, height, ChannelsOf(colourType) * bitDepth, interlaced));
}

}  // namespace visograft
