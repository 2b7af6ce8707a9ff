// Zips whose entries are not what their headers say, written by hand: data shared between
// entries, sizes that lie, bytes after the compressed data, more than a save state's zip holds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/byte_order.h"
#include "savestate/pj_layout.h"
#include "savestate/zip_state.h"
#include "support/zip_builder.h"

namespace visograft {
namespace {

using testing::Crc32;
using testing::ZipBuilder;
using testing::ZipHeader;

// Enough of a save state for the zip reader, which looks only for the magic word.
std::vector<uint8_t> MainEntry() {
  std::vector<uint8_t> bytes(64, 0);
  StoreLe32(bytes.data(), kPjMagic);
  return bytes;
}

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& bytes) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = uInt(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(ZipEntries, EntriesThatAreNotWhatTheirHeadersSayAreRefused) {
  const std::vector<uint8_t> blob(4096, 0x5A);
  const std::vector<uint8_t> content(3000, 0x11);
  std::vector<uint8_t> withJunk = RawDeflate(content);
  withJunk.insert(withJunk.end(), {'j', 'u', 'n', 'k'});

  struct Case {
    const char* what;
    std::vector<uint8_t> zip;
    const char* reason;
  };
  std::vector<Case> cases;
  {
    // Entries that all point at one blob, each claiming to hold nothing: read and kept once each.
    ZipBuilder zip;
    zip.AddStored("GAME.pj", MainEntry());
    const ZipHeader lying{"blob", 0, 0, uint32_t(blob.size()), 0};
    const uint32_t at = zip.AddLocal(lying, blob);
    for (int i = 0; i < 3; ++i) zip.AddCentral({"bl" + std::to_string(10 + i), 0, 0, uint32_t(blob.size()), 0}, at);
    cases.push_back({"lying sizes on shared data", zip.Finish(), "is stored uncompressed, but its header gives 4096"});
  }
  {
    // Honest entries, but the same data twice.
    ZipBuilder zip;
    zip.AddStored("GAME.pj", MainEntry());
    const ZipHeader honest{"blob", 0, Crc32(blob), uint32_t(blob.size()), uint32_t(blob.size())};
    const uint32_t at = zip.AddLocal(honest, blob);
    zip.AddCentral(honest, at);
    zip.AddCentral({"bolb", 0, honest.crc, honest.compressedSize, honest.uncompressedSize}, at);
    cases.push_back({"honest sizes on shared data", zip.Finish(), "shares its data"});
  }
  {
    ZipBuilder zip;
    zip.AddStored("GAME.pj", MainEntry());
    const ZipHeader header{"GAME.dat", 8, Crc32(content), uint32_t(withJunk.size()), uint32_t(content.size())};
    zip.AddCentral(header, zip.AddLocal(header, withJunk));
    cases.push_back({"bytes after the deflated data", zip.Finish(), "4 bytes follow the end"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = ReadZipState(c.zip, size_t(64) << 20);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.message().find(c.reason), std::string::npos) << read.message();
  }
}

TEST(ZipEntries, EverythingInflatedOrKeptCountsAgainstOneLimit) {
  // Each entry is well within the limit; together they are not.
  const std::vector<uint8_t> part(600, 0x33);
  ZipBuilder zip;
  zip.AddStored("GAME.pj", MainEntry());
  zip.AddStored("one.dat", part);
  const std::vector<uint8_t> twoEntries = zip.Finish();
  // An entry carried along counts twice: its content checked, and its bytes kept.
  ASSERT_TRUE(ReadZipState(twoEntries, 1500).ok());
  zip.AddStored("two.dat", part);
  auto read = ReadZipState(zip.Finish(), 1500);
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.message().find("more than any save state"), std::string::npos) << read.message();
}

}  // namespace
}  // namespace visograft
