/*
 * Tests ConsoleLink's nibble protocol at port level, both against ScriptedPortIo, which hands out
 * queued status and byte-interface reads in order, and against the simulated console through
 * RecordingPortIo. An exchange writes an offer to the data port and waits for the acknowledge bit
 * in status. It takes the answer from the high four status bits with bit 7 flipped, withdraws the
 * offer with 0x00 and waits for the release. Tests cover the bounded waits with their single
 * timeout per stall, ClearStall, and a timed variant that neither stalls nor reports. They also
 * cover connection probing on the parallel port and then the byte interface, and the G/T
 * handshake.
 */
#include "console/console_link.h"

#include <gtest/gtest.h>

#include "app/console_opening.h"
#include "simulator/simulated_console.h"
#include "support/port_recorder.h"
#include "support/sim_fixture.h"
#include "support/fake_front_end.h"

namespace visograft {
namespace {

using testing::CountOps;
using testing::CountWrites;
using testing::FakeFrontEnd;
using testing::MakeSimulator;
using testing::R;
using testing::RecordingPortIo;
using testing::ScriptedPortIo;
using testing::W;
using testing::WireTrace;

// Short names for the parallel data and status ports used throughout.
constexpr uint16_t kData = kParallelDataPort;
constexpr uint16_t kStatus = kParallelStatusPort;

// Status as read when the console acknowledges with a nibble: bit 7 arrives inverted.
uint8_t Acknowledged(uint8_t nibble) { return uint8_t(((nibble << 4) ^ 0x80) | 0x08); }
// Released is the same value with bit 3 clear; for nibble 6, Acknowledged gives (0x60 ^ 0x80) |
// 0x08 = 0xE8 and Released gives 0xE0, the reads seen below.
uint8_t Released(uint8_t nibble) { return uint8_t((nibble << 4) ^ 0x80); }

// Queues the five status reads that one prompt exchange uses: three with the acknowledge bit set,
// then two with it clear, all carrying answer.
void ScriptInstantNibble(ScriptedPortIo& ports, uint8_t answer) {
  for (uint8_t status : {Acknowledged(answer), Acknowledged(answer), Acknowledged(answer), Released(answer), Released(answer)})
    ports.parallelStatus.push_back(status);
}

TEST(ConsoleLinkTest, ByteGoesOutHighNibbleFirstWithAcknowledgeAndReleaseAfterEach) {
  ScriptedPortIo ports;
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  ScriptInstantNibble(ports, 6);
  ScriptInstantNibble(ports, 7);

  // 0x47 goes out as offers 0x14 and 0x17, with bit 4 set above each nibble; the answers 6 and 7
  // make 0x67.
  EXPECT_EQ(link.ExchangeByte(0x47), 0x67);
  const std::vector<testing::PortOp> expected = {
      W(kData, 0x14), R(kStatus, 0xE8), R(kStatus, 0xE8), R(kStatus, 0xE8), W(kData, 0x00), R(kStatus, 0xE0), R(kStatus, 0xE0),
      W(kData, 0x17), R(kStatus, 0xF8), R(kStatus, 0xF8), R(kStatus, 0xF8), W(kData, 0x00), R(kStatus, 0xF0), R(kStatus, 0xF0)};
  EXPECT_EQ(ports.ops, expected);
}

TEST(ConsoleLinkTest, AnswerNibbleTakesBit7Inverted) {
  const struct {
    uint8_t status;
    uint8_t nibble;
  } cases[] = {{0x78, 0xF}, {0xF8, 0x7}, {0x08, 0x8}, {0x88, 0x0}};
  for (const auto& c : cases) {
    ScriptedPortIo ports;
    FakeFrontEnd frontEnd;
    ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
    // Two reads see the acknowledge, the third gives the answer, and two 0x80 reads see the
    // release.
    ports.parallelStatus = {0x08, 0x08, c.status, 0x80, 0x80};
    EXPECT_EQ(link.ExchangeNibble(0), c.nibble) << std::hex << int(c.status);
  }
}

TEST(ConsoleLinkTest, EachLineChangeMustBeSeenByTwoSeparateWaits) {
  ScriptedPortIo ports;
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  // Set, then a dropout before it is seen set again; released, then a bounce before it is seen
  // released again.
  ports.parallelStatus = {0x80, 0x08, 0x80, 0x80, 0x08, 0x78, 0x08, 0x80, 0x08, 0x80};

  EXPECT_EQ(link.ExchangeNibble(0x2A), 0xF);  // only the low four bits go out
  // Every scripted read is used, so the dropout and the bounce each cost another wait instead of
  // ending one.
  EXPECT_TRUE(ports.parallelStatus.empty());
  // Twelve operations: the offer, six reads before the withdrawal with ops[6] the answer 0x78, the
  // 0x00 write, then four reads through the bounce.
  ASSERT_EQ(ports.ops.size(), 12u);
  EXPECT_EQ(ports.ops[0], W(kData, 0x1A));
  EXPECT_EQ(ports.ops[6], R(kStatus, 0x78));
  EXPECT_EQ(ports.ops[7], W(kData, 0x00));
}

TEST(ConsoleLinkTest, SendWord32SendsNibblesMostSignificantFirst) {
  ScriptedPortIo ports;
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  // Eight prompt answers of 0 cover the word's eight offers.
  for (int i = 0; i < 8; ++i) ScriptInstantNibble(ports, 0);
  link.SendWord32(0x12345678);
  EXPECT_EQ(WireTrace(ports.ops), "12345678");
}

TEST(ConsoleLinkTest, SilentConsoleStallsTheExchangeAfterTheBoundWithOneTimeout) {
  ScriptedPortIo ports;
  FakeFrontEnd frontEnd;
  // The third constructor argument bounds each wait; 50 keeps the silent case short.
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd), 50);

  EXPECT_EQ(link.ExchangeNibble(5), 0);
  // 52 operations: the offer 0x15, 50 status reads, then the withdrawal.
  ASSERT_EQ(ports.ops.size(), 52u);
  EXPECT_EQ(ports.ops.front(), W(kData, 0x15));
  EXPECT_EQ(CountOps(ports.ops, false, kStatus), 50u);
  EXPECT_EQ(ports.ops.back(), W(kData, 0x00));  // the offer is withdrawn
  EXPECT_TRUE(link.Stalled());

  // A stalled link sends nothing more and says nothing more.
  EXPECT_EQ(link.ExchangeByte(0x47), 0);
  link.SendWord32(0x12345678);
  EXPECT_EQ(ports.ops.size(), 52u);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "Comms Timeout!");
  // The timeout message carries text only, with no caption.
  EXPECT_FALSE(frontEnd.messages[0].caption.has_value());

  // ClearStall lets the same link run exchanges again.
  link.ClearStall();
  ScriptInstantNibble(ports, 9);
  EXPECT_EQ(link.ExchangeNibble(1), 9);
}

TEST(ConsoleLinkTest, AcknowledgeThatNeverDropsStallsToo) {
  ScriptedPortIo ports;
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd), 20);
  // Status idles at 0x08 with the acknowledge held, so the release never comes and the exchange
  // stalls with 0.
  ports.idleParallelStatus = 0x08;
  EXPECT_EQ(link.ExchangeNibble(3), 0);
  EXPECT_TRUE(link.Stalled());
  EXPECT_EQ(frontEnd.messages.size(), 1u);
  // The last operation is a status read: the release wait uses up its bound of 20 and nothing is
  // written after it.
  EXPECT_EQ(ports.ops.back(), R(kStatus, 0x08));
}

TEST(ConsoleLinkTest, TimedNibbleCountsItsPolls) {
  // held and dropped are the acknowledged and released status for answer 6, 0xE8 and 0xE0.
  const uint8_t held = Acknowledged(6), dropped = Released(6);
  struct Case {
    const char* name;
    std::deque<uint8_t> script;
    uint8_t idle;
    uint8_t expected;
    size_t reads;
  };
  std::vector<Case> cases;
  // No acknowledge: 100 polls, the answer read regardless, then the line is seen clear at once.
  cases.push_back({"never acknowledged", {}, dropped, 6, 100 + 1 + 1});
  // Never released: one read sees the acknowledge, one reads the answer, then 100 release polls
  // fail and the result is 0.
  cases.push_back({"never released", {}, held, 0, 1 + 1 + 100});
  // The first two reads are the acknowledge and the answer; the release polls follow.
  std::deque<uint8_t> releasedAtLast(2 + 100, held);
  releasedAtLast.back() = dropped;
  // A release first seen at the hundredth poll still counts as missed and gives 0 in 102 reads; at
  // the ninety-ninth poll the answer 6 stands, in 101 reads.
  cases.push_back({"released at the hundredth poll", releasedAtLast, held, 0, 2 + 100});
  std::deque<uint8_t> releasedBefore(2 + 99, held);
  releasedBefore.back() = dropped;
  cases.push_back({"released at the ninety-ninth poll", releasedBefore, held, 6, 2 + 99});
  for (Case& c : cases) {
    ScriptedPortIo ports;
    FakeFrontEnd frontEnd;
    ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
    ports.idleParallelStatus = c.idle;
    ports.parallelStatus = c.script;
    EXPECT_EQ(link.ExchangeNibbleTimed(0x13), c.expected) << c.name;
    EXPECT_EQ(ports.ops.front(), W(kData, 0x13)) << c.name;
    // Whatever the outcome, the offer is withdrawn exactly once.
    EXPECT_EQ(CountWrites(ports.ops, kData, 0x00), 1u) << c.name;
    EXPECT_EQ(CountOps(ports.ops, false, kStatus), c.reads) << c.name;
    // The timed exchange fails quietly, posting no message and leaving no stall.
    EXPECT_TRUE(frontEnd.messages.empty()) << c.name;
    EXPECT_FALSE(link.Stalled()) << c.name;
  }
}

TEST(ConsoleLinkTest, ConnectWithAnAnsweringConsoleExchangesTheAttentionByteOnce) {
  auto console = MakeSimulator();
  RecordingPortIo ports(*console);
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));

  // A console that answers at once takes one attempt: the first write is 0x03, then nibbles 0 and
  // 3 are exchanged and answered 6 and 7.
  EXPECT_TRUE(link.Connect(kAttentionByte));
  const std::vector<testing::PortOp> expected = {W(kData, 0x03),   W(kData, 0x10), R(kStatus, 0xE8), R(kStatus, 0xE8),
                                                 W(kData, 0x00),   R(kStatus, 0xE0), W(kData, 0x13), R(kStatus, 0xF8),
                                                 R(kStatus, 0xF8), W(kData, 0x00), R(kStatus, 0xF0)};
  EXPECT_EQ(ports.ops, expected);
  EXPECT_FALSE(link.ByteInterfaceSelected());
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST(ConsoleLinkTest, ProbeAnsweredAtTheLastParallelAttemptNeverTriesTheByteInterface) {
  // With answerProbeAtAttempt = 1000 the first 999 parallel attempts fail; once the thousandth is
  // answered, the link never touches the byte interface or polls the keyboard.
  auto console = MakeSimulator({.answerProbeAtAttempt = 1000});
  RecordingPortIo ports(*console);
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));

  EXPECT_TRUE(link.Connect(kAttentionByte));
  EXPECT_EQ(CountWrites(ports.ops, kData, kAttentionByte), 1000u);
  EXPECT_EQ(CountOps(ports.ops, true, kByteDataPort), 0u);
  EXPECT_FALSE(link.ByteInterfaceSelected());
  EXPECT_EQ(link.KeyboardPolls(), 0u);
  // Each failed attempt ends with one more nibble 3, the answered one without.
  const std::string trace = WireTrace(ports.ops);
  EXPECT_EQ(trace.substr(0, 8), "!033!033");
  EXPECT_EQ(trace.substr(trace.size() - 7), "!033!03");
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST(ConsoleLinkTest, ProbeAnsweredAtTheLastByteInterfaceAttemptSelectsIt) {
  // All 1000 parallel attempts go unanswered before the byte interface gets its turn.
  auto console = MakeSimulator({.answerProbeAtAttempt = 1000, .probeOnByteInterfaceOnly = true});
  RecordingPortIo ports(*console);
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));

  EXPECT_TRUE(link.Connect(kAttentionByte));
  EXPECT_TRUE(link.ByteInterfaceSelected());
  EXPECT_EQ(CountWrites(ports.ops, kData, kAttentionByte), 1000u);
  // 1000 probes, the last answered, then the attention byte once more.
  EXPECT_EQ(CountWrites(ports.ops, kByteDataPort, kAttentionByte), 1001u);
  // Ten keyboard polls for each of the 1000 byte-interface attempts.
  EXPECT_EQ(link.KeyboardPolls(), 1000u * 10);
  EXPECT_TRUE(frontEnd.messages.empty());

  // Selected, the byte interface is probed first next time, after the attention write.
  ports.ops.clear();
  EXPECT_TRUE(link.Connect(kAttentionByte));
  EXPECT_EQ(WireTrace(ports.ops), "!b");
}

TEST(ConsoleLinkTest, NoConsoleOnEitherInterfaceTimesOutOnceAndSelectsTheParallelPort) {
  auto console = MakeSimulator({.neverAnswer = true});
  RecordingPortIo ports(*console);
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));

  EXPECT_FALSE(link.Connect(kAttentionByte));
  EXPECT_EQ(CountWrites(ports.ops, kData, kAttentionByte), 1000u);
  // Both interfaces get their full 1000 attempts before Connect gives up.
  EXPECT_EQ(CountWrites(ports.ops, kByteDataPort, kAttentionByte), 1000u);
  // The byte interface never had a reply: its data port was never read.
  EXPECT_EQ(CountOps(ports.ops, false, kByteDataPort), 0u);
  // Each of the 1000 byte-interface attempts reads its status port 1000 times, one million reads
  // in all.
  EXPECT_EQ(CountOps(ports.ops, false, kByteStatusPort), 1000u * 1000);
  EXPECT_FALSE(link.ByteInterfaceSelected());
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "Comms Timeout!");
  EXPECT_FALSE(frontEnd.messages[0].caption.has_value());
}

TEST(ConsoleLinkTest, ByteInterfaceWaitLooksAtNineHundredNinetyNineReads) {
  ScriptedPortIo ports;
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  // Select the byte interface: the parallel port stays silent, the byte interface answers 'g'.
  ports.byteStatus = {0x00, 0x00};
  ports.byteData = {'g', 'g'};
  ASSERT_TRUE(link.Connect(kAttentionByte));
  ASSERT_TRUE(link.ByteInterfaceSelected());

  ports.ops.clear();
  // 998 busy reads put ready at read 999, inside the wait, so the answer 0x5A is read.
  ports.byteStatus.assign(998, 0x01);
  ports.byteStatus.push_back(0x00);
  ports.byteData = {0x5A};
  EXPECT_EQ(link.ExchangeNibbleTimed(0x42), 0x5A);
  EXPECT_EQ(ports.ops.front(), W(kByteDataPort, 0x42));
  EXPECT_EQ(ports.ops.back(), R(kByteDataPort, 0x5A));

  ports.ops.clear();
  // One more busy read moves ready to read 1000: the result is 0 and the data port is never read.
  ports.byteStatus.assign(999, 0x01);
  ports.byteStatus.push_back(0x00);  // the thousandth read, not looked at
  ports.byteData = {0x5A};
  EXPECT_EQ(link.ExchangeNibbleTimed(0x42), 0);
  EXPECT_EQ(CountOps(ports.ops, false, kByteStatusPort), 1000u);
  EXPECT_EQ(CountOps(ports.ops, false, kByteDataPort), 0u);
}

TEST(ConsoleLinkTest, HandshakeSendsGThenT) {
  auto console = MakeSimulator();
  RecordingPortIo ports(*console);
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  ASSERT_TRUE(link.Connect(kAttentionByte));
  ports.ops.clear();
  // With an answering console the handshake is one G (0x47) and one T (0x54).
  link.Handshake();
  EXPECT_EQ(WireTrace(ports.ops), "4754");
}

TEST(ConsoleLinkTest, HandshakeWithoutTSendsExactly101G) {
  auto console = MakeSimulator({.neverAnswerT = true});
  RecordingPortIo ports(*console);
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  ASSERT_TRUE(link.Connect(kAttentionByte));
  ports.ops.clear();
  link.Handshake();
  // 100 rounds of G then T, none of them answered by the console, plus a final G make 101 G in
  // all, with no timeout message.
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "4754";
  expected += "47";
  EXPECT_EQ(WireTrace(ports.ops), expected);
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST(ConsoleLinkTest, HandshakeWithoutGStopsAfter101G) {
  ScriptedPortIo ports;
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  // 202 nibbles answered 0 cover 101 byte exchanges; with no reply to G, T is never sent.
  for (int i = 0; i < 202; ++i) ScriptInstantNibble(ports, 0);  // every answer 0x00
  link.Handshake();
  std::string expected;
  for (int i = 0; i < 101; ++i) expected += "47";
  EXPECT_EQ(WireTrace(ports.ops), expected);
}

TEST(ConsoleLinkTest, ConsoleThatTakesItsTimeIsWaitedFor) {
  // Each acknowledge arrives seven reads late, and the waits absorb that without a stall.
  auto console = MakeSimulator({.acknowledgeDelayReads = 7});
  RecordingPortIo ports(*console);
  FakeFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  ASSERT_TRUE(link.Connect(kAttentionByte));
  link.Handshake();
  EXPECT_EQ(link.ExchangeByte(0x47), 0x67);
  EXPECT_FALSE(link.Stalled());
  EXPECT_TRUE(frontEnd.messages.empty());
}

}  // namespace
}  // namespace visograft
