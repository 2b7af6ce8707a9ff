// What the list draws from a loaded bitmap: orientation, colours and every pixel format the
// loader takes, and no crash on the bitmap suite's good, questionable and bad files.
#include <QDir>
#include <QtTest>
#include <vector>

#include "pictures/dib.h"
#include "pictures/texture_bitmap.h"
#include "record/texture_record.h"
#include "ui/dib_image.h"
#include "ui/image_list.h"

using namespace visograft;

namespace {

// A 2 x 2 bitmap with the given rows as stored (first stored row first) and colour table.
std::vector<uint8_t> TinyBitmap(uint16_t bitCount, int32_t height, const std::vector<std::vector<uint8_t>>& rows,
                                const std::vector<uint32_t>& table = {}) {
  std::vector<uint8_t> bytes(54 + 4 * table.size(), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(10, uint32_t(bytes.size()));
  put32(14, 40);
  put32(18, 2);
  put32(22, uint32_t(height));
  bytes[26] = 1;
  bytes[28] = uint8_t(bitCount);
  put32(46, uint32_t(table.size()));
  for (size_t i = 0; i < table.size(); ++i) put32(54 + 4 * i, table[i]);
  for (const auto& row : rows) {
    std::vector<uint8_t> padded = row;
    padded.resize((row.size() + 3) / 4 * 4, 0);
    bytes.insert(bytes.end(), padded.begin(), padded.end());
  }
  put32(2, uint32_t(bytes.size()));
  return bytes;
}

QImage Draw(const std::vector<uint8_t>& bytes) {
  CDib dib;
  MemoryDibFile file(bytes);
  if (dib.Read(file) == 0) return {};
  return DibToImage(dib);
}

QImage DrawFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return Draw(std::vector<uint8_t>(data.begin(), data.end()));
}

QString Suite(const QString& name) { return QString(VISOGRAFT_TESTDATA_DIR) + "/bmpsuite/" + name; }

}  // namespace

class DibImageTest : public QObject {
  Q_OBJECT

 private slots:
  void cacheBitmapShowsTexelZeroAtTheBottomLeft();
  void everyPixelFormatGivesTheSameColours_data();
  void everyPixelFormatGivesTheSameColours();
  void goodSuiteFilesDrawAlike();
  void suiteFilesNeverCrash();
  void largePicturesAreScaledIntoTheCell();
};

void DibImageTest::cacheBitmapShowsTexelZeroAtTheBottomLeft() {
  // An 8-bit 8 x 2 texture: texel 0 uses red, every other texel blue.
  std::vector<uint32_t> texels(kTexelWords, 0x01010101);
  texels[0] = 0x00010101;
  std::vector<uint16_t> palette(256, 0);
  palette[0] = 0xF801;  // red, RGBA5551
  palette[1] = 0x003F;  // blue
  auto file = EncodeTextureBitmap(8, 2, 16, texels, palette, 0x09);
  QVERIFY(file.ok());
  const QImage image = Draw(file.value());
  QCOMPARE(image.size(), QSize(8, 2));
  QCOMPARE(image.format(), QImage::Format_RGB555);
  QCOMPARE(image.pixel(0, 1), qRgb(255, 0, 0));  // the first stored row is the bottom one
  QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 255));
  QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
}

void DibImageTest::everyPixelFormatGivesTheSameColours_data() {
  // The picture: top row red, green; bottom row blue, white.
  QTest::addColumn<QByteArray>("file");
  auto add = [](const char* name, const std::vector<uint8_t>& bytes) {
    QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  };
  const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  add("1-bit", TinyBitmap(1, 2, {{0x40}, {0x80}}, {0x000000FF, 0x00FF0000}));  // entry 0 blue, 1 red
  add("4-bit", TinyBitmap(4, 2, {{0x23}, {0x01}}, table));
  add("8-bit", TinyBitmap(8, 2, {{2, 3}, {0, 1}}, table));
  add("8-bit top-down", TinyBitmap(8, -2, {{0, 1}, {2, 3}}, table));
  add("16-bit", TinyBitmap(16, 2, {{0x1F, 0x00, 0xFF, 0x7F}, {0x00, 0x7C, 0xE0, 0x03}}));
  add("24-bit", TinyBitmap(24, 2, {{0xFF, 0, 0, 0xFF, 0xFF, 0xFF}, {0, 0, 0xFF, 0, 0xFF, 0}}));
  add("32-bit", TinyBitmap(32, 2, {{0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}}));
}

void DibImageTest::everyPixelFormatGivesTheSameColours() {
  QFETCH(QByteArray, file);
  const QImage image = Draw(std::vector<uint8_t>(file.begin(), file.end()));
  QCOMPARE(image.size(), QSize(2, 2));
  if (QTest::currentDataTag() == QString("1-bit")) {
    // Two colours only: the bottom row is stored first as bits 0 1, the top row as 1 0.
    QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(0, 1), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(1, 1), qRgb(255, 0, 0));
    return;
  }
  QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
  QCOMPARE(image.pixel(1, 0), qRgb(0, 255, 0));
  QCOMPARE(image.pixel(0, 1), qRgb(0, 0, 255));
  QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
}

void DibImageTest::goodSuiteFilesDrawAlike() {
  // Files that hold one picture in different forms must draw the same.
  const QList<QStringList> alike = {
      {"pal8.bmp", "pal8-0.bmp", "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp", "pal8os2.bmp", "pal8gs.bmp"},
      {"rgb24.bmp", "rgb32.bmp", "rgb32bf.bmp", "rgb32bfdef.bmp", "rgb24pal.bmp"},
      {"rgb16.bmp", "rgb16bfdef.bmp"},
      {"rgb16-565.bmp", "rgb16-565pal.bmp"},
  };
  for (const QStringList& group : alike) {
    const QImage first = DrawFile(Suite("g/" + group[0])).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!first.isNull(), qPrintable(group[0]));
    QCOMPARE(first.size(), QSize(127, 64));
    for (const QString& name : group.mid(1)) {
      if (name == "pal8gs.bmp") continue;  // same layout, grey colours
      QVERIFY2(DrawFile(Suite("g/" + name)).convertToFormat(QImage::Format_RGB32) == first, qPrintable(name));
    }
  }
  // Run-length data is kept, not drawn.
  QVERIFY(DrawFile(Suite("g/pal8rle.bmp")).isNull());
}

void DibImageTest::suiteFilesNeverCrash() {
  int drawn = 0;
  for (const QString folder : {"g", "q", "b"}) {
    const QStringList names = QDir(Suite(folder)).entryList({"*.bmp"}, QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
      const QImage image = DrawFile(Suite(folder + "/" + name));
      if (!image.isNull()) ++drawn;
    }
  }
  QVERIFY(drawn > 30);
}

void DibImageTest::largePicturesAreScaledIntoTheCell() {
  ImageList images;
  images.SetImageCount(2);
  QImage wide(128, 32, QImage::Format_RGB32);
  wide.fill(Qt::red);
  QVERIFY(images.Replace(0, wide));
  const QImage& cell = images.Image(0);
  QCOMPARE(cell.size(), QSize(64, 64));
  QCOMPARE(cell.pixel(0, 32), qRgb(255, 0, 0));
  QCOMPARE(cell.pixel(63, 32), qRgb(255, 0, 0));
  QCOMPARE(cell.pixel(0, 0), qRgb(0, 0, 0));  // 64 x 16, centred on black
  QVERIFY(!images.Replace(2, wide));
  QCOMPARE(images.Image(1), ImageList::BlankCell());
}

QTEST_MAIN(DibImageTest)
#include "dib_image_test.moc"
