#include "cli/face_writer.h"

#include <filesystem>
#include <optional>

#include "app/session.h"
#include "common/text_format.h"

namespace visograft {

namespace {

namespace fs = std::filesystem;

// The number N of a name face-NNNN.EXT, EXT a picture kind's name (bmp, png), exactly; nothing for
// any other name.
std::optional<int> FaceNumber(const std::string& name, std::string& extension) {
  if (name.size() < 11 || name.compare(0, 5, "face-") != 0 || name[9] != '.') return std::nullopt;
  int number = 0;
  for (size_t i = 5; i < 9; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  extension = name.substr(10);
  if (!PictureFormatNamed(extension)) return std::nullopt;
  return number;
}

// Why the folder cannot be made, where the system's own words would mislead ("File exists"
// for a link to nowhere, "Not a directory" for a file on the way); "" otherwise.
std::string WhyNoFolder(const std::string& folder) {
  std::error_code error;
  const fs::file_status itself = fs::symlink_status(folder, error);
  if (fs::is_symlink(itself)) {
    const fs::file_status named = fs::status(folder, error);
    const std::string target = fs::read_symlink(folder, error).string();
    if (!fs::exists(named)) return "it is a symbolic link to " + target + ", which does not exist";
    if (!fs::is_directory(named)) return "it is a symbolic link to " + target + ", which is a file, not a folder";
    return "";
  }
  if (fs::exists(itself) && !fs::is_directory(itself)) return "it is a file, not a folder";
  fs::path way;
  for (const fs::path& part : fs::path(folder).parent_path()) {
    way /= part;
    const fs::file_status status = fs::status(way, error);
    if (fs::exists(status) && !fs::is_directory(status)) return way.string() + " is a file, not a folder";
  }
  return "";
}

}  // namespace

FaceWriter::FaceWriter(const Session& session, std::string folder, const PictureFormat& format)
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
  if (!made) return {};
  const std::string why = WhyNoFolder(folder_);
  return Status::Fail("Cannot create the folder " + folder_ + ": " + (why.empty() ? made.message() : why) + ".");
}

Status FaceWriter::RemoveStaleFaces(int written) const {
  std::error_code error;
  for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::string extension;
    const std::optional<int> number = FaceNumber(name, extension);
    if (!number || (*number < written && extension == format_.Name())) continue;
    // A folder of that name is the user's, not a face.
    std::error_code kind;
    if (entry->is_directory(kind) && !entry->is_symlink(kind)) continue;
    std::error_code removed;
    if (!fs::remove(entry->path(), removed) && removed)
      return Status::Fail("Cannot remove " + entry->path().string() + ", a face of an earlier extract: " +
                          removed.message() + ". The folder mixes faces of two loads.");
  }
  if (error)
    return Status::Fail("Cannot look for faces of an earlier extract in " + folder_ + ": " + error.message() + ".");
  return {};
}

bool FaceWriter::AnyReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ready_ > 0;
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
    const std::string name = Format("/face-%04d.", index) + std::string(format_.Name());
    results_[size_t(index)] = WriteTextureFile(format_, r, folder_ + name);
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
  return RemoveStaleFaces(ready_);
}

}  // namespace visograft
