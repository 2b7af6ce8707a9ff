// Turns what a CDib holds (header, bits, palette) into a picture the list can show.
#pragma once

#include <QImage>
#include <string>

namespace visograft {

class CDib;

// Uncompressed bitmaps of 1, 4, 8, 16 (X1R5G5B5, or any colour masks), 24 and 32 bits per
// pixel, stored bottom-up or top-down. A null image for anything else (run-length data, sizes
// beyond kMaxDibSide): the caller leaves that picture blank.
QImage DibToImage(const CDib& dib);

inline constexpr int kMaxDibSide = 8192;

// The thumbnail cell of cache bitmap `path`, drawn at the face's size, rows and columns dropped
// rather than blended. A cache bitmap that is missing or unreadable gives a blank cell.
QImage CacheThumbnail(const std::string& path, int width, int height);

}  // namespace visograft
