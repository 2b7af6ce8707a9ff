// The thumbnail images of the list: image i is the picture of texture i, each in a 64 x 64
// cell on black.
#pragma once

#include <QImage>
#include <vector>

namespace visograft {

class ImageList {
 public:
  static constexpr int kCellSize = 64;

  // Grows or shrinks to count images; new ones are blank.
  void SetImageCount(int count);
  int ImageCount() const { return int(images_.size()); }
  // Puts the picture into cell index: a larger picture is scaled down to fit, keeping its
  // proportions and dropping rows and columns rather than blending them; a smaller one stands
  // centred on black. False for an index outside the list.
  bool Replace(int index, const QImage& picture);
  // Puts a cell made by MakeCell; false for an index outside the list.
  bool PutCell(int index, QImage cell);
  // The cell Replace would make of this picture.
  static QImage MakeCell(const QImage& picture);
  // A blank image for an index outside the list.
  const QImage& Image(int index) const;

  static QImage BlankCell();

 private:
  std::vector<QImage> images_;
};

}  // namespace visograft
