#include "common/file_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace visograft {

void KeepModeAndOwner(int newFd, int folderFd, const std::string& name) {
  struct stat old {};
  struct stat mine {};
  if (::fstatat(folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) return;
  if (::fstat(newFd, &mine) != 0) return;
  // The owner first: a change of owner clears the set-user bit that the mode may put back.
  const bool ownerKept = mine.st_uid == old.st_uid || ::fchown(newFd, old.st_uid, gid_t(-1)) == 0;
  const bool groupKept = mine.st_gid == old.st_gid || ::fchown(newFd, uid_t(-1), old.st_gid) == 0;
  mode_t mode = old.st_mode & 07777;
  if (!groupKept) mode = (mode & ~mode_t(S_IRWXG)) | ((mode & S_IRWXO) << 3);
  if (!ownerKept || !groupKept) mode &= ~mode_t(S_ISUID | S_ISGID);
  (void)::fchmod(newFd, mode);
}

}  // namespace visograft
