/*
 * Works out the memory size and cartridge bytes that a simulated console serves for a save state.
 * With a ROM header, the name word picks the game and the country code picks the build bytes.
 * Without a header, the candidates guessed from memory and narrowed by the choice must come to
 * exactly one. MakeSimulatedConsole passes the result to SimulatedConsole::FromSaveState.
 */
#include "simulator/simulated_cartridge.h"

#include "textures/game_version.h"

namespace visograft {

namespace {

// The cartridge of a game told from memory. The second game's name bytes are left zero: the link
// only ever asks whether they are the first game's.
SimulatedCartridge CartridgeFor(const GameCandidate& candidate) {
  SimulatedCartridge cartridge;
  cartridge.memorySize = MemoryImageSize(candidate.game);
  // Build bytes stay zero here too, unlike the header path, where the country code sets them for
  // either game.
  if (candidate.game == GameKind::SecondGame) return cartridge;
  const char brsw[4] = {'B', 'R', 'S', 'W'};
  for (int i = 0; i < 4; ++i) cartridge.nameBytes[i] = uint8_t(brsw[i]);
  // Any other build keeps both build bytes zero, which BuildFromConsoleBytes reads as BuildOther.
  if (candidate.build == GameBuild::BuildE) {
    cartridge.buildBytes[0] = 0xDC;
    cartridge.buildBytes[1] = 0xBC;
  } else if (candidate.build == GameBuild::BuildP) {
    cartridge.buildBytes[0] = 0x04;
    cartridge.buildBytes[1] = 0x14;
  }
  return cartridge;
}

}  // namespace

Result<SimulatedCartridge> CartridgeForChosenGame(SaveStateFile& state, const GameChoice& choice) {
  using R = Result<SimulatedCartridge>;
  auto read = state.ReadRomHeader();
  if (!read) return R::Fail(read.message());
  if (!read.value()) {
    const std::vector<GameCandidate> candidates = ApplyGameChoice(GameCandidatesFromMemory(state), choice);
    // Zero candidates and several candidates are both refused.
    if (candidates.size() != 1) return R::Fail(UndecidedGameMessage(candidates));
    return CartridgeFor(candidates.front());
  }
  const RomHeader& header = *read.value();
  const uint32_t name = header.NameWord();
  GameKind game;
  if (name == kFirstGameNameWord) game = GameKind::FirstGame;
  else if (name == kSecondGameNameWord || name == kSecondGameNameWordUpper) game = GameKind::SecondGame;
  else return R::Fail("The save state holds neither of the two games: its ROM name does not start with BRAS, Quil or QUIL.");

  SimulatedCartridge cartridge;
  cartridge.memorySize = MemoryImageSize(game);
  const uint8_t country = header.CountryCode();
  // 0x45 and 0x50 give the same byte pairs that BuildFromConsoleBytes maps back to BuildE and
  // BuildP.
  if (country == 0x45) {
    cartridge.buildBytes[0] = 0xDC;
    cartridge.buildBytes[1] = 0xBC;
  } else if (country == 0x50) {
    cartridge.buildBytes[0] = 0x04;
    cartridge.buildBytes[1] = 0x14;
  }
  if (game == GameKind::FirstGame) {
    const char brsw[4] = {'B', 'R', 'S', 'W'};
    for (int i = 0; i < 4; ++i) cartridge.nameBytes[i] = uint8_t(brsw[i]);
  } else {
    // The first, second, fifth and sixth characters of the cartridge's name.
    const uint32_t picked[4] = {0x20, 0x21, 0x24, 0x25};
    // The header's own name bytes are passed on, so the second game is served whichever of its two
    // spellings the name word has.
    for (int i = 0; i < 4; ++i) cartridge.nameBytes[i] = header.bytes[picked[i]];
  }
  return cartridge;
}

// A default-constructed choice leaves the decision to the header or to the memory.
Result<SimulatedCartridge> CartridgeForSaveState(SaveStateFile& state) { return CartridgeForChosenGame(state, {}); }

Result<std::unique_ptr<SimulatedConsole>> MakeSimulatedConsole(std::unique_ptr<SaveStateFile> state,
                                                              const SimulatedConsoleOptions& options) {
  // state must be non-null; it is read for the cartridge before ownership passes to the console.
  auto cartridge = CartridgeForSaveState(*state);
  if (!cartridge) return Status::Fail(cartridge.message());
  return SimulatedConsole::FromSaveState(std::move(state), cartridge.value(), options);
}

Result<std::unique_ptr<SimulatedConsole>> MakeSimulatedConsole(std::vector<uint8_t> stateBytes,
                                                              const SimulatedConsoleOptions& options) {
  auto state = SaveStateFile::FromBytes(std::move(stateBytes));
  if (!state) return Status::Fail(state.message());
  return MakeSimulatedConsole(std::move(state.value()), options);
}

}  // namespace visograft
