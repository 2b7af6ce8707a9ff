// Opening the SOURCE of a command: a save state, or the console on the link.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"

namespace visograft {

struct Session;

// Everything one command works with; the load's state lives as long as the command.
class CliSourceContext {
 public:
  explicit CliSourceContext(const CliOptions& options);
  ~CliSourceContext();

  // Runs the load of the named source. Nothing when loaded; else the exit status to end with.
  std::optional<int> Load(const std::string& source);

  Session& session() { return *session_; }
  CliFrontEnd& frontEnd() { return frontEnd_; }

 private:
  const CliOptions& options_;
  std::unique_ptr<Session> session_;
  CliFrontEnd frontEnd_;
};

}  // namespace visograft
