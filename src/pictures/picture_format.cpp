/*
 * Derives everything from the single format list: lookup by name or by sniffed first bytes, joined
 * name lists and file-dialog filter strings, each walking PictureFormats() in its order. Texture
 * export decodes the record first and encodes only after that succeeds.
 */
#include "pictures/picture_format.h"

#include "common/file_io.h"
#include "pictures/bmp_format.h"
#include "pictures/png_format.h"
#include "pictures/texture_decode.h"

namespace visograft {

std::string PictureFormat::DialogFilter() const {
  const std::string pattern = "*." + std::string(Name());
  return std::string(Description()) + " (" + pattern + ")|" + pattern + "|";
}

std::span<const PictureFormat* const> PictureFormats() {
  // A function-local static built once on first call; its order decides which format a sniff tries
  // first and the order of every name list and filter.
  static const PictureFormat* const formats[] = {&BmpPictureFormat(), &PngPictureFormat()};
  return formats;
}

const PictureFormat* PictureFormatNamed(std::string_view name) {
  for (const PictureFormat* format : PictureFormats())
    if (format->Name() == name) return format;
  return nullptr;
}

const PictureFormat* SniffPictureFormat(std::span<const uint8_t> file) {
  for (const PictureFormat* format : PictureFormats())
    if (format->Sniff(file)) return format;
  return nullptr;
}

std::string PictureFormatNames(std::string_view separator, std::string_view lastSeparator) {
  const auto formats = PictureFormats();
  std::string names;
  for (size_t i = 0; i < formats.size(); ++i) {
    // With one format no separator is added; with two, only lastSeparator stands between them.
    if (i > 0) names += i + 1 == formats.size() ? lastSeparator : separator;
    names += formats[i]->Name();
  }
  return names;
}

std::string PictureFormatFilters() {
  std::string filters;
  for (const PictureFormat* format : PictureFormats()) filters += format->DialogFilter();
  return filters;
}

std::string AnyPictureFilter() {
  std::string shown, patterns;
  for (const PictureFormat* format : PictureFormats()) {
    const std::string pattern = "*." + std::string(format->Name());
    // Shown patterns are joined by spaces and matched ones by semicolons, with no separator before
    // the first.
    shown += (shown.empty() ? "" : " ") + pattern;
    patterns += (patterns.empty() ? "" : ";") + pattern;
  }
  return "Pictures (" + shown + ")|" + patterns + "|";
}

Result<std::vector<uint8_t>> EncodeTextureFile(const PictureFormat& format, const TextureRecord& record) {
  auto pixels = DecodeTexture(record);
  if (!pixels) return Result<std::vector<uint8_t>>::Fail(pixels.message());
  return format.WriteFace(pixels.value());
}

Status WriteTextureFile(const PictureFormat& format, const TextureRecord& record, const std::string& path) {
  auto bytes = EncodeTextureFile(format, record);
  if (!bytes) return Status::Fail(bytes.message());
  // The file is written only when decoding and encoding both succeeded.
  return WriteFileAtomically(path, bytes.value());
}

}  // namespace visograft
