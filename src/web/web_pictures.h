// The pictures the page draws of faces: a face at its own size as its bitmap shows it, and the
// 64 x 64 thumbnail cells on black of the window's list.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/rgba_image.h"
#include "pictures/texture_pixels.h"

namespace visograft {

inline constexpr int kThumbnailSide = 64;

// Texel 0 at the bottom left, each colour's 5-bit channels widened, every pixel opaque: the
// picture a face's bitmap shows (its alpha bit falls off in the bitmap, too).
RgbaImage FaceImage(const TexturePixels& pixels);

// The list's thumbnails of several faces as one 24-bit bitmap, columns cells to a row, top row
// first: a picture the page decodes once and shows a cell of for each face. Each cell is a
// face's thumbnail as the window's list draws it: a larger face scaled down to fit, proportions
// kept, rows and columns dropped rather than blended; a smaller one centred on black.
class ThumbnailSheet {
 public:
  ThumbnailSheet(int cells, int columns);
  // Draws face into cell (counted from 0, left to right, then down); a cell outside the sheet
  // or a face without pixels leaves it black.
  void Draw(int cell, const TexturePixels& face);
  // The whole file.
  const std::vector<uint8_t>& bitmap() const { return bitmap_; }

 private:
  int columns_ = 1;
  int rows_ = 0;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> bitmap_;
};

}  // namespace visograft
