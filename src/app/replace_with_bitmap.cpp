#include "app/replace_with_bitmap.h"

#include <algorithm>
#include <cctype>

#include "app/front_end.h"
#include "app/replace_with_picture.h"
#include "app/session.h"
#include "common/file_io.h"
#include "pictures/picture_file.h"
#include "pictures/png_import.h"
#include "pictures/texture_bitmap.h"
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

bool IsFacePictureName(const std::string& path) {
  const std::string extension = LowerCaseExtension(path);
  return extension == "bmp" || extension == "png";
}

namespace {

CommandOutcome ReplaceTextureWithPng(Session& session, FrontEnd& frontEnd, int mark, const std::string& path) {
  auto file = ReadFilePrefix(path, kPictureReadLimit);
  if (!file) {
    frontEnd.ShowMessage({file.message(), "Bad file", true});
    return CommandOutcome::Refused;
  }
  const TextureRecord& record = session.TextureTable[mark];
  const int bitsPerTexel = (record.format & 0x0F) == 8 ? 4 : 8;
  PictureImport import = ImportPngForTexture(file.value(), record.width, record.height, bitsPerTexel,
                                             record.paletteCount);
  if (import.refusal) {
    frontEnd.ShowMessage({import.refusal->text, import.refusal->caption, true});
    return CommandOutcome::Refused;
  }
  return ReplaceTextureWithPixels(session, frontEnd, mark, import.pixels);
}

}  // namespace

CommandOutcome ReplaceTextureWithBitmap(Session& session, FrontEnd& frontEnd, int mark, const std::string& path) {
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;
  if (LowerCaseExtension(path) == "png") return ReplaceTextureWithPng(session, frontEnd, mark, path);
  // One read serves the header checks and the conversion, so both see the same bytes.
  auto file = ReadFilePrefix(path, kBitmapReadLimit);
  if (!file) {
    frontEnd.ShowMessage({file.message(), "Bad file", true});
    return CommandOutcome::Refused;
  }
  TextureRecord& record = session.TextureTable[mark];
  BitmapImport import = ImportBitmapForTexture(file.value(), record);
  if (import.refusal) {
    frontEnd.ShowMessage(*import.refusal);
    return CommandOutcome::Refused;
  }

  session.originals.KeepBeforeChange(mark, record);
  // Width x height bytes of texels; for a 4-bit texture the second half lies beyond it, unused.
  const size_t words = std::min<size_t>(size_t(record.width) * size_t(record.height) / 4, kTexelWords);
  std::copy_n(import.texels.begin(), words, record.texels);
  const size_t entries = size_t(std::clamp<int32_t>(record.paletteCount, 0, kPaletteEntries));
  std::copy_n(import.palette.begin(), entries, record.palette);
  record.changed = 1;
  ShowChangedTexture(session, frontEnd, mark);
  return CommandOutcome::Done;
}

}  // namespace visograft
