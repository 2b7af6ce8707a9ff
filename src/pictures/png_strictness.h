// What a PNG must not hold beyond its picture, checked after the library has read it: more
// compressed pixel data than the picture takes, bytes after the end of the compressed stream,
// a transparency table longer than the palette. Readers disagree on such files (one drops the
// whole table, another keeps part of it), so they are refused rather than guessed at.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.h"

namespace visograft {

// The file must be one the library has decoded whole (every chunk's length and checksum
// checked). A failure says, in a sentence, what the file holds beyond its picture.
Status CheckNothingBeyondThePicture(std::span<const uint8_t> file);

}  // namespace visograft
