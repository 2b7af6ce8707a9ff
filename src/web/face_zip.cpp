/*
 * Builds one zip in which every face of a session is an entry encoded as extract encodes its
 * files, using minizip. It opens the file at path, stamps all entries with the local time it was
 * made, then encodes each face in memory and adds it in turn, reporting progress before each face
 * and once at the end. The first failure returns a Status naming the entry or step, and the
 * guarded handle closes the zip on that early return.
 */
#include "web/face_zip.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "app/session.h"
#include "common/text_format.h"
#include "pictures/picture_format.h"

namespace visograft {

namespace {

// The face's file as extract writes it, in memory.
Result<std::vector<uint8_t>> FaceFile(const TextureRecord& record, FacePictureFormat format) {
  // The format picks the "png" or "bmp" picture format by name, and the record is encoded into
  // memory with it.
  return EncodeTextureFile(*PictureFormatNamed(format == FacePictureFormat::Png ? "png" : "bmp"), record);
}

struct ZipCloser {
  // Closes the zip handle when WriteFaceZip returns early with the zip still open.
  void operator()(void* zip) const { zipClose(zip, nullptr); }
};

}  // namespace

std::string FaceFileName(int face, FacePictureFormat format) {
  return Format("face-%04d.%s", face, format == FacePictureFormat::Png ? "png" : "bmp");
}

Status WriteFaceZip(const Session& session, FacePictureFormat format, const std::string& path, JobControl* job) {
  const std::string cannot = "Cannot make the zip of the faces: ";
  std::unique_ptr<void, ZipCloser> zip(zipOpen(path.c_str(), APPEND_STATUS_CREATE));
  if (!zip) return Status::Fail(cannot + "cannot create " + path + ".");
  // Every entry carries the time the zip was made, as a file written now would.
  zip_fileinfo info{};
  const std::time_t now = std::time(nullptr);
  // tm_year counts from 1900, so 1900 is added, while tm_mon is passed on counting from 0, as
  // minizip's tm_zip also counts it. If localtime fails, the date stays all zero.
  if (const std::tm* local = std::localtime(&now)) {
    info.tmz_date = {uInt(local->tm_sec), uInt(local->tm_min), uInt(local->tm_hour),
                     uInt(local->tm_mday), uInt(local->tm_mon), uInt(local->tm_year + 1900)};
  }
  // A negative count gives no faces, and a count above the table's size stops at
  // kTextureTableSize.
  const int count = std::clamp(session.TextureCount, 0, kTextureTableSize);
  const bool png = format == FacePictureFormat::Png;
  for (int face = 0; face < count; ++face) {
    // For count 3 this reports 0/3, 1/3 and 2/3, and the report after the loop gives 3/3.
    if (job != nullptr) job->Report(uint64_t(face), uint64_t(count));
    auto file = FaceFile(session.TextureTable[face], format);
    if (!file) return Status::Fail(file.message());
    const std::string name = FaceFileName(face, format);
    // PNGs are stored with method 0 and no compression, while bitmaps are deflated at the default
    // level.
    const bool written =
        zipOpenNewFileInZip(zip.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, png ? 0 : Z_DEFLATED,
                            png ? Z_NO_COMPRESSION : Z_DEFAULT_COMPRESSION) == ZIP_OK &&
        zipWriteInFileInZip(zip.get(), file->data(), unsigned(file->size())) == ZIP_OK &&
        zipCloseFileInZip(zip.get()) == ZIP_OK;
    if (!written) return Status::Fail(cannot + "writing " + name + " failed.");
  }
  // release hands the handle over so that ZipCloser does not close it a second time.
  if (zipClose(zip.release(), nullptr) != ZIP_OK) return Status::Fail(cannot + "finishing it failed.");
  if (job != nullptr) job->Report(uint64_t(count), uint64_t(count));
  return {};
}

}  // namespace visograft
