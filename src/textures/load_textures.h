// "Load Game Textures": open the source, recognise the game, scan its memory for face textures,
// fill the texture table and the cache bitmaps, and rebuild the thumbnail list.
#pragma once

#include <cstdint>
#include <optional>

#include "app/command_outcome.h"
#include "textures/game_version.h"

namespace visograft {

class FrontEnd;
struct Session;

CommandOutcome LoadGameTextures(Session& session, FrontEnd& frontEnd);

// The scan alone, over the source the session has open: every word of the range is compared
// with the game's descriptors; each match becomes the next record and its cache bitmap.
// Stops taking records when the table is full. False when the console stopped answering: the
// records made until then stay, the one being made is not counted.
bool ScanForTextures(Session& session, FrontEnd& frontEnd, ScanRange range);

// Reads the first game's table bounds at the build's address through the active source.
ScanRange ReadFirstGameBounds(const Session& session, GameBuild build, uint32_t* endAsRead = nullptr);
// The same, but nothing when a read did not reach the console.
std::optional<ScanRange> TryReadFirstGameBounds(const Session& session, GameBuild build, uint32_t* endAsRead = nullptr);

}  // namespace visograft
