/*
 * Keeps the numbered cache bitmaps in one folder, and an empty folder turns every write, folder
 * creation and removal into nothing. Writes and deletions ignore failures, so a missing bitmap
 * only shows as an absent thumbnail.
 */
#include "app/texture_cache.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "pictures/texture_bitmap.h"

namespace visograft {

std::string TextureCache::DefaultFolder() {
  if (const char* dir = std::getenv("VISOGRAFT_CACHE_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/visograft";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/visograft";
  // Used when no variable is set or every set one is empty.
  return "/tmp/visograft-cache";
}

std::string TextureCache::CacheBitmapPath(int index) const {
  return folder_ + "/output" + std::to_string(index) + ".bmp";
}

Status WriteFaceBitmap(const TextureRecord& record, const std::string& path) {
  return WriteTextureBitmap(record.width, record.height, 16, record.texels, record.palette, path, record.format);
}

void TextureCache::WriteFace(int index, const TextureRecord& record) const {
  if (enabled()) (void)WriteFaceBitmap(record, CacheBitmapPath(index));
}

void TextureCache::EnsureFolder() const {
  if (!enabled()) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
}

void TextureCache::RemoveFiles(int count) const {
  if (!enabled()) return;
  // Only indices below count are removed, so bitmaps of a longer earlier load stay.
  for (int i = 0; i < count; ++i) ::unlink(CacheBitmapPath(i).c_str());
}

}  // namespace visograft
