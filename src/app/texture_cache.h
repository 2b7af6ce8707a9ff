// The numbered bitmaps, one per found texture, from which the thumbnails are drawn.
#pragma once

#include <string>

#include "common/result.h"
#include "record/texture_record.h"

namespace visograft {

// The face as a bitmap at path: the bytes of its cache bitmap, and of "Save As Bitmap".
Status WriteFaceBitmap(const TextureRecord& record, const std::string& path);

class TextureCache {
 public:
  TextureCache() = default;
  explicit TextureCache(std::string folder) : folder_(std::move(folder)) {}

  // $VISOGRAFT_CACHE_DIR, else $XDG_CACHE_HOME/visograft, else ~/.cache/visograft.
  static std::string DefaultFolder();

  bool enabled() const { return !folder_.empty(); }
  const std::string& folder() const { return folder_; }

  // "<folder>/output<N>.bmp".
  std::string CacheBitmapPath(int index) const;
  // Writes the cache bitmap of face index as the record holds it now. Nothing without a folder;
  // a bitmap that cannot be written shows as a blank or an old thumbnail, and the caller goes on.
  void WriteFace(int index, const TextureRecord& record) const;
  // Creates the folder when it is missing; failures show later as bitmaps that are not written.
  void EnsureFolder() const;
  // Deletes output0.bmp up to output<count - 1>.bmp; missing files are no error.
  void RemoveFiles(int count) const;

 private:
  std::string folder_;
};

}  // namespace visograft
