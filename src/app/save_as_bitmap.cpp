#include "app/save_as_bitmap.h"

#include "app/front_end.h"
#include "app/session.h"
#include "app/texture_cache.h"
#include "common/file_io.h"
#include "pictures/png_writer.h"
#include "pictures/texture_decode.h"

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
  const TextureRecord& record = session.TextureTable[mark];
  if (FileExtension(path) == "png") {
    Status written = WriteTexturePng(record, path);
    if (!written) {
      frontEnd.ShowMessage({written.message(), "Save As Bitmap", true});
      return CommandOutcome::Refused;
    }
    return CommandOutcome::Done;
  }
  Status written = WriteFaceBitmap(record, path);
  if (!written) {
    frontEnd.ShowMessage({written.message(), "Save As Bitmap", true});
    return CommandOutcome::Refused;
  }
  return CommandOutcome::Done;
}

Status WriteTexturePng(const TextureRecord& record, const std::string& path) {
  auto pixels = DecodeTexture(record);
  if (!pixels) return Status::Fail(pixels.message());
  auto png = EncodeTexturePng(pixels.value());
  if (!png) return Status::Fail(png.message());
  return WriteFileAtomically(path, png.value());
}

void RemoveCacheFiles(const Session& session) { session.cache.RemoveFiles(session.TextureCount); }

}  // namespace visograft
