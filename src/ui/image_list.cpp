/*
 * Keeps one 64 x 64 thumbnail cell per texture, black by default. MakeCell composes a cell from a
 * picture, PutCell and Replace store it at an index, and Image reads it. An index outside the list
 * is refused, or answered with a shared blank cell.
 */
#include "ui/image_list.h"

#include <QPainter>

namespace visograft {

QImage ImageList::BlankCell() {
  QImage cell(kCellSize, kCellSize, QImage::Format_RGB32);
  cell.fill(Qt::black);
  return cell;
}

void ImageList::SetImageCount(int count) {
  if (count < 0) count = 0;
  // Existing cells are kept, added ones start blank, and a negative count empties the list.
  images_.resize(size_t(count), BlankCell());
}

bool ImageList::Replace(int index, const QImage& picture) { return PutCell(index, MakeCell(picture)); }

bool ImageList::PutCell(int index, QImage cell) {
  if (index < 0 || index >= ImageCount()) return false;
  images_[size_t(index)] = std::move(cell);
  return true;
}

QImage ImageList::MakeCell(const QImage& picture) {
  QImage cell = BlankCell();
  if (!picture.isNull()) {
    QImage fitted = picture;
    // A 128 x 64 picture becomes 64 x 32 and is drawn at y = (64 - 32) / 2 = 16. Smaller pictures
    // keep their size.
    if (picture.width() > kCellSize || picture.height() > kCellSize)
      fitted = picture.scaled(kCellSize, kCellSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    QPainter painter(&cell);
    painter.drawImage((kCellSize - fitted.width()) / 2, (kCellSize - fitted.height()) / 2, fitted);
  }
  return cell;
}

const QImage& ImageList::Image(int index) const {
  // Built once, so the reference returned for a bad index stays valid.
  static const QImage blank = BlankCell();
  if (index < 0 || index >= ImageCount()) return blank;
  return images_[size_t(index)];
}

}  // namespace visograft
