// The two ways WriteFileAtomically makes its new file. Every file system of a test machine can
// make an unnamed file, so tests choose the named way directly to reach it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/file_io.h"
#include "common/result.h"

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

}  // namespace visograft::detail
