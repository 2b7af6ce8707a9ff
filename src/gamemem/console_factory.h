// Opens the console link named by a link spec: "ioport", "ppdev:/dev/parportN" or
// "sim:STATE.pj". An empty spec tries "ioport", then "ppdev:/dev/parport0".
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "gamemem/console_access.h"

namespace visograft {

class FrontEnd;

struct ConsoleLinkOptions {
  std::string spec;         // from --link, or VISOGRAFT_LINK
  std::string wireLogPath;  // every port read and write, one per line; empty: no log
};

// The front end receives the link's own messages ("Comms Timeout!") for as long as the console
// lives. A backend that cannot be opened gives a message naming it and the reason.
Result<std::unique_ptr<ConsoleAccess>> OpenConsole(const ConsoleLinkOptions& options, FrontEnd& frontEnd);

}  // namespace visograft
