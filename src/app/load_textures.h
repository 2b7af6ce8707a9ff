// "Load Game Textures": open the source, recognise the game, scan its memory for face textures,
// fill the texture table and the cache bitmaps, and rebuild the thumbnail list.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_outcome.h"
#include "app/game_source.h"
#include "common/job_control.h"
#include "common/result.h"
#include "memory/memory_source.h"

namespace visograft {

class FrontEnd;
struct Session;

// The dialog script: the source chosen with the radio buttons, then for a save state the file
// chosen in the open dialog.
CommandOutcome LoadGameTextures(Session& session, FrontEnd& frontEnd, JobControl* job = nullptr);

// The script in two halves, for a window that asks on its own thread and loads on a worker:
// what to load (nothing when the user cancelled the dialog), then the load itself.
struct LoadRequest {
  GameSource source = GameSource::Emulator;
  std::string path;  // the save state, for the Emulator source
  // For a running emulator: opens its memory. Called on the worker, since a network source may
  // wait for its answer; a sentence when it cannot be reached.
  std::function<Result<std::unique_ptr<MemorySource>>()> openSource;
};
std::optional<LoadRequest> AskWhatToLoad(FrontEnd& frontEnd);
CommandOutcome RunLoad(Session& session, FrontEnd& frontEnd, const LoadRequest& request, JobControl* job = nullptr);

// The load itself, from a save state at path or from the console on the session's link. Messages
// and the status line go to the front end; job, when given, sees the scan's progress and may
// cancel it, keeping the records found until then. A load that ends before the whole range
// (cancelled, or a console that stopped answering) says so after the count in the status line;
// a cancelled console load still sends the console back to its game. A path naming no file
// changes nothing: the previous load stays the one the list shows and a write-back uses.
CommandOutcome LoadFromSaveState(Session& session, FrontEnd& frontEnd, const std::string& path,
                                 JobControl* job = nullptr);
CommandOutcome LoadFromConsole(Session& session, FrontEnd& frontEnd, JobControl* job = nullptr);
// The load of a save state whose bytes the caller holds already, as if read from path: for
// callers that make save states in memory, such as the fuzz target, which would otherwise write
// megabytes per run.
CommandOutcome LoadFromSaveStateBytes(Session& session, FrontEnd& frontEnd, const std::string& path,
                                      std::vector<uint8_t> bytes, JobControl* job = nullptr);
// The one load path under each of them: recognise the game in the source's memory, scan it, and
// keep the source for the write-back. path names a file source in messages and the caption.
CommandOutcome LoadFromSource(Session& session, FrontEnd& frontEnd, std::unique_ptr<MemorySource> source,
                              const std::string& path, JobControl* job = nullptr);

}  // namespace visograft
