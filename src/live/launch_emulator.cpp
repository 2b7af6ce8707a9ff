#include "live/launch_emulator.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"

namespace visograft {

namespace {

// What the processes between fork and exec tell the caller through the pipe: the emulator's pid,
// or the error that kept it from starting.
struct Report {
  char kind;  // 'P' pid, 'E' error
  int value;
};

void Tell(int fd, char kind, int value) {
  const Report report{kind, value};
  // Nothing can be done between fork and exec when the pipe will not take it.
  [[maybe_unused]] const ssize_t written = ::write(fd, &report, sizeof report);
}

}  // namespace

Result<pid_t> LaunchEmulator(const std::vector<std::string>& command) {
  if (command.empty() || command.front().empty())
    return Result<pid_t>::Fail("Name the emulator to start, and its arguments.");
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return Result<pid_t>::Fail(std::string("Cannot start the emulator: ") + std::strerror(errno) + ".");
  UniqueFd reader(ends[0]), writer(ends[1]);
  // Two forks: the emulator is no child of this program, which may run on for long (the window)
  // and would otherwise have to wait for it.
  const pid_t middle = ::fork();
  if (middle < 0) return Result<pid_t>::Fail(std::string("Cannot start the emulator: ") + std::strerror(errno) + ".");
  if (middle == 0) {
    ::setsid();
    const pid_t emulator = ::fork();
    if (emulator == 0) {
      // Fails only without Yama, where nothing needs allowing.
      ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
      ::execvp(argv[0], argv.data());
      Tell(writer.get(), 'E', errno);
      ::_exit(127);
    }
    Tell(writer.get(), emulator < 0 ? 'E' : 'P', emulator < 0 ? errno : int(emulator));
    ::_exit(0);
  }
  writer.reset();
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes when the emulator's program replaces it, or when it gave up.
  pid_t emulator = 0;
  int error = 0;
  Report report{};
  for (ssize_t got; (got = ::read(reader.get(), &report, sizeof report)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got != ssize_t(sizeof report)) break;
    if (report.kind == 'P') emulator = pid_t(report.value);
    if (report.kind == 'E') error = report.value;
  }
  if (error != 0 || emulator <= 0)
    return Result<pid_t>::Fail("Cannot start " + command.front() + ": " + std::strerror(error != 0 ? error : ECHILD) +
                               ".");
  return emulator;
}

}  // namespace visograft
