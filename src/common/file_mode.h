// The mode and owner of a file that a new file replaces, carried over to the new one as editors'
// safe saves do: a private file stays private, and another user's file stays theirs where the
// system allows it.
#pragma once

#include <string>

namespace visograft {

// Gives the open file newFd the permission bits, owner and group of the regular file `name`
// (relative to folderFd; AT_FDCWD for a path), which newFd is about to replace; nothing when
// there is no regular file of that name. An owner or group that cannot be given (only root may
// give a file away) stays ours; then no one gains access through the change: the group gets no
// more than others had, and the set-user and set-group bits are dropped.
void KeepModeAndOwner(int newFd, int folderFd, const std::string& name);

}  // namespace visograft
