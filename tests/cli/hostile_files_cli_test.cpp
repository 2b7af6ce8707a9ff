// visograft-cli given files made to hurt it: a zip whose entries share one blob of data, names
// that would drive the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace visograft {
namespace {

using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;
using testing::ZipBuilder;
using testing::ZipHeader;

class HostileFilesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunCli({"sample", "-o", dir.File("s.pj")}).exitCode, 0);
    state = ReadBytes(dir.File("s.pj"));
  }
  TempDir dir;
  std::vector<uint8_t> state;
};

// The state, then 2,000 entries that all point at one stored blob of 4 MiB: without a check each
// would be read and kept, some 8 GiB in all.
TEST_F(HostileFilesCli, AZipWhoseEntriesShareOneBlobIsRefusedInBoundedMemory) {
  std::vector<uint8_t> blob(size_t(4) << 20);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = uint8_t(i * 2654435761u >> 24);
  const uint32_t size = uint32_t(blob.size());
  const struct {
    const char* what;
    ZipHeader header;  // of every entry after the state's
    const char* reason;
  } cases[] = {
      {"each claims to hold nothing", {"blob0000", 0, 0, size, 0}, "is stored uncompressed, but its header gives"},
      {"each is honest about the blob", {"blob0000", 0, testing::Crc32(blob), size, size}, "shares its data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZipBuilder zip;
    zip.AddStored("GAME.pj", state);
    const uint32_t at = zip.AddLocal(c.header, blob);
    for (int i = 0; i < 2000; ++i) {
      ZipHeader entry = c.header;
      entry.name = "x" + std::to_string(1000000 + i);  // as long as the local header's name
      zip.AddCentral(entry, at);
    }
    const std::string path = dir.File("bomb.pj.zip");
    WriteBytes(path, zip.Finish());
    auto run = testing::RunCliWithin(std::chrono::minutes(2), {"info", path});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_GT(run.maxResidentKiB, 0);
    EXPECT_LT(run.maxResidentKiB, 200 * 1024);
  }
}

TEST_F(HostileFilesCli, NamesFromInsideAFileReachTheTerminalEscaped) {
  const std::string forged = "\x1b[2J\r\nVisograft: 22 Textures Found.";
  ZipBuilder zip;
  zip.AddStored("GAME.pj", state);
  const std::vector<uint8_t> data = {'a', 'b', 'c'};
  const ZipHeader bzip2{forged, 12, testing::Crc32(data), 3, 3};
  zip.AddCentral(bzip2, zip.AddLocal(bzip2, data));
  WriteBytes(dir.File("names.pj.zip"), zip.Finish());
  // The save state itself under such a name, cut short.
  ZipBuilder cut;
  cut.AddStored(forged, std::vector<uint8_t>(state.begin(), state.begin() + 4096));
  WriteBytes(dir.File("cut.pj.zip"), cut.Finish());
  // A RetroArch block whose tag moves the cursor and whose size lies.
  std::vector<uint8_t> rastate = {'R', 'A', 'S', 'T', 'A', 'T', 'E', 1, 0x1b, '[', 'H', '\r', 0xFF, 0xFF, 0, 0};
  WriteBytes(dir.File("tag.state"), rastate);

  const struct {
    std::string file;
    std::string shown;
  } cases[] = {
      {"names.pj.zip", "\"\\x1B[2J\\r\\nVisograft: 22 Textures Found.\" is compressed with method 12"},
      {"cut.pj.zip", "The zip entry \"\\x1B[2J\\r\\nVisograft: 22 Textures Found.\" is cut short"},
      {"tag.state", "The RetroArch state's \\x1B[H\\r block says it holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto run = RunCli({"list", dir.File(c.file)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);  // one line, the message's own
  }
}

}  // namespace
}  // namespace visograft
