#include "web/web_pictures.h"

#include <algorithm>

namespace visograft {

RgbaImage FaceImage(const TexturePixels& pixels) {
  RgbaImage image;
  if (pixels.width <= 0 || pixels.height <= 0) return image;
  image.width = pixels.width;
  image.height = pixels.height;
  image.rgba.assign(size_t(pixels.width) * size_t(pixels.height) * 4, 0);
  const size_t texels = std::min(pixels.indices.size(), size_t(pixels.width) * size_t(pixels.height));
  for (size_t t = 0; t < texels; ++t) {
    const uint8_t index = pixels.indices[t];
    // An index beyond the palette is black, as in the bitmap.
    const uint16_t entry = index < pixels.palette.size() ? pixels.palette[index] : 0;
    const size_t row = size_t(pixels.height) - 1 - t / size_t(pixels.width);
    uint8_t* pixel = image.rgba.data() + (row * size_t(pixels.width) + t % size_t(pixels.width)) * 4;
    pixel[0] = Widen5To8(Red5(entry));
    pixel[1] = Widen5To8(Green5(entry));
    pixel[2] = Widen5To8(Blue5(entry));
    pixel[3] = 255;
  }
  return image;
}

namespace {

constexpr size_t kBitmapHeaderBytes = 54;

void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

ThumbnailSheet::ThumbnailSheet(int cells, int columns) {
  columns_ = std::max(columns, 1);
  rows_ = (std::max(cells, 0) + columns_ - 1) / columns_;
  rowBytes_ = size_t(columns_) * kThumbnailSide * 2;  // a multiple of 4: no padding
  const size_t pixelBytes = rowBytes_ * size_t(rows_) * kThumbnailSide;
  bitmap_.assign(kBitmapHeaderBytes + pixelBytes, 0);
  uint8_t* header = bitmap_.data();
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, uint32_t(bitmap_.size()));
  PutLe32(header + 10, kBitmapHeaderBytes);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, uint32_t(columns_ * kThumbnailSide));
  PutLe32(header + 22, uint32_t(-(rows_ * kThumbnailSide)));  // top-down
  header[26] = 1;
  header[28] = 16;
  PutLe32(header + 34, uint32_t(pixelBytes));
}

void ThumbnailSheet::Draw(int cell, const TexturePixels& face) {
  if (cell < 0 || cell >= columns_ * rows_) return;
  const int64_t width = face.width, height = face.height;
  if (width <= 0 || height <= 0 || face.indices.size() < size_t(width * height)) return;
  int64_t shownWidth = width, shownHeight = height;
  if (width > kThumbnailSide || height > kThumbnailSide) {
    // The largest size of the same proportions inside the cell, in whole pixels.
    shownWidth = kThumbnailSide * width / height;
    shownHeight = kThumbnailSide;
    if (shownWidth > kThumbnailSide) {
      shownWidth = kThumbnailSide;
      shownHeight = kThumbnailSide * height / width;
    }
    shownWidth = std::max<int64_t>(shownWidth, 1);
    shownHeight = std::max<int64_t>(shownHeight, 1);
  }
  // RGBA5551 to X1R5G5B5, as the cache bitmaps hold them: the alpha bit falls off the right. An
  // index beyond the palette is black.
  uint16_t colours[256] = {};
  for (size_t i = 0; i < std::min<size_t>(face.palette.size(), 256); ++i) colours[i] = uint16_t(face.palette[i] >> 1);
  // Each shown pixel takes the face's pixel under its centre.
  int64_t sourceX[kThumbnailSide];
  for (int64_t x = 0; x < shownWidth; ++x) sourceX[x] = (2 * x + 1) * width / (2 * shownWidth);
  const int64_t left = (kThumbnailSide - shownWidth) / 2, top = (kThumbnailSide - shownHeight) / 2;
  uint8_t* origin = bitmap_.data() + kBitmapHeaderBytes + size_t(cell / columns_) * kThumbnailSide * rowBytes_ +
                    size_t(cell % columns_) * kThumbnailSide * 2;
  for (int64_t y = 0; y < shownHeight; ++y) {
    const int64_t sourceY = (2 * y + 1) * height / (2 * shownHeight);
    // Texel 0 is the bottom left pixel.
    const uint8_t* texels = face.indices.data() + (height - 1 - sourceY) * width;
    uint8_t* out = origin + size_t(top + y) * rowBytes_ + size_t(left) * 2;
    for (int64_t x = 0; x < shownWidth; ++x, out += 2) {
      const uint16_t colour = colours[texels[sourceX[x]]];
      out[0] = uint8_t(colour);
      out[1] = uint8_t(colour >> 8);
    }
  }
}

}  // namespace visograft
