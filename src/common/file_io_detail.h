// The two ways WriteFileAtomically makes its new file. Every file system of a test machine can
// make an unnamed file, so tests choose the named way directly to reach it. The pieces of the
// write path that the other writers of whole files (a stream, files in a locked folder) share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/file_io.h"
#include "common/result.h"
#include "common/unique_fd.h"

namespace visograft::detail {

enum class NewFileKind {
  UnnamedFirst,  // an unnamed file (O_TMPFILE), named once complete; the named way where unsupported
  NamedOnly,     // a named temporary from the start
};

// What becomes of a file already at the path: replaced (WriteFileAtomically), or kept and the
// write refused (CreateFileAtomically).
enum class Existing { Replace, Keep };

Status WriteFileAtomicallyAs(NewFileKind kind, const std::string& path, std::span<const uint8_t> bytes, Flush flush,
                             Existing existing = Existing::Replace);

// A name for a temporary of fileName (without folder) that no other write of this process uses.
std::string NextTemporaryName(const std::string& fileName);
// A new temporary beside target, open for writing, its path in temporary; none, with errno
// set, when it cannot be made.
UniqueFd OpenTemporaryBeside(const std::string& target, std::string& temporary);
// Removes the temporaries for target that writers since gone have left behind.
void RemoveLeftoverTemporaries(const std::string& target);
// Every byte, or false with errno set.
bool WriteAll(int fd, std::span<const uint8_t> bytes);

}  // namespace visograft::detail
