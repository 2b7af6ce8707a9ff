// The GDB source against a stand-in of ares's server: reads and writes in the console's order at
// the cached segment, in packets ares takes whole, every fault a sentence; and the protocol's
// framing, acknowledgements and encodings taken apart as a server sends them.
#include "live/gdb_source.h"

#include <gtest/gtest.h>

#include "gdb_standin.h"
#include "live/rsp_protocol.h"
#include "live_fixture.h"

namespace visograft {
namespace {

using testing::BootedImage;
using testing::GameRecogniser;
using testing::GdbStandIn;
using testing::SampleRecogniser;

std::vector<uint8_t> ConsoleMemory() {
  std::vector<uint8_t> memory(BootedImage().size());
  CopyFromImage(BootedImage(), WordOrder::LittleEndianWords, 0, memory);
  return memory;
}

// For the faults, which are waited out: on a busy machine a stand-in that works may take longer.
GdbSource::Options Quick() {
  GdbSource::Options options;
  options.connectWait = std::chrono::milliseconds(500);
  options.replyWait = std::chrono::milliseconds(300);
  return options;
}

TEST(GdbSource, ReadsAndWritesInTheConsolesOrder) {
  GdbStandIn standIn(ConsoleMemory());
  // A first endpoint where nothing listens: the next is tried, as the default tries [::1] first.
  Endpoint nobody;
  {
    GdbStandIn gone(ConsoleMemory());
    nobody = gone.endpoint();
  }
  auto source = GdbSource::Open({nobody, standIn.endpoint()}, GameRecogniser());
  ASSERT_TRUE(source) << source.message();
  EXPECT_EQ(source.value()->MemorySize(), 0x800000u);
  EXPECT_EQ(source.value()->gameName(), "second game");
  EXPECT_EQ(source.value()->Kind(), "gdb");
  EXPECT_EQ(source.value()->largestRead(), 4096u);  // PacketSize=4096 is hex: 16534 characters

  const std::vector<uint8_t> console = ConsoleMemory();
  for (auto [address, length] : {std::pair<uint32_t, size_t>{0x500001, 7}, {0x5FFF00, 9000}}) {
    std::vector<uint8_t> got(length);
    ASSERT_TRUE(source.value()->Read(address, got)) << source.value()->LastFailure();
    EXPECT_EQ(got, std::vector<uint8_t>(console.begin() + address, console.begin() + address + length))
        << std::hex << address;
  }

  std::vector<uint8_t> expected = console;
  for (auto [address, length] : {std::pair<uint32_t, size_t>{0x500001, 6}, {0x600000, 4096}, {0x7FFFFD, 3}}) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(address + i * 11);
    ASSERT_TRUE(source.value()->Write(address, bytes)) << source.value()->LastFailure();
    std::copy(bytes.begin(), bytes.end(), expected.begin() + address);
  }
  EXPECT_EQ(standIn.Memory(), expected);
  EXPECT_EQ(standIn.writesOfOtherSizes(), 0);
  EXPECT_EQ(standIn.badChecksums(), 0);
  EXPECT_EQ(standIn.rudeClients(), 0);
  EXPECT_LE(standIn.longestPacket(), 0x4096u);
}

TEST(GdbSource, EveryFaultIsASentence) {
  struct Case {
    GdbStandIn::Fault fault;
    const char* expected;
  } cases[] = {
      {GdbStandIn::Fault::Silent, "did not answer within 300 ms"},
      {GdbStandIn::Fault::BadChecksumAlways, "damaged twice"},
      {GdbStandIn::Fault::ErrorReply, "answered \"E01\""},
      {GdbStandIn::Fault::ShortReply, "not those bytes"},
  };
  for (const Case& c : cases) {
    GdbStandIn standIn(ConsoleMemory(), c.fault);
    auto source = GdbSource::Open({standIn.endpoint()}, SampleRecogniser(), Quick());
    ASSERT_FALSE(source);
    EXPECT_NE(source.message().find(c.expected), std::string::npos) << source.message();
  }

  Endpoint nobody;
  {
    GdbStandIn gone(ConsoleMemory());
    nobody = gone.endpoint();
  }
  auto source = GdbSource::Open({nobody}, SampleRecogniser(), Quick());
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("Nothing accepted a connection at " + nobody.Text()), std::string::npos);
  EXPECT_NE(source.message().find("GDB server on"), std::string::npos) << source.message();

  GdbStandIn empty(std::vector<uint8_t>(0x400000, 0));
  source = GdbSource::Open({empty.endpoint()}, SampleRecogniser(), Quick());
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("not an N64 game's"), std::string::npos) << source.message();
}

TEST(GdbSource, LivesWithADamagedAnswerAndAnUnannouncedPacketSize) {
  GdbStandIn damagedOnce(ConsoleMemory(), GdbStandIn::Fault::BadChecksumOnce);
  auto source = GdbSource::Open({damagedOnce.endpoint()}, SampleRecogniser());
  ASSERT_TRUE(source) << source.message();
  EXPECT_EQ(damagedOnce.connections(), 2);

  GdbStandIn quiet(ConsoleMemory(), GdbStandIn::Fault::NoPacketSize);
  source = GdbSource::Open({quiet.endpoint()}, SampleRecogniser());
  ASSERT_TRUE(source) << source.message();
  EXPECT_EQ(source.value()->largestRead(), 198u);
  EXPECT_LE(quiet.longestPacket(), 400u);
}

TEST(RspProtocol, FramesAndTheStreamOfAServer) {
  EXPECT_EQ(RspFrame("qSupported"), "$qSupported#37");
  EXPECT_EQ(RspFrame(""), "$#00");

  RspStream stream(64);
  // Acknowledgements, noise, and a packet that comes in two pieces.
  stream.Feed("+x-$OK#9");
  auto event = stream.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, RspEvent::Ack);
  event = stream.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, RspEvent::Nak);
  EXPECT_FALSE(stream.Next());
  stream.Feed("a$OK#00");
  event = stream.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, RspEvent::Packet);
  EXPECT_EQ(event->payload, "OK");
  event = stream.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, RspEvent::BadPacket);
  EXPECT_FALSE(stream.Next());
  // Longer than any packet may be: dropped, not kept growing, and passed over to its end, what
  // looks like an acknowledgement or a packet inside it included.
  stream.Feed("$" + std::string(100, 'a'));
  event = stream.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, RspEvent::BadPacket);
  EXPECT_FALSE(stream.Next());
  stream.Feed("aa+$x#0");
  EXPECT_FALSE(stream.Next());
  stream.Feed("0$OK#9a");
  event = stream.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, RspEvent::Packet);
  EXPECT_EQ(event->payload, "OK");
}

TEST(RspProtocol, EncodingsOfAnswers) {
  struct RunLength {
    const char* payload;
    std::optional<std::string> expanded;
  } runs[] = {
      {"0* ", "0000"},           // ' ' is 32: three more
      {"a0*\"1", "a0000001"},    // '"' is 34: five more
      {"*!", std::nullopt},      // nothing to repeat
      {"0*", std::nullopt},      // no count
      {"0*\x1F", std::nullopt},  // a count below three
      {"plain", "plain"},
  };
  for (const RunLength& run : runs) EXPECT_EQ(ExpandRunLength(run.payload, 100), run.expanded) << run.payload;
  EXPECT_FALSE(ExpandRunLength("0*~0*~", 100));  // beyond the largest

  EXPECT_EQ(DecodeHex("00aBFf"), (std::vector<uint8_t>{0x00, 0xAB, 0xFF}));
  EXPECT_FALSE(DecodeHex("0"));
  EXPECT_FALSE(DecodeHex("0g"));
  EXPECT_EQ(EncodeHex(std::vector<uint8_t>{0x00, 0xAB}), "00ab");

  struct Size {
    const char* answer;
    std::optional<uint32_t> size;
  } sizes[] = {
      {"PacketSize=4096;fork-events-;swbreak+;hwbreak-;vContSupported-QStartNoAckMode+", 0x4096},
      {"swbreak+;PacketSize=3fff", 0x3FFF},
      {"fork-events-;swbreak-;hwbreak+", std::nullopt},
      {"PacketSize=;x", std::nullopt},
      {"PacketSize=10", std::nullopt},         // too small to be of use
      {"PacketSize=123456789", std::nullopt},  // more digits than a size has
      {"PacketSize=4g", std::nullopt},
  };
  for (const Size& size : sizes) EXPECT_EQ(AnnouncedPacketSize(size.answer), size.size) << size.answer;
}

}  // namespace
}  // namespace visograft
