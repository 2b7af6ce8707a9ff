// Starting an emulator so that this program may read its memory later. Where Yama's ptrace_scope
// is 1 a program may read only the processes it started, and this program's later runs did not
// start the emulator; but a process may name, for itself, who may read it: the emulator names
// any process of the user (PR_SET_PTRACER_ANY) before it becomes the emulator.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

// Starts command (a program, found on PATH as a shell would, and its arguments) in a session of
// its own, to run on after this program ends; its pid, or why it did not start.
Result<pid_t> LaunchEmulator(const std::vector<std::string>& command);

}  // namespace visograft
