/*
 * Turns a picture file into a texture replacement: the file is read, fitted to the marked record's
 * size, texel depth and palette count, then put into the record, which is marked changed and
 * redrawn through its cache bitmap and the list. Each failing step shows its message and returns
 * Refused, while a mark outside the loaded records returns Cancelled without a message.
 */
#include "app/replace_with_picture.h"

#include "app/front_end.h"
#include "app/session.h"
#include "pictures/picture_file.h"
#include "pictures/texture_bitmap.h"
#include "record/texel_depth.h"
#include "replace/texture_encode.h"

namespace visograft {

namespace {

constexpr const char* kPictureCaption = "Replace With Picture";

}  // namespace

Result<TexturePixels> FitPictureToTexture(const RgbaImage& picture, const TextureRecord& record, FitOptions options) {
  // Only Bits4 formats get 4 bits per texel; every other depth is fitted at 8.
  const int bitsPerTexel = FormatTexelDepth(record.format) == TexelDepth::Bits4 ? 4 : 8;
  return FitPicture(picture, record.width, record.height, bitsPerTexel, record.paletteCount, options);
}

void ShowChangedTexture(Session& session, FrontEnd& frontEnd, int mark) {
  // The cache bitmap is rewritten before the list is told, so the thumbnail drawn from it shows
  // the new texels.
  session.cache.WriteFace(mark, session.TextureTable[mark]);
  frontEnd.ShowChangedFace(mark);
}

CommandOutcome ReplaceTextureWithPixels(Session& session, FrontEnd& frontEnd, int mark, const TexturePixels& pixels) {
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;
  TextureRecord& record = session.TextureTable[mark];
  // Copied before the check: a refused picture leaves the record as it is, and the copy is the
  // record as the load found it either way.
  session.originals.KeepBeforeChange(mark, record);
  if (Status put = PutTexturePixels(pixels, record); !put) {
    frontEnd.ShowMessage({put.message(), kPictureCaption, true});
    return CommandOutcome::Refused;
  }
  // Only a successful put marks the record, so a refused picture leaves its changed flag as it
  // was.
  record.changed = 1;
  ShowChangedTexture(session, frontEnd, mark);
  return CommandOutcome::Done;
}

CommandOutcome ReplaceTextureWithPictureFile(Session& session, FrontEnd& frontEnd, int mark, const std::string& path,
                                             FitOptions options) {
  if (mark < 0 || mark >= session.TextureCount) return CommandOutcome::Cancelled;
  auto picture = ReadPictureFile(path);
  if (!picture) {
    frontEnd.ShowMessage({picture.message(), "Bad file", true});
    return CommandOutcome::Refused;
  }
  auto fitted = FitPictureToTexture(picture.value(), session.TextureTable[mark], options);
  if (!fitted) {
    frontEnd.ShowMessage({fitted.message(), kPictureCaption, true});
    return CommandOutcome::Refused;
  }
  return ReplaceTextureWithPixels(session, frontEnd, mark, fitted.value());
}

}  // namespace visograft
