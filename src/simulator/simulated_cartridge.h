// What a simulated console serves for the game in a save state: the game's memory size and the
// cartridge bytes the link reads to recognise the game and its build.
#pragma once

#include <memory>
#include <vector>

#include "common/result.h"
#include "savestate/save_state.h"
#include "simulator/simulated_console.h"
#include "textures/state_game.h"

namespace visograft {

// Refuses a save state of neither game. A state without a ROM header serves the one game its
// memory fits, or the one chosen; it is refused when neither decides.
Result<SimulatedCartridge> CartridgeForSaveState(SaveStateFile& state);
Result<SimulatedCartridge> CartridgeForChosenGame(SaveStateFile& state, const GameChoice& choice);

// A simulated console serving the save state's memory with its game's cartridge.
Result<std::unique_ptr<SimulatedConsole>> MakeSimulatedConsole(std::unique_ptr<SaveStateFile> state,
                                                              const SimulatedConsoleOptions& options);
Result<std::unique_ptr<SimulatedConsole>> MakeSimulatedConsole(std::vector<uint8_t> stateBytes,
                                                              const SimulatedConsoleOptions& options);

}  // namespace visograft
