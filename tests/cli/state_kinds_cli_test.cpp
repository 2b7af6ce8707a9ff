// Every kind of save state through the command line, end to end: made by independent writers from a
// sample, each lists, extracts, is replaced into and is refused broken as the plain state is.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "savestate/m64p_layout.h"
#include "support/run_process.h"
#include "support/save_state_builder.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ReadBytes;
using testing::RunCli;
using testing::RunProcess;
using testing::TempDir;

const std::string kScript =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "savestate" / "fixtures" / "make_state_kinds.py")
        .string();

std::map<std::string, std::vector<uint8_t>> FolderBytes(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return files;
}

// The kinds the fixture script writes: the file, the name info prints, and where the memory image
// lies in what an independent reader inflates (the zip entry or the stream called "content").
struct KindFile {
  const char* file;
  const char* format;
  const char* mainPart;
  size_t imageOffset;
};
const KindFile kKindFiles[] = {
    {"pj", "pj", "content", 0x75C},
    {"pj4", "pj4", "content", 0xA60},
    {"pj.zip", "pj.zip", "000-GAME.pj1", 0x75C},
    {"pj4.zip", "pj4.zip", "001-GAME.pj", 0xA60},
    {"mupen64plus", "mupen64plus", "content", 0x1BC},
    {"mupen64plus-py", "mupen64plus", "content", 0x1BC},
    {"retroarch", "retroarch", "content", 16 + 0x1BC},
    {"retroarch-bare", "retroarch", "content", 0x1C0},
    {"retroarch-rastate", "retroarch", "content", 16 + 0x1BC},
};

class StateKindsCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir();
    auto sample = RunCli({"sample", "-o", File("sample.pj"), "--game", "second", "--textures", "64"});
    ASSERT_EQ(sample.exitCode, 0) << sample.err;
    for (const char* mode : {"kinds", "broken"}) {
      auto made = RunProcess("/usr/bin/env", {"python3", kScript, mode, File("sample.pj"), File(mode)});
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    auto extracted = RunCli({"extract", File("sample.pj"), "-o", File("faces")});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::string File(const std::string& name) { return folder_->File(name); }
  static std::string Kind(const std::string& name) { return File("kinds/" + name); }
  // What an independent reader finds in a file, by part.
  static std::map<std::string, std::vector<uint8_t>> Inflated(const std::string& path, const std::string& into) {
    auto run = RunProcess("/usr/bin/env", {"python3", kScript, "inflate", path, into});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return FolderBytes(into);
  }

  static TempDir* folder_;
};
TempDir* StateKindsCli::folder_ = nullptr;

TEST_F(StateKindsCli, EveryKindListsAndExtractsThePlainStatesFaces) {
  const auto plainList = RunCli({"list", File("sample.pj")});
  ASSERT_EQ(plainList.exitCode, 0);
  // 64 faces and the manifest, which names the same faces and digests whatever the kind.
  const auto plainFaces = FolderBytes(File("faces"));
  ASSERT_EQ(plainFaces.size(), 65u);
  for (const KindFile& kind : kKindFiles) {
    SCOPED_TRACE(kind.file);
    auto info = RunCli({"info", Kind(kind.file)});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, "game: second\nbuild: none\nrange: 0x500000 0x800000\ntextures: 64\nformat: " +
                            std::string(kind.format) + "\n");
    EXPECT_EQ(RunCli({"list", Kind(kind.file)}).out, plainList.out);
    const std::string faces = File(std::string("faces-") + kind.file);
    auto extracted = RunCli({"extract", Kind(kind.file), "-o", faces});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_TRUE(FolderBytes(faces) == plainFaces);
  }
}

TEST_F(StateKindsCli, ReplaceWritesTheSameKindChangedOnlyInsideTheFace) {
  // Face 15 is of face 0's kind and size, with other pixels. Face 0's texels start at 0x10000 and
  // face 1's at 0x10880: face 0's texels, gap and palette lie between.
  const std::string replacement = File("faces/face-0015.bmp");
  ASSERT_NE(ReadBytes(replacement), ReadBytes(File("faces/face-0000.bmp")));
  const size_t stretchStart = 0x10000, stretchEnd = 0x10880;
  for (const KindFile& kind : kKindFiles) {
    SCOPED_TRACE(kind.file);
    const std::string out = File(std::string("replaced-") + kind.file);
    auto replaced = RunCli({"replace", Kind(kind.file), "0=" + replacement, "-o", out});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    auto info = RunCli({"info", out});
    EXPECT_NE(info.out.find(std::string("format: ") + kind.format + "\n"), std::string::npos) << info.out;
    const std::string faces = out + "-faces";
    ASSERT_EQ(RunCli({"extract", out, "-o", faces}).exitCode, 0);
    EXPECT_EQ(ReadBytes(faces + "/face-0000.bmp"), ReadBytes(replacement));
    EXPECT_EQ(ReadBytes(faces + "/face-0001.bmp"), ReadBytes(File("faces/face-0001.bmp")));

    // After decompression: the same parts, the same sizes, and bytes changed only inside face 0.
    const auto before = Inflated(Kind(kind.file), out + "-before");
    const auto after = Inflated(out, out + "-after");
    ASSERT_EQ(before.size(), after.size());
    size_t changed = 0;
    for (const auto& [part, bytes] : before) {
      ASSERT_TRUE(after.count(part)) << part;
      const std::vector<uint8_t>& now = after.at(part);
      ASSERT_EQ(now.size(), bytes.size()) << part;
      for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == now[i]) continue;
        ++changed;
        EXPECT_EQ(part, kind.mainPart);
        EXPECT_TRUE(i >= kind.imageOffset + stretchStart && i < kind.imageOffset + stretchEnd)
            << part << " changed at " << i;
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(changed, 0u);
  }
}

TEST_F(StateKindsCli, BrokenFilesAreRefusedAndNothingIsWritten) {
  size_t tried = 0;
  for (const auto& entry : std::filesystem::directory_iterator(File("broken"))) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++tried;
    auto info = RunCli({"info", entry.path().string()});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err.rfind("Invalid File: ", 0), 0u) << info.err;
    const std::string out = File("from-broken-" + name);
    auto replaced = RunCli({"replace", entry.path().string(), "0=" + File("faces/face-0015.bmp"), "-o", out});
    EXPECT_EQ(replaced.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_GE(tried, 10u);
}

// The simulated console serves any kind, and --sim-out writes its memory back in that kind.
TEST(StateKindsSimulator, SimOutWritesTheStatesOwnKind) {
  TempDir dir;
  for (const char* kind : {"pj", "pj4", "pj.zip", "pj4.zip", "mupen64plus", "retroarch"}) {
    SCOPED_TRACE(kind);
    const std::string state = dir.File(std::string("state-") + kind);
    auto made = RunCli({"sample", "-o", state, "--build", "P", "--textures", "6", "--format", kind});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto info = RunCli({"info", state});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("build: P\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(std::string("format: ") + kind + "\n"), std::string::npos) << info.out;

    const std::string out = dir.File(std::string("sim-out-") + kind);
    auto listed = RunCli({"--link", "sim:" + state, "--sim-out", out, "list", "console"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, RunCli({"list", state}).out);
    EXPECT_EQ(RunCli({"info", out}).out, info.out);
  }
  auto unknown = RunCli({"sample", "-o", dir.File("x"), "--format", "zip"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
}

// A state without a ROM header whose memory fits both games: --game and --build decide, for a file
// and for the simulated console serving it.
TEST(StateKindsChoice, GlobalGameAndBuildOptionsChoose) {
  TempDir dir;
  testing::SaveStateBuilder memory(0x42524153, 0x45, 0x800000);
  memory.Word(0x8C724, 0x80020100).Word(0x8C72C, 0x80020000 - 8);
  memory.Word(0x2000C, 0x80030000).Word(0x20010, 0x20400F09);
  memory.Word(0x500000, 0x80100000).Word(0x500004, 0x40400F08);
  const std::vector<uint8_t> pj = memory.Bytes();
  const std::string state = dir.File("both.state");
  testing::WriteBytes(state, MakeM64pState(std::span(pj).subspan(0x75C), std::string(32, 'A')));

  auto undecided = RunCli({"info", state});
  EXPECT_EQ(undecided.exitCode, 1);
  EXPECT_EQ(undecided.out, "");
  EXPECT_EQ(undecided.err.rfind("Invalid File: ", 0), 0u) << undecided.err;
  EXPECT_NE(undecided.err.find("--game first|second --build E|P|other"), std::string::npos);

  EXPECT_EQ(RunCli({"--game", "second", "info", state}).out,
            "game: second\nbuild: none\nrange: 0x500000 0x800000\ntextures: 1\nformat: retroarch\n");
  EXPECT_EQ(RunCli({"--build", "E", "info", state}).out,
            "game: first\nbuild: E\nrange: 0x20000 0x20100\ntextures: 1\nformat: retroarch\n");
  auto console = RunCli({"--game", "first", "--link", "sim:" + state, "info", "console"});
  EXPECT_EQ(console.out, "game: first\nbuild: E\nrange: 0x20000 0x20100\ntextures: 1\n") << console.err;

  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--game", "third", "info", state}, {"--build", "J", "info", state},
           {"--game", "second", "--build", "E", "info", state}, {"info", state, "--game"}}) {
    EXPECT_EQ(RunCli(wrong).exitCode, 2) << wrong[1];
  }
}

}  // namespace
}  // namespace visograft
