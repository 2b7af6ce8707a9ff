/*
 * Finds whether an extract into a folder would write over or remove one of the command's own
 * files. It first collects the regular files in the folder whose names IsExtractFileName accepts,
 * keyed by device and inode. Each input is then looked up by its identity. Each output is looked
 * up at the end of its chain of links, or by its own name in this folder when it does not exist
 * yet.
 */
#include "cli/extract_clash.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <utility>

#include "app/extract_folder.h"
#include "common/file_identity.h"
#include "common/file_io.h"
#include "common/folder_files.h"

namespace visograft {

namespace fs = std::filesystem;

std::optional<std::string> FindFileInExtractFolder(const std::string& folder, const std::vector<NamedFile>& inputs,
                                                   const std::vector<NamedFile>& outputs) {
  auto files = FolderFiles::Open(folder);
  if (!files) return std::nullopt;  // nothing is in a folder that is not there yet
  auto names = files->Names();
  if (!names) return std::nullopt;
  // Keyed by identity, so an input reached through another path, or through a link to the folder,
  // is still found.
  std::map<std::pair<uint64_t, uint64_t>, std::string> extractFiles;  // by device and inode
  for (const std::string& name : names.value()) {
    if (!IsExtractFileName(name)) continue;
    // A link there is replaced or removed itself, never what it names.
    if (auto entry = files->Entry(name); entry && S_ISREG(entry->st_mode))
      extractFiles[{uint64_t(entry->st_dev), uint64_t(entry->st_ino)}] = name;
  }
  // Null when the path leads to no file, or to a file that is not one of those collected.
  auto findFile = [&](const std::string& path) -> const std::string* {
    auto identity = IdentifyFile(path);
    if (!identity) return nullptr;
    auto found = extractFiles.find({identity->device, identity->inode});
    return found == extractFiles.end() ? nullptr : &found->second;
  };
  // Inputs are checked before outputs, so an input clash is the sentence reported when both kinds
  // exist.
  for (const NamedFile& input : inputs)
    if (const std::string* name = findFile(input.path))
      return input.role + " " + input.path + " lies in " + folder + " as " + *name +
             ", a name that extract writes or removes: move it out of the folder, or extract into another one. "
             "Nothing was written.";
  struct stat folderInfo {};
  // When the folder cannot be stat'ed, for example because it is not made yet, inFolder stays
  // false and only files that already exist can clash.
  const bool folderKnown = ::stat(folder.c_str(), &folderInfo) == 0;
  for (const NamedFile& output : outputs) {
    auto target = ResolveWriteTarget(output.path);
    if (!target) continue;  // the output's own write says what is wrong with it
    const std::string* name = findFile(target.value());
    const fs::path place(target.value());
    struct stat placeFolder {};
    const std::string placeName = place.filename().string();
    // Folders are compared by device and inode, so a path such as "other/../dir" or a link to the
    // folder still matches; a bare file name is looked up in the current folder.
    const bool inFolder = folderKnown && ::stat(place.has_parent_path() ? place.parent_path().c_str() : ".", &placeFolder) == 0 &&
                          placeFolder.st_dev == folderInfo.st_dev && placeFolder.st_ino == folderInfo.st_ino;
    // An output not yet made has no identity, so its name alone decides, compared against the same
    // rule as the folder's files.
    if (name == nullptr && inFolder && IsExtractFileName(placeName)) name = &placeName;
    if (name != nullptr)
      return output.role + " " + output.path + " names " + *name + " in " + folder +
             ", a name that extract writes or removes: name another file for the output. Nothing was written.";
  }
  return std::nullopt;
}

}  // namespace visograft
