// A fresh folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>
#include <cstdint>

namespace visograft::testing {

// Each instance owns its folder for its whole lifetime.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  // Copies are forbidden so that one folder never has two owners that would each remove it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Only builds a path under the folder; it creates no file.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace visograft::testing
