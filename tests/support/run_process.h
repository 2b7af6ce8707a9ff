// Runs a program to its end and captures what it printed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace visograft::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  bool timedOut = false;  // killed at the time limit
  long maxResidentKiB = 0;  // the most memory the program held at once
  std::string out;
  std::string err;
};

// extraEnvironment: "NAME=VALUE" sets a variable for the program, "NAME" alone removes it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& extraEnvironment = {});

// visograft-cli of this build, without an inherited VISOGRAFT_LINK.
ProcessResult RunCli(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {});

// The same, killed once it has run for limit: for runs that a regression would leave waiting
// forever (on a FIFO, say), so that the test fails instead of hanging.
ProcessResult RunCliWithin(std::chrono::milliseconds limit, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment = {});

}  // namespace visograft::testing
