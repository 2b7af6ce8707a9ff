// Every face of a load in one zip file, each entry named and made as the command-line extract
// names and writes its files, for the page's "Download All Faces".
#pragma once

#include <string>

#include "common/job_control.h"
#include "common/result.h"

namespace visograft {

struct Session;

enum class FacePictureFormat { Bmp, Png };

// "face-NNNN.bmp" or "face-NNNN.png".
std::string FaceFileName(int face, FacePictureFormat format);

// Writes the zip to path (a new file). Bitmaps are deflated; PNGs, deflated already, are stored.
// job hears the faces done of all. The first face that cannot be made, or a write that fails,
// ends it with the reason.
Status WriteFaceZip(const Session& session, FacePictureFormat format, const std::string& path, JobControl* job);

}  // namespace visograft
