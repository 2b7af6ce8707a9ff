// Which file on disk a name stands for, and whether it is still the file it was: two names are
// the same file when they lead to the same device and inode, whatever their text.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"

namespace visograft {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  // Equal identities: the same file, unchanged as far as its size and modification time tell.
  bool operator==(const FileIdentity&) const = default;
  // The same file, whatever has happened to its contents.
  bool SameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// The identity of the file path names, following symbolic links.
Result<FileIdentity> IdentifyFile(const std::string& path);
// The identity of an open file.
Result<FileIdentity> IdentifyOpenFile(int fd);

// Whether both names lead to one file on disk. A name that leads to no file is nobody's twin.
bool SameFileOnDisk(const std::string& a, const std::string& b);

}  // namespace visograft
