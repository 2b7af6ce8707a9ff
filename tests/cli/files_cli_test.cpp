// visograft-cli where the files it is given are not what a plain run expects: FIFOs, links,
// outputs that name inputs, folders of an earlier extract.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;

// Upper bound for RunCliWithin. Opening a FIFO blocks until the other end is opened, so a run that
// hits this limit means the CLI waited on the FIFO instead of refusing it.
constexpr auto kNoWaitLimit = std::chrono::seconds(20);

// Collects the names of the entries directly inside folder, files and subfolders alike, without
// descending. Because a std::set is sorted, tests can compare a folder's whole contents without
// depending on iteration order.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Each test gets a fresh TempDir holding a sample save state, a bitmap taken from that state's own
// extract, and the bytes of both. Tests use those bytes to check that a refused run left its
// inputs untouched.
class FilesCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = Sample(dir.File("state.pj"), {});
    stateBytes = ReadBytes(state);
    bitmap = dir.File("face.bmp");
    // Record 1 of the sample is 32 x 32: extract gives a bitmap that replace takes back.
    ASSERT_EQ(testing::RunCli({"extract", state, "-o", dir.File("faces")}).exitCode, 0);
    // The copy sits outside the faces folder, so tests can link to it, overwrite it, or name it as
    // an output without changing what that folder holds.
    fs::copy_file(dir.File("faces/face-0001.bmp"), bitmap);
    bitmapBytes = ReadBytes(bitmap);
  }
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
  // returning void. A failed sample is still reported, and the path comes back regardless.
  std::string Sample(const std::string& path, std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"sample", "-o", path};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    auto made = testing::RunCli(arguments);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return path;
  }
  TempDir dir;
  std::string state, bitmap;
  std::vector<uint8_t> stateBytes, bitmapBytes;
};

TEST_F(FilesCliTest, AFifoNamedAnywhereIsRefusedAtOnce) {
  const std::string fifo = dir.File("fifo.pj"), fifoBitmap = dir.File("fifo.bmp"), fifoLog = dir.File("fifo.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(fifoBitmap.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(fifoLog.c_str(), 0644), 0);
  // Each case pairs a command line with a piece of text that stderr must contain.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"info", fifo}, "Invalid File: Cannot read " + fifo + ": it is not a regular file.\n"},
      {{"--link", "sim:" + fifo, "info", "console"},
       "Visograft: Cannot open the console link: sim:" + fifo + ": Cannot read " + fifo + ": it is not a regular file.\n"},
      {{"replace", state, "1=" + fifoBitmap, "-o", dir.File("out.pj")}, "Cannot read " + fifoBitmap},
      {{"--link", "sim:" + state, "--wire-log", fifoLog, "info", "console"},
       "Visograft: The wire log cannot be written: Cannot write " + fifoLog +
           ": it is not a regular file.\n"},
  };
  for (const auto& c : cases) {
    // The trace shows the first two arguments: the command and its state for plain runs, or
    // "--link sim:..." for runs against the simulated console.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    auto run = testing::RunCliWithin(kNoWaitLimit, c.arguments);
    // A timeout stops this case here, since its exit code and stderr would mean nothing.
    ASSERT_FALSE(run.timedOut) << "waited on the FIFO";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    // The replace case expects only "Cannot read <fifo>", so this check also requires the reason
    // in every case.
    EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
  }
  // The FIFO bitmap must be refused before replace creates its -o file.
  EXPECT_FALSE(fs::exists(dir.File("out.pj")));
}

TEST_F(FilesCliTest, AnOutputNamingAnInputIsRefusedBeforeAnythingIsWritten) {
  // A symbolic link, a hard link, and a sub folder whose ".." leads back to dir each give an input
  // a second path to the same file.
  fs::create_symlink(state, dir.path() / "link.pj");
  fs::create_hard_link(bitmap, dir.path() / "hard.bmp");
  fs::create_directories(dir.path() / "sub");
  const std::string sim = "sim:" + state;
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--link", sim, "--wire-log", state, "info", "console"},
       "--wire-log " + state + " names the simulated console's save state " + state},
      // The same file under another name: a link, a hard link, a detour through a folder.
      {{"--link", sim, "--wire-log", dir.File("link.pj"), "list", "console"},
       "--wire-log " + dir.File("link.pj") + " names the simulated console's save state"},
      {{"--link", sim, "--wire-log", dir.File("hard.bmp"), "replace", "console", "1=" + bitmap},
       "--wire-log " + dir.File("hard.bmp") + " names the bitmap " + bitmap},
      {{"replace", state, "1=" + bitmap, "-o", dir.File("sub/../face.bmp")},
       "-o " + dir.File("sub/../face.bmp") + " names the bitmap " + bitmap},
      {{"--link", sim, "--sim-out", dir.File("link.pj"), "info", "console"},
       "--sim-out " + dir.File("link.pj") + " names the simulated console's save state"},
      {{"--link", sim, "--sim-out", bitmap, "replace", "console", "1=" + bitmap},
       "--sim-out " + bitmap + " names the bitmap " + bitmap},
      // Two outputs that are yet to be made.
      {{"--link", sim, "--wire-log", dir.File("new.log"), "--sim-out", dir.File("sub/../new.log"), "info", "console"},
       "--sim-out " + dir.File("sub/../new.log") + " names the same file as --wire-log " + dir.File("new.log")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto run = testing::RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 succeeds only when stderr begins with the message.
    EXPECT_EQ(run.err.rfind("Visograft: " + c.error, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Nothing was written."), std::string::npos) << run.err;
    // These checks run after every case, so no refusal may change either input, and none may
    // create new.log, not even the case where both outputs are still unmade.
    EXPECT_TRUE(ReadBytes(state) == stateBytes);
    EXPECT_TRUE(ReadBytes(bitmap) == bitmapBytes);
    EXPECT_FALSE(fs::exists(dir.File("new.log")));
  }
  // Outputs of their own are written as before.
  auto run = testing::RunCli({"--link", sim, "--wire-log", dir.File("wire.log"), "--sim-out", dir.File("sim.pj"),
                              "replace", "console", "1=" + bitmap});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir.File("wire.log")));
  EXPECT_TRUE(fs::exists(dir.File("sim.pj")));
}

TEST_F(FilesCliTest, OutputThroughASymbolicLinkWritesTheFileItNames) {
  fs::create_directories(dir.path() / "real");
  // The relative target resolves from the link's own folder to dir/real/new.pj, which does not
  // exist yet.
  fs::create_symlink("real/new.pj", dir.path() / "out.pj");
  auto run = testing::RunCli({"replace", state, "1=" + bitmap, "-o", dir.File("out.pj")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "out.pj"));
  // The test expects replace to write a state of the same length as its input.
  EXPECT_EQ(fs::file_size(dir.File("real/new.pj")), stateBytes.size());

  // Again over the file that is there now: it is replaced, the link stays.
  const std::string other = Sample(dir.File("other.pj"), {"--seed", "9"});
  // The same seed written directly and through the link must give identical bytes, which shows the
  // link's target was overwritten.
  ASSERT_EQ(testing::RunCli({"sample", "-o", dir.File("out.pj"), "--seed", "9"}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "out.pj"));
  EXPECT_TRUE(ReadBytes(dir.File("real/new.pj")) == ReadBytes(other));
  // Only new.pj remains in real, so writing left no temporary or extra file beside the target.
  EXPECT_EQ(Names(dir.path() / "real"), std::set<std::string>{"new.pj"});
}

TEST_F(FilesCliTest, ExtractRemovesOnlyTheFacesOfAnEarlierExtract) {
  const std::string faces = dir.File("faces");
  ASSERT_EQ(Names(faces).size(), 23u);  // 22 faces and the manifest
  // Each name is close to the face pattern but differs in digit count, extension, or letter case,
  // so it is not a face this extract may remove.
  const std::set<std::string> unrelated = {"face-1.bmp", "face-00001.bmp", "face-0003.txt", "Face-0030.bmp", "notes"};
  for (const std::string& name : unrelated) testing::WriteBytes(faces + "/" + name, {1, 2, 3});
  testing::WriteBytes(faces + "/face-0002.png", {1, 2, 3});  // the other picture format, that no extract wrote
  fs::create_directories(faces + "/face-0040.bmp");  // a folder is never a face
  std::set<std::string> kept = unrelated;
  // faces.tsv is the manifest, so it is present after the new extract as well.
  kept.insert({"face-0040.bmp", "face-0002.png", "faces.tsv"});

  // With 5 textures, faces 0005 through 0021 from the first extract must be removed, leaving only
  // 0000 through 0004 as new bitmaps.
  const std::string small = Sample(dir.File("small.pj"), {"--textures", "5"});
  auto run = testing::RunCli({"extract", small, "-o", faces});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> expected = kept;
  for (const char* name : {"face-0000.bmp", "face-0001.bmp", "face-0002.bmp", "face-0003.bmp", "face-0004.bmp"})
    expected.insert(name);
  EXPECT_EQ(Names(faces), expected);
}

TEST_F(FilesCliTest, OutputsThatCannotBeMadeAreNamedInTheUsersTerms) {
  fs::create_directories(dir.path() / "adir");
  // A link whose target does not exist, so the folder cannot be made through it.
  fs::create_symlink("nowhere", dir.path() / "dangling");
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"extract", state, "-o", dir.File("dangling")},
       "Visograft: Cannot create the folder " + dir.File("dangling") + ": it is a symbolic link to nowhere, which does "
       "not exist.\n"},
      {{"extract", state, "-o", state}, "Visograft: Cannot create the folder " + state + ": it is a file, not a folder.\n"},
      {{"extract", state, "-o", state + "/faces"},
       "Visograft: Cannot create the folder " + state + "/faces: " + state + " is a file, not a folder.\n"},
      {{"replace", state, "1=" + bitmap, "-o", dir.File("adir") + "/"},
       "No Save: Cannot write " + dir.File("adir") + "/: it names a folder, not a file. Nothing was written.\n"},
      {{"sample", "-o", dir.File("adir") + "/"}, "Visograft: Cannot write " + dir.File("adir") + "/: it names a folder, not a file.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto run = testing::RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    // Stderr is compared whole, so the message must name the path exactly as the user typed it,
    // trailing slash included.
    EXPECT_EQ(run.err, c.error);
  }
  EXPECT_TRUE(ReadBytes(state) == stateBytes);
  // The adir folder stays empty: outputs ending in "/" write nothing inside the folder they name.
  EXPECT_EQ(Names(dir.path() / "adir"), std::set<std::string>{});
}

}  // namespace
}  // namespace visograft
