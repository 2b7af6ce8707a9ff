#include "pictures/picture_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace visograft {

namespace {

struct Tap {
  int32_t source;
  float weight;
};

// For each output position, the source positions that feed it and their weights, summing to 1.
struct Taps {
  std::vector<size_t> first;  // output i uses taps[first[i]] .. taps[first[i + 1] - 1]
  std::vector<Tap> taps;
};

float Mitchell(float x) {
  constexpr float B = 1.0f / 3, C = 1.0f / 3;
  x = std::fabs(x);
  if (x < 1)
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
  return 0;
}

Taps MakeTaps(int32_t sourceSize, int32_t outputSize) {
  Taps result;
  const double ratio = double(sourceSize) / outputSize;
  for (int32_t i = 0; i < outputSize; ++i) {
    result.first.push_back(result.taps.size());
    const size_t start = result.taps.size();
    if (ratio >= 1) {
      // The output pixel covers [left, right) of the source; each source pixel counts by its overlap.
      const double left = i * ratio, right = (i + 1) * ratio;
      for (int32_t j = int32_t(std::floor(left)); j < int32_t(std::ceil(right)) && j < sourceSize; ++j) {
        const double overlap = std::min(right, double(j + 1)) - std::max(left, double(j));
        if (overlap > 0) result.taps.push_back({j, float(overlap)});
      }
    } else {
      const double centre = (i + 0.5) * ratio - 0.5;
      const int32_t base = int32_t(std::floor(centre));
      for (int32_t j = base - 1; j <= base + 2; ++j) {
        const float weight = Mitchell(float(centre - j));
        if (weight != 0) result.taps.push_back({std::clamp(j, 0, sourceSize - 1), weight});
      }
    }
    float sum = 0;
    for (size_t k = start; k < result.taps.size(); ++k) sum += result.taps[k].weight;
    for (size_t k = start; k < result.taps.size(); ++k) result.taps[k].weight /= sum;
  }
  result.first.push_back(result.taps.size());
  return result;
}

}  // namespace

RgbaImage ScalePicture(const RgbaImage& picture, int32_t width, int32_t height) {
  const size_t sw = size_t(picture.width), sh = size_t(picture.height);
  const size_t dw = size_t(width), dh = size_t(height);

  // Channels are weighted by alpha as they are read, so that a transparent pixel's colour weighs
  // nothing; only the horizontally scaled rows are held as floats, never the whole source.
  const Taps across = MakeTaps(picture.width, width);
  std::vector<float> rows(4 * dw * sh, 0.0f);
  for (size_t y = 0; y < sh; ++y)
    for (size_t x = 0; x < dw; ++x) {
      float* out = &rows[4 * (y * dw + x)];
      for (size_t k = across.first[x]; k < across.first[x + 1]; ++k) {
        const uint8_t* in = &picture.rgba[4 * (y * sw + size_t(across.taps[k].source))];
        const float alphaWeight = across.taps[k].weight * (in[3] / 255.0f);
        for (int c = 0; c < 3; ++c) out[c] += alphaWeight * in[c];
        out[3] += across.taps[k].weight * in[3];
      }
    }

  const Taps down = MakeTaps(picture.height, height);
  RgbaImage scaled{width, height, std::vector<uint8_t>(4 * dw * dh)};
  for (size_t y = 0; y < dh; ++y)
    for (size_t x = 0; x < dw; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (size_t k = down.first[y]; k < down.first[y + 1]; ++k) {
        const float* in = &rows[4 * (size_t(down.taps[k].source) * dw + x)];
        for (int c = 0; c < 4; ++c) sum[c] += down.taps[k].weight * in[c];
      }
      uint8_t* out = &scaled.rgba[4 * (y * dw + x)];
      const float alpha = std::clamp(sum[3], 0.0f, 255.0f);
      for (int c = 0; c < 3; ++c)
        out[c] = alpha > 0 ? uint8_t(std::lround(std::clamp(sum[c] * 255.0f / alpha, 0.0f, 255.0f))) : 0;
      out[3] = uint8_t(std::lround(alpha));
    }
  return scaled;
}

}  // namespace visograft
