// Placeholder until face replacement lands; it refuses with a message rather than pretend.
#include "app/front_end.h"
#include "replace/replace_with_bitmap.h"
#include "replace/write_new_textures.h"

namespace visograft {

CommandOutcome ReplaceWithBitmap(Session&, FrontEnd& frontEnd) {
  frontEnd.ShowMessage({"Replacing textures is not available yet.", std::nullopt, true});
  return CommandOutcome::Refused;
}

CommandOutcome WriteNewTextures(Session&, FrontEnd& frontEnd) {
  frontEnd.ShowMessage({"Writing textures is not available yet.", std::nullopt, true});
  return CommandOutcome::Refused;
}

}  // namespace visograft
