// GDB's remote serial protocol, as far as reading and writing memory needs it: packets
// "$payload#cs" with a checksum of two hex digits, '+' and '-' to acknowledge them, run-length
// encoded answers, and the packet size a server announces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace visograft {

uint8_t RspChecksum(std::string_view payload);
// "$payload#cs". The payload must hold none of '$', '#', '}' and '*', as no memory command does.
std::string RspFrame(std::string_view payload);

struct RspEvent {
  enum Kind {
    Ack,        // '+'
    Nak,        // '-': the peer asks for the last packet again
    Packet,     // a packet whose checksum holds; payload is as sent, run-length encoding and all
    BadPacket,  // a packet whose checksum does not hold, or too long to be one
  };
  Kind kind = Ack;
  std::string payload;
};

// What a server sends, taken apart as it arrives in pieces of any size. Bytes outside packets
// other than '+' and '-' are passed over.
class RspStream {
 public:
  explicit RspStream(size_t largestPacket) : largestPacket_(largestPacket) {}
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole event, or nothing until more bytes come.
  std::optional<RspEvent> Next();
  void Clear() {
    buffer_.clear();
    skipping_ = false;
    checksumLeft_ = 0;
  }

 private:
  size_t largestPacket_;
  std::string buffer_;
  // After a packet too long to keep: the rest of it is passed over, to its '#' and checksum.
  bool skipping_ = false;
  size_t checksumLeft_ = 0;
};

// A payload with its run-length encoding ("0*&" for eight zeros) expanded; nothing when it is
// malformed or would expand beyond largest.
std::optional<std::string> ExpandRunLength(std::string_view payload, size_t largest);
// Pairs of hex digits as bytes; nothing for an odd count or any other character.
std::optional<std::vector<uint8_t>> DecodeHex(std::string_view text);
std::string EncodeHex(std::span<const uint8_t> bytes);
// The PacketSize=<hex> of an answer to qSupported, when it holds a sensible one.
std::optional<uint32_t> AnnouncedPacketSize(std::string_view qSupportedAnswer);

}  // namespace visograft
