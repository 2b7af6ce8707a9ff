// The fixtures in fixtures/ (see fixtures/make_fixtures.sh) and the pictures they hold, computed
// here from the same rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace visograft::testing {

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};

enum class Alpha { None, Binary, Semi };

inline uint8_t WidenFixture(int v) { return uint8_t(v * 8 + v / 4); }

// Colour k of the coloured fixtures.
inline Rgba8 FixtureColour(int k, Alpha alpha) {
  if (alpha != Alpha::None && k % 5 == 4) return {0, 0, 0, 0};
  Rgba8 colour{WidenFixture(7 * k % 32), WidenFixture(3 + 8 * (k / 32)), WidenFixture(k % 32), 255};
  if (alpha == Alpha::Semi && k % 7 == 6) colour.a = 100;
  return colour;
}

inline uint8_t FixtureGrey(int c, int depth) {
  if (depth < 8) {
    const int levels = 1 << depth;
    return uint8_t((c % levels) * (255 / (levels - 1)));
  }
  return uint8_t((4 * c + 1) % 256);
}

// The cell of pixel (x, y), y counted from the top row.
inline int FixtureCell(int x, int y) { return x / 2 + 8 * (y / 2); }

}  // namespace visograft::testing
