// Where a bitmap object reads from and writes to: a file on disk or bytes in memory, with the
// three things the loader needs of it (read, write, length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

class DibFile {
 public:
  virtual ~DibFile() = default;
  // Reads up to count bytes from the current position; returns how many arrived.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Appends at the current position; false when not all bytes could be written.
  virtual bool Write(const void* bytes, size_t count) = 0;
  // The whole length of the file, wherever the position stands.
  virtual uint64_t GetLength() = 0;
};

class MemoryDibFile : public DibFile {
 public:
  MemoryDibFile() = default;
  explicit MemoryDibFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  bool Write(const void* bytes, size_t count) override;
  uint64_t GetLength() override { return bytes_.size(); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// A file on disk opened for reading. Writing to it is refused: files the user owns are written
// whole through WriteFileAtomically instead.
class DiskDibFile : public DibFile {
 public:
  static Result<DiskDibFile> OpenForReading(const std::string& path);
  DiskDibFile(DiskDibFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  DiskDibFile& operator=(DiskDibFile&&) = delete;
  ~DiskDibFile() override;

  size_t Read(void* buffer, size_t count) override;
  bool Write(const void*, size_t) override { return false; }
  uint64_t GetLength() override;

 private:
  explicit DiskDibFile(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

}  // namespace visograft
