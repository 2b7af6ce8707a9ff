// The files a command reads and the files it writes, told apart by the file on disk rather than
// by the text of their names: an output that is one of the inputs would destroy it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace visograft {

struct NamedFile {
  std::string role;  // as the user would say it: "--wire-log", "the bitmap"
  std::string path;
};

class FileRoles {
 public:
  void AddInput(std::string role, std::string path) { inputs_.push_back({std::move(role), std::move(path)}); }
  void AddOutput(std::string role, std::string path) { outputs_.push_back({std::move(role), std::move(path)}); }

  // The sentence to refuse the command with when an output is one of the inputs or another
  // output; nothing when every output is a file of its own.
  std::optional<std::string> FindClash() const;

 private:
  std::vector<NamedFile> inputs_;
  std::vector<NamedFile> outputs_;
};

}  // namespace visograft
