// The files of one folder, reached through the folder's own descriptor: a name is only ever the
// entry of that name in this folder (a symbolic link there is replaced or removed as a link,
// never followed out of it), and the folder stays the one opened whatever happens to its path.
// For a command that writes many files into a folder it was given, and must own it for the run.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/unique_fd.h"

namespace visograft {

class FolderFiles {
 public:
  // Opens the folder at path; links on the path itself are followed, as the user named it.
  static Result<FolderFiles> Open(const std::string& path);

  const std::string& path() const { return path_; }
  // path/name, for messages.
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // Takes the folder's lock for as long as this object lives; a second program that asks for it
  // meanwhile waits. beforeWaiting is called once when it has to wait. A file system that
  // cannot lock (some network ones) gives no lock and no error.
  void Lock(const std::function<void()>& beforeWaiting);

  // What the entry of that name is, without following a link; nothing when there is none.
  std::optional<struct stat> Entry(const std::string& name) const;
  // Every name in the folder but "." and "..".
  Result<std::vector<std::string>> Names() const;

  // The bytes of the regular file of that name, refused when larger than maxBytes. A link, a
  // FIFO or a device is refused without being opened for long or waited on.
  Result<std::vector<uint8_t>> ReadFile(const std::string& name, size_t maxBytes) const;

  enum class WhenTaken { Replace, Refuse };
  // Writes a new file under that name, complete or not at all. What is there already (a file or
  // a link, itself) is replaced, keeping a file's mode and owner; or, with Refuse, left as it is
  // and the write refused with taken set.
  Status WriteFile(const std::string& name, std::span<const uint8_t> bytes, WhenTaken whenTaken,
                   bool* taken = nullptr) const;
  // Removes the entry of that name (a link itself, never what it names); not a folder.
  Status Remove(const std::string& name) const;

 private:
  FolderFiles(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  Status WriteThroughNamedTemporary(const std::string& name, std::span<const uint8_t> bytes, WhenTaken whenTaken,
                                    bool* taken) const;
  Status Place(const std::string& temporary, const std::string& name, WhenTaken whenTaken, bool* taken) const;

  std::string path_;
  UniqueFd fd_;
};

}  // namespace visograft
