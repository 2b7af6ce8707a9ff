/*
 * Maps each record index to a copy of its picture, taken on the first call only since try_emplace
 * keeps an existing entry; Restore writes that copy back.
 */
#include "app/original_textures.h"

#include <algorithm>

namespace visograft {

void OriginalTextures::KeepBeforeChange(int index, const TextureRecord& record) {
  kept_.try_emplace(index, TexturePicture::Of(record));
}

bool OriginalTextures::Restore(int index, TextureRecord& record) const {
  const auto found = kept_.find(index);
  if (found == kept_.end()) return false;
  found->second.PutInto(record);
  record.changed = 0;
  return true;
}

}  // namespace visograft
