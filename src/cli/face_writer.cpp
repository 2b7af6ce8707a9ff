#include "cli/face_writer.h"

#include <filesystem>

#include "app/save_as_bitmap.h"
#include "app/session.h"
#include "common/text_format.h"
#include "pictures/texture_bitmap.h"

namespace visograft {

FaceWriter::FaceWriter(const Session& session, std::string folder, FaceFormat format)
    : session_(session), folder_(std::move(folder)), format_(format), results_(size_t(kTextureTableSize)) {
  for (int i = 0; i < 2; ++i) workers_.emplace_back([this] { Work(); });
}

FaceWriter::~FaceWriter() { StopWorkers(); }

void FaceWriter::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
}

Status FaceWriter::CreateFolder() {
  std::error_code made;
  std::filesystem::create_directories(folder_, made);
  if (made) return Status::Fail("Cannot create the folder " + folder_ + ": " + made.message() + ".");
  return {};
}

void FaceWriter::RecordReady(int index) {
  if (index < 0 || index >= kTextureTableSize) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!folderMade_) {
    folderStatus_ = CreateFolder();
    folderMade_ = true;
  }
  if (!folderStatus_) return;
  ready_ = index + 1;
  changed_.notify_all();
}

void FaceWriter::Work() {
  for (;;) {
    int index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return claimed_ < ready_ || finished_; });
      if (claimed_ >= ready_) return;  // finished, and nothing left to write
      index = claimed_++;
    }
    const TextureRecord& r = session_.TextureTable[index];
    results_[size_t(index)] =
        format_ == FaceFormat::Png
            ? WriteTexturePng(r, folder_ + Format("/face-%04d.png", index))
            : WriteTextureBitmap(r.width, r.height, 16, r.texels, r.palette,
                                 folder_ + Format("/face-%04d.bmp", index), r.format);
  }
}

Status FaceWriter::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A load that found nothing still leaves the folder it was asked for.
    if (!folderMade_) {
      folderStatus_ = CreateFolder();
      folderMade_ = true;
    }
  }
  StopWorkers();
  if (!folderStatus_) return folderStatus_;
  for (int i = 0; i < ready_; ++i)
    if (!results_[size_t(i)]) return results_[size_t(i)];
  return {};
}

}  // namespace visograft
