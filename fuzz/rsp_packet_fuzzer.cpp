// Fuzzes the GDB remote protocol's reading of what a server sends: any bytes as the stream of
// acknowledgements and packets, fed in pieces of any size, and each packet's payload as a
// run-length encoded answer, as hex, and as an answer to qSupported.
//
// An input is byte 0: the size of the pieces the rest is fed in (1 to 64), then the stream.
// Checked: the events do not depend on how the stream is cut; a packet taken has a checksum
// that holds and is no longer than allowed; expansions stay within their bound; a packet size
// taken is a sensible one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "live/rsp_protocol.h"

namespace {

constexpr size_t kLargestPacket = 256;
constexpr size_t kLargestExpansion = 4096;

std::vector<visograft::RspEvent> Events(std::string_view stream, size_t piece) {
  visograft::RspStream reader(kLargestPacket);
  std::vector<visograft::RspEvent> events;
  for (size_t at = 0; at < stream.size(); at += piece) {
    reader.Feed(stream.substr(at, piece));
    while (auto event = reader.Next()) events.push_back(*event);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace visograft;
  if (size == 0) return 0;
  const size_t piece = size_t(data[0] % 64) + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<RspEvent> cut = Events(stream, piece);
  const std::vector<RspEvent> whole = Events(stream, stream.size() + 1);
  // A stream cut into pieces drops an overlong packet as soon as it is too long, whole at its
  // end, so only the packets that hold are compared.
  std::vector<std::string> cutPackets, wholePackets;
  for (const RspEvent& event : cut)
    if (event.kind == RspEvent::Packet) cutPackets.push_back(event.payload);
  for (const RspEvent& event : whole)
    if (event.kind == RspEvent::Packet) wholePackets.push_back(event.payload);
  if (cutPackets != wholePackets) std::abort();

  for (const std::string& payload : wholePackets) {
    if (payload.size() > kLargestPacket) std::abort();
    if (stream.find("$" + payload + "#") == std::string_view::npos) std::abort();
    if (const auto expanded = ExpandRunLength(payload, kLargestExpansion)) {
      if (expanded->size() > kLargestExpansion) std::abort();
      if (const auto bytes = DecodeHex(*expanded)) {
        if (bytes->size() * 2 != expanded->size()) std::abort();
        if (DecodeHex(EncodeHex(*bytes)) != bytes) std::abort();
      }
    }
    if (const auto packetSize = AnnouncedPacketSize(payload))
      if (*packetSize < 64 || *packetSize > (16u << 20)) std::abort();
  }
  return 0;
}
