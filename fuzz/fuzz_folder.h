// A private folder for a fuzz target that must put its input in a file: in memory where the
// system offers it, and gone with the process, whichever way the run ends normally.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace visograft {

inline std::string MakeFuzzFolder(const std::string& purpose) {
  const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string folder = base + "/visograft-" + purpose + "-fuzz-" + std::to_string(::getpid());
  ::mkdir(folder.c_str(), 0700);
  static const std::string removed = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removed, ignored);
  });
  return folder;
}

}  // namespace visograft
