/*
 * Tests FaceHistory's undo and redo on a four-face session whose faces are told apart by their
 * first texel word. Each step is made by taking the faces' states with Take, changing the table,
 * and passing the taken states to Record. Undo and Redo return the faces they put back and tell
 * the front end of them. Other tests check that an unchanged step is not recorded, that a new step
 * drops the redo list, and that the oldest steps fall away beyond the limit.
 */
#include "app/face_history.h"

#include <gtest/gtest.h>

#include "app/session.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

class FaceHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache lives in the temporary directory, so the cache bitmaps that Undo writes can be
    // checked on disk.
    session.cache = TextureCache(dir.path().string());
    session.TextureCount = 4;
    for (int i = 0; i < 4; ++i) {
      TextureRecord& record = session.TextureTable[size_t(i)];
      record.width = record.height = 32;
      record.paletteCount = 16;
      record.format = 0xC8;
      // Face i starts with first texel i, so Texel(i) == i means face i is as set up.
      record.texels[0] = uint32_t(i);
    }
  }
  // A command as the window runs it: the faces' states before, the change, the step after.
  void Change(int index, uint32_t texel, const char* name = "Replace With Bitmap") {
    // Take must come before the change; given these states with no change made, Record records no
    // step, as the next test shows.
    FaceHistory::Before before = FaceHistory::Take(session, {&index, 1});
    session.TextureTable[size_t(index)].texels[0] = texel;
    session.TextureTable[size_t(index)].changed = 1;
    ASSERT_TRUE(history.Record(session, std::move(before), name));
  }
  uint32_t Texel(int index) const { return session.TextureTable[size_t(index)].texels[0]; }

  testing::TempDir dir;
  Session session;
  testing::FakeFrontEnd frontEnd;
  FaceHistory history;
};

TEST_F(FaceHistoryTest, UndoAndRedoPutFacesAndMarksBackAndShowThem) {
  Change(1, 100);
  std::vector<int> all{0, 1, 2, 3};
  // All four faces are taken but only 2 and 3 change, so the step holds just those two, as Undo's
  // result shows.
  FaceHistory::Before before = FaceHistory::Take(session, all);
  session.TextureTable[2].texels[0] = 200;
  session.TextureTable[2].changed = 1;
  session.TextureTable[3].texels[0] = 300;
  session.TextureTable[3].changed = 1;
  ASSERT_TRUE(history.Record(session, std::move(before), "Replace From Folder"));
  EXPECT_EQ(history.UndoName(), "Replace From Folder");

  // The folder's two faces come back as one step, their cache bitmaps written and shown.
  EXPECT_EQ(history.Undo(session, frontEnd), (std::vector<int>{2, 3}));
  EXPECT_EQ(Texel(2), 2u);
  EXPECT_EQ(Texel(3), 3u);
  EXPECT_EQ(session.TextureTable[3].changed, 0);
  EXPECT_EQ(Texel(1), 100u);
  EXPECT_EQ(frontEnd.changedFaces, (std::vector<int>{2, 3}));
  EXPECT_TRUE(std::filesystem::exists(session.cache.CacheBitmapPath(2)));
  EXPECT_EQ(history.Undo(session, frontEnd), (std::vector<int>{1}));
  EXPECT_EQ(Texel(1), 1u);
  EXPECT_FALSE(history.CanUndo());
  // Undo with nothing left returns no faces.
  EXPECT_TRUE(history.Undo(session, frontEnd).empty());

  EXPECT_EQ(history.RedoName(), "Replace With Bitmap");
  // Redo replays the oldest undone step first, then the folder step.
  history.Redo(session, frontEnd);
  history.Redo(session, frontEnd);
  EXPECT_EQ(Texel(1), 100u);
  EXPECT_EQ(Texel(3), 300u);
  EXPECT_EQ(session.TextureTable[3].changed, 1);
  EXPECT_FALSE(history.CanRedo());
}

TEST_F(FaceHistoryTest, NothingChangedIsNoStepAndSomethingNewDropsTheRedo) {
  int face = 2;
  EXPECT_FALSE(history.Record(session, FaceHistory::Take(session, {&face, 1}), "Replace With Bitmap"));
  EXPECT_FALSE(history.CanUndo());
  // A face outside the load is left out.
  face = 9;
  EXPECT_TRUE(FaceHistory::Take(session, {&face, 1}).faces.empty());

  Change(0, 10);
  Change(0, 11);
  history.Undo(session, frontEnd);
  EXPECT_TRUE(history.CanRedo());
  Change(2, 12);
  EXPECT_FALSE(history.CanRedo());
  history.Undo(session, frontEnd);
  history.Undo(session, frontEnd);
  EXPECT_EQ(Texel(0), 0u);
  EXPECT_EQ(Texel(2), 2u);
}

TEST_F(FaceHistoryTest, OldestStepsGoBeyondTheLimitAndANewLoadForgetsAll) {
  // The limit counts face states, and the number undone shows that each one-face step uses two of
  // them, so the five oldest steps are dropped.
  const int steps = int(FaceHistory::kMaxFaceStates / 2) + 5;
  for (int i = 0; i < steps; ++i) Change(i % 4, uint32_t(1000 + i));
  int undone = 0;
  while (history.Undo(session, frontEnd).size() == 1) ++undone;
  EXPECT_EQ(undone, int(FaceHistory::kMaxFaceStates / 2));
  history.Clear();
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
}

}  // namespace
}  // namespace visograft
