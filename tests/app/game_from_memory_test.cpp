// Save states without a ROM header: the game and build come from the memory image, from the
// user's answer when several fit, or from the user's choice.
#include <gtest/gtest.h>

#include "app/load_textures.h"
#include "app/session.h"
#include "savestate/m64p_layout.h"
#include "support/fake_front_end.h"
#include "support/save_state_builder.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::FakeFrontEnd;
using testing::SaveStateBuilder;
using testing::TempDir;

constexpr uint32_t kBras = 0x42524153;

// Memory with a face of the first game (build E's bounds) and/or one of the second game's range.
SaveStateBuilder Memory(bool firstGame, bool secondGame) {
  SaveStateBuilder state(kBras, 0x45, 0x800000);
  if (firstGame) {
    state.Word(0x8C724, 0x80020100).Word(0x8C72C, 0x80020000 - 8);
    state.Word(0x2000C, 0x80030000).Word(0x20010, 0x20400F09);
  }
  if (secondGame) state.Word(0x500000, 0x80100000).Word(0x500004, 0x40400F08);
  return state;
}

class GameFromMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { frontEnd.textureCount = &session.TextureCount; }

  // The builder's memory image in a bare mupen64plus layout, as older RetroArch versions wrote it.
  CommandOutcome LoadHeaderless(const SaveStateBuilder& state, const std::string& name) {
    const std::vector<uint8_t> pj = state.Bytes();
    testing::WriteBytes(dir.File(name), MakeM64pState(std::span(pj).subspan(0x75C), std::string(32, 'A')));
    return LoadFromSaveState(session, frontEnd, dir.File(name));
  }

  TempDir dir;
  Session session;
  FakeFrontEnd frontEnd;
};

TEST_F(GameFromMemoryTest, TheOneGameThatFitsIsTakenWithoutAQuestion) {
  ASSERT_EQ(LoadHeaderless(Memory(true, false), "first.state"), CommandOutcome::Done);
  EXPECT_EQ(session.LoadedGame, GameKind::FirstGame);
  EXPECT_EQ(session.lastLoad.build, GameBuild::BuildE);
  EXPECT_EQ(session.TextureCount, 1);
  EXPECT_EQ(session.source->Kind(), "retroarch");

  ASSERT_EQ(LoadHeaderless(Memory(false, true), "second.state"), CommandOutcome::Done);
  EXPECT_EQ(session.LoadedGame, GameKind::SecondGame);
  EXPECT_EQ(session.TextureCount, 1);
  EXPECT_TRUE(frontEnd.gameQuestions.empty());
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(GameFromMemoryTest, SeveralGamesAreAskedAboutAndTheAnswerTaken) {
  frontEnd.gameAnswers.push_back(1);
  ASSERT_EQ(LoadHeaderless(Memory(true, true), "both.state"), CommandOutcome::Done);
  ASSERT_EQ(frontEnd.gameQuestions.size(), 1u);
  EXPECT_EQ(frontEnd.gameQuestions[0], (std::vector<std::string>{"first game, build E", "second game"}));
  EXPECT_EQ(session.LoadedGame, GameKind::SecondGame);
  EXPECT_EQ(session.TextureCount, 1);

  // No answer: nothing is loaded, and the previous load stays.
  EXPECT_EQ(LoadHeaderless(Memory(true, true), "again.state"), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].caption, "Invalid File");
  EXPECT_NE(frontEnd.messages[0].text.find("first game, build E or the second game"), std::string::npos)
      << frontEnd.messages[0].text;
  EXPECT_NE(frontEnd.messages[0].text.find("--game first|second --build E|P|other"), std::string::npos);
  EXPECT_EQ(session.LoadedStatePath, dir.File("both.state"));
  EXPECT_EQ(session.LoadedGame, GameKind::SecondGame);
}

TEST_F(GameFromMemoryTest, NoGameThatFitsIsRefusedWithoutAQuestion) {
  EXPECT_EQ(LoadHeaderless(Memory(false, false), "none.state"), CommandOutcome::Refused);
  EXPECT_TRUE(frontEnd.gameQuestions.empty());
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].caption, "Invalid File");
  EXPECT_NE(frontEnd.messages[0].text.find("no face of either game"), std::string::npos);
  EXPECT_EQ(frontEnd.facesShown, 0);
}

TEST_F(GameFromMemoryTest, TheUsersChoiceDecidesWithoutAQuestion) {
  struct Case {
    GameChoice choice;
    bool firstGame, secondGame;
    GameKind game;
    std::optional<GameBuild> build;
  };
  const Case cases[] = {
      {{GameKind::SecondGame, std::nullopt}, true, true, GameKind::SecondGame, std::nullopt},
      {{GameKind::FirstGame, std::nullopt}, true, true, GameKind::FirstGame, GameBuild::BuildE},
      // A full choice is taken as it stands, even where the memory shows no face of it.
      {{std::nullopt, GameBuild::BuildP}, true, false, GameKind::FirstGame, GameBuild::BuildP},
      {{GameKind::SecondGame, std::nullopt}, false, false, GameKind::SecondGame, std::nullopt},
  };
  for (const Case& c : cases) {
    session.gameChoice = c.choice;
    ASSERT_EQ(LoadHeaderless(Memory(c.firstGame, c.secondGame), "chosen.state"), CommandOutcome::Done);
    EXPECT_EQ(session.LoadedGame, c.game);
    EXPECT_EQ(session.lastLoad.build, c.build);
  }
  EXPECT_TRUE(frontEnd.gameQuestions.empty());
  EXPECT_TRUE(frontEnd.messages.empty());
}

}  // namespace
}  // namespace visograft
