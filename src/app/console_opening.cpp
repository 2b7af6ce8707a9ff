/*
 * Opens a console link whose hooks report a timeout through the front end and pick the cartridge
 * for the chosen game from a save state.
 */
#include "app/console_opening.h"

#include "app/front_end.h"
#include "simulator/simulated_cartridge.h"

namespace visograft {

std::function<void()> ReportCommsTimeout(FrontEnd& frontEnd) {
  // Captures the front end by reference, so it must outlive the link that keeps this hook.
  return [&frontEnd] { frontEnd.ShowMessage({"Comms Timeout!", std::nullopt, true}); };
}

Result<std::unique_ptr<LinkedConsole>> OpenConsole(const ConsoleLinkOptions& options, FrontEnd& frontEnd,
                                                   const GameChoice& choice) {
  // The choice is copied into the hook, so it outlives the caller's GameChoice.
  auto cartridgeFor = [choice](SaveStateFile& state) { return CartridgeForChosenGame(state, choice); };
  return OpenConsoleLink(options, LinkHooks{ReportCommsTimeout(frontEnd), cartridgeFor});
}

}  // namespace visograft
