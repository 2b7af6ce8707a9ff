// visograft-cli: find, list, save and replace the face textures of a save state or a console.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  using namespace visograft;
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    PrintUsage(std::cout);
    return kExitDone;
  }
  // launch takes the emulator's own command line as it stands, options and all.
  if (!words.empty() && words[0] == "launch") return RunLaunch(std::vector<std::string>(words.begin() + 1, words.end()));
  std::string error;
  std::optional<CliOptions> options = ParseCliOptions(words, error);
  if (!options) return UsageError(error);
  const std::string& command = options->command;
  if (command == "info") return RunInfo(*options);
  if (command == "list") return RunList(*options);
  if (command == "extract") return RunExtract(*options);
  if (command == "sample") return RunSample(*options);
  if (command == "replace") return RunReplace(*options);
  return UsageError("unknown command \"" + command + "\".");
}
