#include "cli/face_writer.h"

#include "app/face_manifest.h"
#include "app/session.h"
#include "common/text_format.h"
#include "pictures/texture_bitmap.h"

namespace visograft {

FaceWriter::FaceWriter(const Session& session, std::string folder, const PictureFormat& format, bool overwrite,
                       std::function<void(const std::string&)> note)
    : session_(session),
      folderPath_(std::move(folder)),
      format_(format),
      overwrite_(overwrite),
      note_(std::move(note)),
      results_(size_t(kTextureTableSize)) {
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

// Called with mutex_ held: the workers wait until the folder is there and locked.
void FaceWriter::OpenFolder() {
  if (folderOpened_) return;
  folderOpened_ = true;
  auto opened = ExtractFolder::Open(
      folderPath_, overwrite_,
      [this] { note_("Another extract is writing into " + folderPath_ + "; waiting for it to finish."); }, note_);
  if (!opened) {
    folderStatus_ = Status::Fail(opened.message());
    return;
  }
  folder_ = std::move(opened.value());
}

bool FaceWriter::AnyReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ready_ > 0;
}

void FaceWriter::RecordReady(int index) {
  if (index < 0 || index >= kTextureTableSize) return;
  std::lock_guard<std::mutex> lock(mutex_);
  OpenFolder();
  if (!folderStatus_) return;
  ready_ = index + 1;
  changed_.notify_all();
}

Status FaceWriter::WriteFace(int index) {
  const TextureRecord& r = session_.TextureTable[index];
  const std::string name = FaceFileName(index, format_);
  auto bytes = EncodeTextureFile(format_, r);
  if (!bytes) return Status::Fail("Cannot write " + folderPath_ + "/" + name + ": " + bytes.message());
  return folder_->WriteFace(name, bytes.value(), FaceManifestRowFor(session_.LoadedGame, index, r, name, bytes.value()));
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
    results_[size_t(index)] = WriteFace(index);
  }
}

Status FaceWriter::Finish() {
  {
    // A load that found nothing still leaves the folder it was asked for.
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFolder();
  }
  StopWorkers();
  if (!folderStatus_) return folderStatus_;
  Status firstFailure;
  for (int i = 0; i < ready_ && firstFailure; ++i) firstFailure = results_[size_t(i)];
  // The manifest lists what was written also when a face failed; the faces of an earlier
  // extract then stay, so that the folder keeps every face of one load.
  auto kept = folder_->Finish(firstFailure.ok());
  folder_.reset();  // the lock goes with it
  if (!kept) return firstFailure ? Status::Fail(kept.message()) : firstFailure;
  for (const std::string& sentence : kept.value()) note_(sentence);
  return firstFailure;
}

}  // namespace visograft
