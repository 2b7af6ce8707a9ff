// Windows bitmaps as a picture kind: any bitmap the thumbnail loader takes, of 1, 4, 8, 16, 24 or
// 32 bits per pixel (plain, run-length or bit fields, bottom-up or top-down), read to fit a face;
// a face written as the cache bitmaps are (texture_bitmap.h).
#pragma once

#include "pictures/picture_format.h"

namespace visograft {

const PictureFormat& BmpPictureFormat();

}  // namespace visograft
