/*
 * Saves the marked texture to a picture file whose kind comes from the name's extension, and
 * deletes the load's cache bitmaps. The dialog command only picks the mark and a path, then leaves
 * the write to SaveTextureAsBitmap, which checks the mark again because it can also be called
 * directly.
 */
#include "app/save_as_bitmap.h"

#include "app/front_end.h"
#include "app/session.h"
#include "app/texture_cache.h"
#include "common/file_io.h"
#include "pictures/picture_format.h"

namespace visograft {

CommandOutcome SaveAsBitmap(Session& session, FrontEnd& frontEnd) {
  const int mark = frontEnd.SelectedFace();
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;
  std::optional<std::string> path =
      frontEnd.ChooseFile(FacePictureFileDialog(FileDialogOptions::Kind::Save, "bwface.bmp"));
  if (!path) return CommandOutcome::Cancelled;
  return SaveTextureAsBitmap(session, frontEnd, mark, *path);
}

CommandOutcome SaveTextureAsBitmap(Session& session, FrontEnd& frontEnd, int mark, const std::string& path) {
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;
  // The kind the name ends in, exactly as spelled; any other name gets the first kind, a bitmap.
  const PictureFormat* format = PictureFormatNamed(FileExtension(path));
  // An extension with no matching kind, such as "BMP" in capitals, falls back to the first listed
  // format.
  Status written = WriteTextureFile(format ? *format : *PictureFormats().front(), session.TextureTable[mark], path);
  if (!written) {
    frontEnd.ShowMessage({written.message(), "Save As Bitmap", true});
    return CommandOutcome::Refused;
  }
  return CommandOutcome::Done;
}

void RemoveCacheFiles(const Session& session) { session.cache.RemoveFiles(session.TextureCount); }

}  // namespace visograft
