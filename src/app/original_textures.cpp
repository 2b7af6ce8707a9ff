#include "app/original_textures.h"

#include <algorithm>

namespace visograft {

void OriginalTextures::KeepBeforeChange(int index, const TextureRecord& record) {
  if (Holds(index)) return;
  Original& original = kept_[index];
  std::copy_n(record.texels, kTexelWords, original.texels.begin());
  std::copy_n(record.palette, kPaletteEntries, original.palette.begin());
}

bool OriginalTextures::Restore(int index, TextureRecord& record) const {
  const auto found = kept_.find(index);
  if (found == kept_.end()) return false;
  std::copy(found->second.texels.begin(), found->second.texels.end(), record.texels);
  std::copy(found->second.palette.begin(), found->second.palette.end(), record.palette);
  record.changed = 0;
  return true;
}

}  // namespace visograft
