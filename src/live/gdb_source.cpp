/*
 * Reads and writes ares's game memory over the GDB remote serial protocol. Open connects, reads
 * the size word at 0x318 and hands it to TakeMemory, which names the game. Connect greets the
 * server and sets largestRead_ from the packet size it announces. ReadConsole and WriteInside cut
 * their ranges into m and M packets and send them in batches of options_.batch through Exchange.
 * Exchange reconnects and resends once after a damaged answer. ExchangeOnce frames the payloads,
 * acknowledges each answer and expands its run-length encoding.
 */
#include "live/gdb_source.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/byte_order.h"
#include "common/text_format.h"
#include "live/block_search.h"
#include "memory/memory_address.h"

namespace visograft {

namespace {

// The packet size assumed of a server that announces none, as GDB itself long did.
constexpr uint32_t kUnannouncedPacketSize = 400;
// No read asks for more, whatever the server announces: an answer of twice this is quick to check.
constexpr uint32_t kLargestRead = 4096;

// The address is an offset inside the memory; ORing in the cached segment gives the address the
// server reads. Both numbers go in hex without leading zeros.
std::string ReadPacket(uint32_t address, uint32_t count) { return Format("m%x,%x", kCachedSegment | address, count); }

// The bytes follow the colon as two hex digits each, so a word adds eight characters to the
// header.
std::string WritePacket(uint32_t address, std::span<const uint8_t> bytes) {
  return Format("M%x,%zx:", kCachedSegment | address, bytes.size()) + EncodeHex(bytes);
}

// Only E followed by two hex digits, such as E01, counts as an error; a data answer is checked
// separately by its decoded length.
bool IsError(const std::string& answer) {
  return answer.size() == 3 && answer[0] == 'E' && DecodeHex(std::string_view(answer).substr(1)).has_value();
}

}  // namespace

// ConnectTcp tries these in order, so [::1], where ares listens by default, comes first.
std::vector<Endpoint> GdbSource::DefaultEndpoints() { return {{"::1", kDefaultPort}, {"127.0.0.1", kDefaultPort}}; }

Result<std::unique_ptr<GdbSource>> GdbSource::Open(std::vector<Endpoint> endpoints, const NameGame& nameGame,
                                                   const Options& options) {
  using Opened = Result<std::unique_ptr<GdbSource>>;
  // Describe falls back to endpoints_.front(), so the list may not be empty.
  if (endpoints.empty()) return Opened::Fail("Name the GDB server to connect to, as gdb:<HOST>:<PORT>.");
  // The constructor is private, hence new rather than make_unique.
  std::unique_ptr<GdbSource> source(new GdbSource(std::move(endpoints), options));
  if (std::optional<std::string> refusal = source->Connect()) return Opened::Fail(*refusal);
  uint8_t word[4] = {};
  // Connect has set largestRead_, which ReadConsole needs to split its reads. The word arrives in
  // the console's byte order, hence LoadBe32.
  if (!source->ReadConsole(kMemorySizeAddress, word)) return Opened::Fail(source->LastFailure());
  if (std::optional<std::string> refusal = source->TakeMemory(LoadBe32(word), nameGame, 64 * 1024, "ares"))
    return Opened::Fail(*refusal);
  return Opened(std::move(source));
}

// D detaches the debugger; the 100 ms deadline keeps a dead server from holding up destruction.
GdbSource::~GdbSource() {
  // Leaving says so, as GDB does; nothing is waited for.
  if (socket_) SendAll(socket_.get(), RspFrame("D"), Clock::now() + std::chrono::milliseconds(100));
}

std::string GdbSource::Describe() const {
  // Before any connection there is no connectedTo_, so the first endpoint named stands in.
  return "The GDB server at " + (socket_ ? connectedTo_ : endpoints_.front()).Text();
}

void GdbSource::BeginJob() {
  LiveSource::BeginJob();
  if (socket_) return;
  // Lost dropped the socket after a lasting failure; a new job tries once more, and if that fails
  // the whole job is given up at once.
  if (std::optional<std::string> refusal = Connect()) Failed(*refusal, true);
}

void GdbSource::Lost(const std::string& sentence) {
  socket_.reset();
  Failed(sentence, true);
}

std::optional<std::string> GdbSource::Connect() {
  socket_.reset();
  // Bytes left over from an old connection would otherwise be parsed as answers on the new one.
  stream_.Clear();
  auto connection = ConnectTcp(endpoints_, options_.connectWait);
  if (!connection)
    return connection.message() +
           " Is ares running with its GDB server on (Settings > Developer > Debug Server Options: Enabled), on this "
           "port?";
  socket_ = std::move(connection->socket);
  connectedTo_ = connection->endpoint;
  // ares drops a client whose first byte is not GDB's '+', as a guard against web pages.
  if (SendAll(socket_.get(), "+", Clock::now() + options_.replyWait) != 0) {
    socket_.reset();
    return "The connection to " + connectedTo_.Text() + " broke at once: is it ares's GDB server?";
  }
  bool damaged = false;
  // ExchangeOnce is used directly, because Exchange reconnects through Connect on damage and would
  // recurse.
  const std::optional<std::vector<std::string>> answer = ExchangeOnce({"qSupported"}, damaged);
  if (damaged) {
    const std::string refusal =
        "The answer of " + Describe() + " to its greeting arrived damaged (a checksum that does not hold).";
    socket_.reset();
    return refusal;
  }
  // Without damage, a missing answer means ExchangeOnce already called Lost, which kept the
  // reason.
  if (!answer) return LastFailure();
  const uint32_t packetSize = AnnouncedPacketSize(answer->front()).value_or(kUnannouncedPacketSize);
  // "$", "#" and the checksum frame the hex digits, two a byte.
  largestRead_ = std::clamp<uint32_t>((packetSize - 4) / 2, 1, kLargestRead);
  return std::nullopt;
}

std::optional<std::vector<std::string>> GdbSource::Exchange(const std::vector<std::string>& payloads) {
  // A new job clears GaveUp, and only the first failure's sentence is kept.
  if (GaveUp() || !socket_) {
    if (LastFailure().empty()) Failed(Describe() + " is not connected.", true);
    return std::nullopt;
  }
  bool damaged = false;
  std::optional<std::vector<std::string>> answers = ExchangeOnce(payloads, damaged);
  if (!damaged) return answers;
  // The socket is rebuilt so that the stream starts clean, and all payloads are sent again.
  if (std::optional<std::string> refusal = Connect()) {
    Lost(*refusal);
    return std::nullopt;
  }
  answers = ExchangeOnce(payloads, damaged);
  if (damaged)
    Lost(Describe() +
         "'s answers arrived damaged twice (checksums that do not hold): the connection is not to be trusted.");
  // When damaged, answers is nullopt, so a second damage also ends in failure.
  return answers;
}

std::optional<std::vector<std::string>> GdbSource::ExchangeOnce(const std::vector<std::string>& payloads,
                                                                bool& damaged) {
  damaged = false;
  std::string packets;
  // All packets go out in one send and are answered in order, so a batch costs one round trip
  // rather than one per packet.
  for (const std::string& payload : payloads) packets += RspFrame(payload);
  if (const int error = SendAll(socket_.get(), packets, Clock::now() + options_.replyWait); error != 0) {
    Lost("The connection to " + Describe() + " broke: " + std::strerror(error) + ".");
    return std::nullopt;
  }
  std::vector<std::string> answers;
  Clock::time_point deadline = Clock::now() + options_.replyWait;
  char buffer[16384];
  // Exactly one answer is collected per payload; the position in answers matches the position in
  // payloads.
  while (answers.size() < payloads.size()) {
    if (std::optional<RspEvent> event = stream_.Next()) {
      if (event->kind == RspEvent::Ack) continue;
      // Any event that is neither an acknowledgement nor a whole packet counts as damage and leads
      // to one reconnect.
      if (event->kind != RspEvent::Packet) {
        damaged = true;
        return std::nullopt;
      }
      // Every answer is acknowledged at once: a server in the protocol's acknowledged mode
      // waits for that before it takes the next packet.
      if (const int error = SendAll(socket_.get(), "+", deadline); error != 0) {
        Lost("The connection to " + Describe() + " broke: " + std::strerror(error) + ".");
        return std::nullopt;
      }
      // Expansion stops at kLargestAnswer, so a malformed run count cannot grow an answer past 1
      // MiB.
      std::optional<std::string> expanded = ExpandRunLength(event->payload, kLargestAnswer);
      if (!expanded) {
        damaged = true;
        return std::nullopt;
      }
      answers.push_back(std::move(*expanded));
      continue;
    }
    const WaitEnd end = WaitReadable(socket_.get(), deadline);
    if (end == WaitEnd::TimedOut) {
      Lost(
          Format("%s did not answer within %lld ms. Another debugger may be connected to it (ares serves one at a "
                 "time), or it is not a GDB server.",
                 Describe().c_str(), static_cast<long long>(options_.replyWait.count())));
      return std::nullopt;
    }
    // An end that is neither a timeout nor readable is handled as a failed recv.
    const ssize_t got = end == WaitEnd::Readable ? ::recv(socket_.get(), buffer, sizeof buffer, 0) : -1;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Lost(got == 0 ? Describe() + " closed the connection: was ares's game closed, or its server turned off?"
                    : "The connection to " + Describe() + " broke: " + std::strerror(errno) + ".");
      return std::nullopt;
    }
    stream_.Feed(std::string_view(buffer, size_t(got)));
    // The deadline is renewed whenever bytes arrive, so a long answer that keeps flowing is not
    // cut off.
    deadline = Clock::now() + options_.replyWait;
  }
  return answers;
}

// Example: 64 KiB with largestRead_ 4096 gives 16 pieces, which fit in one batch of 64 and so one
// Exchange.
bool GdbSource::ReadConsole(uint32_t address, std::span<uint8_t> out) {
  struct Piece {
    uint32_t address;
    uint32_t count;
  };
  std::vector<Piece> pieces;
  // The end is computed in 64 bits so that a range ending at 2^32 does not wrap to zero.
  for (uint64_t at = address, end = uint64_t(address) + out.size(); at < end;) {
    const uint32_t count = uint32_t(std::min<uint64_t>(largestRead_, end - at));
    pieces.push_back({uint32_t(at), count});
    at += count;
  }
  const size_t batch = size_t(std::max(1, options_.batch));
  for (size_t begin = 0; begin < pieces.size(); begin += batch) {
    const size_t end = std::min(pieces.size(), begin + batch);
    std::vector<std::string> payloads;
    for (size_t i = begin; i < end; ++i) payloads.push_back(ReadPacket(pieces[i].address, pieces[i].count));
    const std::optional<std::vector<std::string>> answers = Exchange(payloads);
    if (!answers) return false;
    for (size_t i = begin; i < end; ++i) {
      const std::string& answer = (*answers)[i - begin];
      const Piece& piece = pieces[i];
      // An empty answer is how the protocol says a packet is unsupported. Neither this failure nor
      // the next is lasting, so later reads in the job may still succeed.
      if (answer.empty() || IsError(answer)) {
        Failed(Format("%s would not read %u bytes at 0x%x (it answered \"%s\"): is an N64 game loaded in ares?",
                      Describe().c_str(), piece.count, kCachedSegment | piece.address, answer.c_str()),
               false);
        return false;
      }
      const std::optional<std::vector<uint8_t>> bytes = DecodeHex(answer);
      if (!bytes || bytes->size() != piece.count) {
        Failed(Format("%s answered a read of %u bytes at 0x%x with %zu characters that are not those bytes.",
                      Describe().c_str(), piece.count, kCachedSegment | piece.address, answer.size()),
               false);
        return false;
      }
      // piece.address - address is the piece's offset within out.
      std::copy(bytes->begin(), bytes->end(), out.begin() + std::ptrdiff_t(piece.address - address));
    }
  }
  return true;
}

bool GdbSource::WriteInside(uint32_t address, std::span<const uint8_t> bytes) {
  struct Part {
    uint32_t offset;  // in bytes
    uint32_t count;
  };
  std::vector<Part> parts;
  // Example: 7 bytes at 0x102 give parts of 1, 1, 4 and 1 bytes, at offsets 0, 1, 2 and 6.
  for (uint32_t at = 0; at < bytes.size();) {
    const bool word = ((address + at) & 3) == 0 && bytes.size() - at >= 4;
    parts.push_back({at, word ? 4u : 1u});
    at += word ? 4 : 1;
  }
  std::vector<Part> sending = parts;
  std::vector<uint8_t> back(bytes.size());
  // At most two rounds; the second sends only the parts whose read-back differed.
  for (int attempt = 0; attempt < 2 && !sending.empty(); ++attempt) {
    const size_t batch = size_t(std::max(1, options_.batch));
    for (size_t begin = 0; begin < sending.size(); begin += batch) {
      const size_t end = std::min(sending.size(), begin + batch);
      std::vector<std::string> payloads;
      for (size_t i = begin; i < end; ++i)
        payloads.push_back(
            WritePacket(address + sending[i].offset, bytes.subspan(sending[i].offset, sending[i].count)));
      const std::optional<std::vector<std::string>> answers = Exchange(payloads);
      if (!answers) return false;
      for (size_t i = begin; i < end; ++i) {
        // An empty answer is how older versions of ares answer a write they made.
        const std::string& answer = (*answers)[i - begin];
        if (answer == "OK" || answer.empty()) continue;
        Failed(Format("%s would not write at 0x%x (it answered \"%s\").", Describe().c_str(),
                      kCachedSegment | (address + sending[i].offset), answer.c_str()),
               false);
        return false;
      }
    }
    // The whole range is read back each round, even when only a few parts were resent.
    if (!ReadConsole(address, back)) return false;
    std::vector<Part> missing;
    for (const Part& part : sending)
      if (!std::equal(bytes.begin() + part.offset, bytes.begin() + part.offset + part.count,
                      back.begin() + part.offset))
        missing.push_back(part);
    sending = std::move(missing);
  }
  if (sending.empty()) return true;
  Failed(Format("Of %zu bytes written at 0x%x in %s, %zu pieces did not read back as written, twice: the game may have "
                "changed them.",
                bytes.size(), address, Describe().c_str(), sending.size()),
         false);
  return false;
}

}  // namespace visograft
