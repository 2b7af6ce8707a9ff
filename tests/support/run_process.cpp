/*
 * Runs a program as a child process with stdin from /dev/null and stdout and stderr sent to files
 * in a temporary folder. It polls for the child's end every 5 ms until a deadline, kills it with
 * SIGKILL if the deadline passes, and then reads both files back into a ProcessResult. The child's
 * environment is the current one, edited by a list of "NAME=VALUE" and "NAME" entries. RunCli and
 * RunCliWithin point this at the command-line program and always drop the inherited VISOGRAFT_LINK
 * first.
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

// posix_spawn takes an explicit environment, so the inherited one is read from here and then
// edited.
extern char** environ;

namespace visograft::testing {

namespace {

ProcessResult RunProcessWithin(std::chrono::milliseconds limit, const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::vector<std::string>& extraEnvironment) {
  // Output goes to files rather than pipes, so a child that prints a lot never stalls on a full
  // pipe while this side only polls for its end.
  TempDir capture;
  const std::string outPath = capture.File("out"), errPath = capture.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With stdin at /dev/null, a child that reads input gets end-of-file at once instead of waiting
  // on the test's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // argv[0] is the program path itself. The pointers stay valid because program and arguments
  // outlive the spawn call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // "NAME=VALUE" sets a variable, "NAME" alone removes it.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  // An inherited entry is dropped when any change names the same variable, whether that change
  // replaces it or removes it. For example, {"HOME=/x"} drops the old HOME and the loop below
  // appends the new one, while {"HOME"} drops it and adds nothing.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    bool changed = false;
    for (const std::string& change : extraEnvironment) changed |= nameOf(change) == nameOf(*entry);
    if (!changed) environment.emplace_back(*entry);
  }
  for (const std::string& change : extraEnvironment)
    if (change.find('=') != std::string::npos) environment.push_back(change);
  std::vector<char*> envp;
  // envp points into environment, so environment must stay alive until posix_spawn has returned.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn reports failure through its return value, not errno. The file actions are
  // destroyed whether or not the spawn succeeded.
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  struct rusage usage {};
  for (;;) {
    // With WNOHANG, wait4 returns 0 while the child still runs and the pid once it has ended,
    // filling usage for maxResidentKiB.
    const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
    if (ended == pid) break;
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) throw std::runtime_error("lost track of " + program);
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that status and usage are filled in and no zombie is left.
      while (wait4(pid, &status, 0, &usage) < 0) {
      }
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal, including one killed at the deadline, reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.maxResidentKiB = usage.ru_maxrss;
  auto out = ReadBytes(outPath), err = ReadBytes(errPath);
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  return result;
}

}  // namespace

// Twenty-four hours stands in for no limit.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& extraEnvironment) {
  return RunProcessWithin(std::chrono::hours(24), program, arguments, extraEnvironment);
}

ProcessResult RunCliWithin(std::chrono::milliseconds limit, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment) {
  // The console link is never inherited: each test names the one it wants.
  std::vector<std::string> environment = {"VISOGRAFT_LINK"};
  // The test's own entries come after the removal. A "VISOGRAFT_LINK=..." from the test still
  // takes effect, because every entry with an '=' is appended after the inherited ones are
  // filtered.
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  return RunProcessWithin(limit, VISOGRAFT_CLI_PATH, arguments, environment);
}

ProcessResult RunCli(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
  return RunCliWithin(std::chrono::hours(24), arguments, extraEnvironment);
}

}  // namespace visograft::testing
