// A file written piece by piece that appears under its name only once complete, as the files of
// WriteFileAtomically do: for logs that grow while a command runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

class AtomicFileStream {
 public:
  // Refuses at once, as WriteFileAtomically would, a name it cannot write: a folder, a FIFO or
  // a device, a missing folder. A symbolic link is followed to the file it names.
  static Result<std::unique_ptr<AtomicFileStream>> Open(const std::string& path);
  // Without Commit, the new file is thrown away and the old one stays.
  ~AtomicFileStream();
  AtomicFileStream(const AtomicFileStream&) = delete;
  AtomicFileStream& operator=(const AtomicFileStream&) = delete;

  // Buffered; a failure is kept and reported by Commit.
  void Write(const void* data, size_t size);
  // Puts the complete file in place of the old one, whose mode and owner it keeps. On any
  // failure (a full disk) the old file stays as it was and the reason is given.
  Status Commit();

 private:
  AtomicFileStream(std::string path, std::string target, std::string temporary, int fd);
  bool FlushBuffer();
  void Abandon();

  std::string path_;       // as the user named it, for messages
  std::string target_;     // the file it replaces
  std::string temporary_;  // beside the target until Commit
  int fd_ = -1;
  int error_ = 0;  // the first failed write's errno
  std::vector<uint8_t> buffer_;
};

}  // namespace visograft
