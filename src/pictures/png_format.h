// PNG as a picture kind: any PNG (png_reader.h) read to fit a face; a face written as an indexed
// PNG of its own palette (png_writer.h).
#pragma once

#include "pictures/picture_format.h"

namespace visograft {

const PictureFormat& PngPictureFormat();

}  // namespace visograft
