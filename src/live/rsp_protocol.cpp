/*
 * Frames, checks and takes apart packets of GDB's remote serial protocol. RspStream keeps what has
 * been fed, and Next returns one acknowledgement or packet per call, leaving an incomplete one
 * buffered. skipping_ and checksumLeft_ carry the passing over of an overlong packet across feeds.
 */
#include "live/rsp_protocol.h"

#include <algorithm>

#include "live/hex_digits.h"

namespace visograft {

uint8_t RspChecksum(std::string_view payload) {
  uint8_t sum = 0;
  // Bytes summed modulo 256: "m0,4" gives 109 + 48 + 44 + 52 = 253, framed as "$m0,4#fd".
  for (char c : payload) sum = uint8_t(sum + uint8_t(c));
  return sum;
}

std::string RspFrame(std::string_view payload) {
  static const char kDigits[] = "0123456789abcdef";
  const uint8_t sum = RspChecksum(payload);
  std::string frame;
  frame.reserve(payload.size() + 4);
  frame += '$';
  frame += payload;
  frame += '#';
  frame += kDigits[sum >> 4];
  frame += kDigits[sum & 15];
  return frame;
}

std::optional<RspEvent> RspStream::Next() {
  // Still inside an overlong packet: everything up to its '#' goes, then its two checksum
  // characters, which may not have come yet.
  if (skipping_) {
    const size_t hash = buffer_.find('#');
    if (hash == std::string::npos) {
      buffer_.clear();
      return std::nullopt;
    }
    buffer_.erase(0, hash + 1);
    skipping_ = false;
    checksumLeft_ = 2;
  }
  const size_t skipped = std::min(checksumLeft_, buffer_.size());
  buffer_.erase(0, skipped);
  checksumLeft_ -= skipped;
  if (checksumLeft_ > 0) return std::nullopt;

  // Bytes before '+', '-' or '$' are noise; with none of them the whole buffer is dropped.
  const size_t start = buffer_.find_first_of("+-$");
  if (start == std::string::npos) {
    buffer_.clear();
    return std::nullopt;
  }
  buffer_.erase(0, start);
  if (buffer_[0] == '+' || buffer_[0] == '-') {
    const RspEvent event{buffer_[0] == '+' ? RspEvent::Ack : RspEvent::Nak, {}};
    buffer_.erase(0, 1);
    return event;
  }
  const size_t hash = buffer_.find('#');
  if (hash == std::string::npos) {
    // An unfinished packet is waited for while the buffer holds no more than '$' and
    // largestPacket_ payload bytes.
    if (buffer_.size() <= largestPacket_ + 1) return std::nullopt;
    // Longer than any packet may be: what came is dropped, and the rest passed over as it comes.
    buffer_.clear();
    skipping_ = true;
    return RspEvent{RspEvent::BadPacket, {}};
  }
  if (hash + 3 > buffer_.size()) return std::nullopt;
  RspEvent event{RspEvent::BadPacket, buffer_.substr(1, hash - 1)};
  const int high = HexDigit(buffer_[hash + 1]), low = HexDigit(buffer_[hash + 2]);
  buffer_.erase(0, hash + 3);
  // A whole packet that came in one feed can still be too long: it is a BadPacket without payload.
  if (event.payload.size() > largestPacket_) {
    event.payload.clear();
    return event;
  }
  // A checksum character that is not a hex digit leaves it a BadPacket, its payload kept.
  if (high >= 0 && low >= 0 && uint8_t(high << 4 | low) == RspChecksum(event.payload)) event.kind = RspEvent::Packet;
  return event;
}

std::optional<std::string> ExpandRunLength(std::string_view payload, size_t largest) {
  std::string out;
  for (size_t i = 0; i < payload.size(); ++i) {
    if (payload[i] != '*') {
      out += payload[i];
    } else {
      // "x*n" repeats x n - 29 more times; the count character is printable, 32 to 126.
      if (out.empty() || i + 1 >= payload.size()) return std::nullopt;
      // The count is the character minus 29: "0*!" has '!' at 33, giving "00000"; a character
      // below a space or above '~' is refused.
      const int count = int(uint8_t(payload[++i])) - 29;
      if (count < 3 || count > 126 - 29) return std::nullopt;
      out.append(size_t(count), out.back());
    }
    if (out.size() > largest) return std::nullopt;
  }
  return out;
}

std::optional<std::vector<uint8_t>> DecodeHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = uint8_t(high << 4 | low);
  }
  return bytes;
}

std::string EncodeHex(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::optional<uint32_t> AnnouncedPacketSize(std::string_view answer) {
  constexpr std::string_view kName = "PacketSize=";
  for (size_t begin = 0; begin <= answer.size();) {
    // Features are split at ';'; after a trailing ';' the loop takes one empty feature before it
    // ends.
    const size_t end = std::min(answer.find(';', begin), answer.size());
    const std::string_view feature = answer.substr(begin, end - begin);
    if (feature.substr(0, kName.size()) == kName) {
      const std::string_view digits = feature.substr(kName.size());
      // Eight hex digits at most, so size fits 32 bits.
      if (digits.empty() || digits.size() > 8) return std::nullopt;
      uint32_t size = 0;
      for (char c : digits) {
        if (HexDigit(c) < 0) return std::nullopt;
        size = size * 16 + uint32_t(HexDigit(c));
      }
      // Smaller than a packet can be to be of use, or beyond any memory a client should give it.
      if (size < 64 || size > (16u << 20)) return std::nullopt;
      return size;
    }
    begin = end + 1;
  }
  return std::nullopt;
}

}  // namespace visograft
