// The words that name a running emulator: taken apart with loopback defaults, refused with the
// forms, and opened as the source they name.
#include "live/live_source_word.h"

#include <gtest/gtest.h>

#include "live_fixture.h"
#include "retroarch_standin.h"

namespace visograft {
namespace {

using Kind = LiveSourceWord::Kind;

// Each case gives the kind, pid and endpoints the word must parse to. Bare "retroarch" and "gdb"
// get loopback defaults. gdb's default holds two endpoints, IPv6 loopback first, and the whole
// vector is compared, so that order is part of what is checked.
TEST(LiveSourceWord, WordsAndTheirDefaults) {
  struct Case {
    const char* text;
    Kind kind;
    pid_t pid;
    std::vector<Endpoint> endpoints;
  } cases[] = {
      {"pid:4242", Kind::Pid, 4242, {}},
      {"running", Kind::Running, 0, {}},
      {"retroarch", Kind::RetroArch, 0, {{"127.0.0.1", 55355}}},
      {"retroarch:192.168.1.20:55400", Kind::RetroArch, 0, {{"192.168.1.20", 55400}}},
      {"retroarch:[::1]:55355", Kind::RetroArch, 0, {{"::1", 55355}}},
      {"gdb", Kind::Gdb, 0, {{"::1", 9123}, {"127.0.0.1", 9123}}},
      {"gdb:localhost:9124", Kind::Gdb, 0, {{"localhost", 9124}}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(LooksLikeLiveSourceWord(c.text)) << c.text;
    auto word = ParseLiveSourceWord(c.text);
    // ASSERT rather than EXPECT, so a failed parse stops before word is dereferenced on the next
    // lines.
    ASSERT_TRUE(word) << word.message();
    EXPECT_EQ(word->kind, c.kind) << c.text;
    EXPECT_EQ(word->pid, c.pid) << c.text;
    EXPECT_EQ(word->endpoints, c.endpoints) << c.text;
  }
}

// Every refused text must get a message that shows the accepted forms, which the "pid:<PID>" token
// stands for.
TEST(LiveSourceWord, RefusesWhatIsNoneOfThem) {
  for (const char* text : {"pid:", "pid:-1", "pid:0", "pid:99999999", "pid:12a", "retroarch:", "retroarch:host",
                           "retroarch:host:0", "retroarch:host:65536", "retroarch::1:55355", "retroarch:[::1]",
                           "gdb:host:port", "gdb:a b:9123", "retroarchx", "gdbx:1:2"}) {
    auto word = ParseLiveSourceWord(text);
    ASSERT_FALSE(word) << text;
    EXPECT_NE(word.message().find("pid:<PID>"), std::string::npos) << word.message();
  }
  // Texts that only resemble a word, such as "runnings" or "./running", must not even be taken for
  // a live source word.
  for (const char* text : {"save.pj", "console", "runnings", "pid", "./running"})
    EXPECT_FALSE(LooksLikeLiveSourceWord(text)) << text;
}

TEST(LiveSourceWord, OpensTheSourceNamed) {
  testing::StandIn standIn;
  auto process = OpenLiveSource("pid:" + std::to_string(standIn.pid()), testing::GameRecogniser());
  ASSERT_TRUE(process) << process.message();
  EXPECT_EQ(process.value()->Kind(), "pid");

  testing::RetroArchStandIn retroArch(testing::BootedImage());
  // The recogniser given here accepts any memory of 0x800000 bytes.
  auto network = OpenLiveSource("retroarch:" + retroArch.endpoint().Text(),
                                HoldsGame([](MemorySource& memory) { return memory.MemorySize() == 0x800000; }));
  ASSERT_TRUE(network) << network.message();
  EXPECT_EQ(network.value()->Kind(), "retroarch");
  EXPECT_EQ(network.value()->gameName(), "a recognised game");

  // A malformed pid gets a message about pids in particular, not only the general list of forms.
  auto refused = OpenLiveSource("pid:x", testing::GameRecogniser());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("a pid is a number"), std::string::npos);
}

}  // namespace
}  // namespace visograft
