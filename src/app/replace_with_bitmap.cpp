#include "app/replace_with_bitmap.h"

#include <algorithm>
#include <cctype>

#include "app/front_end.h"
#include "app/session.h"
#include "common/file_io.h"
#include "pictures/texture_bitmap.h"
#include "replace/bitmap_import.h"
#include "replace/encode_bitmap.h"

namespace visograft {

namespace {

// Names written on systems that ignore case often end in ".BMP".
bool HasBitmapExtension(const std::string& path) {
  std::string extension = FileExtension(path);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == "bmp";
}

}  // namespace

CommandOutcome ReplaceWithBitmap(Session& session, FrontEnd& frontEnd) {
  const int mark = frontEnd.SelectionMark();
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;

  std::optional<std::string> path =
      frontEnd.ChooseFile(BitmapFileDialog(FileDialogOptions::Kind::Open, "face.bmp"));
  // A file whose name does not end in ".bmp", in any case, is not taken.
  if (!path || !HasBitmapExtension(*path)) return CommandOutcome::Cancelled;
  return ReplaceTextureWithBitmap(session, frontEnd, mark, *path);
}

CommandOutcome ReplaceTextureWithBitmap(Session& session, FrontEnd& frontEnd, int mark, const std::string& path) {
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;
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

  // Width x height bytes of texels; for a 4-bit texture the second half lies beyond it, unused.
  const size_t words = std::min<size_t>(size_t(record.width) * size_t(record.height) / 4, kTexelWords);
  std::copy_n(import.texels.begin(), words, record.texels);
  const size_t entries = size_t(std::clamp<int32_t>(record.paletteCount, 0, kPaletteEntries));
  std::copy_n(import.palette.begin(), entries, record.palette);
  record.changed = 1;

  if (session.cache.enabled()) {
    // A cache bitmap that cannot be written shows as the old thumbnail; the replacement stands.
    (void)WriteTextureBitmap(record.width, record.height, 16, record.texels, record.palette,
                             session.cache.CacheBitmapPath(mark), record.format);
  }
  frontEnd.RebuildTextureList();
  return CommandOutcome::Done;
}

}  // namespace visograft
