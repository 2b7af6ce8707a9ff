// Whole-file reads with a size limit, and writes that never leave a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/unique_fd.h"

namespace visograft {

// A regular file opened for reading, and its size when opened.
struct OpenedFile {
  UniqueFd fd;
  uint64_t size = 0;
};
// Opens without ever waiting: anything but a regular file (a FIFO, a device, a folder) is refused
// at once. what, when given, names the file in messages before its path ("the bitmap").
Result<OpenedFile> OpenRegularFile(const std::string& path, const std::string& what = "");
// Reads up to out.size() bytes at offset; gives how many were there (fewer where the file ends).
Result<size_t> ReadAt(int fd, uint64_t offset, std::span<uint8_t> out, const std::string& path);

// Reads at most maxBytes from the start of the file. A shorter file gives all its bytes.
// Anything but a regular file (a FIFO, a device, a folder) is refused without waiting on it.
Result<std::vector<uint8_t>> ReadFilePrefix(const std::string& path, size_t maxBytes);

// Whether a write waits until the new file has reached the disk itself. Files that would be
// costly to lose (a save state, the settings) are flushed; files that are easy to make again
// are left to the system.
enum class Flush { No, ToDisk };

// Writes the bytes to a new file beside path, then renames it over path, so that readers see
// either the old file or the complete new one; on any failure the old file stays as it was and
// no temporary is left. The new file gets the usual permissions (0666 less the umask).
//
// A symbolic link is followed: the file it names is replaced and the link stays a link; a link
// to a file that does not exist yet creates that file. With Flush::ToDisk the new file and then
// its folder are flushed before success is reported, and a flush that fails is a failure.
//
// Temporaries are named TemporaryFileName() beside the file written; a leftover of this pattern
// for the same file whose writing process is gone is removed. Messages say what is wrong in the
// user's terms and are meant to be shown as they are.
Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Flush flush = Flush::No);

// As WriteFileAtomically, but an existing file is never replaced: where path already names a
// file (one made by another program meanwhile included), nothing is written and the failure
// says so. For files made once and then left to the user.
Status CreateFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Flush flush = Flush::No);

// The file a write to path would replace or create: path itself, or the end of its chain of
// symbolic links. A failure says, as WriteFileAtomically would, why path cannot be written.
Result<std::string> ResolveWriteTarget(const std::string& path);

// The name of a temporary for the file named fileName (without folder): ".NAME.visograft-PID-N.tmp".
std::string TemporaryFileName(const std::string& fileName, long pid, unsigned long number);

// "Cannot write PATH: <what is wrong>." for a write to path that failed with the errno value
// error, in the user's terms where the system's text would mislead.
std::string DescribeWriteFailure(const std::string& path, int error);

// The text after the last dot of the file name (not of the folders), or "" when it has none.
std::string FileExtension(const std::string& path);
// The file name without its folder and without its last extension.
std::string FileStem(const std::string& path);

// "<path>: <reason>" for the current errno.
std::string DescribeErrno(const std::string& what, const std::string& path);

}  // namespace visograft
