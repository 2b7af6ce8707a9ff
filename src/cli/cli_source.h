// Opening the SOURCE of a command: a save state, or the console on the link.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "cli/file_roles.h"

namespace visograft {

struct Session;
class LinkedConsole;

// Everything one command works with; the load's state lives as long as the command.
class CliSourceContext {
 public:
  explicit CliSourceContext(const CliOptions& options);
  // Finishes the command if Finish was not called.
  ~CliSourceContext();

  // Runs the load of the named source. Nothing when loaded; else the exit status to end with.
  // Before anything is opened or written, refuses outputs that name an input or each other:
  // the link's files and those a command adds to roles().
  std::optional<int> Load(const std::string& source);

  // Ends the command with the given exit status: closes the wire log and, with --sim-out,
  // writes the simulated console's memory out as a save state. A file that cannot be written
  // turns a success into a failure.
  int Finish(int exitStatus);

  Session& session() { return *session_; }
  CliFrontEnd& frontEnd() { return frontEnd_; }
  FileRoles& roles() { return roles_; }

 private:
  std::optional<int> LoadConsole();
  // A running emulator: pid:, retroarch, gdb: or running.
  std::optional<int> LoadLive(const std::string& word);
  std::optional<int> RefuseClashingFiles();

  const CliOptions& options_;
  std::unique_ptr<Session> session_;
  CliFrontEnd frontEnd_;
  FileRoles roles_;
  LinkedConsole* console_ = nullptr;  // owned by the session once opened
  bool finished_ = false;
};

}  // namespace visograft
