// RZIP as RetroArch writes it, and with chunk sizes it never writes: every chunk one zlib stream
// of its own, whatever its size.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "common/byte_order.h"
#include "savestate/retroarch_state.h"

namespace visograft {
namespace {

std::vector<uint8_t> Content(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i / 7) * 31 ^ (i % 13));
  return bytes;
}

// The chunks of an RZIP file, each inflated by zlib itself.
std::vector<uint8_t> InflateEveryChunk(const std::vector<uint8_t>& file, uint32_t chunkSize) {
  std::vector<uint8_t> content;
  for (size_t at = kRzipHeaderSize; at + 4 <= file.size();) {
    const uint32_t length = LoadLe32(file.data() + at);
    std::vector<uint8_t> chunk(chunkSize);
    uLongf size = chunk.size();
    EXPECT_EQ(uncompress(chunk.data(), &size, file.data() + at + 4, length), Z_OK);
    content.insert(content.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(size));
    at += 4 + length;
  }
  return content;
}

// Chunks down to 512 bytes are read and written back; smaller ones, which only a crafted file
// holds and whose write-back took seconds a megabyte, are refused when read.
TEST(Rzip, SmallChunksAreEachAZlibStreamAndTinyOnesAreRefused) {
  const std::vector<uint8_t> content = Content(64 * 1024 + 5);
  for (uint32_t chunkSize : {1u, 8u, 511u, 512u, 1000u, 4096u}) {
    SCOPED_TRACE(chunkSize);
    auto written = WriteRzip(content, chunkSize);
    ASSERT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(LoadLe32(written->data() + 8), chunkSize);
    EXPECT_EQ(InflateEveryChunk(written.value(), chunkSize), content);
    uint32_t readChunkSize = 0;
    auto read = ReadRzip(written.value(), content.size(), &readChunkSize);
    if (chunkSize < 512) {
      ASSERT_FALSE(read.ok());
      EXPECT_NE(read.message().find("chunks under 512 bytes, which no RetroArch writes, are refused"), std::string::npos)
          << read.message();
      continue;
    }
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read.value(), content);
    EXPECT_EQ(readChunkSize, chunkSize);
  }
}

// RetroArch's own chunk size gives the bytes it gives when every chunk is compressed on its own
// at RetroArch's level.
TEST(Rzip, TheUsualChunkSizeWritesWhatCompress2Writes) {
  const std::vector<uint8_t> content = Content(300 * 1024);
  std::vector<uint8_t> expected(kRzipHeaderSize);
  std::copy_n("#RZIPv\x01#", 8, expected.begin());
  StoreLe32(expected.data() + 8, kRzipDefaultChunkSize);
  StoreLe64(expected.data() + 12, content.size());
  for (size_t at = 0; at < content.size(); at += kRzipDefaultChunkSize) {
    const size_t size = std::min<size_t>(kRzipDefaultChunkSize, content.size() - at);
    std::vector<uint8_t> chunk(compressBound(uLong(size)));
    uLongf length = chunk.size();
    ASSERT_EQ(compress2(chunk.data(), &length, content.data() + at, uLong(size), 6), Z_OK);
    uint8_t prefix[4];
    StoreLe32(prefix, uint32_t(length));
    expected.insert(expected.end(), prefix, prefix + 4);
    expected.insert(expected.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(length));
  }
  auto written = WriteRzip(content, kRzipDefaultChunkSize);
  ASSERT_TRUE(written.ok());
  EXPECT_TRUE(written.value() == expected);
}

}  // namespace
}  // namespace visograft
