#include "pictures/dib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pictures/texture_bitmap.h"
#include "pictures/dib_file.h"
#include "record/texture_record.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

// A bitmap file built in code: a 40-byte header, tableEntries colour entries (entry i stored
// as blue i, green 2i, red 3i), then exactly the rows the header calls for.
struct BmpLayout {
  uint16_t bitCount = 8;
  int32_t width = 4;
  int32_t height = 2;
  uint32_t clrUsed = 0;
  uint32_t tableEntries = 0;
  uint32_t compression = 0;
};

std::vector<uint8_t> MakeBmp(const BmpLayout& layout) {
  const uint32_t offset = 14 + 40 + 4 * layout.tableEntries;
  const uint64_t rows = layout.height < 0 ? uint64_t(-int64_t(layout.height)) : uint64_t(layout.height);
  const uint64_t image = DibRowBytes(layout.bitCount, layout.width) * rows;
  std::vector<uint8_t> bytes(offset + image, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, uint32_t(bytes.size()));
  Put32(bytes, 10, offset);
  Put32(bytes, 14, 40);
  Put32(bytes, 18, uint32_t(layout.width));
  Put32(bytes, 22, uint32_t(layout.height));
  Put16(bytes, 26, 1);
  Put16(bytes, 28, layout.bitCount);
  Put32(bytes, 30, layout.compression);
  Put32(bytes, 34, uint32_t(image));
  Put32(bytes, 46, layout.clrUsed);
  for (uint32_t i = 0; i < layout.tableEntries; ++i) {
    bytes[54 + 4 * i] = uint8_t(i);
    bytes[54 + 4 * i + 1] = uint8_t(2 * i);
    bytes[54 + 4 * i + 2] = uint8_t(3 * i);
  }
  for (size_t i = offset; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  return bytes;
}

uint32_t ReadBytesInto(CDib& dib, std::vector<uint8_t> bytes) {
  MemoryDibFile file(std::move(bytes));
  return dib.Read(file);
}

void ExpectEmpty(const CDib& dib) {
  EXPECT_FALSE(dib.IsLoaded());
  EXPECT_TRUE(dib.InfoBlock().empty());
  EXPECT_TRUE(dib.Bits().empty());
  EXPECT_EQ(dib.Palette(), nullptr);
  EXPECT_EQ(dib.PaletteSize(), 0u);
}

TEST(CDibTest, CacheBitmapLoadsAsHeaderAndBitsWithoutPalette) {
  std::vector<uint32_t> texels(kTexelWords, 0x01020304);
  std::vector<uint16_t> palette(256, 0xF801);
  auto file = EncodeTextureBitmap(32, 32, 16, texels, palette, 0x09);
  ASSERT_TRUE(file.ok()) << file.message();
  ASSERT_EQ(file->size(), 2102u);

  CDib dib;
  EXPECT_EQ(ReadBytesInto(dib, file.value()), 2102u);
  EXPECT_EQ(dib.Bits().size(), 2048u);
  EXPECT_EQ(dib.Palette(), nullptr);
  EXPECT_EQ(dib.PaletteSize(), 0u);
  EXPECT_EQ(dib.Header().biWidth, 32);
  EXPECT_EQ(dib.Header().biHeight, 32);
  EXPECT_EQ(dib.Header().biBitCount, 16);
  // The information block has room for a full colour table behind the header, zero-filled.
  ASSERT_EQ(dib.InfoBlock().size(), 40u + 1024u);
  for (size_t i = 40; i < dib.InfoBlock().size(); ++i) ASSERT_EQ(dib.InfoBlock()[i], 0) << i;
}

TEST(CDibTest, PaletteHasTheColourCountOfTheHeader) {
  struct Case {
    const char* name;
    BmpLayout layout;
    size_t entries;  // 0: no palette
  };
  const Case cases[] = {
      {"8-bit, biClrUsed 0", {8, 4, 2, 0, 256}, 256},
      {"8-bit, biClrUsed 16", {8, 4, 2, 16, 16}, 16},
      {"4-bit, biClrUsed 0", {4, 4, 2, 0, 16}, 16},
      {"1-bit, biClrUsed 0", {1, 8, 2, 0, 2}, 2},
      {"8-bit, table shorter than 256 and biClrUsed 0", {8, 4, 2, 0, 3}, 256},
      {"24-bit", {24, 4, 2, 0, 0}, 0},
      {"16-bit", {16, 4, 2, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDib dib;
    const std::vector<uint8_t> bytes = MakeBmp(c.layout);
    ASSERT_EQ(ReadBytesInto(dib, bytes), bytes.size());
    if (c.entries == 0) {
      EXPECT_EQ(dib.Palette(), nullptr);
      continue;
    }
    ASSERT_NE(dib.Palette(), nullptr);
    EXPECT_EQ(dib.Palette()->entries.size(), c.entries);
    EXPECT_EQ(dib.PaletteSize(), 4 * c.entries);
  }
}

TEST(CDibTest, PaletteEntryTakesRedGreenBlueFromTheStoredBlueGreenRed) {
  std::vector<uint8_t> bytes = MakeBmp({8, 4, 2, 16, 16});
  bytes[54 + 4 * 5] = 0x10;  // blue
  bytes[54 + 4 * 5 + 1] = 0x20;
  bytes[54 + 4 * 5 + 2] = 0x30;  // red
  bytes[54 + 4 * 5 + 3] = 0x77;  // reserved: not carried
  CDib dib;
  ASSERT_NE(ReadBytesInto(dib, bytes), 0u);
  ASSERT_NE(dib.Palette(), nullptr);
  EXPECT_EQ(dib.Palette()->entries[5], (DibPaletteEntry{0x30, 0x20, 0x10, 0}));
  // An entry beyond the file's table comes from the zero-filled spare room.
  CDib shortTable;
  ASSERT_NE(ReadBytesInto(shortTable, MakeBmp({8, 4, 2, 0, 3})), 0u);
  EXPECT_EQ(shortTable.Palette()->entries[200], (DibPaletteEntry{0, 0, 0, 0}));
}

TEST(CDibTest, RefusedFilesReadAsZeroAndLeaveTheObjectEmpty) {
  auto valid = [] { return MakeBmp({8, 4, 2, 0, 256}); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}});
  {
    auto bytes = valid();
    bytes.resize(13);
    cases.push_back({"13 bytes", bytes});
  }
  {
    auto bytes = valid();
    bytes[0] = 'M';
    bytes[1] = 'B';
    cases.push_back({"no BM", bytes});
  }
  {
    auto bytes = valid();
    bytes.resize(14 + 30);  // cut inside the header and colour table
    cases.push_back({"cut before the pixel data", bytes});
  }
  {
    auto bytes = valid();
    Put32(bytes, 10, 10);
    cases.push_back({"pixel offset inside the file header", bytes});
  }
  {
    auto bytes = valid();
    Put32(bytes, 10, 0xFFFFFFF0);
    cases.push_back({"pixel offset beyond the end", bytes});
  }
  {
    auto bytes = valid();
    Put32(bytes, 10, uint32_t(bytes.size()));
    cases.push_back({"no pixel bits at all", bytes});
  }
  {
    auto bytes = valid();
    bytes.pop_back();
    cases.push_back({"rows shorter than the header says", bytes});
  }
  {
    auto bytes = valid();
    Put32(bytes, 18, uint32_t(-4));
    cases.push_back({"negative width", bytes});
  }
  {
    auto bytes = valid();
    Put32(bytes, 46, 0x12345678);
    cases.push_back({"colour table larger than the file's header", bytes});
  }
  {
    auto bytes = valid();
    Put32(bytes, 14, 0xFFFFFFF0);
    cases.push_back({"header size beyond the file", bytes});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDib dib;
    ASSERT_NE(ReadBytesInto(dib, valid()), 0u);  // a loaded object is emptied by the refusal
    EXPECT_EQ(ReadBytesInto(dib, c.bytes), 0u);
    ExpectEmpty(dib);
  }
}

TEST(CDibTest, FreeAndReadAgain) {
  CDib dib;
  dib.Free();
  ExpectEmpty(dib);

  ASSERT_NE(ReadBytesInto(dib, MakeBmp({8, 4, 2, 0, 256})), 0u);
  ASSERT_NE(dib.Palette(), nullptr);
  // The second bitmap replaces the first, palette included.
  const std::vector<uint8_t> second = MakeBmp({24, 3, 5, 0, 0});
  EXPECT_EQ(ReadBytesInto(dib, second), second.size());
  EXPECT_EQ(dib.Palette(), nullptr);
  EXPECT_EQ(dib.Header().biWidth, 3);
  EXPECT_EQ(dib.Bits().size(), DibRowBytes(24, 3) * 5);

  dib.Free();
  ExpectEmpty(dib);
  dib.Free();
}

TEST(CDibTest, SaveWritesTheLoadedFileBack) {
  for (const BmpLayout& layout : {BmpLayout{8, 5, 3, 0, 256}, BmpLayout{4, 7, -2, 16, 16}, BmpLayout{16, 32, 32, 0, 0},
                              BmpLayout{1, 9, 1, 2, 2}}) {
    SCOPED_TRACE(layout.bitCount);
    const std::vector<uint8_t> bytes = MakeBmp(layout);
    CDib dib;
    ASSERT_EQ(ReadBytesInto(dib, bytes), bytes.size());
    MemoryDibFile out;
    EXPECT_EQ(dib.Save(out), bytes.size());
    EXPECT_EQ(out.bytes(), bytes);
  }
}

TEST(CDibTest, SaveSetsTheImageSizeAndWritesOnlyTheRows) {
  BmpLayout layout{8, 5, 3, 0, 256};
  std::vector<uint8_t> bytes = MakeBmp(layout);
  Put32(bytes, 34, 0);  // biSizeImage may be 0 for uncompressed rows
  bytes.insert(bytes.end(), {1, 2, 3});  // bytes beyond the rows are carried as bits
  CDib dib;
  ASSERT_EQ(ReadBytesInto(dib, bytes), bytes.size());
  MemoryDibFile out;
  const uint32_t written = dib.Save(out);
  EXPECT_EQ(written, bytes.size() - 3);
  EXPECT_EQ(dib.Header().biSizeImage, 8u * 3u);
  ASSERT_EQ(out.bytes().size(), written);
  EXPECT_EQ(out.bytes()[34], 24);

  CDib empty;
  MemoryDibFile nothing;
  EXPECT_EQ(empty.Save(nothing), 0u);
  EXPECT_TRUE(nothing.bytes().empty());
}

TEST(CDibTest, ReadsFromADiskFile) {
  testing::TempDir dir;
  const std::vector<uint8_t> bytes = MakeBmp({8, 4, 2, 0, 256});
  testing::WriteBytes(dir.File("a.bmp"), bytes);
  auto file = DiskDibFile::OpenForReading(dir.File("a.bmp"));
  ASSERT_TRUE(file.ok());
  CDib dib;
  EXPECT_EQ(dib.Read(file.value()), bytes.size());
  EXPECT_FALSE(DiskDibFile::OpenForReading(dir.File("missing.bmp")).ok());
}

TEST(CDibTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  testing::TempDir dir;
  const std::string path = dir.File("face.bmp");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  std::optional<Result<DiskDibFile>> opened;
  EXPECT_TRUE(testing::ReturnsWithoutWaitingOn(path, [&] { opened.emplace(DiskDibFile::OpenForReading(path)); }));
  ASSERT_TRUE(opened.has_value());
  ASSERT_FALSE(opened->ok());
  EXPECT_EQ(opened->message(), "Cannot read the bitmap " + path + ": it is not a regular file.");
}

std::vector<std::filesystem::path> SuiteFiles(const char* folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(VISOGRAFT_TESTDATA_DIR) + "/bmpsuite/" + folder))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Reads, rebuilds the palette and saves, so that the sanitizer sees every path over the file.
uint32_t Exercise(const std::filesystem::path& path, CDib& dib) {
  auto file = DiskDibFile::OpenForReading(path.string());
  EXPECT_TRUE(file.ok());
  if (!file.ok()) return 0;
  const uint32_t taken = dib.Read(file.value());
  dib.MakePalette();
  MemoryDibFile out;
  dib.Save(out);
  return taken;
}

TEST(CDibTest, EveryGoodSuiteFileLoadsWhole) {
  const auto files = SuiteFiles("g");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    CDib dib;
    EXPECT_EQ(Exercise(path, dib), std::filesystem::file_size(path));
  }
}

// The loader checks the signature and that the header's lengths fit the file: the colour table
// inside the information block, uncompressed rows inside the bits. What the drawing layer does
// not use is not judged here, so these bad files load by design: a wrong image-size field, file
// size field, density, plane count or header size (the lengths still fit), an index beyond the
// colour table, odd colour masks, and run-length data, which is kept as it is and never
// decoded (no cache bitmap is run-length encoded).
TEST(CDibTest, BadSuiteFilesAreRefusedWhereTheirLengthsDoNotFit) {
  const std::set<std::string> refused = {
      "badbitcount.bmp",     // 30000 bits per pixel: the rows are far longer than the file
      "badpalettesize.bmp",  // a colour table of 0x12345634 entries
      "badwidth.bmp",        // negative width
      "reallybig.bmp",       // 3000000 x 2000000 pixels in 24 KB
      "shortfile.bmp",       // cut inside the pixel rows
  };
  const auto files = SuiteFiles("b");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    CDib dib;
    const uint32_t taken = Exercise(path, dib);
    if (refused.count(name)) {
      EXPECT_EQ(taken, 0u);
      ExpectEmpty(dib);
    } else {
      EXPECT_EQ(taken, std::filesystem::file_size(path));
    }
  }
}

TEST(CDibTest, QuestionableSuiteFilesNeverCrash) {
  for (const auto& path : SuiteFiles("q")) {
    SCOPED_TRACE(path.filename().string());
    CDib dib;
    const uint32_t taken = Exercise(path, dib);
    EXPECT_TRUE(taken == 0 || taken == std::filesystem::file_size(path));
  }
}

TEST(CDibTest, OtherHeaderFormsGiveTheSameColourTable) {
  auto paletteOf = [](const char* name) {
    CDib dib;
    Exercise(std::string(VISOGRAFT_TESTDATA_DIR) + "/bmpsuite/g/" + name, dib);
    return dib.Palette() ? dib.Palette()->entries : std::vector<DibPaletteEntry>{};
  };
  const auto plain = paletteOf("pal8.bmp");
  ASSERT_EQ(plain.size(), 252u);
  EXPECT_EQ(paletteOf("pal8v4.bmp"), plain);
  EXPECT_EQ(paletteOf("pal8v5.bmp"), plain);
  // The OS/2 form holds three-byte entries; it is read as the 40-byte form with the same colours.
  const auto os2 = paletteOf("pal8os2.bmp");
  ASSERT_EQ(os2.size(), 256u);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), os2.begin()));
}

}  // namespace
}  // namespace visograft
