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

// The list's thumbnails of several faces as one bitmap, columns cells to a row, top row first: a
// picture the page decodes once and shows a cell of for each face. Each cell is a face's
// thumbnail as the window's list draws it from the face's cache bitmap: 16-bit X1R5G5B5 pixels, a
// larger face scaled down to fit, proportions kept, rows and columns dropped rather than blended;
// a smaller one centred on black. (A browser widens the 5-bit channels with rounding, which can
// differ by one level of 255 from the window's; half the bytes of 24-bit cells make the list
// show sooner, and saved faces are exact either way.)
class ThumbnailSheet {
 public:
  ThumbnailSheet(int cells, int columns);
  // Draws face into cell (counted from 0, left to right, then down); a cell outside the sheet
  // or a face without pixels leaves it black.
  void Draw(int cell, const TexturePixels& face);
  // The whole file; the sheet is empty after.
  std::vector<uint8_t> TakeBitmap() { return std::move(bitmap_); }

 private:
  int columns_ = 1;
  int rows_ = 0;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> bitmap_;
};

}  // namespace visograft
