// "Write New Textures": write every replaced texture back to the source of the last load.
#pragma once

#include "app/command_outcome.h"

namespace visograft {

class FrontEnd;
struct Session;

CommandOutcome WriteNewTextures(Session& session, FrontEnd& frontEnd);

}  // namespace visograft
