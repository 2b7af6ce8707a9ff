// Why the system refuses another process's memory, told as sentences a user can act on: which
// rule said no (the user's own processes only; Yama's ptrace_scope), and how to allow it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace visograft {

// What decides the wording of a refusal.
struct ProcessFacts {
  pid_t pid = 0;
  std::string program;           // its name as the system shows it, "" when unknown
  bool otherUser = false;        // it runs as another user than this program
  std::optional<int> yamaScope;  // kernel.yama.ptrace_scope; nothing without Yama
  std::string toolPath;          // this program's file, for the setcap line
};

// The facts about a running process, as far as the system tells them.
ProcessFacts FactsAbout(pid_t pid);
// kernel.yama.ptrace_scope, or nothing when the kernel has no Yama.
std::optional<int> ReadYamaScope();
// The program name of a process (/proc/PID/comm), "" when it cannot be read.
std::string ProgramName(pid_t pid);
// The whole of a file under /proc into text: 0, or the error that stopped it.
int ReadProcFile(const std::string& path, std::string& text);
// "pid 4242 (mupen64plus)", or "pid 4242" without a name.
std::string NameProcess(pid_t pid, const std::string& program);

// The sentence for an error the system gave when this program tried to read or write the
// memory of a process, or to read its list of mappings. what completes "this program tried to":
// "read the memory of", "write into the memory of".
std::string RefusalSentence(int error, const ProcessFacts& facts, const std::string& what);

}  // namespace visograft
