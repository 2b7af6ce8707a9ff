/*
 * Adapts the PNG reader and writer to the PictureFormat interface as one function-local static
 * instance.
 */
#include "pictures/png_format.h"

#include <cstring>

#include "pictures/png_reader.h"
#include "pictures/png_writer.h"

namespace visograft {

namespace {

class PngFormat final : public PictureFormat {
 public:
  std::string_view Name() const override { return "png"; }
  std::string_view Description() const override { return "PNG Image"; }
  bool Sniff(std::span<const uint8_t> file) const override {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A file shorter than the eight-byte signature is rejected before memcmp could read past its
    // end.
    return file.size() >= sizeof kSignature && std::memcmp(file.data(), kSignature, sizeof kSignature) == 0;
  }
  Result<RgbaImage> Read(std::span<const uint8_t> file) const override {
    auto decoded = DecodePng(file);
    if (!decoded) return Result<RgbaImage>::Fail(decoded.message());
    // Only the RGBA form is returned; an indexed PNG's own indices and palette are dropped, so a
    // fit always starts from full colour.
    return std::move(decoded.value().rgba);
  }
  Result<std::vector<uint8_t>> WriteFace(const TexturePixels& face) const override { return EncodeTexturePng(face); }
};

}  // namespace

const PictureFormat& PngPictureFormat() {
  static const PngFormat format;
  return format;
}

}  // namespace visograft
