// The commands of visograft-cli. Each returns the process's exit status.
#pragma once

#include "cli/cli_options.h"

namespace visograft {

int RunInfo(const CliOptions& options);
int RunList(const CliOptions& options);
int RunExtract(const CliOptions& options);
int RunSample(const CliOptions& options);
// launch -- EMULATOR ARGS...: starts an emulator so that a later run may read its memory.
int RunLaunch(const std::vector<std::string>& words);
int RunReplace(const CliOptions& options);

// Prints "visograft-cli: <text>" and the usage to standard error; returns the usage status.
int UsageError(const std::string& text);

}  // namespace visograft
