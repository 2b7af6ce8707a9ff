// Replacing a texture with a picture of any size and colour count ("Replace With Picture..."),
// and the step every replacement ends with.
#pragma once

#include <string>

#include "app/command_outcome.h"
#include "common/result.h"
#include "pictures/fit_picture.h"
#include "pictures/rgba_image.h"
#include "pictures/texture_pixels.h"
#include "record/texture_record.h"

namespace visograft {

class FrontEnd;
struct Session;

// The picture scaled to the record's size and reduced to its colours, as it would replace it.
Result<TexturePixels> FitPictureToTexture(const RgbaImage& picture, const TextureRecord& record, FitOptions options);

// Puts pixels (the record's size, palette entries for its colours) in place of record, keeping
// what the load found for a later revert, and marks it changed. A refusal is shown.
CommandOutcome ReplaceTextureWithPixels(Session& session, FrontEnd& frontEnd, int record, const TexturePixels& pixels);

// Reads a PNG or BMP file of any size, fits it to the record and puts it in its place.
CommandOutcome ReplaceTextureWithPictureFile(Session& session, FrontEnd& frontEnd, int record,
                                             const std::string& path, FitOptions options);

// After the record's texels and palette changed: its cache bitmap and the list show it.
void ShowChangedTexture(Session& session, FrontEnd& frontEnd, int record);

}  // namespace visograft
