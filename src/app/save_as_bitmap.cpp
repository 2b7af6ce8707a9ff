#include "app/save_as_bitmap.h"

#include "app/front_end.h"
#include "app/session.h"
#include "common/file_io.h"
#include "pictures/png_writer.h"
#include "pictures/texture_bitmap.h"
#include "pictures/texture_decode.h"

namespace visograft {

CommandOutcome SaveAsBitmap(Session& session, FrontEnd& frontEnd) {
  const int mark = frontEnd.SelectionMark();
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
  Status written = WriteTextureBitmap(record.width, record.height, 16, record.texels, record.palette, path,
                                      record.format);
  if (!written) {
    frontEnd.ShowMessage({written.message(), "Save As Bitmap", true});
    return CommandOutcome::Refused;
  }
  return CommandOutcome::Done;
}

Result<std::vector<uint8_t>> EncodeTexturePngFile(const TextureRecord& record) {
  auto pixels = DecodeTexture(record);
  if (!pixels) return Result<std::vector<uint8_t>>::Fail(pixels.message());
  return EncodeTexturePng(pixels.value());
}

Status WriteTexturePng(const TextureRecord& record, const std::string& path) {
  auto png = EncodeTexturePngFile(record);
  if (!png) return Status::Fail(png.message());
  return WriteFileAtomically(path, png.value());
}

void RemoveCacheFiles(const Session& session) { session.cache.RemoveFiles(session.TextureCount); }

}  // namespace visograft
