// Draws the two pictures of the desktop application with the program's own face painter: the
// window icon (a face, 32 x 32) and the About box banner (124 x 78), both with 256 colours.
// Usage: visograft-make-art OUTPUT_FOLDER
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

#include "sample/face_painter.h"

namespace {

// Red sits in the top five bits, then green and blue, and the lowest bit is dropped; each 5-bit
// level is widened by repeating its top bits, so 31 gives 255 and 16 gives 132.
QRgb FromRgba5551(uint16_t value) {
  auto level = [](int v) { return (v << 3) | (v >> 2); };
  return qRgb(level(value >> 11 & 31), level(value >> 6 & 31), level(value >> 1 & 31));
}

// Texel row 0 is the bottom of the picture.
QImage Face(int size, uint64_t seed) {
  const visograft::FacePicture face = visograft::PaintFace(size, size, 256, seed);
  QImage image(size, size, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (uint16_t entry : face.palette) colours.push_back(FromRgba5551(entry));
  image.setColorTable(colours);
  // Row 0 of the painted face is written to the image's last line, so the picture comes out
  // upright.
  for (int row = 0; row < size; ++row)
    for (int column = 0; column < size; ++column)
      image.setPixel(column, size - 1 - row, face.indices[size_t(row) * size_t(size) + size_t(column)]);
  return image;
}

QImage Banner() {
  QImage canvas(124, 78, QImage::Format_RGB32);
  QPainter painter(&canvas);
  QLinearGradient sky(0, 0, 0, 78);
  sky.setColorAt(0, QColor(20, 24, 60));
  sky.setColorAt(1, QColor(70, 40, 90));
  painter.fillRect(canvas.rect(), sky);
  // Three faces at x 6, 46 and 86, each on a gold square one pixel larger on every side, so the
  // last frame ends at x 119 inside the 124-pixel width.
  const uint64_t seeds[] = {3, 7, 11};
  for (int i = 0; i < 3; ++i) {
    const int x = 6 + i * 40;
    painter.fillRect(x - 1, 5, 34, 34, QColor(230, 200, 90));
    painter.drawImage(x, 6, Face(32, seeds[i]).convertToFormat(QImage::Format_RGB32));
  }
  QFont font("DejaVu Sans");
  font.setPixelSize(17);
  font.setBold(true);
  painter.setFont(font);
  // The black copy one pixel right and below is drawn first as a shadow, then the gold text over
  // it.
  painter.setPen(QColor(0, 0, 0));
  painter.drawText(QRect(1, 43, 124, 24), Qt::AlignCenter, "Visograft");
  painter.setPen(QColor(250, 230, 140));
  painter.drawText(QRect(0, 42, 124, 24), Qt::AlignCenter, "Visograft");
  font.setPixelSize(9);
  font.setBold(false);
  painter.setFont(font);
  painter.setPen(QColor(200, 200, 230));
  painter.drawText(QRect(0, 64, 124, 12), Qt::AlignCenter, "face swaps for N64 games");
  painter.end();
  // Threshold dithering and AvoidDither keep the flat areas flat while the picture is reduced to
  // an indexed colour table.
  return canvas.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before fonts and text painting can be used.
  QGuiApplication app(argc, argv);
  // Exit code 2 means wrong arguments, 1 means a picture could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: visograft-make-art OUTPUT_FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Both pictures are attempted before the check, so a failure of one does not stop the other.
  const bool icon = Face(32, 5).save(folder + "/face_icon.bmp", "BMP");
  const bool banner = Banner().save(folder + "/banner.bmp", "BMP");
  if (!icon || !banner) {
    std::fprintf(stderr, "visograft-make-art: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
