// The import over a corpus of bitmaps that nobody on this project wrote: every file is either
// taken or refused with one message, never read beyond its end (the sanitizer build checks).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/replace_with_bitmap.h"
#include "app/session.h"
#include "replace/bitmap_bytes.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const char* folder : {"g", "q", "b"}) {
    const fs::path dir = fs::path(VISOGRAFT_TESTDATA_DIR) / "bmpsuite" / folder;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
      if (entry.path().extension() == ".bmp") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Attempt {
  CommandOutcome outcome;
  std::vector<Message> messages;
  bool recordUntouched;
};

// Offers the file for a 32 x 32 texture of the given format with 256 colours.
Attempt Offer(const std::string& path, int32_t format) {
  Session session;
  session.TextureCount = 1;
  TextureRecord& r = session.TextureTable[0];
  r.width = 32;
  r.height = 32;
  r.format = format;
  r.paletteCount = 256;
  std::fill(std::begin(r.texels), std::end(r.texels), 0xA5A5A5A5u);
  std::fill(std::begin(r.palette), std::end(r.palette), uint16_t(0x5A5A));
  testing::FakeFrontEnd frontEnd;
  frontEnd.selectedFace = 0;
  frontEnd.fileAnswers.push_back(path);
  Attempt attempt{ReplaceWithBitmap(session, frontEnd), frontEnd.messages, true};
  attempt.recordUntouched = r.changed == 0 &&
                            std::all_of(std::begin(r.texels), std::end(r.texels), [](uint32_t w) { return w == 0xA5A5A5A5u; }) &&
                            std::all_of(std::begin(r.palette), std::end(r.palette), [](uint16_t p) { return p == 0x5A5A; });
  return attempt;
}

void ExpectTakenOrRefused(const Attempt& attempt, const std::string& name) {
  if (attempt.outcome == CommandOutcome::Done) {
    EXPECT_TRUE(attempt.messages.empty()) << name;
    return;
  }
  EXPECT_EQ(attempt.outcome, CommandOutcome::Refused) << name;
  ASSERT_EQ(attempt.messages.size(), 1u) << name;
  EXPECT_FALSE(attempt.messages[0].text.empty()) << name;
  EXPECT_TRUE(attempt.recordUntouched) << name;
}

TEST(BmpSuite, EveryFileIsRefusedWithAMessageForAFaceTexture) {
  const auto files = CorpusFiles();
  ASSERT_GT(files.size(), 80u) << "the corpus is missing from " << VISOGRAFT_TESTDATA_DIR;
  for (const fs::path& file : files) {
    // None of the corpus pictures has a texture's size or a usable depth.
    Attempt attempt = Offer(file.string(), 0x09);
    EXPECT_EQ(attempt.outcome, CommandOutcome::Refused) << file;
    ExpectTakenOrRefused(attempt, file.string());
  }
  EXPECT_EQ(Offer((fs::path(VISOGRAFT_TESTDATA_DIR) / "bmpsuite/g/rgb24.bmp").string(), 0x09).messages.at(0).text,
            "Bad bitmap bit compression. \r\n18 is not 8 or 16 bit.");
  EXPECT_EQ(Offer((fs::path(VISOGRAFT_TESTDATA_DIR) / "bmpsuite/g/pal8.bmp").string(), 0x09).messages.at(0).text,
            "Wrong Size!\r\n\r\n7F x 40 is not:\r\n20 x 20");
}

// With the size fields set to the texture's, the rest of each file (its headers, colour tables,
// masks, compressed or cut-short data) reaches the encoder.
TEST(BmpSuite, FilesWithATexturesSizeAreTakenOrRefusedWithoutReadingBeyondTheirEnd) {
  testing::TempDir dir;
  int taken = 0;
  for (const fs::path& file : CorpusFiles()) {
    std::vector<uint8_t> bytes = testing::ReadBytes(file.string());
    if (bytes.size() < 26) continue;
    testing::PutLe32(bytes, 18, 32);
    testing::PutLe32(bytes, 22, 32);
    const std::string path = dir.File(file.filename().string());
    testing::WriteBytes(path, bytes);
    for (int32_t format : {0x09, 0x08}) {
      Attempt attempt = Offer(path, format);
      ExpectTakenOrRefused(attempt, file.string());
      if (attempt.outcome == CommandOutcome::Done) ++taken;
    }
  }
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace visograft
