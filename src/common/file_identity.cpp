/*
 * Builds FileIdentity values from stat results, either from a path (following links) or from an
 * open descriptor. SameFileOnDisk compares only device and inode, so size and time play no part
 * there.
 */
#include "common/file_identity.h"

#include <sys/stat.h>

#include "common/file_io.h"

namespace visograft {

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.inode = static_cast<uint64_t>(info.st_ino);
  identity.size = static_cast<int64_t>(info.st_size);
  identity.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  identity.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  return identity;
}

}  // namespace

Result<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat info {};
  // A missing file fails here too, which callers take to mean that the name leads to no file yet.
  if (::stat(path.c_str(), &info) != 0) return Result<FileIdentity>::Fail(DescribeErrno("Cannot open", path));
  return IdentityOf(info);
}

Result<FileIdentity> IdentifyOpenFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Result<FileIdentity>::Fail(DescribeErrno("Cannot read", "an open file"));
  return IdentityOf(info);
}

bool SameFileOnDisk(const std::string& a, const std::string& b) {
  auto first = IdentifyFile(a);
  auto second = IdentifyFile(b);
  // When either name fails to resolve, the answer is false, even if both texts name the same
  // missing place.
  return first && second && first->SameFileAs(second.value());
}

}  // namespace visograft
