// extract into a folder that is not empty or not only its own: links in it, the source in it,
// faces edited since an earlier extract, a state cut short, two extracts at once. Nothing outside
// the folder is written, and nothing in it is replaced or removed unless an earlier extract wrote
// it and nobody changed it since.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/byte_order.h"
#include "common/sha256.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Everything a folder holds, by name: a link by what it names, a folder as such, a file by its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory()) entries[name] = "folder";
    else {
      const auto bytes = ReadBytes(entry.path().string());
      entries[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return entries;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& [name, contents] : Snapshot(folder)) names.insert(name);
  return names;
}

std::set<std::string> FaceNames(int count, const std::string& extension = "bmp") {
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "face-%04d.%s", i, extension.c_str());
    names.insert(name);
  }
  return names;
}

std::vector<std::vector<std::string>> Rows(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

class ExtractFolderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    state = Sample("s.pj", {});
    small = Sample("small.pj", {"--textures", "5"});
  }
  std::string Sample(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"sample", "-o", dir.File(name)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunCli(arguments).exitCode, 0);
    return dir.File(name);
  }
  TempDir dir;
  std::string state, small;
};

TEST_F(ExtractFolderCli, NothingOutsideTheFolderIsWrittenWhateverLinksItHolds) {
  const std::string d = dir.File("d");
  fs::create_directories(d);
  fs::create_directories(dir.path() / "o");
  WriteBytes(dir.File("o/victim.txt"), Text("PRECIOUS\n"));
  WriteBytes(dir.File("o/notes.txt"), Text("NOTES\n"));
  fs::create_symlink("../o/victim.txt", d + "/face-0001.bmp");
  fs::create_symlink("../o/notes.txt", d + "/faces.tsv");

  auto run = RunCli({"extract", state, "-o", d});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "22 Textures Found.\n");
  EXPECT_EQ(ReadBytes(dir.File("o/victim.txt")), Text("PRECIOUS\n"));
  EXPECT_EQ(ReadBytes(dir.File("o/notes.txt")), Text("NOTES\n"));
  // The link at a face's name is kept and said so; the manifest replaces the link at its name.
  EXPECT_TRUE(fs::is_symlink(d + "/face-0001.bmp"));
  EXPECT_NE(run.err.find("Kept in " + d + ", as it is a symbolic link, which an extract never writes through: "
                         "face-0001.bmp. --overwrite replaces it."),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::is_symlink(d + "/faces.tsv"));

  // --overwrite replaces the link itself with the face.
  auto again = RunCli({"extract", state, "-o", d, "--overwrite"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "");
  ASSERT_EQ(RunCli({"extract", state, "-o", dir.File("fresh")}).exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(d + "/face-0001.bmp"));
  EXPECT_EQ(ReadBytes(d + "/face-0001.bmp"), ReadBytes(dir.File("fresh/face-0001.bmp")));
  EXPECT_EQ(ReadBytes(dir.File("o/victim.txt")), Text("PRECIOUS\n"));
}

TEST_F(ExtractFolderCli, TheSourceIsNeverAnOutput) {
  const std::string d = dir.File("d");
  fs::create_directories(d);
  fs::copy_file(state, d + "/face-0099.bmp");                   // a face of an earlier, larger load
  fs::copy_file(state, d + "/face-0003.bmp");                   // a face this load writes
  fs::create_hard_link(small, d + "/faces.tsv");                // the manifest, under another name
  fs::copy_file(state, d + "/face-0002.png");                   // the simulated console's state
  const std::string sim = "sim:" + d + "/face-0002.png";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"extract", d + "/face-0099.bmp", "-o", d},
       "The save state " + d + "/face-0099.bmp lies in " + d + " as face-0099.bmp, a name that extract writes or removes"},
      {{"extract", d + "/face-0003.bmp", "-o", d}, "as face-0003.bmp"},
      {{"extract", small, "-o", d, "--overwrite"}, "The save state " + small + " lies in " + d + " as faces.tsv"},
      {{"--link", sim, "extract", "console", "-o", d}, "The simulated console's save state " + d + "/face-0002.png"},
      {{"--link", "sim:" + state, "--wire-log", d + "/face-0004.bmp", "extract", "console", "-o", d},
       "--wire-log " + d + "/face-0004.bmp names face-0004.bmp in " + d},
  };
  const auto before = Snapshot(d);
  const auto stateBytes = ReadBytes(state), smallBytes = ReadBytes(small);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto run = RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was written."), std::string::npos) << run.err;
    EXPECT_TRUE(Snapshot(d) == before);
  }
  EXPECT_EQ(ReadBytes(state), stateBytes);
  EXPECT_EQ(ReadBytes(small), smallBytes);
}

TEST_F(ExtractFolderCli, AStateCutShortIsRefusedAndTheEarlierFacesStay) {
  const std::string d = dir.File("d");
  ASSERT_EQ(RunCli({"extract", state, "-o", d}).exitCode, 0);
  const auto before = Snapshot(d);
  std::vector<uint8_t> bytes = ReadBytes(state);
  const uint32_t imageSize = LoadLe32(bytes.data() + 4);
  ASSERT_EQ(imageSize, 0x400000u);

  WriteBytes(dir.File("cut.pj"), {bytes.begin(), bytes.begin() + 2000});
  auto cut = RunCli({"extract", dir.File("cut.pj"), "-o", d});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err, "Invalid File: " + dir.File("cut.pj") +
                         " is cut short: its memory image should hold 4194304 bytes (4 MiB) from byte 1884 on, but "
                         "the bytes end 4194188 bytes (3 MiB) before the image does.\n");
  EXPECT_TRUE(Snapshot(d) == before);

  // The image whole and the rest cut off: the faces are there, and the user hears that the
  // write-back will refuse.
  WriteBytes(dir.File("tail.pj"), {bytes.begin(), bytes.begin() + 0x75C + imageSize});
  auto tail = RunCli({"extract", dir.File("tail.pj"), "-o", dir.File("tail")});
  EXPECT_EQ(tail.exitCode, 0) << tail.err;
  EXPECT_EQ(tail.out, "22 Textures Found.\n");
  EXPECT_EQ(tail.err, "Visograft: " + dir.File("tail.pj") +
                          " ends 8192 bytes before a save state of this game does: its faces can be listed, shown and "
                          "saved, but writing new faces back into it will be refused.\n");
  auto replaced = RunCli({"replace", dir.File("tail.pj"), "1=" + d + "/face-0001.bmp", "-o", dir.File("out.pj")});
  EXPECT_EQ(replaced.exitCode, 1);
  EXPECT_FALSE(fs::exists(dir.File("out.pj")));
}

TEST_F(ExtractFolderCli, OnlyFacesAnEarlierExtractWroteAndNobodyChangedAreReplaced) {
  const std::string d = dir.File("d");
  ASSERT_EQ(RunCli({"extract", state, "-o", d}).exitCode, 0);
  std::vector<uint8_t> edited = ReadBytes(d + "/face-0003.bmp");
  edited.back() ^= 0xFF;
  WriteBytes(d + "/face-0003.bmp", edited);
  WriteBytes(d + "/face-0030.bmp", Text("mine"));
  WriteBytes(d + "/face-0002.png", Text("mine too"));
  const auto earlierRows = Rows(d + "/faces.tsv");

  auto run = RunCli({"extract", small, "-o", d});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "5 Textures Found.\n");
  EXPECT_EQ(run.err, "Visograft: Kept in " + d + ", as it changed after an earlier extract wrote it: face-0003.bmp. "
                     "--overwrite replaces it.\n"
                     "Visograft: Kept in " + d + ", as no earlier extract wrote them (faces.tsv does not list them): "
                     "face-0002.png, face-0030.bmp. --overwrite replaces them.\n");
  std::set<std::string> expected = FaceNames(5);
  expected.insert({"face-0030.bmp", "face-0002.png", "faces.tsv"});
  EXPECT_EQ(Names(d), expected);  // faces 5 to 21 of the earlier load are gone
  EXPECT_EQ(ReadBytes(d + "/face-0003.bmp"), edited);
  // The kept face keeps its earlier row, which no longer matches it: it stays kept next time.
  const auto rows = Rows(d + "/faces.tsv");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[4], earlierRows[4]);
  EXPECT_EQ(rows[4][6], "face-0003.bmp");

  auto overwritten = RunCli({"extract", small, "-o", d, "--overwrite"});
  ASSERT_EQ(overwritten.exitCode, 0) << overwritten.err;
  EXPECT_EQ(overwritten.err, "");
  expected = FaceNames(5);
  expected.insert("faces.tsv");
  EXPECT_EQ(Names(d), expected);
  ASSERT_EQ(RunCli({"extract", small, "-o", dir.File("fresh")}).exitCode, 0);
  EXPECT_EQ(ReadBytes(d + "/face-0003.bmp"), ReadBytes(dir.File("fresh/face-0003.bmp")));
}

TEST_F(ExtractFolderCli, TheManifestNamesEachPictureWithTheFaceAndBothDigests) {
  ASSERT_EQ(RunCli({"extract", state, "-o", dir.File("bmp")}).exitCode, 0);
  ASSERT_EQ(RunCli({"extract", state, "-o", dir.File("png"), "--format", "png"}).exitCode, 0);
  const auto listed = RunCli({"list", state});
  ASSERT_EQ(listed.exitCode, 0);
  std::vector<std::vector<std::string>> listRows;
  std::stringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    listRows.push_back(fields);
  }
  const auto bmpRows = Rows(dir.File("bmp/faces.tsv"));
  const auto pngRows = Rows(dir.File("png/faces.tsv"));
  ASSERT_EQ(bmpRows.size(), 23u);
  ASSERT_EQ(pngRows.size(), 23u);
  const std::vector<std::string> header = {"face", "width", "height", "format", "colors", "original", "file", "file_sha256"};
  EXPECT_EQ(bmpRows[0], header);
  for (size_t i = 1; i < bmpRows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(bmpRows[i].size(), 8u);
    // The face's number and shape as list gives them.
    EXPECT_EQ(std::vector<std::string>(bmpRows[i].begin(), bmpRows[i].begin() + 5),
              std::vector<std::string>(listRows[i].begin(), listRows[i].begin() + 5));
    // The digest of the face as loaded does not depend on the picture's format; the picture's does.
    EXPECT_EQ(bmpRows[i][5], pngRows[i][5]);
    EXPECT_EQ(bmpRows[i][6], *std::next(FaceNames(22).begin(), long(i - 1)));
    for (const auto& [folder, row] : {std::pair{"bmp", bmpRows[i]}, std::pair{"png", pngRows[i]}}) {
      auto summed = testing::RunProcess("/usr/bin/sha256sum", {dir.File(std::string(folder) + "/" + row[6])});
      EXPECT_EQ(summed.out.substr(0, 64), row[7]);
    }
  }
}

// The kernel lists a lock request that waits behind another with "->"; the waiter here is an
// extract, told by its process's name.
bool AnExtractWaitsForALock() {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::stringstream fields(line);
    std::string number, arrow, kind, advisory, mode, pid;
    fields >> number >> arrow >> kind >> advisory >> mode >> pid;
    if (arrow != "->" || kind != "FLOCK") continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "visograft-cli") return true;
  }
  return false;
}

TEST_F(ExtractFolderCli, ASecondExtractIntoTheFolderWaitsUntilTheFirstHasFinished) {
  const std::string d = dir.File("d");
  fs::create_directories(d);
  {
    // This test holds the folder as an extract would.
    // Not inherited: the extract started below must not hold this lock too.
    const int held = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    testing::ProcessResult waited;
    std::thread second([&] { waited = testing::RunCliWithin(std::chrono::minutes(2), {"extract", state, "-o", d}); });
    bool waits = false;
    for (int i = 0; i < 6000 && !waits; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      waits = AnExtractWaitsForALock();
    }
    EXPECT_TRUE(waits);
    EXPECT_EQ(Names(d), std::set<std::string>{});
    ::close(held);
    second.join();
    EXPECT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_EQ(waited.err, "Visograft: Another extract is writing into " + d + "; waiting for it to finish.\n");
  }
  // Two extracts of different loads at once: the folder holds the faces of one load, and its
  // manifest vouches for each of them.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testing::ProcessResult first, second;
    std::thread a([&] { first = RunCli({"extract", state, "-o", d}); });
    std::thread b([&] { second = RunCli({"extract", small, "-o", d}); });
    a.join();
    b.join();
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(second.exitCode, 0) << second.err;
    std::set<std::string> faces = Names(d);
    faces.erase("faces.tsv");
    EXPECT_TRUE(faces == FaceNames(22) || faces == FaceNames(5)) << faces.size();
    const auto rows = Rows(d + "/faces.tsv");
    ASSERT_EQ(rows.size(), faces.size() + 1);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(Sha256Hex(ReadBytes(d + "/" + rows[i][6])), rows[i][7]);
  }
}

}  // namespace
}  // namespace visograft
