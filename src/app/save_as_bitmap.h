// The small commands on the found textures: save one as a bitmap, and clear the cache on exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_outcome.h"

namespace visograft {

class FrontEnd;
struct Session;

// Writes the texture at the list's selection mark to a file the user chooses, of the picture kind
// its name ends in, spelled exactly (pictures/picture_format.h): "png" gets an indexed PNG of the
// texture's own palette; "bmp" and any other name a bitmap byte for byte what its cache bitmap
// holds. Says so when the file cannot be written.
CommandOutcome SaveAsBitmap(Session& session, FrontEnd& frontEnd);
// The same for record to path, without a dialog.
CommandOutcome SaveTextureAsBitmap(Session& session, FrontEnd& frontEnd, int record, const std::string& path);

// Deletes the cache bitmaps of the current load; the table stays as it is.
void RemoveCacheFiles(const Session& session);

}  // namespace visograft
