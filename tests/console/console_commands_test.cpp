/*
 * Tests ConsoleCommands over a ConsoleLink that drives a simulated console through a port layer
 * recording every operation, and compares the rendered wire trace with the expected command. Each
 * Rig builds the simulator from options and a save state and gives the link a timeout reporter
 * that posts to a fake front end. The tests check the nibbles sent, where data lands in the buffer
 * or in console memory, and how many "Comms Timeout!" messages each job gets. They also check how
 * a stall or a give-up ends a command and the rest of the job.
 */
#include "console/console_commands.h"

#include <gtest/gtest.h>

#include "app/console_opening.h"
#include "console/console_link.h"
#include "simulator/simulated_console.h"
#include "support/port_recorder.h"
#include "support/sim_fixture.h"
#include "support/fake_front_end.h"

namespace visograft {
namespace {

using testing::CountOps;
using testing::FakeFrontEnd;
using testing::MakeSimulator;
using testing::RecordingPortIo;
using testing::SaveStateBuilder;
using testing::W;
using testing::WireTrace;

// These are trace fragments as WireTrace renders them: each successful block command below starts
// with probe and handshake, and ends with the trailer and then kClosing.
const std::string kProbe = "!03";
const std::string kHandshake = "4754";
const std::string kTrailer(16, '0');
// kClosing is the return-to-game exchange that ends each block command; ReturnToGame on its own
// sends exactly this.
const std::string kClosing = kProbe + kHandshake + "64";

// Nibbles the console answers for one block command of a length, up to the end of its trailer.
int64_t NibblesThroughTrailer(uint32_t length) { return 2 + 4 + 2 + 16 + 2 * int64_t(length) + 16; }

// Members are built in declaration order: ports wraps the console, frontEnd exists before link
// because link's timeout reporter refers to it, and commands is built last on top of link.
struct Rig {
  explicit Rig(const SimulatedConsoleOptions& options = {},
               const SaveStateBuilder& state = SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000))
      : console(MakeSimulator(options, state)), ports(*console), link(ports, ReportCommsTimeout(frontEnd)), commands(link) {}
  std::unique_ptr<SimulatedConsole> console;
  RecordingPortIo ports;
  FakeFrontEnd frontEnd;
  ConsoleLink link;
  ConsoleCommands commands;
};

TEST(ConsoleCommandsTest, ReadBlockPutsCommandOperandsDataTrailerAndReturnOnTheWire) {
  // The read at 0x80123456 gets back the state word stored at offset 0x123456, high byte first in
  // the buffer.
  Rig rig({}, SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000).Word(0x123456, 0xA1B2C3D4));
  uint8_t buffer[4] = {};
  EXPECT_TRUE(rig.commands.ReadBlock(0x80123456, 4, buffer));

  // After the address and the length 4 come eight zero nibbles, offered while the four data bytes
  // are read back.
  EXPECT_EQ(WireTrace(rig.ports.ops),
            kProbe + kHandshake + "01" + "80123456" + "00000004" + "00000000" + kTrailer + kClosing);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
  // The closing command leaves the console in the game, and a full exchange posts no message.
  EXPECT_TRUE(rig.console->InGame());
  EXPECT_TRUE(rig.frontEnd.messages.empty());
  EXPECT_EQ(rig.ports.ops.back().port, kParallelStatusPort);  // ends on the release, data port at 0
}

TEST(ConsoleCommandsTest, EmptyBlockStillSendsTheWholeCommand) {
  Rig rig;
  // A zero length with a null buffer is accepted: address, zero length and trailer still go out,
  // with no data nibbles between them.
  EXPECT_TRUE(rig.commands.ReadBlock(0x80000000, 0, nullptr));
  EXPECT_EQ(WireTrace(rig.ports.ops), kProbe + kHandshake + "01" + "80000000" + "00000000" + kTrailer + kClosing);
  rig.ports.ops.clear();
  EXPECT_TRUE(rig.commands.WriteBlock(0x80000000, 0, nullptr));
  EXPECT_EQ(WireTrace(rig.ports.ops), kProbe + kHandshake + "02" + "80000000" + "00000000" + kTrailer + kClosing);
}

TEST(ConsoleCommandsTest, WriteBlockSendsTheBufferInOrderHighNibbleFirst) {
  Rig rig;
  const uint8_t bytes[3] = {0xAB, 0xCD, 0x01};
  EXPECT_TRUE(rig.commands.WriteBlock(0x80000101, 3, bytes));
  // The data goes out in buffer order, each byte as high then low nibble, between the operands and
  // the trailer; the byte before the block at 0x80000100 stays 0.
  EXPECT_EQ(WireTrace(rig.ports.ops), kProbe + kHandshake + "02" + "80000101" + "00000003" + "ABCD01" + kTrailer + kClosing);
  EXPECT_EQ(rig.console->ConsoleByte(0x80000100), 0x00);
  EXPECT_EQ(rig.console->ConsoleByte(0x80000101), 0xAB);
  EXPECT_EQ(rig.console->ConsoleByte(0x80000102), 0xCD);
  EXPECT_EQ(rig.console->ConsoleByte(0x80000103), 0x01);
}

TEST(ConsoleCommandsTest, WithoutAConsoleReadBlockTimesOutOnceAndLeavesTheBuffer) {
  Rig rig({.neverAnswer = true});
  uint8_t buffer[4] = {0x11, 0x22, 0x33, 0x44};
  // On failure ReadBlock leaves the caller's buffer as it was.
  EXPECT_FALSE(rig.commands.ReadBlock(0x80000000, 4, buffer));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
  EXPECT_EQ(rig.frontEnd.messages[0].text, "Comms Timeout!");
  // Nothing but probes went out: no handshake, no command.
  EXPECT_EQ(WireTrace(rig.ports.ops).find_first_not_of("!03b"), std::string::npos);
  rig.ports.ops.clear();
  // A write against the same silent console also gets no further than the probes.
  EXPECT_FALSE(rig.commands.WriteBlock(0x80000000, 4, buffer));
  EXPECT_EQ(WireTrace(rig.ports.ops).find_first_not_of("!03b"), std::string::npos);
  EXPECT_EQ(rig.frontEnd.messages.size(), 1u) << "once per job";
  rig.link.BeginJob();
  EXPECT_FALSE(rig.commands.ReadBlock(0x80000000, 4, buffer));
  EXPECT_EQ(rig.frontEnd.messages.size(), 2u) << "and once more in the next job";
}

TEST(ConsoleCommandsTest, ReturnToGameIsProbeHandshakeAndCommand100) {
  Rig rig;
  EXPECT_TRUE(rig.commands.ReturnToGame());
  EXPECT_EQ(WireTrace(rig.ports.ops), kClosing);
  EXPECT_TRUE(rig.console->InGame());

  // A console that never answers makes ReturnToGame fail with a single timeout message of its own.
  Rig silent({.neverAnswer = true});
  EXPECT_FALSE(silent.commands.ReturnToGame());
  EXPECT_EQ(silent.frontEnd.messages.size(), 1u);
}

TEST(ConsoleCommandsTest, FailedClosingReturnStillDeliversTheBlock) {
  // NibblesThroughTrailer(4) is 2+4+2+16+8+16 = 48, so the console answers everything through the
  // trailer and goes silent at the closing probe; the data already read counts, so ReadBlock
  // succeeds while one timeout is still posted.
  Rig rig({.stopAfterNibbles = NibblesThroughTrailer(4)},
          SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000).Word(0x40, 0x01020304));
  uint8_t buffer[4] = {};
  EXPECT_TRUE(rig.commands.ReadBlock(0x80000040, 4, buffer));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
  EXPECT_EQ(rig.frontEnd.messages[0].text, "Comms Timeout!");
  const std::string trace = WireTrace(rig.ports.ops);
  EXPECT_EQ(trace.find(kProbe + kHandshake, 3), std::string::npos);  // no second handshake
}

TEST(ConsoleCommandsTest, ConsoleThatStopsMidBlockEndsTheCommandWithOneTimeout) {
  // Answers the probe, handshake, command, operands and two data bytes, then nothing.
  Rig rig({.stopAfterNibbles = NibblesThroughTrailer(2) - 16},
          SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000).Word(0x40, 0x01020304));
  uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_FALSE(rig.commands.ReadBlock(0x80000040, 4, buffer));
  // NibblesThroughTrailer(2) - 16 is 28: probe 2, handshake 4, command 2, operands 16 and four
  // data nibbles, so bytes 1 and 2 arrive and the last two keep their 0xEE.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 0xEE, 0xEE}));
  ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
  EXPECT_EQ(rig.frontEnd.messages[0].text, "Comms Timeout!");

  // The unanswered offer, the bounded wait, the offer withdrawn, and nothing after it.
  const auto& ops = rig.ports.ops;
  ASSERT_GE(ops.size(), ConsoleLink::kNibbleWaitPolls + 2);
  EXPECT_EQ(ops.back(), W(kParallelDataPort, 0x00));
  // The offer sits at ops.size() - 2 - kNibbleWaitPolls because the waits and the final withdrawal
  // fill the last kNibbleWaitPolls + 1 slots.
  EXPECT_EQ(ops[ops.size() - 2 - ConsoleLink::kNibbleWaitPolls], W(kParallelDataPort, 0x10));
  const std::vector<testing::PortOp> waits(ops.end() - 1 - ConsoleLink::kNibbleWaitPolls, ops.end() - 1);
  EXPECT_EQ(CountOps(waits, false, kParallelStatusPort), ConsoleLink::kNibbleWaitPolls);
  // The trace ends in one lone 0, the data nibble offered but never answered.
  EXPECT_EQ(WireTrace(ops), kProbe + kHandshake + "01" + "80000040" + "00000004" + "0000" + "0");
}

TEST(ConsoleCommandsTest, ConsoleThatStopsMidWriteReportsTheBlockNotSent) {
  // NibblesThroughTrailer(0) - 16 + 3 is 40 - 16 + 3 = 27: the 24 nibbles through the operands
  // plus three data nibbles, which carry byte 9 whole and half of byte 8.
  Rig rig({.stopAfterNibbles = NibblesThroughTrailer(0) - 16 + 3});
  const uint8_t bytes[4] = {9, 8, 7, 6};
  EXPECT_FALSE(rig.commands.WriteBlock(0x80000040, 4, bytes));
  EXPECT_EQ(rig.frontEnd.messages.size(), 1u);
  EXPECT_EQ(rig.console->ConsoleByte(0x80000040), 9);  // what arrived stays in the console
  // Only whole bytes land, so the half of 8 that arrived leaves 0x80000041 at 0.
  EXPECT_EQ(rig.console->ConsoleByte(0x80000041), 0);
}

TEST(ConsoleCommandsTest, CommandAfterAStallStartsAfresh) {
  Rig rig({.stopAfterNibbles = NibblesThroughTrailer(2) - 16},
          SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000).Word(0x40, 0x01020304));
  uint8_t buffer[4] = {};
  ASSERT_FALSE(rig.commands.ReadBlock(0x80000040, 4, buffer));
  // The failed read leaves the link marked Stalled.
  EXPECT_TRUE(rig.link.Stalled());
  // The next command clears the stall and probes again; this console stays silent.
  rig.ports.ops.clear();
  EXPECT_FALSE(rig.commands.ReadBlock(0x80000040, 4, buffer));
  // The fresh probe goes unanswered, which the 3 after it shows.
  EXPECT_EQ(WireTrace(rig.ports.ops).substr(0, 4), "!033");
  // Still one message, because the second timeout falls in the same job.
  EXPECT_EQ(rig.frontEnd.messages.size(), 1u);
}

// Status reads a command of length bytes may take before the link gives up on it, with room for
// the reads that finish the exchange under way.
uint64_t CommandBound(uint32_t length) {
  // The test below uses this as an upper limit on the status reads it counts, so a slow console
  // cannot keep one command busy past it.
  return ConsoleLink::kCommandStatusReads + ConsoleLink::kStatusReadsPerByte * length + 2 * ConsoleLink::kNibbleWaitPolls;
}

TEST(ConsoleCommandsTest, ConsoleTooSlowForTheBoundEndsTheJobWithOneTimeout) {
  // The first answers each line change just within a nibble's wait; the second moves a byte in
  // about 80,000 status reads, which a 4 KiB block cannot afford.
  const struct {
    uint32_t delay, length;
  } cases[] = {{999'999, 4}, {10'000, 4096}};
  for (const auto& c : cases) {
    Rig rig({.acknowledgeDelayReads = c.delay});
    std::vector<uint8_t> buffer(c.length);
    EXPECT_FALSE(rig.commands.ReadBlock(0x80000000, c.length, buffer.data())) << c.delay;
    // Each case ends with the link given up, having spent no more status reads than CommandBound
    // allows for its length.
    EXPECT_TRUE(rig.link.GaveUp());
    EXPECT_LE(CountOps(rig.ports.ops, false, kParallelStatusPort), CommandBound(c.length)) << c.delay;
    ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
    EXPECT_EQ(rig.frontEnd.messages[0].text, "Comms Timeout!");

    // The rest of the job sends nothing and says nothing more.
    rig.ports.ops.clear();
    EXPECT_FALSE(rig.commands.WriteBlock(0x80000000, 4, buffer.data()));
    EXPECT_FALSE(rig.commands.ReturnToGame());
    EXPECT_TRUE(rig.ports.ops.empty());
    EXPECT_EQ(rig.frontEnd.messages.size(), 1u);

    // A new job tries the console again.
    rig.link.BeginJob();
    // BeginJob clears GaveUp; the retry against the slow console then posts this job's own
    // message, the second in total.
    EXPECT_FALSE(rig.link.GaveUp());
    EXPECT_FALSE(rig.commands.ReadBlock(0x80000000, c.length, buffer.data()));
    EXPECT_FALSE(rig.ports.ops.empty());
    EXPECT_EQ(rig.frontEnd.messages.size(), 2u);
  }
}

TEST(ConsoleCommandsTest, SlowConsoleWithinTheBoundMovesWholeBlocks) {
  // With a delay of 150, both 4096-byte transfers finish within the bound; the word at 0xFFC fills
  // the last four buffer bytes, since 0xFFC + 4 = 0x1000 = 4096.
  Rig rig({.acknowledgeDelayReads = 150}, SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000).Word(0xFFC, 0x0A0B0C0D));
  std::vector<uint8_t> buffer(4096);
  EXPECT_TRUE(rig.commands.ReadBlock(0x80000000, 4096, buffer.data()));
  EXPECT_EQ(std::vector<uint8_t>(buffer.end() - 4, buffer.end()), (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_TRUE(rig.commands.WriteBlock(0x80000000, 4096, buffer.data()));
  EXPECT_FALSE(rig.link.GaveUp());
  EXPECT_TRUE(rig.frontEnd.messages.empty());
}

TEST(ConsoleCommandsTest, HandshakeThatRunsOutStillSendsTheCommand) {
  // With neverAnswerT the handshake runs out, yet the command still goes out and the read succeeds
  // without a message.
  Rig rig({.neverAnswerT = true}, SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000).Word(0x80, 0xCAFEF00D));
  uint8_t buffer[4] = {};
  EXPECT_TRUE(rig.commands.ReadBlock(0x80000080, 4, buffer));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0xCA, 0xFE, 0xF0, 0x0D}));
  const std::string trace = WireTrace(rig.ports.ops);
  std::string handshake;
  for (int i = 0; i < 100; ++i) handshake += "4754";
  handshake += "47";
  // The prefix is 3 probe characters, 402 handshake characters (100 rounds of 4754 plus a final
  // 47), 2 command and 16 operand characters, 423 in all.
  EXPECT_EQ(trace.substr(0, 3 + handshake.size() + 2 + 16), kProbe + handshake + "01" + "80000080" + "00000004");
  EXPECT_TRUE(rig.frontEnd.messages.empty());
}

TEST(ConsoleCommandsTest, AfterAByteInterfaceProbeTheCommandUsesTheParallelPort) {
  // Here the console answers the probe only on the byte interface, and the link records that
  // choice.
  Rig rig({.probeOnByteInterfaceOnly = true}, SaveStateBuilder(kFirstGameNameWord, 0x45, 0x200000).Word(0x80, 0x11223344));
  uint8_t buffer[4] = {};
  EXPECT_TRUE(rig.commands.ReadBlock(0x80000080, 4, buffer));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_TRUE(rig.link.ByteInterfaceSelected());
  // Everything after the first byte-interface answer is on the parallel port, except the
  // closing probe, which tries the selected byte interface first.
  const std::string trace = WireTrace(rig.ports.ops);
  // rfind finds the last byte-interface probe; everything checked starts right after it.
  const size_t lastByteProbe = trace.rfind("bb");
  ASSERT_NE(lastByteProbe, std::string::npos);
  EXPECT_EQ(trace.substr(lastByteProbe + 2), kHandshake + "01" + "80000080" + "00000004" + "00000000" + kTrailer + "!b" +
                                                 kHandshake + "64");
  EXPECT_TRUE(rig.frontEnd.messages.empty());
}

}  // namespace
}  // namespace visograft
