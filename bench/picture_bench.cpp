// Times the picture work that a user waits for: fitting a 1024 x 1024 photo to a 64 x 64 8-bit
// texture (decoding its PNG, scaling, colour reduction), and saving one face as PNG or BMP.
// Usage: picture_bench [PHOTO.png] [runs]; without a photo, a smooth synthetic one is drawn.
// Prints the median of the runs in milliseconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "median_ms.h"
#include "pictures/fit_picture.h"
#include "pictures/png_reader.h"
#include "pictures/png_writer.h"
#include "pictures/texture_bitmap.h"

namespace {

using namespace visograft;

RgbaImage Synthetic() {
  RgbaImage image{1024, 1024, std::vector<uint8_t>(size_t(4) << 20)};
  uint32_t seed = 1;
  for (size_t y = 0; y < 1024; ++y)
    for (size_t x = 0; x < 1024; ++x) {
      seed = seed * 1664525 + 1013904223;
      uint8_t* p = &image.rgba[4 * (y * 1024 + x)];
      p[0] = uint8_t(128 + 100 * std::sin(double(x) / 97) + (seed >> 29));
      p[1] = uint8_t(128 + 100 * std::cos(double(y) / 61) + (seed >> 28 & 7));
      p[2] = uint8_t((x ^ y) / 8 + (seed >> 25 & 7));
      p[3] = 255;
    }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  std::vector<uint8_t> file;
  RgbaImage photo;
  if (argc > 1 && argv[1][0] != 0) {
    std::ifstream in(argv[1], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto decoded = DecodePng(file);
    if (!decoded) {
      std::fprintf(stderr, "picture_bench: %s\n", decoded.message().c_str());
      return 1;
    }
    photo = decoded->rgba;
  } else {
    photo = Synthetic();
  }

  bool failed = false;
  const double decode = file.empty() ? 0 : MedianMs(runs, [&] { failed |= !DecodePng(file).ok(); });
  for (bool dither : {true, false}) {
    const double fit = MedianMs(runs, [&] { failed |= !FitPicture(photo, 64, 64, 8, 256, {true, dither}).ok(); });
    std::printf("fit %d x %d to 64 x 64, 256 colours, dither %s: %.1f ms (+ %.1f ms to decode the PNG)\n",
                photo.width, photo.height, dither ? "on" : "off", fit, decode);
  }

  auto face = FitPicture(photo, 64, 64, 8, 256, {});
  if (!face) return 1;
  std::vector<uint32_t> words(1024);
  for (size_t t = 0; t < 4096; ++t) words[t / 4] |= uint32_t(face->indices[t]) << (24 - 8 * (t % 4));
  const int many = runs * 100;
  const double png = MedianMs(many, [&] { failed |= !EncodeTexturePng(face.value()).ok(); });
  const double bmp = MedianMs(many, [&] { failed |= !EncodeTextureBitmap(64, 64, 16, words, face->palette, 9).ok(); });
  std::printf("encode one 64 x 64 8-bit face: PNG %.3f ms, BMP %.3f ms\n", png, bmp);
  return failed ? 1 : 0;
}
