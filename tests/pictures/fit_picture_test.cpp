#include "pictures/fit_picture.h"

#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "pictures/picture_scale.h"
#include "pictures/png_reader.h"

namespace visograft {
namespace {

using testing::ReadFixture;

RgbaImage Photo() {
  auto decoded = DecodePng(ReadFixture("photo-48x32.png"));
  EXPECT_TRUE(decoded.ok()) << decoded.message();
  return decoded.ok() ? decoded->rgba : RgbaImage{};
}

RgbaImage Solid(int32_t width, int32_t height, std::array<uint8_t, 4> colour) {
  RgbaImage image{width, height, {}};
  for (int32_t p = 0; p < width * height; ++p) image.rgba.insert(image.rgba.end(), colour.begin(), colour.end());
  return image;
}

// The palette entry shown at picture position (x, y), y from the top: texels start at the bottom row.
uint16_t Shown(const TexturePixels& texture, int x, int y) {
  return texture.palette[texture.indices[size_t((texture.height - 1 - y) * texture.width + x)]];
}

TEST(FitPicture, APhotoFitsTheTexturesSizeAndColourCountAndTheSameInputGivesTheSameBytes) {
  const RgbaImage photo = Photo();
  struct Case {
    int32_t width, height;
    int bits;
    int32_t paletteCount;
    FitOptions options;
  };
  const Case cases[] = {
      {64, 64, 8, 256, {}},           {64, 64, 8, 256, {true, false}}, {32, 32, 4, 16, {}},
      {32, 16, 4, 7, {false, true}},  {16, 64, 8, 100, {true, true}},  {128, 128, 8, 256, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.paletteCount << " colours, aspect "
                                      << c.options.keepAspect << ", dither " << c.options.dither);
    auto fitted = FitPicture(photo, c.width, c.height, c.bits, c.paletteCount, c.options);
    ASSERT_TRUE(fitted.ok()) << fitted.message();
    EXPECT_EQ(fitted->width, c.width);
    EXPECT_EQ(fitted->height, c.height);
    EXPECT_EQ(fitted->bitsPerTexel, c.bits);
    ASSERT_EQ(fitted->indices.size(), size_t(c.width) * size_t(c.height));
    ASSERT_EQ(fitted->palette.size(), size_t(1) << c.bits);
    EXPECT_LE(fitted->paletteCount, c.paletteCount);
    // A photo has plenty of colours: the palette is used, not one or two entries of it.
    EXPECT_GT(fitted->paletteCount, c.paletteCount / 2);
    for (uint8_t index : fitted->indices) ASSERT_LT(index, fitted->paletteCount);

    auto again = FitPicture(photo, c.width, c.height, c.bits, c.paletteCount, c.options);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->indices, fitted->indices);
    EXPECT_EQ(again->palette, fitted->palette);
  }
}

TEST(FitPicture, DitheringChangesThePixels) {
  const RgbaImage photo = Photo();
  auto dithered = FitPicture(photo, 32, 32, 4, 16, {true, true});
  auto plain = FitPicture(photo, 32, 32, 4, 16, {true, false});
  ASSERT_TRUE(dithered.ok() && plain.ok());
  EXPECT_NE(dithered->indices, plain->indices);
}

TEST(FitPicture, KeepingTheAspectCentresThePictureAndCarriesItsEdgesOutward) {
  // 20 x 10: the top two rows red, the rest blue. Kept in a 16 x 16 texture it is 16 x 8 at rows
  // 4 to 11 with its top row carried up, so row 4 is still red; stretched, red ends after row 3.
  RgbaImage picture = Solid(20, 10, {0, 0, 255, 255});
  for (size_t p = 0; p < 40; ++p) picture.rgba[4 * p] = 255, picture.rgba[4 * p + 2] = 0;
  const uint16_t red = PackRgba5551(255, 0, 0, 255), blue = PackRgba5551(0, 0, 255, 255);

  auto kept = FitPicture(picture, 16, 16, 8, 256, {true, false});
  auto stretched = FitPicture(picture, 16, 16, 8, 256, {false, false});
  ASSERT_TRUE(kept.ok() && stretched.ok());
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(Shown(kept.value(), x, 0), red);
    EXPECT_EQ(Shown(kept.value(), x, 4), red);
    EXPECT_EQ(Shown(kept.value(), x, 15), blue);
    EXPECT_EQ(Shown(stretched.value(), x, 0), red);
    EXPECT_EQ(Shown(stretched.value(), x, 4), blue);
  }
}

TEST(FitPicture, ClearPixelsGetAClearEntryAndOpaqueOnesAnOpaqueOne) {
  RgbaImage picture = Solid(8, 8, {200, 40, 40, 255});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) picture.rgba[4 * size_t(y * 8 + x) + 3] = 10;
  auto fitted = FitPicture(picture, 8, 8, 4, 16, {});
  ASSERT_TRUE(fitted.ok());
  for (int y = 0; y < 8; ++y) {
    EXPECT_FALSE(Opaque(Shown(fitted.value(), 0, y)));
    EXPECT_TRUE(Opaque(Shown(fitted.value(), 7, y)));
    EXPECT_EQ(Shown(fitted.value(), 7, y), PackRgba5551(200, 40, 40, 255));
  }
}

TEST(FitPicture, AOneColourTextureGetsOneEntry) {
  auto fitted = FitPicture(Photo(), 16, 16, 4, 1, {});
  ASSERT_TRUE(fitted.ok());
  EXPECT_EQ(fitted->paletteCount, 1);
  for (uint8_t index : fitted->indices) ASSERT_EQ(index, 0);
}

TEST(FitPicture, UnusableRequestsAreRefused) {
  EXPECT_FALSE(FitPicture(Photo(), 16, 16, 16, 256, {}).ok());
  EXPECT_FALSE(FitPicture(Photo(), 0, 16, 8, 256, {}).ok());
  EXPECT_FALSE(FitPicture(RgbaImage{4, 4, std::vector<uint8_t>(10)}, 16, 16, 8, 256, {}).ok());
}

TEST(ScalePicture, ShrinkingAveragesByAreaAndClearPixelsLendNoColour) {
  // One row: black, black, white, white.
  RgbaImage row{4, 1, {0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
  EXPECT_EQ(ScalePicture(row, 2, 1).rgba, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
  EXPECT_EQ(ScalePicture(row, 1, 1).rgba, (std::vector<uint8_t>{128, 128, 128, 255}));
  // Opaque red beside clear green: the average is red, half covered.
  RgbaImage pair{2, 1, {255, 0, 0, 255, 0, 255, 0, 0}};
  EXPECT_EQ(ScalePicture(pair, 1, 1).rgba, (std::vector<uint8_t>{255, 0, 0, 128}));
  // The same size gives back the same picture.
  const RgbaImage photo = Photo();
  EXPECT_EQ(ScalePicture(photo, photo.width, photo.height).rgba, photo.rgba);
}

TEST(ScalePicture, EnlargingKeepsAUniformPictureUniformAndStaysWithinRange) {
  const RgbaImage grey = Solid(3, 2, {90, 90, 90, 255});
  const RgbaImage large = ScalePicture(grey, 7, 5);
  ASSERT_EQ(large.rgba.size(), size_t(7 * 5 * 4));
  for (size_t p = 0; p < 35; ++p) ASSERT_EQ((std::vector<uint8_t>(&large.rgba[4 * p], &large.rgba[4 * p + 4])),
                                            (std::vector<uint8_t>{90, 90, 90, 255}));
  // A hard edge enlarged: the cubic may overshoot, the result is clamped, and the sides keep their colour.
  RgbaImage edge{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
  const RgbaImage wide = ScalePicture(edge, 8, 1);
  EXPECT_EQ(wide.rgba[0], 0);
  EXPECT_EQ(wide.rgba[4 * 7], 255);
  for (size_t x = 1; x < 8; ++x) EXPECT_GE(wide.rgba[4 * x], wide.rgba[4 * (x - 1)]);
}

}  // namespace
}  // namespace visograft
