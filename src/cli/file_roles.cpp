#include "cli/file_roles.h"

#include <filesystem>

#include "common/file_identity.h"
#include "common/file_io.h"

namespace visograft {

namespace {

// What a name stands for: a file that exists by its device and inode, whatever links and
// folders lead to it; a file yet to be made by the place it will take.
std::string FileKey(const std::string& path) {
  if (auto identity = IdentifyFile(path))
    return "file " + std::to_string(identity->device) + ":" + std::to_string(identity->inode);
  std::error_code error;
  const std::filesystem::path place = std::filesystem::weakly_canonical(path, error);
  return "place " + (error ? path : place.string());
}

// An output is what a write to it would replace: the end of its chain of links.
std::string OutputKey(const std::string& path) {
  auto target = ResolveWriteTarget(path);
  return FileKey(target ? target.value() : path);
}

}  // namespace

std::optional<std::string> FileRoles::FindClash() const {
  for (size_t i = 0; i < outputs_.size(); ++i) {
    const NamedFile& output = outputs_[i];
    const std::string key = OutputKey(output.path);
    for (const NamedFile& input : inputs_)
      if (FileKey(input.path) == key)
        return output.role + " " + output.path + " names " + input.role + " " + input.path +
               ", which the command reads: name another file for the output. Nothing was written.";
    for (size_t j = 0; j < i; ++j)
      if (OutputKey(outputs_[j].path) == key)
        return output.role + " " + output.path + " names the same file as " + outputs_[j].role + " " +
               outputs_[j].path + ": name another file for one of them. Nothing was written.";
  }
  return std::nullopt;
}

}  // namespace visograft
