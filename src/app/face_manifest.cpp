/*
 * Writes and reads the tab-separated face manifest and computes the digests its rows carry.
 * FormatFaceManifest writes the header from kColumns, then one line per row. ParseFaceManifest
 * accepts only text whose first line starts with those names in order, checks each later row field
 * by field with the helpers below, and fails at the first bad line. FaceManifestRowFor pairs
 * OriginalFaceSha256's digest with the picture file's digest.
 */
#include "app/face_manifest.h"

#include <charconv>
#include <cstdint>

#include "common/byte_order.h"
#include "common/sha256.h"
#include "common/text_append.h"
#include "common/text_format.h"
#include "textures/texture_layout.h"

namespace visograft {

namespace {

// This order is the header written and the position each row field is read from; a parsed header
// may carry further names after these.
constexpr std::string_view kColumns[] = {"face", "width", "height", "format", "colors", "original", "file", "file_sha256"};
constexpr size_t kColumnCount = std::size(kColumns);

// Each tab starts a new field and empty fields are kept: "a\t\tb" gives "a", "", "b", and an empty
// line gives one empty field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool ParseDecimal(std::string_view text, int& value) {
  // At most nine digits keeps the value inside int, so from_chars cannot overflow; a leading minus
  // parses but fails the sign check.
  if (text.empty() || text.size() > 9) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool ParseFormat(std::string_view text, int& value) {
  // Exactly "0x" and two hex digits: "0x1A" gives 26, while "1A" or "0x1A0" fails.
  if (text.size() != 4 || text.substr(0, 2) != "0x") return false;
  const auto [end, error] = std::from_chars(text.data() + 2, text.data() + 4, value, 16);
  return error == std::errc() && end == text.data() + 4;
}

bool IsDigest(std::string_view text) {
  // Only 64 lower-case hex characters pass; an upper-case digest is refused.
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A name of an entry of the folder itself: no folder part, no control characters.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return false;
  for (char c : name)
    if (uint8_t(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

std::string FormatFaceManifest(std::span<const FaceManifestRow> rows) {
  std::string text;
  for (size_t i = 0; i < kColumnCount; ++i) {
    text += kColumns[i];
    text += i + 1 < kColumnCount ? '\t' : '\n';
  }
  for (const FaceManifestRow& row : rows) {
    AppendDecimal(text, row.face);
    text += '\t';
    AppendDecimal(text, row.width);
    text += '\t';
    AppendDecimal(text, row.height);
    text += "\t0x";
    AppendHex(text, unsigned(row.format) & 0xFF, 2);
    text += '\t';
    AppendDecimal(text, row.colors);
    text += '\t';
    text += row.original;
    text += '\t';
    text += row.file;
    text += '\t';
    text += row.fileSha256;
    text += '\n';
  }
  return text;
}

Result<std::vector<FaceManifestRow>> ParseFaceManifest(std::string_view text) {
  using R = Result<std::vector<FaceManifestRow>>;
  std::vector<FaceManifestRow> rows;
  size_t lineNumber = 0;
  bool sawHeader = false;
  // Every line, the last included, must end in a newline; empty text never enters the loop and
  // fails as empty below.
  for (size_t start = 0; start < text.size();) {
    const size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) return R::Fail(Format("line %zu does not end", lineNumber + 1));
    std::string_view line = text.substr(start, newline - start);
    start = newline + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on another system
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (!sawHeader) {
      if (fields.size() < kColumnCount) return R::Fail("its first line does not name the manifest's columns");
      for (size_t i = 0; i < kColumnCount; ++i)
        if (fields[i] != kColumns[i]) return R::Fail("its first line does not name the manifest's columns");
      sawHeader = true;
      continue;
    }
    FaceManifestRow row;
    // Fields past the eighth are ignored; a blank line has a single field and fails here.
    if (fields.size() < kColumnCount || !ParseDecimal(fields[0], row.face) || !ParseDecimal(fields[1], row.width) ||
        !ParseDecimal(fields[2], row.height) || !ParseFormat(fields[3], row.format) ||
        !ParseDecimal(fields[4], row.colors) || !IsDigest(fields[5]) || !IsPlainFileName(fields[6]) ||
        !IsDigest(fields[7]))
      return R::Fail(Format("its line %zu is not a row of the manifest", lineNumber));
    row.original = fields[5];
    row.file = fields[6];
    row.fileSha256 = fields[7];
    rows.push_back(std::move(row));
  }
  if (!sawHeader) return R::Fail("it is empty");
  // A header alone gives an empty list of rows.
  return rows;
}

std::string OriginalFaceSha256(GameKind game, const TextureRecord& record) {
  // Capping texelBytes at the texel array's size and colors at the palette's size keeps both
  // inside the stack buffer below.
  const uint32_t texelBytes = std::min<uint32_t>(TexelBytes(TexelDepthOf(game, record.format), record.width, record.height),
                                                 uint32_t(kTexelWords) * 4);
  const int colors = std::clamp(record.paletteCount, 0, kPaletteEntries);
  uint8_t bytes[kTexelWords * 4 + kPaletteEntries * 2];
  for (uint32_t w = 0; w < texelBytes / 4; ++w) StoreBe32(bytes + 4 * w, record.texels[w]);
  // A byte count that is not a multiple of four cuts the last word short, taking its bytes most
  // significant first: for 6 bytes, word 0 goes whole, and bytes 4 and 5 are texels[1] shifted
  // right by 24 and 16.
  for (uint32_t k = texelBytes / 4 * 4; k < texelBytes; ++k) bytes[k] = uint8_t(record.texels[k / 4] >> (24 - 8 * (k % 4)));
  for (int i = 0; i < colors; ++i) StoreBe16(bytes + texelBytes + 2 * size_t(i), record.palette[i]);
  return Sha256Hex(std::span(bytes, texelBytes + 2 * size_t(colors)));
}

FaceManifestRow FaceManifestRowFor(GameKind game, int face, const TextureRecord& record, const std::string& file,
                                   std::span<const uint8_t> fileBytes) {
  // The format is masked to its low byte, matching the two hex digits the formatter writes.
  return {face,       record.width, record.height, record.format & 0xFF, record.paletteCount,
          OriginalFaceSha256(game, record), file, Sha256Hex(fileBytes)};
}

}  // namespace visograft
