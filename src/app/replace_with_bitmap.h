// "Replace With Bitmap": put a bitmap of the user's in place of the texture at the selection mark.
#pragma once

#include <string>

#include "app/command_outcome.h"
#include "record/texture_record.h"

namespace visograft {

class FrontEnd;
struct Session;

// The dialog script: the selection mark, then the bitmap or PNG chosen in the open dialog. A name
// not ending in ".bmp" or ".png" (in any case) is not taken, without a word.
CommandOutcome ReplaceWithBitmap(Session& session, FrontEnd& frontEnd);

// A name the window's import takes: ending in ".bmp" or ".png", in any case.
bool IsFacePictureName(const std::string& path);

// Whether the picture at path (a name the window's import takes) replaces the record as it is,
// without a refusal: the right size and no more colours than its palette.
bool FitsFaceExactly(const TextureRecord& record, const std::string& path);

// The import itself: checks the bitmap (or, for a name ending in ".png", the PNG) at path
// against record and, when it fits, puts it in the record's place and marks the record changed. A refusal is shown through the front end.
CommandOutcome ReplaceTextureWithBitmap(Session& session, FrontEnd& frontEnd, int record, const std::string& path);

}  // namespace visograft
