/*
 * Tells which game and build a headerless source holds by looking at its memory. Each first-game
 * build's bounds words must give a range inside the image that holds a face descriptor, and the
 * second game's fixed range is tested the same way. The resulting candidate list feeds naming, a
 * yes-or-no test, the narrowing by the user's --game and --build, and the message shown when no
 * single candidate is left.
 */
#include "textures/state_game.h"

#include <algorithm>

#include "textures/texture_scan.h"

namespace visograft {

namespace {

bool HoldsFaceDescriptor(MemorySource& memory, GameKind game, ScanRange range) {
  // One record is enough to know; the scan stops taking records once its table is full.
  std::vector<TextureRecord> table(1);
  int32_t count = 0;
  // The scan's end state is not looked at: a source that stops answering before the first record
  // leaves count at 0, so the range counts as holding no face.
  ScanForTextures(memory, game, range, table, count);
  return count > 0;
}

}  // namespace

std::string CandidateName(const GameCandidate& candidate) {
  if (candidate.game == GameKind::SecondGame) return "second game";
  return std::string("first game, build ") + BuildName(candidate.build);
}

std::vector<GameCandidate> GameCandidatesFromMemory(MemorySource& memory) {
  std::vector<GameCandidate> candidates;
  // A range that ends past the smaller of the source's memory and the first game's image is
  // rejected before any scan.
  const uint32_t imageEnd = std::min(memory.MemorySize(), MemoryImageSize(GameKind::FirstGame));
  for (GameBuild build : {GameBuild::BuildE, GameBuild::BuildP, GameBuild::BuildOther}) {
    const ScanRange range = ReadFirstGameBounds(memory, build);
    if (range.start < range.end && range.end <= imageEnd && HoldsFaceDescriptor(memory, GameKind::FirstGame, range))
      candidates.push_back({GameKind::FirstGame, build});
  }
  if (HoldsFaceDescriptor(memory, GameKind::SecondGame, {kSecondGameScanStart, kSecondGameScanEnd}))
    candidates.push_back({GameKind::SecondGame, GameBuild::BuildOther});
  return candidates;
}

bool HoldsKnownGame(MemorySource& memory) { return !GameCandidatesFromMemory(memory).empty(); }

std::optional<std::string> NameKnownGame(MemorySource& memory) {
  const std::vector<GameCandidate> candidates = GameCandidatesFromMemory(memory);
  if (candidates.empty()) return std::nullopt;
  return CandidateName(candidates.front());
}

std::vector<GameCandidate> ApplyGameChoice(const std::vector<GameCandidate>& candidates, const GameChoice& choice) {
  // A build always means the first game, even when the game chosen was the second: {second, E}
  // becomes first game, build E.
  const std::optional<GameKind> game = choice.build ? GameKind::FirstGame : choice.game;
  if (!game) return candidates;
  // Full choices are returned even when the memory gave no such candidate.
  if (*game == GameKind::SecondGame) return {{GameKind::SecondGame, GameBuild::BuildOther}};
  if (choice.build) return {{GameKind::FirstGame, *choice.build}};
  // Only a first-game choice without a build gets this far; the result may be empty.
  std::vector<GameCandidate> kept;
  std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept),
               [](const GameCandidate& c) { return c.game == GameKind::FirstGame; });
  return kept;
}

std::string UndecidedGameMessage(const std::vector<GameCandidate>& candidates) {
  std::string text = "The save state carries no ROM header, so its game is told from its memory, and ";
  if (candidates.empty()) {
    text += "no face of either game was found there.";
  } else {
    text += "it could be the ";
    for (size_t i = 0; i < candidates.size(); ++i)
      text += (i == 0 ? "" : i + 1 == candidates.size() ? " or the " : ", the ") + CandidateName(candidates[i]);
    text += ".";
  }
  return text + " Nothing was loaded. Choose the game and build with visograft-cli --game first|second "
                "--build E|P|other before the command.";
}

}  // namespace visograft
