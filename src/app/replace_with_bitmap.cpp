#include "app/replace_with_bitmap.h"

#include <algorithm>
#include <cctype>

#include "app/front_end.h"
#include "app/replace_with_picture.h"
#include "app/session.h"
#include "common/file_io.h"
#include "pictures/picture_file.h"
#include "pictures/picture_format.h"
#include "pictures/png_import.h"
#include "pictures/texture_bitmap.h"
#include "record/texel_depth.h"
#include "replace/bitmap_import.h"
#include "replace/encode_bitmap.h"

namespace visograft {

namespace {

// Names written on systems that ignore case often end in ".BMP".
std::string LowerCaseExtension(const std::string& path) {
  std::string extension = FileExtension(path);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

CommandOutcome ReplaceWithBitmap(Session& session, FrontEnd& frontEnd) {
  const int mark = frontEnd.SelectedFace();
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;

  std::optional<std::string> path =
      frontEnd.ChooseFile(FacePictureFileDialog(FileDialogOptions::Kind::Open, "face.bmp"));
  // A name that does not end in ".bmp" or ".png", in any case, is not taken.
  if (!path || !IsFacePictureName(*path)) return CommandOutcome::Cancelled;
  return ReplaceTextureWithBitmap(session, frontEnd, mark, *path);
}

bool IsFacePictureName(const std::string& path) { return PictureFormatNamed(LowerCaseExtension(path)) != nullptr; }

namespace {

// A face picture read and checked against the record: a bitmap's texels and palette, or a PNG's
// pixels; or the refusal the user is to see.
struct FaceImport {
  std::optional<Message> refusal;
  std::optional<BitmapImport> bitmap;
  TexturePixels pixels;
};

FaceImport ImportFacePicture(const TextureRecord& record, const std::string& path) {
  const bool png = LowerCaseExtension(path) == "png";
  // One read serves the header checks and the conversion, so both see the same bytes.
  auto file = ReadFilePrefix(path, png ? kPictureReadLimit : kBitmapReadLimit);
  if (!file) return {Message{file.message(), "Bad file", true}, std::nullopt, {}};
  if (png) {
    const int bitsPerTexel = FormatTexelDepth(record.format) == TexelDepth::Bits4 ? 4 : 8;
    PictureImport import = ImportPngForTexture(file.value(), record.width, record.height, bitsPerTexel,
                                               record.paletteCount);
    if (import.refusal) return {Message{import.refusal->text, import.refusal->caption, true}, std::nullopt, {}};
    return {std::nullopt, std::nullopt, std::move(import.pixels)};
  }
  BitmapImport import = ImportBitmapForTexture(file.value(), record);
  if (import.refusal) return {*import.refusal, std::nullopt, {}};
  return {std::nullopt, std::move(import), {}};
}

}  // namespace

bool FitsFaceExactly(const TextureRecord& record, const std::string& path) {
  return IsFacePictureName(path) && !ImportFacePicture(record, path).refusal;
}

CommandOutcome ReplaceTextureWithBitmap(Session& session, FrontEnd& frontEnd, int mark, const std::string& path) {
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;
  TextureRecord& record = session.TextureTable[mark];
  FaceImport import = ImportFacePicture(record, path);
  if (import.refusal) {
    frontEnd.ShowMessage(*import.refusal);
    return CommandOutcome::Refused;
  }
  if (!import.bitmap) return ReplaceTextureWithPixels(session, frontEnd, mark, import.pixels);

  session.originals.KeepBeforeChange(mark, record);
  // Width x height bytes of texels; for a 4-bit texture the second half lies beyond it, unused.
  const size_t words = std::min<size_t>(size_t(record.width) * size_t(record.height) / 4, kTexelWords);
  std::copy_n(import.bitmap->texels.begin(), words, record.texels);
  const size_t entries = size_t(std::clamp<int32_t>(record.paletteCount, 0, kPaletteEntries));
  std::copy_n(import.bitmap->palette.begin(), entries, record.palette);
  record.changed = 1;
  ShowChangedTexture(session, frontEnd, mark);
  return CommandOutcome::Done;
}

}  // namespace visograft
