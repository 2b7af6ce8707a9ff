// Writes face-NNNN.bmp (or .png) files while the load is still finding textures. Creating files is what
// takes the time, and the file system does it faster from two threads than from one.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/extract_folder.h"
#include "common/result.h"
#include "pictures/picture_format.h"

namespace visograft {

struct Session;


class FaceWriter {
 public:
  // overwrite: replace and remove face files whatever wrote them (--overwrite). note shows the
  // user a sentence: that the run waits for another extract, which files it kept and why.
  FaceWriter(const Session& session, std::string folder, const PictureFormat& format, bool overwrite,
             std::function<void(const std::string&)> note);
  ~FaceWriter();
  FaceWriter(const FaceWriter&) = delete;
  FaceWriter& operator=(const FaceWriter&) = delete;

  // Record index is complete and will not change any more; records arrive in order from 0.
  void RecordReady(int index);
  // Waits for every ready record to be written, and makes the folder even when none was.
  // Then removes the faces of an earlier extract that this one did not write over and that may
  // go (extract_folder.h), and writes the folder's manifest. The first failure, in index order,
  // if any. Without it, nothing more is created.
  Status Finish();
  // Whether any record was handed over: a load that ended early still leaves faces.
  bool AnyReady();

 private:
  void Work();
  void StopWorkers();
  void OpenFolder();
  Status WriteFace(int index);

  const Session& session_;
  const std::string folderPath_;
  const PictureFormat& format_;
  const bool overwrite_;
  const std::function<void(const std::string&)> note_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int ready_ = 0;       // records 0 to ready_ - 1 may be written
  int claimed_ = 0;     // the next record a worker takes
  bool finished_ = false;
  bool folderOpened_ = false;
  Status folderStatus_;
  std::unique_ptr<ExtractFolder> folder_;
  std::vector<Status> results_;
  std::vector<std::thread> workers_;
};

}  // namespace visograft
