// One kind of picture file behind one small interface, and the list of every kind: the command
// line's --format words, the file dialogs' filters and the reading of any picture to fit a face
// all come from PictureFormats(). A new kind is one class and one line in that list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "pictures/rgba_image.h"
#include "pictures/texture_pixels.h"
#include "record/texture_record.h"

namespace visograft {

class PictureFormat {
 public:
  virtual ~PictureFormat() = default;

  // Lower case: the word --format takes, and the extension (without the dot) of the files
  // written and offered.
  virtual std::string_view Name() const = 0;
  // What a file dialog calls the kind, e.g. "Windows Bitmap".
  virtual std::string_view Description() const = 0;
  // Whether the file starts as a file of this kind does; the rest is Read's to check.
  virtual bool Sniff(std::span<const uint8_t> file) const = 0;
  // The picture, any size, as 8-bit RGBA; a sentence for a file that cannot be read.
  virtual Result<RgbaImage> Read(std::span<const uint8_t> file) const = 0;
  // The whole file of a face.
  virtual Result<std::vector<uint8_t>> WriteFace(const TexturePixels& face) const = 0;

  // The file dialog's filter for this kind alone: "Windows Bitmap (*.bmp)|*.bmp|".
  std::string DialogFilter() const;
};

// Every kind, the bitmap first: the kind a face is saved as unless another is asked for.
std::span<const PictureFormat* const> PictureFormats();
// The kind whose name is exactly `name`, or null.
const PictureFormat* PictureFormatNamed(std::string_view name);
// The first kind whose Sniff takes the file, or null.
const PictureFormat* SniffPictureFormat(std::span<const uint8_t> file);

// The names in order, joined by separator and, before the last, by lastSeparator:
// ("|", "|") gives "bmp|png", (", ", " or ") gives "bmp or png".
std::string PictureFormatNames(std::string_view separator, std::string_view lastSeparator);
// Every kind's own filter, in order: what a dialog for a face offers.
std::string PictureFormatFilters();
// One filter that takes every kind at once: "Pictures (*.bmp *.png)|*.bmp;*.png|".
std::string AnyPictureFilter();

// The file bytes of the texture as a picture of the format.
Result<std::vector<uint8_t>> EncodeTextureFile(const PictureFormat& format, const TextureRecord& record);
// The texture decoded (texture_decode.h) and written whole as a file of the given kind, or not
// at all.
Status WriteTextureFile(const PictureFormat& format, const TextureRecord& record, const std::string& path);

}  // namespace visograft
