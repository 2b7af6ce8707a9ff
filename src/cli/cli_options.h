// The command line of visograft-cli, parsed but not yet acted on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "textures/state_game.h"

namespace visograft {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

struct CliOptions {
  std::string link;     // --link LINK
  std::string wireLog;  // --wire-log FILE
  std::string simOut;   // --sim-out FILE
  GameChoice gameChoice;  // --game first|second, --build E|P|other: for states without a ROM header
  std::string command;
  std::vector<std::string> arguments;  // everything after the command
};

// Parses the options that stand before the command. Nothing on failure (usage error).
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& words, std::string& error);

// Takes "-o VALUE" (or another flag with a value) out of arguments. Nothing when absent;
// error is set when the flag is given without a value or twice.
std::optional<std::string> TakeFlagValue(std::vector<std::string>& arguments, const std::string& flag,
                                         std::string& error);

// Takes every "--flag" without a value out of arguments; whether there was one.
bool TakeSwitch(std::vector<std::string>& arguments, const std::string& flag);

void PrintUsage(std::ostream& out);

}  // namespace visograft
