// Opening the console link for a command: the link's timeout becomes "Comms Timeout!" on the
// front end, and a simulated console serves the cartridge of its save state's game.
#pragma once

#include <functional>
#include <memory>

#include "common/result.h"
#include "simulator/console_factory.h"
#include "textures/state_game.h"

namespace visograft {

class FrontEnd;

// Shows "Comms Timeout!" on the front end, which must outlive the link.
std::function<void()> ReportCommsTimeout(FrontEnd& frontEnd);

// choice: the game a simulated console's save state holds when it carries no ROM header.
Result<std::unique_ptr<LinkedConsole>> OpenConsole(const ConsoleLinkOptions& options, FrontEnd& frontEnd,
                                                   const GameChoice& choice = {});

}  // namespace visograft
