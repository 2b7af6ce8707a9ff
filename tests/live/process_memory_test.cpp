// The process source against the stand-in emulator: the block is found among the other
// mappings, read in the console's order, written byte for byte and nowhere else, and every
// refusal is a sentence.
#include "live/process_memory.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text_format.h"
#include "live/block_search.h"
#include "live/process_access.h"
#include "live_fixture.h"

namespace visograft {
namespace {

using testing::BootedImage;
using testing::GameRecogniser;
using testing::StandIn;

std::vector<uint8_t> ConsoleBytes(uint32_t address, size_t length) {
  std::vector<uint8_t> out(length);
  CopyFromImage(BootedImage(), WordOrder::LittleEndianWords, address, out);
  return out;
}

// Byte i is seed + 37 * i, modulo 256; seed 1 gives 01 26 4B. Seeding from the address gives each
// write its own bytes.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(seed + i * 37);
  return bytes;
}

// The stand-in's image in the order it holds it.
std::vector<uint8_t> InOrder(std::vector<uint8_t> image, WordOrder order) {
  // Only BigEndian needs a change: reversing each aligned 4-byte group turns little-endian words
  // into big-endian ones, so 00 00 80 00 becomes 00 80 00 00. A trailing partial word is left as
  // it is.
  if (order == WordOrder::BigEndian)
    for (size_t i = 0; i + 4 <= image.size(); i += 4) {
      std::swap(image[i], image[i + 3]);
      std::swap(image[i + 1], image[i + 2]);
    }
  return image;
}

class ProcessMemoryOrder : public ::testing::TestWithParam<WordOrder> {};

TEST_P(ProcessMemoryOrder, FindsTheBlockAndWritesOnlyTheBytesGiven) {
  const WordOrder order = GetParam();
  StandIn standIn({"--order", order == WordOrder::BigEndian ? "be" : "le"});
  auto source = ProcessMemorySource::Open(standIn.pid(), GameRecogniser());
  ASSERT_TRUE(source) << source.message();
  EXPECT_EQ(source.value()->blockAddress(), standIn.blockAddress());
  EXPECT_EQ(source.value()->order(), order);
  EXPECT_EQ(source.value()->MemorySize(), 0x800000u);
  EXPECT_EQ(source.value()->gameName(), "second game");
  EXPECT_EQ(source.value()->Kind(), "pid");

  // Reads at and off word boundaries, and beyond the block, where zeros come.
  for (auto [address, length] : {std::pair<uint32_t, size_t>{0x500000, 4096}, {0x500001, 7}, {0x7FFFFE, 2}}) {
    std::vector<uint8_t> got(length);
    ASSERT_TRUE(source.value()->Read(address, got));
    EXPECT_EQ(got, ConsoleBytes(address, length)) << std::hex << address;
  }
  // Filled with 0xEE so that the zeros past 0x800000 show Read wrote them and did not leave the
  // buffer as it was. The span 0x7FFFFC to 0x800003 straddles the block's end.
  std::vector<uint8_t> beyond(8, 0xEE);
  ASSERT_TRUE(source.value()->Read(0x7FFFFC, beyond));
  EXPECT_EQ(std::vector<uint8_t>(beyond.begin() + 4, beyond.end()), std::vector<uint8_t>(4, 0));

  std::vector<uint8_t> expected = BootedImage();
  for (auto [address, length] : {std::pair<uint32_t, size_t>{0x500001, 6}, {0x600000, 4096}, {0x7FFFFD, 3}, {0x2, 1}}) {
    const std::vector<uint8_t> bytes = Pattern(length, uint8_t(address));
    ASSERT_TRUE(source.value()->Write(address, bytes)) << source.value()->LastFailure();
    ASSERT_TRUE(CopyIntoImage(expected, WordOrder::LittleEndianWords, address, bytes));
  }
  EXPECT_EQ(standIn.Dump(), InOrder(expected, order));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ProcessMemoryOrder,
                         ::testing::Values(WordOrder::LittleEndianWords, WordOrder::BigEndian),
                         [](const ::testing::TestParamInfo<WordOrder>& info) {
                           // Instances are named by order, so a failure says which layout broke.
                           return info.param == WordOrder::BigEndian ? "ConsoleOrder" : "LittleEndianWords";
                         });

TEST(ProcessMemory, RefusesAWriteBeyondTheBlockAndWritesNothing) {
  StandIn standIn;
  auto source = ProcessMemorySource::Open(standIn.pid(), GameRecogniser());
  ASSERT_TRUE(source) << source.message();
  std::vector<std::string> told;
  source.value()->SetReporter([&](const std::string& sentence) { told.push_back(sentence); });
  // This write ends at 0x800002, past the 0x800000-byte block. The next starts at 0xFFFFFFFF,
  // where address plus length passes 32 bits. Both must be refused.
  EXPECT_FALSE(source.value()->Write(0x7FFFFE, Pattern(4, 1)));
  EXPECT_FALSE(source.value()->Write(0xFFFFFFFF, Pattern(2, 1)));
  ASSERT_EQ(told.size(), 1u);  // once a job
  EXPECT_NE(told.front().find("beyond"), std::string::npos) << told.front();
  // The unchanged dump shows that neither refused write stored even the bytes that fell inside the
  // block.
  EXPECT_EQ(standIn.Dump(), BootedImage());
}

// Three processes without exactly one known game: two copies of the block, console-shaped memory
// holding no game, and a recogniser that declines everything.
TEST(ProcessMemory, RefusesProcessesWithoutOneGame) {
  {
    StandIn twice({"--copies", "2"});
    auto source = ProcessMemorySource::Open(twice.pid(), GameRecogniser());
    ASSERT_FALSE(source);
    EXPECT_NE(source.message().find("2 blocks"), std::string::npos) << source.message();
    EXPECT_NE(source.message().find(Format("0x%llx", static_cast<unsigned long long>(twice.blockAddress()))),
              std::string::npos)
        << source.message();
  }
  {
    // The decoy's size word is still there: memory of the console's shape, but no game in it.
    StandIn unbooted({"--no-size-word"});
    auto source = ProcessMemorySource::Open(unbooted.pid(), GameRecogniser());
    ASSERT_FALSE(source);
    EXPECT_NE(source.message().find("no game this program knows"), std::string::npos) << source.message();
  }
  {
    StandIn standIn;
    // A recogniser that declines gives the same refusal as memory that holds no game.
    auto source = ProcessMemorySource::Open(standIn.pid(), HoldsGame([](MemorySource&) { return false; }));
    ASSERT_FALSE(source);
    EXPECT_NE(source.message().find("no game this program knows"), std::string::npos) << source.message();
  }
}

TEST(ProcessMemory, RefusesAProcessWithoutConsoleMemory) {
  pid_t sleeper = 0;
  char program[] = "/bin/sleep", seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  // /bin/sleep holds no console memory. It is killed and reaped before any assert, so a failing
  // assert cannot leave it running for 30 seconds.
  ASSERT_EQ(posix_spawn(&sleeper, program, nullptr, nullptr, argv, environ), 0);
  auto source = ProcessMemorySource::Open(sleeper, GameRecogniser());
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("holds no block of console memory"), std::string::npos) << source.message();
}

TEST(ProcessMemory, RefusesAProcessThatIsGone) {
  // A child that has exited and been reaped leaves a pid with no process behind it.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  auto source = ProcessMemorySource::Open(child, GameRecogniser());
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("No process with pid"), std::string::npos) << source.message();

  StandIn standIn;
  auto opened = ProcessMemorySource::Open(standIn.pid(), GameRecogniser());
  ASSERT_TRUE(opened) << opened.message();
  // After End, a read must fail with "No process". A write, made after BeginJob as part of a new
  // job, must fail with "has ended".
  standIn.End();
  std::vector<uint8_t> bytes(16);
  EXPECT_FALSE(opened.value()->Read(0x500000, bytes));
  EXPECT_NE(opened.value()->LastFailure().find("No process"), std::string::npos) << opened.value()->LastFailure();
  opened.value()->BeginJob();
  EXPECT_FALSE(opened.value()->Write(0x500000, bytes));
  EXPECT_NE(opened.value()->LastFailure().find("has ended"), std::string::npos) << opened.value()->LastFailure();
}

// A process of another user: the system's no comes back as a sentence that says how to allow it,
// never as an error number alone. As root the test reads itself from a child that gave up root.
TEST(ProcessMemory, ExplainsTheSystemsRefusal) {
  // The child's result comes back through the pipe, because a gtest assert in a forked child would
  // not report in the parent.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // As root, the target is this test's own process, opened from a child that gives up root.
  // Otherwise the target is pid 1, a process of another user.
  const pid_t target = ::getuid() == 0 ? ::getpid() : 1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    // setgid must come before setuid: once root is given up, the gid can no longer be changed.
    // Exit code 3 marks a failed drop and fails the status check below.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    auto source = ProcessMemorySource::Open(target, GameRecogniser());
    const std::string message = source ? std::string("opened") : source.message();
    if (::write(pipeEnds[1], message.data(), message.size()) < 0) ::_exit(4);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string message;
  char buffer[1024];
  // Reads until end of file, which comes when the child exits. The parent closes its own write end
  // first; otherwise read would never see end of file.
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, size_t(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exits 3 and 4, a failed drop or a failed write to the pipe, fail the test here rather than
  // leave an empty message to be checked.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(message.find("Linux did not let this program"), std::string::npos) << message;
  EXPECT_NE(message.find("another user"), std::string::npos) << message;
  EXPECT_NE(message.find("setcap cap_sys_ptrace"), std::string::npos) << message;
}

// RefusalSentence is checked with fixed facts, so no real process is needed.
TEST(ProcessAccess, RefusalSentencesSayHowToAllowIt) {
  ProcessFacts facts;
  facts.pid = 4242;
  facts.program = "mupen64plus";
  facts.toolPath = "/usr/bin/visograft-cli";
  struct Case {
    std::optional<int> yama;
    const char* expected;
  } cases[] = {
      {1, "sudo sysctl kernel.yama.ptrace_scope=0"},
      {1, "visograft-cli launch -- EMULATOR ARGS"},
      {1, "sudo setcap cap_sys_ptrace=eip /usr/bin/visograft-cli"},
      {2, "only a program with the cap_sys_ptrace capability"},
      {3, "until the system restarts"},
      {std::nullopt, "sandbox"},
  };
  for (const Case& c : cases) {
    // Each Yama scope gets its own advice. Scope 1 offers three ways: the sysctl, launching
    // through the tool, and setcap on toolPath. Scope 2 offers only the capability, scope 3 says
    // nothing helps until a restart, and no scope points to a sandbox.
    facts.yamaScope = c.yama;
    const std::string sentence = RefusalSentence(EPERM, facts, "read the memory of");
    EXPECT_NE(sentence.find(c.expected), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("pid 4242 (mupen64plus)"), std::string::npos) << sentence;
  }
  // ESRCH says the process may have ended. Any other errno falls back to the system's strerror
  // text.
  EXPECT_NE(RefusalSentence(ESRCH, facts, "read the memory of").find("may have ended"), std::string::npos);
  const std::string other = RefusalSentence(EINVAL, facts, "read the memory of");
  EXPECT_NE(other.find(std::strerror(EINVAL)), std::string::npos) << other;
}

// With base 0x1003, offset k is address 0x1003 + k, and only addresses divisible by 4 count.
// Offsets 9 and 21 give 0x100C and 0x1018. Offset 30 gives 0x1021, which is skipped. 00 00 80 00
// read as a little-endian word is 0x800000; 00 40 00 00 read big-endian is 0x400000.
TEST(BlockSearch, FindsSizeWordsInEitherOrderOnWordBoundaries) {
  std::vector<uint8_t> bytes(64, 0xAA);
  const uint8_t little[] = {0x00, 0x00, 0x80, 0x00}, big[] = {0x00, 0x40, 0x00, 0x00};
  std::memcpy(bytes.data() + 9, little, 4);   // off the boundaries of base 0x1003: at 0x100C
  std::memcpy(bytes.data() + 21, big, 4);     // at 0x1018
  std::memcpy(bytes.data() + 30, little, 4);  // at 0x1021: not on a word boundary
  std::vector<SizeWordHit> hits;
  FindSizeWords(bytes, 0x1003, [&](const SizeWordHit& hit) { hits.push_back(hit); });
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].address, 0x100Cu);
  EXPECT_EQ(hits[0].memorySize, 0x800000u);
  EXPECT_EQ(hits[0].order, WordOrder::LittleEndianWords);
  EXPECT_EQ(hits[1].address, 0x1018u);
  EXPECT_EQ(hits[1].memorySize, 0x400000u);
  EXPECT_EQ(hits[1].order, WordOrder::BigEndian);
}

}  // namespace
}  // namespace visograft
