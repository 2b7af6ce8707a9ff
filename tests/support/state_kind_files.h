// Save states of every kind, and broken ones, built around a plain state by writers that share no
// code with the program (tests/savestate/fixtures/make_state_kinds.py), and what the independent
// reader of that script finds in a file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace visograft::testing {

class StateKindFiles {
 public:
  // Writes the files of every kind and the broken ones; a test fails when the writers do.
  explicit StateKindFiles(const std::vector<uint8_t>& pj);

  std::vector<uint8_t> Kind(const std::string& name) const;
  std::vector<uint8_t> Broken(const std::string& name) const;

  // Zip entries by "<index>-<name>", the content of anything else as "content".
  static std::map<std::string, std::vector<uint8_t>> Inflated(const std::vector<uint8_t>& file);

 private:
  TempDir folder_;
};

}  // namespace visograft::testing
