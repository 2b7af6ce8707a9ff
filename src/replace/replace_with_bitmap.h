// "Replace With Bitmap": put a bitmap of the user's in place of the texture at the selection mark.
#pragma once

#include "app/command_outcome.h"

namespace visograft {

class FrontEnd;
struct Session;

CommandOutcome ReplaceWithBitmap(Session& session, FrontEnd& frontEnd);

}  // namespace visograft
