// Whole-file reads with a size limit, and writes that never leave a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

// Reads at most maxBytes from the start of the file. A shorter file gives all its bytes.
Result<std::vector<uint8_t>> ReadFilePrefix(const std::string& path, size_t maxBytes);

// Writes the bytes to a new file beside path, then renames it over path, so that readers see
// either the old file or the complete new one.
Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The text after the last dot of the file name (not of the folders), or "" when it has none.
std::string FileExtension(const std::string& path);
// The file name without its folder and without its last extension.
std::string FileStem(const std::string& path);

// "<path>: <reason>" for the current errno.
std::string DescribeErrno(const std::string& what, const std::string& path);

}  // namespace visograft
