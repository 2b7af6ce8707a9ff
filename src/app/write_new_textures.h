// "Write New Textures": write every replaced texture back to the source of the last load.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "app/command_outcome.h"
#include "app/game_source.h"
#include "common/job_control.h"
#include "memory/memory_source.h"

namespace visograft {

class FrontEnd;
struct Session;

// The dialog script: the source of the last load decides; for a save state, an empty list is
// refused and the new file is chosen in the save dialog.
CommandOutcome WriteNewTextures(Session& session, FrontEnd& frontEnd);

// The script in two halves, for a window that asks on its own thread and writes on a worker:
// where to write (or how the command ended in its checks and dialog), then the write itself.
struct WriteRequest {
  GameSource source = GameSource::Emulator;
  std::string target;  // the new save state, for the Emulator source
};
std::variant<WriteRequest, CommandOutcome> AskWhereToWrite(Session& session, FrontEnd& frontEnd);
CommandOutcome RunWrite(Session& session, FrontEnd& frontEnd, const WriteRequest& request, JobControl* job = nullptr);

// The write-back to a new save state at target, built from the bytes the last load read. Refuses
// to write over the loaded file itself. job, when given, sees the file's bytes before and after
// the write, and may stop it before the file is begun.
CommandOutcome WriteNewTexturesToSaveState(Session& session, FrontEnd& frontEnd, const std::string& target,
                                           JobControl* job = nullptr);
// The one write-back under both: the replaced records' texels and palettes through the session's
// source, then its commit (target.path: the new file of a file source). notSent, when given,
// receives the records whose bytes did not arrive.
CommandOutcome WriteNewTexturesToSource(Session& session, FrontEnd& frontEnd, const CommitTarget& target,
                                        std::vector<int>* notSent = nullptr);
// The write-back into the console's memory, texture by texture. job, when given, sees the
// bytes sent of all, and may stop the write before the next texture: what was sent stays.
// notSent, when given, receives the records whose texels or palette did not reach the console.
CommandOutcome WriteNewTexturesToConsole(Session& session, FrontEnd& frontEnd, JobControl* job = nullptr,
                                         std::vector<int>* notSent = nullptr);

}  // namespace visograft
