// "Revert to Original" and "Revert All Changes": replaced textures back to what the load found.
#pragma once

#include "app/command_outcome.h"

namespace visograft {

class FrontEnd;
struct Session;

// Whether record is marked changed and what the load found for it is kept.
bool CanRevertTexture(const Session& session, int record);

// The texture at the selection mark, or record, back as the load found it and no longer marked
// changed, so a later write leaves it as the source holds it. Cancelled when there is nothing
// to put back.
CommandOutcome RevertToOriginal(Session& session, FrontEnd& frontEnd);
CommandOutcome RevertTexture(Session& session, FrontEnd& frontEnd, int record);

// Every changed texture of the load back; Cancelled when none was changed.
CommandOutcome RevertAllChanges(Session& session, FrontEnd& frontEnd);

}  // namespace visograft
