/*
 * Checks how link text becomes a backend kind, a path and simulator options, how an empty text
 * falls back to an environment variable, and what opening reports when it fails. Simulator options
 * are comma-separated words between "sim" and the first colon. The path is everything after that
 * colon, later colons included. The environment fixture saves and clears the variable around each
 * test so the machine's own setting cannot leak in.
 */
#include "simulator/link_target.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/console_opening.h"
#include "simulator/console_factory.h"
#include "simulator/simulated_console.h"
#include "sample/sample_save_state.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::FakeFrontEnd;
using testing::TempDir;

// Plain "sim:" gives the defaults: the probe answered at the first attempt, and a stop-after of
// -1. The wrong inputs cover an empty path, an unknown kind, ioport with a path, a zero probe
// attempt, a negative stop-after other than -1, a flag given a value, an empty option, and a
// misspelt kind.
TEST(LinkTargetTest, NamesTheBackendAndTheSimulatorsMisbehaviours) {
  auto direct = ParseLinkTarget("ioport");
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->kind, LinkTarget::Kind::IoPort);
  auto driver = ParseLinkTarget("ppdev:/dev/parport1");
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->kind, LinkTarget::Kind::Ppdev);
  EXPECT_EQ(driver->path, "/dev/parport1");
  auto plain = ParseLinkTarget("sim:a:b.pj");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->kind, LinkTarget::Kind::Simulator);
  EXPECT_EQ(plain->path, "a:b.pj");
  EXPECT_EQ(plain->simulator.answerProbeAtAttempt, 1u);
  EXPECT_EQ(plain->simulator.stopAfterNibbles, -1);

  auto odd = ParseLinkTarget("sim,probe-at=7,byte-probe-only,no-t,stop-after=99,ack-delay=3,never-answer:s.pj");
  ASSERT_TRUE(odd) << odd.message();
  EXPECT_EQ(odd->simulator.answerProbeAtAttempt, 7u);
  EXPECT_TRUE(odd->simulator.probeOnByteInterfaceOnly);
  EXPECT_TRUE(odd->simulator.neverAnswerT);
  EXPECT_EQ(odd->simulator.stopAfterNibbles, 99);
  EXPECT_EQ(odd->simulator.acknowledgeDelayReads, 3u);
  EXPECT_TRUE(odd->simulator.neverAnswer);

  auto none = ParseLinkTarget("");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->kind, LinkTarget::Kind::Default);

  for (const char* wrong : {"ppdev:", "sim:", "parport", "ioport:x", "sim,probe-at=0:s.pj", "sim,stop-after=-2:s.pj",
                            "sim,no-t=1:s.pj", "sim,:s.pj", "simulator:s.pj"})
    EXPECT_FALSE(ParseLinkTarget(wrong)) << wrong;
}

class LinkEnvironmentTest : public ::testing::Test {
 protected:
  // Saves the variable's value, if any, then unsets it, so each test starts from "no variable".
  void SetUp() override {
    if (const char* value = std::getenv(kLinkEnvironmentVariable)) saved_ = value;
    ::unsetenv(kLinkEnvironmentVariable);
  }
  // Restores the saved value, or unsets the variable if there was none before.
  void TearDown() override {
    if (saved_) ::setenv(kLinkEnvironmentVariable, saved_->c_str(), 1);
    else ::unsetenv(kLinkEnvironmentVariable);
  }
  std::optional<std::string> saved_;
};

TEST_F(LinkEnvironmentTest, EmptySpecTakesTheEnvironment) {
  TempDir dir;
  auto state = MakeSampleSaveState({.textures = 0});
  ASSERT_TRUE(state);
  testing::WriteBytes(dir.File("s.pj"), state.value());
  ::setenv(kLinkEnvironmentVariable, ("sim:" + dir.File("s.pj")).c_str(), 1);
  // Only an empty spec takes the environment; a spec that is given passes through as it is.
  EXPECT_EQ(ResolveLinkTarget(""), "sim:" + dir.File("s.pj"));
  EXPECT_EQ(ResolveLinkTarget("ioport"), "ioport");
  FakeFrontEnd frontEnd;
  auto console = OpenConsole({}, frontEnd);
  ASSERT_TRUE(console) << console.message();
  EXPECT_NE(console.value()->simulator(), nullptr);
}

// With the variable cleared, the default tries ioport first and then ppdev:/dev/parport0. The
// failure message starts with the ioport error and joins each attempt with "; ". The test is
// skipped where a port opens.
TEST_F(LinkEnvironmentTest, DefaultTriesDirectPortsThenTheFirstParallelPortDevice) {
  FakeFrontEnd frontEnd;
  auto console = OpenConsole({}, frontEnd);
  if (console) GTEST_SKIP() << "this machine has a parallel port the tool can use";
  EXPECT_EQ(console.message().rfind("Cannot open the console link: ioport: ", 0), 0u) << console.message();
  EXPECT_NE(console.message().find("; ppdev:/dev/parport0: "), std::string::npos) << console.message();
}

// The wire log's folder does not exist, so opening must fail and the message must name the log
// file.
TEST(WireLogTest, LogThatCannotBeWrittenStopsTheLinkFromOpening) {
  TempDir dir;
  auto state = MakeSampleSaveState({.textures = 0});
  ASSERT_TRUE(state);
  testing::WriteBytes(dir.File("s.pj"), state.value());
  FakeFrontEnd frontEnd;
  auto console = OpenConsole({"sim:" + dir.File("s.pj"), dir.File("no/such/folder/wire.log")}, frontEnd);
  ASSERT_FALSE(console);
  EXPECT_NE(console.message().find("wire.log"), std::string::npos);
}

}  // namespace
}  // namespace visograft
