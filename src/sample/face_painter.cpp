/*
 * Paints a cartoon face as one palette index per texel plus an RGBA5551 palette, both fixed by the
 * seed. The seed is mixed once, and separate bit fields of the result pick the skin, hair, iris
 * and backdrop colours, the mouth's curve and the hair style. The palette holds the fixed inks
 * first and fills the rest with skin shades from dark to light. Each texel is then inked by which
 * ellipses and bands its centre falls in, later tests overriding earlier ones.
 */
#include "sample/face_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace visograft {

namespace {

struct Rgb {
  double r, g, b;  // 0 to 1
};

// Rounds each 0-to-1 channel to 0..31 and packs red into bits 11-15, green into 6-10 and blue into
// 1-5, with bit 0 always set; e.g. red 0.5 gives lround(15.5) = 16.
uint16_t ToRgba5551(Rgb c) {
  auto level = [](double v) { return uint16_t(std::clamp(int(std::lround(v * 31.0)), 0, 31)); };
  return uint16_t(level(c.r) << 11 | level(c.g) << 6 | level(c.b) << 1 | 1);
}

Rgb Scale(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }

// Spreads the seed's bits over all 64, so that neighbouring seeds choose unrelated traits.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Fixed entries of every palette; shaded skin fills what the palette has beyond them.
enum Ink : uint8_t { Background, Hair, HairShine, EyeWhite, Iris, Pupil, Mouth, Brow, Cheek, Outline, SkinFirst };

constexpr std::array<Rgb, 5> kSkins = {{{0.98, 0.82, 0.70}, {0.93, 0.72, 0.55}, {0.80, 0.58, 0.40},
                                        {0.60, 0.40, 0.26}, {0.42, 0.27, 0.18}}};
constexpr std::array<Rgb, 6> kHairs = {{{0.15, 0.10, 0.06}, {0.45, 0.25, 0.10}, {0.90, 0.75, 0.35},
                                        {0.70, 0.20, 0.10}, {0.25, 0.25, 0.30}, {0.55, 0.20, 0.60}}};
constexpr std::array<Rgb, 4> kIrises = {{{0.20, 0.40, 0.80}, {0.35, 0.22, 0.10}, {0.20, 0.55, 0.30}, {0.40, 0.40, 0.45}}};
constexpr std::array<Rgb, 5> kBackdrops = {{{0.20, 0.30, 0.55}, {0.25, 0.50, 0.35}, {0.55, 0.25, 0.30},
                                            {0.35, 0.35, 0.40}, {0.50, 0.45, 0.20}}};

bool InEllipse(double u, double v, double cu, double cv, double ru, double rv) {
  double du = (u - cu) / ru, dv = (v - cv) / rv;
  return du * du + dv * dv <= 1.0;
}

}  // namespace

FacePicture PaintFace(int width, int height, int paletteSize, uint64_t seed) {
  FacePicture picture;
  const uint64_t r = Mix(seed);
  const Rgb skin = kSkins[r % kSkins.size()];
  const Rgb hair = kHairs[(r >> 8) % kHairs.size()];
  const Rgb iris = kIrises[(r >> 16) % kIrises.size()];
  const Rgb backdrop = kBackdrops[(r >> 24) % kBackdrops.size()];
  const bool smiling = ((r >> 32) & 3) != 0;
  const bool longHair = ((r >> 36) & 1) != 0;

  // With 16 entries, skinShades is 16 - 10 = 6; count keeps it at least 1 when the palette is
  // smaller.
  const int count = std::max(paletteSize, int(SkinFirst) + 1);
  const int skinShades = std::max(1, count - int(SkinFirst));
  picture.palette.assign(size_t(paletteSize), 0);
  std::array<Rgb, SkinFirst> inks = {backdrop, hair, Scale(hair, 1.6), {0.97, 0.97, 0.95}, iris, {0.05, 0.05, 0.08},
                                     {0.70, 0.15, 0.20}, Scale(hair, 0.7), {0.95, 0.55, 0.55}, {0.10, 0.06, 0.05}};
  for (int i = 0; i < paletteSize; ++i) {
    if (i < SkinFirst) {
      picture.palette[size_t(i)] = ToRgba5551(inks[size_t(i)]);
    } else {
      // Shades run from 0.55 to 1.05 of the skin colour; with 6 shades, index 12 gets 0.55 + 0.5 x
      // 2 / 5 = 0.75, and ToRgba5551 clamps the top entry's overflow.
      double light = skinShades == 1 ? 1.0 : 0.55 + 0.5 * double(i - SkinFirst) / double(skinShades - 1);
      picture.palette[size_t(i)] = ToRgba5551(Scale(skin, light));
    }
  }

  picture.indices.assign(size_t(width) * size_t(height), Background);
  for (int row = 0; row < height; ++row) {
    // Row 0 is stored first and shown at the bottom.
    const double v = (double(height - 1 - row) + 0.5) / height;
    for (int column = 0; column < width; ++column) {
      const double u = (column + 0.5) / width;
      uint8_t ink = Background;
      const bool head = InEllipse(u, v, 0.5, 0.55, 0.34, 0.40);
      const bool hairBack = longHair ? InEllipse(u, v, 0.5, 0.52, 0.42, 0.46) && v > 0.2
                                     : InEllipse(u, v, 0.5, 0.40, 0.38, 0.32);
      if (hairBack) ink = Hair;
      if (head) {
        // Light from the upper left.
        double du = u - 0.38, dv = v - 0.35;
        // Brightness falls from 1 at (0.38, 0.35) to 0 at a distance of 0.625.
        double light = std::clamp(1.0 - std::sqrt(du * du + dv * dv) * 1.6, 0.0, 1.0);
        // With 6 shades, a light of 0.5 picks SkinFirst + lround(2.5) = SkinFirst + 3.
        ink = uint8_t(SkinFirst + std::lround(light * (skinShades - 1)));
        if (InEllipse(u, v, 0.5, 0.18, 0.40, 0.20) && v < 0.30) ink = ((row + column) % 5 == 0) ? HairShine : Hair;
        if (InEllipse(u, v, 0.28, 0.68, 0.07, 0.05) || InEllipse(u, v, 0.72, 0.68, 0.07, 0.05)) ink = Cheek;
        // Each eye's tests run from the largest shape to the smallest, so the pupil overrides the
        // iris and the iris overrides the white.
        for (double eye : {0.36, 0.64}) {
          if (InEllipse(u, v, eye, 0.50, 0.09, 0.065)) ink = EyeWhite;
          if (InEllipse(u, v, eye, 0.50, 0.045, 0.055)) ink = Iris;
          if (InEllipse(u, v, eye, 0.50, 0.022, 0.028)) ink = Pupil;
          if (std::fabs(u - eye) < 0.09 && v > 0.39 && v < 0.42) ink = Brow;
        }
        if (std::fabs(u - 0.5) < 0.025 && v > 0.53 && v < 0.64) ink = Outline;
        // At u = 0.64 the curve term is 0.18 x 0.0196 x 10, about 0.035, which moves the mouth
        // band's centre about 0.011 away from 0.76.
        const double mouthCurve = smiling ? 0.18 * (u - 0.5) * (u - 0.5) * 10 : -0.18 * (u - 0.5) * (u - 0.5) * 10;
        if (std::fabs(u - 0.5) < 0.14 && std::fabs(v - (0.76 - mouthCurve * 0.3)) < 0.03) ink = Mouth;
      } else if (!hairBack && InEllipse(u, v, 0.5, 0.55, 0.36, 0.42)) {
        ink = Outline;
      }
      // Clamps any ink the palette lacks to its last entry.
      picture.indices[size_t(row) * size_t(width) + size_t(column)] =
          uint8_t(std::min<int>(ink, paletteSize - 1));
    }
  }
  return picture;
}

}  // namespace visograft
