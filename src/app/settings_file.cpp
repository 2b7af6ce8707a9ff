#include "app/settings_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/front_end.h"
#include "common/file_io.h"

namespace visograft {

std::string ExecutableFolder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return exe.parent_path().string();
}

static std::string SettingsPath(const std::string& folder) { return folder + "/" + kSettingsFileName; }

void PrepareSettingsFile(const std::string& exeFolder) {
  std::string path = SettingsPath(exeFolder);
  std::error_code error;
  if (std::filesystem::exists(path, error) || error) return;
  // "wx": never replace a file that appeared since the check.
  FILE* file = std::fopen(path.c_str(), "wx");
  if (file == nullptr) return;
  const bool written = std::fputs("[COMMS]\nSleep=0", file) >= 0;
  // A cut-off file would be read positionally as some other value: rather none at all.
  if (std::fclose(file) != 0 || !written) std::remove(path.c_str());
}

uint32_t ParseSleepValue(const std::string& rawText) {
  // Read in text mode, a line end counts as one character, also when the file was written
  // with "\r\n" line ends.
  std::string fileText;
  fileText.reserve(rawText.size());
  for (size_t i = 0; i < rawText.size(); ++i)
    if (!(rawText[i] == '\r' && i + 1 < rawText.size() && rawText[i + 1] == '\n')) fileText.push_back(rawText[i]);
  // The first line as fgets with a limit of 9 would take it: up to 8 characters, ending after
  // a line end.
  size_t position = 0;
  while (position < fileText.size() && position < 8) {
    char c = fileText[position++];
    if (c == '\n') break;
  }
  position += 6;  // the key and its equals sign, whatever they are
  std::string value;
  while (position < fileText.size() && value.size() < 9) {
    char c = fileText[position++];
    value.push_back(c);
    if (c == '\n') break;
  }
  return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
}

uint32_t ReadSleepSetting(const std::string& folder, FrontEnd& frontEnd) {
  std::string text;
  // Only the first 23 characters can ever matter, twice as many bytes with "\r\n" line ends.
  if (auto bytes = ReadFilePrefix(SettingsPath(folder), 64)) text.assign(bytes->begin(), bytes->end());
  uint32_t value = ParseSleepValue(text);
  frontEnd.ShowMessage(Message{std::to_string(value), std::nullopt, false});
  return value;
}

}  // namespace visograft
