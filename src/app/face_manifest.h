// faces.tsv, the manifest that extract writes beside the pictures of a folder: which face each
// picture came from, a digest of that face as it was loaded, and a digest of the picture file
// as written, so that a later command can tell an untouched picture from an edited one and find
// the same face in another save state.
//
// The format is public and stable: UTF-8 text, lines ending in "\n", a header line naming the
// columns, then one row per picture, fields separated by one tab. Columns are only ever added
// at the end; a reader takes them by the header's names and ignores those it does not know.
//   face         the face's number in the load (as list and extract number it), in decimal
//   width        in texels, decimal
//   height       in texels, decimal
//   format       the descriptor's format code as list prints it, "0x" and two hex digits
//   colors       the number of palette entries, decimal
//   original     SHA-256 (lower-case hex) of the face as loaded: its texel bytes in the
//                console's order (rows top to bottom, each word's bytes most significant first,
//                4-bit texels two to a byte, high nibble first; as many bytes as the face's
//                size and depth take), then each palette entry as two bytes, most significant
//                first (RGBA5551)
//   file         the picture's file name, in the manifest's folder
//   file_sha256  SHA-256 (lower-case hex) of the picture file's bytes as written
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "textures/game_version.h"
#include "textures/texture_record.h"

namespace visograft {

inline constexpr const char* kFaceManifestName = "faces.tsv";

struct FaceManifestRow {
  int face = 0;
  int width = 0;
  int height = 0;
  int format = 0;
  int colors = 0;
  std::string original;
  std::string file;
  std::string fileSha256;
};

// The header line and the rows, in the order given.
std::string FormatFaceManifest(std::span<const FaceManifestRow> rows);

// The rows of a manifest. Refuses, with a sentence, a text that is not one: another header, a
// row with a field missing or malformed, a file name that is not a plain name in the folder.
Result<std::vector<FaceManifestRow>> ParseFaceManifest(std::string_view text);

// The "original" digest of a face: see above.
std::string OriginalFaceSha256(GameKind game, const TextureRecord& record);

// A row for the face of that number as loaded, its picture written as file with these bytes.
FaceManifestRow FaceManifestRowFor(GameKind game, int face, const TextureRecord& record, const std::string& file,
                                   std::span<const uint8_t> fileBytes);

}  // namespace visograft
