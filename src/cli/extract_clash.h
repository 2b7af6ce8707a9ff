// Whether an extract would write over or remove one of the command's own files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/file_roles.h"

namespace visograft {

// The sentence to refuse an extract into folder with, when one of the files it reads, or another
// output of the command, is a file there that the extract would write or remove; nothing when
// none is. Nothing is made or changed.
std::optional<std::string> FindFileInExtractFolder(const std::string& folder, const std::vector<NamedFile>& inputs,
                                                   const std::vector<NamedFile>& outputs);

}  // namespace visograft
