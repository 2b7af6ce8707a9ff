/*
 * Writes the given plain state into a temporary folder and runs the Python script in its "kinds"
 * and "broken" modes, each of which fills a subfolder of that name. Kind and Broken then read
 * single files from those subfolders. Inflated runs the script's "inflate" mode in a folder of its
 * own and collects every output file under its file name.
 */
#include "support/state_kind_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_process.h"

namespace visograft::testing {

namespace {

// The path is found from this source file's location at compile time: two levels up to tests, then
// down into savestate/fixtures.
const std::string kScript =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "savestate" / "fixtures" / "make_state_kinds.py")
        .string();

}  // namespace

StateKindFiles::StateKindFiles(const std::vector<uint8_t>& pj) {
  WriteBytes(folder_.File("sample.pj"), pj);
  for (const char* mode : {"kinds", "broken"}) {
    // posix_spawn does not search PATH, so /usr/bin/env is started by its full path to find
    // python3.
    auto made = RunProcess("/usr/bin/env", {"python3", kScript, mode, folder_.File("sample.pj"), folder_.File(mode)});
    // EXPECT rather than ASSERT, because a constructor cannot return early. A failing writer is
    // recorded along with its stderr, and construction carries on.
    EXPECT_EQ(made.exitCode, 0) << made.err;
  }
}

std::vector<uint8_t> StateKindFiles::Kind(const std::string& name) const {
  return ReadBytes(folder_.File("kinds/" + name));
}

std::vector<uint8_t> StateKindFiles::Broken(const std::string& name) const {
  return ReadBytes(folder_.File("broken/" + name));
}

std::map<std::string, std::vector<uint8_t>> StateKindFiles::Inflated(const std::vector<uint8_t>& file) {
  TempDir work;
  WriteBytes(work.File("in"), file);
  auto run = RunProcess("/usr/bin/env", {"python3", kScript, "inflate", work.File("in"), work.File("out")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::vector<uint8_t>> found;
  // The out folder is created by the script, not here.
  for (const auto& entry : std::filesystem::directory_iterator(work.path() / "out"))
    found[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return found;
}

}  // namespace visograft::testing
