// Fuzzes the settings file: any bytes as quillface.ini, read as a console load reads its Sleep
// value. The file is small, so it is written for each run; the value must be the conversion of
// the bytes alone, and the value box shows it unless the file turns the box off.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_folder.h"
#include "app/front_end.h"
#include "app/settings_file.h"

namespace {

using namespace visograft;

class CountingFrontEnd : public FrontEnd {
 public:
  std::optional<std::string> ChooseFile(const FileDialogOptions&) override { return std::nullopt; }
  void ShowMessage(const Message& message) override { shown = message.text; }
  void ShowStatus(const std::string&) override {}
  int SelectedFace() override { return -1; }
  int ShownFaceCount() override { return 0; }
  void ShowFaces() override {}
  std::optional<GameSource> ChosenSource() override { return GameSource::Emulator; }
  std::string shown;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = MakeFuzzFolder("settings");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const uint32_t parsed = ParseSleepValue(text);

  const std::string path = folder + "/" + kSettingsFileName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == ssize_t(size);
  ::close(fd);
  if (!written) return 0;
  CountingFrontEnd frontEnd;
  const uint32_t read = ReadSleepSetting(folder, frontEnd);
  // Only the first 23 characters can matter, so the reader's limit never changes the value.
  if (read != parsed) std::abort();
  // The value box shows the value as read, unless a ShowSleep line turns it off.
  const std::string expectedBox = ParseShowSleepValue(text) ? std::to_string(read) : "";
  if (frontEnd.shown != expectedBox) std::abort();
  // An existing file is never rewritten, whatever it holds.
  PrepareSettingsFile(folder);
  if (ReadSleepSetting(folder, frontEnd) != parsed) std::abort();
  return 0;
}
