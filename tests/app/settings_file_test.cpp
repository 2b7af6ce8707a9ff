/*
 * Checks the settings file helpers. PrepareSettingsFile writes a default file only when none is
 * present. ParseSleepValue and ParseShowSleepValue read, from file text, the sleep value and
 * whether to show it. ReadSleepSetting combines them, reading the file afresh on each call and
 * showing the value in a message box unless ShowSleep turns the box off. SleepPauseMs caps the
 * value when it is used as a pause.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/fake_front_end.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::FakeFrontEnd;
using testing::TempDir;

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = testing::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) { testing::WriteBytes(path, {text.begin(), text.end()}); }

TEST(SettingsFileTest, FirstStartCreatesTheFileAndLaterStartsLeaveItAlone) {
  TempDir dir;
  const std::string path = dir.File("quillface.ini");
  PrepareSettingsFile(dir.path().string());
  EXPECT_EQ(ReadText(path), "[COMMS]\nSleep=0");

  // An existing file is never rewritten, even one emptied to nothing.
  WriteText(path, "[COMMS]\nSleep=250");
  PrepareSettingsFile(dir.path().string());
  EXPECT_EQ(ReadText(path), "[COMMS]\nSleep=250");

  WriteText(path, "");
  PrepareSettingsFile(dir.path().string());
  EXPECT_EQ(ReadText(path), "");
}

TEST(SettingsFileTest, FolderThatCannotBeWrittenIsNoError) {
  TempDir dir;
  const std::string folder = (dir.path() / "missing").string();
  // A folder that does not exist is not created. Reading from it yields 0, which is still shown in
  // its box.
  PrepareSettingsFile(folder);
  EXPECT_FALSE(std::filesystem::exists(folder));
  FakeFrontEnd frontEnd;
  EXPECT_EQ(ReadSleepSetting(folder, frontEnd), 0u);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "0");
}

TEST(SettingsFileTest, AFifoInItsPlaceReadsAsAMissingFileWithoutWaiting) {
  TempDir dir;
  const std::string path = dir.File("quillface.ini");
  // A named pipe with no writer would block a plain open for reading; ReturnsWithoutWaitingOn
  // checks that both calls finish.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  FakeFrontEnd frontEnd;
  uint32_t value = 1;
  EXPECT_TRUE(testing::ReturnsWithoutWaitingOn(path, [&] {
    PrepareSettingsFile(dir.path().string());
    value = ReadSleepSetting(dir.path().string(), frontEnd);
  }));
  EXPECT_EQ(value, 0u);
  // The pipe is left in place rather than replaced by a default file.
  EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST(SettingsFileTest, ValueIsReadByPositionAndConvertedWithAutomaticBase) {
  const struct {
    const char* file;
    uint32_t value;
  } cases[] = {
      {"[COMMS]\nSleep=0", 0},
      {"[COMMS]\nSleep=250", 250},
      {"[COMMS]\nSleep=0x20", 32},
      {"[COMMS]\nSleep=010", 8},
      {"[COMMS]\nSleep=abc", 0},
      {"[COMMS]\nSleep=1234567890", 123456789},
      {"[COMMS]\nSleep=-1", 4294967295u},
      {"[COMMS]\nSleep= 42\nmore", 42},
      {"[COMMS]\nSleep=12\n34", 12},
      // A longer first line shifts every later position: conversion starts at the '='.
      {"[COMMSX]\nSleep=5", 0},
      {"[COMMS] \nSleep=5", 0},
      // Only the positions count, not the names.
      {"[OTHER]\nPause=77", 77},
      {"[X]\nSleep=9", 9},
      // Line ends written as "\r\n" count as one character, as in text mode.
      {"[COMMS]\r\nSleep=300\r\n", 300},
      {"", 0},
      {"[COMMS]", 0},
  };
  // Conversion reads a 0x prefix as hexadecimal and a leading 0 as octal, skips leading blanks and
  // stops at the first non-digit. It wraps -1 to 4294967295 and takes only nine digits of
  // 1234567890; text with no digits where the value is read gives 0.
  for (const auto& c : cases) EXPECT_EQ(ParseSleepValue(c.file), c.value) << c.file;
}

TEST(SettingsFileTest, EveryReadShowsItsValueInABoxOfItsOwnAndReadsTheFileAfresh) {
  TempDir dir;
  const std::string path = dir.File("quillface.ini");
  FakeFrontEnd frontEnd;
  WriteText(path, "[COMMS]\nSleep=0");
  EXPECT_EQ(ReadSleepSetting(dir.path().string(), frontEnd), 0u);
  WriteText(path, "[COMMS]\nSleep=15");
  EXPECT_EQ(ReadSleepSetting(dir.path().string(), frontEnd), 15u);
  ASSERT_EQ(frontEnd.messages.size(), 2u);
  EXPECT_EQ(frontEnd.messages[0].text, "0");
  EXPECT_EQ(frontEnd.messages[1].text, "15");
  // Each box has no caption and no owning window.
  for (const Message& box : frontEnd.messages) {
    EXPECT_FALSE(box.caption.has_value());
    EXPECT_FALSE(box.ownedByWindow);
  }
}

TEST(SettingsFileTest, ShowSleepTurnsTheValueBoxOffAndLeavesTheValue) {
  const struct {
    const char* file;
    bool shown;
  } cases[] = {
      {"[COMMS]\nSleep=0", true},
      {"[COMMS]\nSleep=0\nShowSleep=0", false},
      {"[COMMS]\r\nSleep=0\r\nShowSleep=0\r\n", false},
      {"[COMMS]\nSleep=0\n showsleep = Off \n", false},
      {"[COMMS]\nSleep=0\nShowSleep=no", false},
      {"[COMMS]\nSleep=0\nShowSleep=false", false},
      {"[COMMS]\nSleep=0\nShowSleep=1", true},
      {"[COMMS]\nSleep=0\nShowSleep=", true},
      {"[COMMS]\nSleep=0\nShowSleepy=0", true},
      {"[COMMS]\nSleep=0\n# ShowSleep 0", true},
  };
  // Key and value match without regard to case or surrounding blanks. 0, no, false and off hide
  // the box; 1, an empty value, a longer key or a comment line leave it shown.
  for (const auto& c : cases) EXPECT_EQ(ParseShowSleepValue(c.file), c.shown) << c.file;

  TempDir dir;
  FakeFrontEnd frontEnd;
  WriteText(dir.File("quillface.ini"), "[COMMS]\nSleep=40\nShowSleep=0\n");
  // Hiding the box leaves the returned value unchanged.
  EXPECT_EQ(ReadSleepSetting(dir.path().string(), frontEnd), 40u);
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST(SettingsFileTest, ValueIsShownAsReadButPausesAMinuteAtMost) {
  TempDir dir;
  WriteText(dir.File("quillface.ini"), "[COMMS]\nSleep=-1");
  FakeFrontEnd frontEnd;
  const uint32_t value = ReadSleepSetting(dir.path().string(), frontEnd);
  EXPECT_EQ(value, 4294967295u);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  // The box shows the full value read, 4294967295, while SleepPauseMs limits any pause to 60 000
  // ms.
  EXPECT_EQ(frontEnd.messages[0].text, "4294967295");
  const struct {
    uint32_t value, pause;
  } cases[] = {{0, 0}, {250, 250}, {59'999, 59'999}, {60'000, 60'000}, {60'001, 60'000}, {4294967295u, 60'000}};
  for (const auto& c : cases) EXPECT_EQ(SleepPauseMs(c.value), c.pause) << c.value;
}

}  // namespace
}  // namespace visograft
