// The checks "Replace With Bitmap" makes on a chosen bitmap before it may replace a texture, and
// the conversion into the texture's format. Works on the file's bytes, so nothing is read twice.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/message.h"
#include "pictures/face_bitmap.h"
#include "record/texture_record.h"

namespace visograft {

struct BitmapImport {
  std::optional<Message> refusal;  // set: the texture must stay as it is
  std::array<uint32_t, kTexelWords> texels{};
  std::array<uint16_t, kPaletteEntries> palette{};
  int32_t colourCount = 0;
};

// Checks bits per pixel, then the size against the record, then converts and checks the colour
// count against the record's palette, refusing with the message the user is to see.
BitmapImport ImportBitmapForTexture(std::span<const uint8_t> file, const TextureRecord& record);

}  // namespace visograft
