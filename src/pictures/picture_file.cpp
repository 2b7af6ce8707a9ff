/*
 * Turns a picture file's bytes, or the file at a path, into RGBA through whichever listed format
 * claims its first bytes.
 */
#include "pictures/picture_file.h"

#include "common/file_io.h"
#include "pictures/picture_format.h"

namespace visograft {

Result<RgbaImage> DecodePictureFile(std::span<const uint8_t> file) {
  if (const PictureFormat* format = SniffPictureFormat(file)) return format->Read(file);
  return Result<RgbaImage>::Fail("The file is neither a PNG nor a bitmap.");
}

Result<RgbaImage> ReadPictureFile(const std::string& path) {
  auto file = ReadFilePrefix(path, kPictureReadLimit);
  if (!file) return Result<RgbaImage>::Fail(file.message());
  auto picture = DecodePictureFile(file.value());
  // Only a decoding refusal gets the path prefixed; a read failure keeps its own message.
  if (!picture) return Result<RgbaImage>::Fail(path + ": " + picture.message());
  return picture;
}

}  // namespace visograft
