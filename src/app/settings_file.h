// The settings kept between runs: the pause, in milliseconds, that a console load takes before
// every seventh texture, and whether the box showing that value comes up each time. They live in
// "quillface.ini" beside the executable.
#pragma once

#include <cstdint>
#include <string>

namespace visograft {

class FrontEnd;

inline constexpr const char* kSettingsFileName = "quillface.ini";

// The folder that holds the running executable, without a trailing separator.
std::string ExecutableFolder();

// Creates the settings file with "[COMMS]\nSleep=0" when it is missing; never rewrites one.
// A folder that cannot be written is not an error: the value then reads as 0.
void PrepareSettingsFile(const std::string& exeFolder);

// Reads the value positionally, as the file was created: first line skipped, six characters
// skipped, then up to nine characters converted like strtoul with base 0. Shows the value in a
// message box on every call, unless the file turns the box off. A missing file, and anything
// that is not a regular file (a FIFO is never waited on), reads as 0.
uint32_t ReadSleepSetting(const std::string& folder, FrontEnd& frontEnd);

// The conversion alone, for the text that follows the skipped characters.
uint32_t ParseSleepValue(const std::string& fileText);

// Whether the value box shows: a line "ShowSleep=0" (or no, false, off; any case, spaces
// allowed) turns it off; without such a line it shows, as it always did.
bool ParseShowSleepValue(const std::string& fileText);

// The longest pause a Sleep value gives: a minute. A typo such as "Sleep=-1" reads as 4294967295,
// which would pause 49.7 days before every seventh console texture.
inline constexpr uint32_t kLongestSleepPauseMs = 60'000;
// The pause a Sleep value gives, in milliseconds.
inline uint32_t SleepPauseMs(uint32_t sleepValue) {
  return sleepValue < kLongestSleepPauseMs ? sleepValue : kLongestSleepPauseMs;
}

}  // namespace visograft
