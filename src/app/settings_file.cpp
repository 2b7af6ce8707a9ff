#include "app/settings_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <sstream>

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
  // Made whole and flushed, or not at all: a cut-off file would be read positionally as some
  // other value. A file that appeared since the check is never replaced.
  static constexpr char kCreated[] = "[COMMS]\nSleep=0";
  (void)CreateFileAtomically(path, {reinterpret_cast<const uint8_t*>(kCreated), sizeof kCreated - 1}, Flush::ToDisk);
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

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ParseShowSleepValue(const std::string& fileText) {
  std::istringstream lines(fileText);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Keys of an ini file are read without regard to case.
    if (Lowered(Trimmed(line.substr(0, equals))) != "showsleep") continue;
    const std::string value = Lowered(Trimmed(line.substr(equals + 1)));
    return !(value == "0" || value == "no" || value == "false" || value == "off");
  }
  return true;
}

uint32_t ReadSleepSetting(const std::string& folder, FrontEnd& frontEnd) {
  std::string text;
  // The value lies in the first 23 characters; the switch of the value box may follow on any
  // line of a file that is a few lines long. Anything but a regular file (a FIFO would wait for a
  // writer before every seventh texture) reads as a missing file does.
  if (auto bytes = ReadFilePrefix(SettingsPath(folder), 4096)) text.assign(bytes->begin(), bytes->end());
  uint32_t value = ParseSleepValue(text);
  if (ParseShowSleepValue(text)) frontEnd.ShowMessage(Message{std::to_string(value), std::nullopt, false});
  return value;
}

}  // namespace visograft
