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

void DrawThumbnail(const RgbaImage& face, std::span<uint8_t> cell) {
  if (cell.size() < kThumbnailBytes) return;
  for (size_t i = 0; i < kThumbnailBytes; i += 4) {
    cell[i] = cell[i + 1] = cell[i + 2] = 0;
    cell[i + 3] = 255;
  }
  const int64_t width = face.width, height = face.height;
  if (width <= 0 || height <= 0 || face.rgba.size() < size_t(width * height * 4)) return;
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
  const int64_t left = (kThumbnailSide - shownWidth) / 2, top = (kThumbnailSide - shownHeight) / 2;
  for (int64_t y = 0; y < shownHeight; ++y) {
    // Each shown pixel takes the source pixel under its centre.
    const int64_t sourceY = (2 * y + 1) * height / (2 * shownHeight);
    for (int64_t x = 0; x < shownWidth; ++x) {
      const int64_t sourceX = (2 * x + 1) * width / (2 * shownWidth);
      const uint8_t* from = face.rgba.data() + (sourceY * width + sourceX) * 4;
      std::copy_n(from, 4, cell.data() + ((top + y) * kThumbnailSide + left + x) * 4);
    }
  }
}

}  // namespace visograft
