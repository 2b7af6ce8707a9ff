// What the load found for each texture that has since been replaced, so that a replacement can
// be taken back. A record's copy is taken just before its first replacement, when it still holds
// what the load found; a new load forgets them all.
#pragma once

#include <map>

#include "record/texture_record.h"

namespace visograft {

class OriginalTextures {
 public:
  // A new load: no record has been replaced yet.
  void Forget() { kept_.clear(); }
  // Keeps the record's texels and palette unless a copy of record index is kept already.
  void KeepBeforeChange(int index, const TextureRecord& record);
  // Puts the kept texels and palette back and clears the changed mark; false when none is kept.
  bool Restore(int index, TextureRecord& record) const;
  bool Holds(int index) const { return kept_.count(index) != 0; }
  // What the load found for record index, or null when it was never replaced.
  const TexturePicture* Find(int index) const {
    const auto found = kept_.find(index);
    return found == kept_.end() ? nullptr : &found->second;
  }

 private:
  std::map<int, TexturePicture> kept_;
};

}  // namespace visograft
