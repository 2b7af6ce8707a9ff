/*
 * Runs the command-line tool as a separate process and checks its standard output, standard error
 * and exit status for the info, list, extract and sample commands. A fixture keeps a temporary
 * folder, and Sample fills it with generated save states that the other commands then read. Status
 * 0 means success, 1 means a refused file or failed write, and 2 means a usage error. The extract
 * test also loads the same state through Session and SaveAsBitmap, so the tool's bitmaps can be
 * compared byte for byte with the interactive save path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/load_textures.h"
#include "app/save_as_bitmap.h"
#include "app/session.h"
#include "support/fake_front_end.h"
#include "support/run_process.h"
#include "support/save_state_builder.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;

// A final newline does not produce an empty last entry, so the count equals the number of printed
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CliTest : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT, so a failed sample is reported while the caller still gets the
  // path and goes on.
  std::string Sample(const std::vector<std::string>& extra, const std::string& name = "sample.pj") {
    std::vector<std::string> arguments = {"sample", "-o", dir.File(name)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    auto made = RunCli(arguments);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return dir.File(name);
  }
  TempDir dir;
};

TEST_F(CliTest, InfoNamesGameBuildRangeAndCount) {
  auto first = RunCli({"info", Sample({"--build", "P", "--textures", "5"})});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const auto lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 5u) << first.out;
  EXPECT_EQ(lines[0], "game: first");
  EXPECT_EQ(lines[1], "build: P");
  // rfind with start 0 is a starts-with check: only the range's start and the 0x prefix of its end
  // are fixed here.
  EXPECT_EQ(lines[2].rfind("range: 0xA0000 0x", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "textures: 5");
  EXPECT_EQ(lines[4], "format: pj");

  auto second = RunCli({"info", Sample({"--game", "second", "--textures", "7"}, "second.pj")});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, "game: second\nbuild: none\nrange: 0x500000 0x800000\ntextures: 7\nformat: pj\n");
  EXPECT_EQ(second.err, "");
}

TEST_F(CliTest, ListHasAHeaderAndOneRowPerTexture) {
  auto listed = RunCli({"list", Sample({"--textures", "12"})});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const auto lines = Lines(listed.out);
  // One header line plus twelve texture rows.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "index\twidth\theight\tformat\tcolors\tdescriptor\ttexels");
  // The first kind of the first game: 32 x 64 at 8 bits, format 0x09.
  EXPECT_EQ(lines[1], "0\t32\t64\t0x09\t64\t0x800A0004\t0x80100000");
  EXPECT_EQ(lines[12].rfind("11\t32\t64\t0x09\t", 0), 0u) << lines[12];
}

TEST_F(CliTest, ExtractWritesWhatSaveAsBitmapWrites) {
  const std::string state = Sample({"--game", "second"});
  auto extracted = RunCli({"extract", state, "-o", dir.File("faces")});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "30 Textures Found.\n");

  Session session;
  testing::FakeFrontEnd frontEnd;
  frontEnd.fileAnswers.push_back(state);
  ASSERT_EQ(LoadGameTextures(session, frontEnd), CommandOutcome::Done);
  ASSERT_EQ(session.TextureCount, 30);
  // Checks the first, second, a middle and the last face; each SaveAsBitmap call writes over
  // saved.bmp, so every comparison sees only the face just saved.
  for (int i : {0, 1, 14, 29}) {
    frontEnd.selectedFace = i;
    frontEnd.fileAnswers.push_back(dir.File("saved.bmp"));
    ASSERT_EQ(SaveAsBitmap(session, frontEnd), CommandOutcome::Done);
    char name[32];
    std::snprintf(name, sizeof name, "faces/face-%04d.bmp", i);
    EXPECT_EQ(ReadBytes(dir.File(name)), ReadBytes(dir.File("saved.bmp"))) << name;
  }
  // Thirty faces are numbered 0 to 29, so extract must not write a file numbered 30.
  EXPECT_FALSE(std::filesystem::exists(dir.File("faces/face-0030.bmp")));
}

TEST_F(CliTest, RefusalsGoToStandardErrorWithStatusOne) {
  // A file without the magic word is taken by its name, as older samples always were.
  const std::string wrongName = dir.File("mysave.pj0");
  std::vector<uint8_t> bytes = ReadBytes(Sample({}));
  // Zeroing the first 8 bytes takes the magic word away, so the tool falls back to the name, and
  // the .pj0 name is refused.
  std::fill(bytes.begin(), bytes.begin() + 8, 0);
  testing::WriteBytes(wrongName, bytes);
  auto refused = RunCli({"list", wrongName});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "Invalid File: mysave.pj0 is not\n a Brasswing PJ64 Save\n");

  auto missing = RunCli({"extract", dir.File("nothing.pj"), "-o", dir.File("out")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "It Doesn't Exist: Invalid File Specified\n");
  // A missing source must be refused before the output folder is created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));

  // Forty zero bytes are too short to be a save state; only the message's prefix is fixed.
  testing::WriteBytes(dir.File("tiny.pj"), std::vector<uint8_t>(40, 0));
  auto tiny = RunCli({"info", dir.File("tiny.pj")});
  EXPECT_EQ(tiny.exitCode, 1);
  EXPECT_EQ(tiny.out, "");
  EXPECT_EQ(tiny.err.rfind("Invalid File: ", 0), 0u) << tiny.err;

  // The output path lies under sample.pj, which is a file, so the folder cannot be made and the
  // error carries the tool's prefix.
  auto blocked = RunCli({"extract", Sample({}), "-o", dir.File("sample.pj") + "/faces"});
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_EQ(blocked.out, "");
  EXPECT_NE(blocked.err.find("Visograft: "), std::string::npos) << blocked.err;
}

TEST_F(CliTest, UsageErrorsGiveStatusTwo) {
  const std::string state = Sample({});
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate", state},
      {"info"},
      {"info", state, "extra"},
      {"extract", state},
      {"extract", state, "-o"},
      {"sample"},
      {"sample", "-o", dir.File("x.pj"), "--game", "third"},
      {"sample", "-o", dir.File("x.pj"), "--build", "J"},
      {"sample", "-o", dir.File("x.pj"), "--textures", "1281"},
      {"sample", "-o", dir.File("x.pj"), "--textures", "12x"},
      {"sample", "-o", dir.File("x.pj"), "--seed", "-1"},
      {"--link"},
  };
  // The arguments are joined into one string only to label a failing case.
  for (const auto& arguments : bad) {
    auto result = RunCli(arguments);
    std::string shown;
    for (const auto& a : arguments) shown += a + " ";
    EXPECT_EQ(result.exitCode, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_NE(result.err.find("usage:"), std::string::npos) << shown;
  }
  // Every bad sample call was rejected before anything was written.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.pj")));
}

TEST_F(CliTest, SampleBuildsAndSeedsDiffer) {
  const std::string e = Sample({"--build", "E"}, "e.pj");
  const std::string other = Sample({"--build", "other"}, "other.pj");
  const std::string reseeded = Sample({"--build", "E", "--seed", "99"}, "seed.pj");
  EXPECT_EQ(ReadBytes(e).size(), 4204380u);
  EXPECT_EQ(ReadBytes(Sample({"--game", "second"}, "second.pj")).size(), 8398684u);
  // "game: other" would not match; "game: first\n" is 12 characters, so the build line has to
  // begin at offset 12.
  EXPECT_EQ(RunCli({"info", other}).out.find("build: other"), 12u);
  EXPECT_NE(ReadBytes(e), ReadBytes(reseeded));
  EXPECT_EQ(ReadBytes(e), ReadBytes(Sample({"--build", "E"}, "again.pj")));
}

}  // namespace
}  // namespace visograft
