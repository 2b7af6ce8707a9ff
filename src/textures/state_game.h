// Which game and build a source holds when it has no ROM header (mupen64plus and RetroArch states
// carry only the ROM's MD5): told from the memory itself, or chosen by the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memory/memory_source.h"
#include "textures/game_version.h"

namespace visograft {

struct GameCandidate {
  GameKind game = GameKind::FirstGame;
  GameBuild build = GameBuild::BuildOther;  // meaningless for the second game

  bool operator==(const GameCandidate&) const = default;
};

// What the user said, if anything: the command line's --game and --build.
struct GameChoice {
  std::optional<GameKind> game;
  std::optional<GameBuild> build;  // implies the first game
};

// "first game, build E", "second game": how a question or message names a candidate.
std::string CandidateName(const GameCandidate& candidate);

// Every game and build the memory could belong to, in the order first game E, P, other, then the
// second game. A first-game build counts when its bounds words give a range inside the image that
// starts below its end and holds at least one face descriptor; the second game, when its fixed
// range holds one.
std::vector<GameCandidate> GameCandidatesFromMemory(MemorySource& memory);
// Whether the memory holds either game, in any build: what a kind of save state whose memory has
// no fixed place looks for.
bool HoldsKnownGame(MemorySource& memory);
// How a list of running emulators names the game in one's memory: "second game"; nothing when it
// holds neither.
std::optional<std::string> NameKnownGame(MemorySource& memory);

// The candidates left once the user's choice is applied: a full choice (the second game, or the
// first with a build) is taken as it stands; a partial one keeps the candidates that agree with it.
std::vector<GameCandidate> ApplyGameChoice(const std::vector<GameCandidate>& candidates, const GameChoice& choice);

// Why a state without a ROM header was not loaded, and how to choose: none or several candidates.
std::string UndecidedGameMessage(const std::vector<GameCandidate>& candidates);

}  // namespace visograft
