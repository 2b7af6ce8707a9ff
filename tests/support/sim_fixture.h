// A simulated console serving a small first-game save state, for the link and command tests.
#pragma once

#include <memory>
#include <stdexcept>

#include "simulator/simulated_console.h"
#include "support/save_state_builder.h"
#include "textures/game_version.h"
#include "simulator/simulated_cartridge.h"

namespace visograft::testing {

inline std::unique_ptr<SimulatedConsole> MakeSimulator(const SimulatedConsoleOptions& options = {},
                                                       const SaveStateBuilder& state = SaveStateBuilder(kFirstGameNameWord, 0x45, 0x1000)) {
  auto console = MakeSimulatedConsole(state.Bytes(), options);
  if (!console) throw std::runtime_error(console.message());
  return std::move(console.value());
}

}  // namespace visograft::testing
