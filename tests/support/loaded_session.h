// A save state loaded as the window's "Load Game Textures" would, for tests that look at the
// faces a file holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/load_textures.h"
#include "app/session.h"
#include "support/fake_front_end.h"

namespace visograft::testing {

inline std::unique_ptr<Session> LoadState(const std::string& path) {
  auto session = std::make_unique<Session>();
  FakeFrontEnd frontEnd;
  frontEnd.fileAnswers.push_back(path);
  EXPECT_EQ(LoadGameTextures(*session, frontEnd), CommandOutcome::Done) << path;
  return session;
}

}  // namespace visograft::testing
