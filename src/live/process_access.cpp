/*
 * Gathers what the system says about a process and about this program, and turns a failed access
 * to that process into advice. FactsAbout collects the process name, whether its owner differs
 * from this program's effective user, the Yama setting, and this program's own path.
 * RefusalSentence then picks one sentence from the error and those facts. The smaller /proc
 * readers are also called directly by the process-memory source.
 */
#include "live/process_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "common/unique_fd.h"

namespace visograft {

namespace {

// An unreadable file and an empty one both give "", which callers treat as unknown.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return "";
  return line;
}

std::string SetcapLine(const ProcessFacts& facts) {
  // Without this program's path, the command names visograft-cli so it is still complete.
  const std::string tool = facts.toolPath.empty() ? "visograft-cli" : facts.toolPath;
  return "sudo setcap cap_sys_ptrace=eip " + tool;
}

}  // namespace

std::optional<int> ReadYamaScope() {
  const std::string line = ReadFirstLine("/proc/sys/kernel/yama/ptrace_scope");
  // getline has already dropped the newline. Only one or two digits are accepted; anything else is
  // treated as no Yama.
  if (line.empty() || line.size() > 2) return std::nullopt;
  int scope = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    scope = scope * 10 + (c - '0');
  }
  return scope;
}

int ReadProcFile(const std::string& path, std::string& text) {
  text.clear();
  // Reads until read returns 0 rather than asking the file's size first. On an error, text keeps
  // what arrived before it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return errno;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    text.append(buffer, size_t(got));
  }
}

std::string ProgramName(pid_t pid) { return ReadFirstLine("/proc/" + std::to_string(pid) + "/comm"); }

std::string NameProcess(pid_t pid, const std::string& program) {
  std::string text = "pid " + std::to_string(pid);
  if (!program.empty()) text += " (" + program + ")";
  return text;
}

ProcessFacts FactsAbout(pid_t pid) {
  ProcessFacts facts;
  facts.pid = pid;
  facts.program = ProgramName(pid);
  struct stat info {};
  // When stat fails, otherUser stays false and the refusal falls through to the later causes.
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0) facts.otherUser = info.st_uid != ::geteuid();
  facts.yamaScope = ReadYamaScope();
  char path[4096];
  // readlink writes no terminating zero, so only length bytes are taken. A failure leaves toolPath
  // empty.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) facts.toolPath.assign(path, size_t(length));
  return facts;
}

std::string RefusalSentence(int error, const ProcessFacts& facts, const std::string& what) {
  const std::string process = NameProcess(facts.pid, facts.program);
  // A process that has gone is reported as such before any reasoning about permissions.
  if (error == ESRCH || error == ENOENT)
    return "No process with " + process + " is running (it may have ended): check the number, or load again.";
  if (error != EPERM && error != EACCES)
    return "The system gave an error when this program tried to " + what + " " + process + ": " + std::strerror(error) +
           ".";

  const std::string refused = "Linux did not let this program " + what + " " + process + ": ";
  // The other-user rule is checked before Yama, so a refusal across users is never put down to
  // ptrace_scope.
  if (facts.otherUser)
    return refused +
           "it runs as another user, and a program may read only its own user's processes. Run the emulator "
           "as yourself, or let this program read any process: " +
           SetcapLine(facts) + ".";
  if (facts.yamaScope == 1)
    return refused +
           "Yama's ptrace_scope is 1, which lets a program read only the processes it started itself. To "
           "allow it until the next restart: sudo sysctl kernel.yama.ptrace_scope=0; for this program alone: " +
           SetcapLine(facts) + "; or start the emulator through this program: visograft-cli launch -- EMULATOR ARGS...";
  if (facts.yamaScope == 2)
    return refused +
           "Yama's ptrace_scope is 2, which lets only a program with the cap_sys_ptrace capability read "
           "another process. To allow it: " +
           SetcapLine(facts) + ", or lower the setting: sudo sysctl kernel.yama.ptrace_scope=0.";
  // Scope 0 and a missing Yama value both fall through to the last sentence.
  if (facts.yamaScope && *facts.yamaScope >= 3)
    return refused +
           "Yama's ptrace_scope is 3, which forbids every program to read another process until the system "
           "restarts with a lower setting (kernel.yama.ptrace_scope in /etc/sysctl.d).";
  return refused +
         "the emulator may have made itself unreadable (a sandbox such as Flatpak or Snap, or a set-user-ID "
         "program), or a security module forbids it. Run the emulator outside its sandbox, or let this "
         "program read any process: " +
         SetcapLine(facts) + ".";
}

}  // namespace visograft
