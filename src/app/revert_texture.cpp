/*
 * Puts replaced textures back from the copies kept in session.originals. Each revert checks that
 * the index is in range, that the record is marked changed and that a copy is held, then restores
 * the record, rewrites its cache bitmap and has the list redraw it. A single revert returns
 * Cancelled when nothing can be put back, and reverting all returns Done once at least one record
 * was restored.
 */
#include "app/revert_texture.h"

#include "app/front_end.h"
#include "app/replace_with_picture.h"
#include "app/session.h"

namespace visograft {

namespace {

// Puts the record back and writes its cache bitmap anew.
bool Restore(Session& session, int index) {
  if (!CanRevertTexture(session, index)) return false;
  TextureRecord& record = session.TextureTable[index];
  if (!session.originals.Restore(index, record)) return false;
  session.cache.WriteFace(index, record);
  return true;
}

}  // namespace

bool CanRevertTexture(const Session& session, int index) {
  // The fixed table bound is checked as well as the load's count.
  if (index < 0 || index >= session.TextureCount || index >= kTextureTableSize) return false;
  return session.TextureTable[index].changed != 0 && session.originals.Holds(index);
}

CommandOutcome RevertToOriginal(Session& session, FrontEnd& frontEnd) {
  return RevertTexture(session, frontEnd, frontEnd.SelectedFace());
}

CommandOutcome RevertTexture(Session& session, FrontEnd& frontEnd, int index) {
  if (!Restore(session, index)) return CommandOutcome::Cancelled;
  frontEnd.ShowChangedFace(index);
  return CommandOutcome::Done;
}

CommandOutcome RevertAllChanges(Session& session, FrontEnd& frontEnd) {
  bool any = false;
  for (int i = 0; i < session.TextureCount && i < kTextureTableSize; ++i)
    if (Restore(session, i)) {
      frontEnd.ShowChangedFace(i);
      any = true;
    }
  return any ? CommandOutcome::Done : CommandOutcome::Cancelled;
}

}  // namespace visograft
