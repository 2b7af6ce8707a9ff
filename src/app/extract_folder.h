// The folder extract (and the window's Save All Faces) writes into, owned for the run: it is
// locked against a second writer, and a file in it is replaced or removed only when the
// faces.tsv of an earlier run vouches for it (written by that run and unchanged since) or the
// user said to overwrite. Every other file is kept, and the run says which and why.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/face_manifest.h"
#include "common/folder_files.h"
#include "common/result.h"
#include "pictures/picture_format.h"

namespace visograft {

// The number N of a name face-NNNN.bmp or face-NNNN.png, exactly; nothing for any other name.
std::optional<int> FaceFileNumber(const std::string& name);
// The name a face's picture of that format gets: face-NNNN.bmp, face-NNNN.png.
std::string FaceFileName(int face, const PictureFormat& format);
// A name extract writes or removes: a face's picture, or the manifest.
bool IsExtractFileName(const std::string& name);

class ExtractFolder {
 public:
  // Makes the folder where it is missing, opens it, takes its lock (calling beforeWaiting if
  // another extract holds it), and reads the manifest of the earlier extract there. Notes for
  // the user (a manifest that cannot be read) go to note.
  static Result<std::unique_ptr<ExtractFolder>> Open(const std::string& path, bool overwrite,
                                                     const std::function<void()>& beforeWaiting,
                                                     const std::function<void(const std::string&)>& note);

  // Writes a face's picture under its name, unless a file there must be kept. The row describes
  // the picture; it goes into the manifest when the picture is written. Safe from several threads.
  Status WriteFace(const std::string& name, std::span<const uint8_t> bytes, FaceManifestRow row);

  // After the last face: removes the faces of earlier extracts that this one did not write and
  // that may go (with removeEarlier; else they stay, listed), writes the new manifest, and gives
  // the sentences that say which files were kept and why (none when every file could go).
  Result<std::vector<std::string>> Finish(bool removeEarlier);

 private:
  enum class Verdict { Free, Replace, KeepChanged, KeepUnlisted, KeepLink, KeepOther, KeepFolder, KeepUnreadable };
  ExtractFolder(FolderFiles files, bool overwrite) : files_(std::move(files)), overwrite_(overwrite) {}
  Verdict Judge(const std::string& name) const;
  void RecordKept(const std::string& name, Verdict verdict);

  FolderFiles files_;
  const bool overwrite_;
  std::map<std::string, FaceManifestRow> earlier_;  // the earlier manifest's rows, by file name
  std::mutex mutex_;
  std::set<std::string> written_;
  std::vector<FaceManifestRow> rows_;
  std::map<std::string, Verdict> kept_;
  // Nothing was in the folder once it was locked: a face's name is tried as free before it is
  // looked at, which the write itself checks.
  bool emptyWhenLocked_ = false;
};

}  // namespace visograft
