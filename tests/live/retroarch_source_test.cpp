// The RetroArch source against a stand-in of its network commands: reads and writes byte for
// byte in datagrams the oldest versions take whole, every fault a sentence, and the commands'
// text as RetroArch reads and writes it.
#include "live/retroarch_source.h"

#include <gtest/gtest.h>

#include "live/retroarch_protocol.h"
#include "live_fixture.h"
#include "retroarch_standin.h"

namespace visograft {
namespace {

using testing::BootedImage;
using testing::GameRecogniser;
using testing::RetroArchStandIn;
using testing::SampleRecogniser;

// For the faults, which are waited out: on a busy machine a stand-in that works may take longer.
RetroArchSource::Options Quick() {
  // Only the tests that expect a fault use these options. Tests that must succeed keep the default
  // wait.
  RetroArchSource::Options options;
  options.replyWait = std::chrono::milliseconds(150);
  options.attempts = 2;
  return options;
}

// Byte i is seed * 13 + 7 * i, modulo 256, seeded from the address's low byte so that each write
// differs.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(seed * 13 + i * 7);
  return bytes;
}

TEST(RetroArchSource, ReadsAndWritesTheCoresMemoryByteForByte) {
  RetroArchStandIn standIn(BootedImage());
  auto source = RetroArchSource::Open(standIn.endpoint(), GameRecogniser());
  ASSERT_TRUE(source) << source.message();
  EXPECT_EQ(source.value()->MemorySize(), 0x800000u);
  EXPECT_EQ(source.value()->gameName(), "second game");
  EXPECT_EQ(source.value()->Kind(), "retroarch");

  // 9000 bytes from 0x5FFF00 cannot come in one reply and run across 0x600000, so the source must
  // split the read and join the replies in order.
  for (auto [address, length] : {std::pair<uint32_t, size_t>{0x500001, 7}, {0x5FFF00, 9000}}) {
    std::vector<uint8_t> got(length), expected(length);
    ASSERT_TRUE(source.value()->Read(address, got)) << source.value()->LastFailure();
    CopyFromImage(BootedImage(), WordOrder::LittleEndianWords, address, expected);
    EXPECT_EQ(got, expected) << std::hex << address;
  }

  // Off word boundaries, longer than a datagram's share, across a region of RetroArch's map.
  std::vector<uint8_t> expected = BootedImage();
  for (auto [address, length] : {std::pair<uint32_t, size_t>{0x500003, 5}, {0x5FFFFE, 9001}, {0x7FFFFF, 1}}) {
    const std::vector<uint8_t> bytes = Pattern(length, uint8_t(address));
    ASSERT_TRUE(source.value()->Write(address, bytes)) << source.value()->LastFailure();
    ASSERT_TRUE(CopyIntoImage(expected, WordOrder::LittleEndianWords, address, bytes));
  }
  EXPECT_EQ(standIn.Image(), expected);
  EXPECT_LE(standIn.LongestDatagram(), 1023u);

  // Two bytes from 0x7FFFFF end at 0x800001, past the block, so the whole write is refused and the
  // image stays as it was.
  EXPECT_FALSE(source.value()->Write(0x7FFFFF, Pattern(2, 1)));
  EXPECT_NE(source.value()->LastFailure().find("beyond"), std::string::npos);
  EXPECT_EQ(standIn.Image(), expected);
}

TEST(RetroArchSource, SendsAgainTheWritesThatWereLost) {
  // LoseWrites drops the first two write commands. The data only arrives if the source reads the
  // bytes back, finds them wrong and sends them again.
  RetroArchStandIn standIn(BootedImage(), RetroArchStandIn::Fault::LoseWrites);
  RetroArchSource::Options options;
  options.replyWait = std::chrono::milliseconds(300);  // the lost writes are found at each read-back
  auto source = RetroArchSource::Open(standIn.endpoint(), SampleRecogniser(), options);
  ASSERT_TRUE(source) << source.message();
  const std::vector<uint8_t> bytes = Pattern(1000, 3);
  ASSERT_TRUE(source.value()->Write(0x600000, bytes)) << source.value()->LastFailure();
  std::vector<uint8_t> expected = BootedImage();
  ASSERT_TRUE(CopyIntoImage(expected, WordOrder::LittleEndianWords, 0x600000, bytes));
  EXPECT_EQ(standIn.Image(), expected);
}

TEST(RetroArchSource, EveryFaultIsASentence) {
  struct Case {
    RetroArchStandIn::Fault fault;
    const char* expected;
  } cases[] = {
      {RetroArchStandIn::Fault::Silent, "Network Commands"},
      {RetroArchStandIn::Fault::MinusOne, "answered -1"},
      {RetroArchStandIn::Fault::ShortReply, "with 2 bytes"},
  };
  for (const Case& c : cases) {
    RetroArchStandIn standIn(BootedImage(), c.fault);
    auto source = RetroArchSource::Open(standIn.endpoint(), SampleRecogniser(), Quick());
    ASSERT_FALSE(source);
    EXPECT_NE(source.message().find(c.expected), std::string::npos) << source.message();
  }

  std::vector<uint8_t> noGame(0x800000, 0);
  // Byte 0x80 at offset 0x31A makes the little-endian word at 0x318 read 0x800000: memory of the
  // right size with no game in it.
  noGame[0x318 + 2] = 0x80;  // the size word, in little-endian words, and nothing else
  RetroArchStandIn empty(noGame);
  auto source = RetroArchSource::Open(empty.endpoint(), GameRecogniser(), Quick());
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("not one this program knows"), std::string::npos) << source.message();

  // A 64 KiB image of 0x5A: the word at 0x318 reads 0x5A5A5A5A, and the refusal must say the
  // memory is not an N64 game's.
  std::vector<uint8_t> otherSystem(0x10000, 0x5A);
  RetroArchStandIn other(otherSystem);
  source = RetroArchSource::Open(other.endpoint(), SampleRecogniser(), Quick());
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("not an N64 game's"), std::string::npos) << source.message();
}

TEST(RetroArchSource, SaysSoAtOnceWhenNothingListens) {
  Endpoint closed;
  {
    RetroArchStandIn gone(BootedImage());
    closed = gone.endpoint();
  }
  RetroArchSource::Options patient = Quick();
  patient.replyWait = std::chrono::seconds(30);  // the system's answer comes long before
  const auto started = Clock::now();
  auto source = RetroArchSource::Open(closed, GameRecogniser(), patient);
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("Nothing answers at " + closed.Text()), std::string::npos) << source.message();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
}

TEST(RetroArchProtocol, CommandsAreWrittenAsRetroArchReadsThem) {
  // Addresses go in lowercase hex without 0x and the count in decimal. Written bytes are two
  // uppercase hex digits each, every one after a single space.
  EXPECT_EQ(ReadCoreRamCommand(0x318, 4), "READ_CORE_RAM 318 4\n");
  const uint8_t bytes[] = {0x00, 0xAB, 0x0F};
  EXPECT_EQ(WriteCoreRamCommand(0x7FFFFD, bytes), "WRITE_CORE_RAM 7ffffd 00 AB 0F\n");
  // The largest write command fits the oldest versions' buffer.
  const std::vector<uint8_t> full(kWriteBytesPerDatagram, 0xFF);
  // A full write at 0x7FFFFF, a six-digit address, is the longest command this can build.
  EXPECT_LT(WriteCoreRamCommand(0x7FFFFF, full).size(), 1023u);
}

// Taken: a hex address, then two-digit hex bytes in either case, each after a single space, or
// "-1", or no bytes at all; the closing newline is optional. Refused: odd digit counts, doubled
// spaces, non-hex digits, an address too long for 32 bits, other commands and empty text.
TEST(RetroArchProtocol, RepliesAreTakenOnlyWhenWellFormed) {
  struct Case {
    const char* text;
    bool taken;
    uint32_t address;
    bool noMemory;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"READ_CORE_RAM 318 00 00 80 00\n", true, 0x318, false, {0x00, 0x00, 0x80, 0x00}},
      {"READ_CORE_RAM 7fffff ab", true, 0x7FFFFF, false, {0xAB}},
      {"READ_CORE_RAM 318 -1\n", true, 0x318, true, {}},
      {"READ_CORE_RAM 318\n", true, 0x318, false, {}},
      {"READ_CORE_RAM 318 0", false, 0, false, {}},
      {"READ_CORE_RAM 318 000", false, 0, false, {}},
      {"READ_CORE_RAM 318  00", false, 0, false, {}},
      {"READ_CORE_RAM 318 0G", false, 0, false, {}},
      {"READ_CORE_RAM 123456789 00", false, 0, false, {}},
      {"READ_CORE_RAM  318 00", false, 0, false, {}},
      {"READ_CORE_MEMORY 318 00", false, 0, false, {}},
      {"GET_STATUS PLAYING", false, 0, false, {}},
      {"", false, 0, false, {}},
  };
  for (const Case& c : cases) {
    const auto reply = ParseReadCoreRamReply(c.text);
    ASSERT_EQ(reply.has_value(), c.taken) << c.text;
    if (!reply) continue;
    EXPECT_EQ(reply->address, c.address) << c.text;
    EXPECT_EQ(reply->noMemory, c.noMemory) << c.text;
    EXPECT_EQ(reply->bytes, c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace visograft
