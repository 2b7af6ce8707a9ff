/*
 * Reads and writes an N64 core's memory in RetroArch over UDP. Open connects, reads the size word
 * and hands the memory to TakeMemory. ReadImage splits a read into pieces within 2 MiB regions,
 * keeps up to inFlight commands out, matches answers to waiting pieces by address and sends again
 * what stays unanswered. WriteInside turns console bytes into runs of little-endian image words,
 * sends them in batches and reads each batch back, sending again only what did not arrive.
 */
#include "live/retroarch_source.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "common/byte_order.h"
#include "common/text_format.h"
#include "live/block_search.h"
#include "live/image_runs.h"
#include "live/retroarch_protocol.h"

namespace visograft {

namespace {

// RetroArch's achievements code, through which the memory commands go, maps the N64's memory
// in regions of 2 MiB, and reads past a region's end as it finds it: no command crosses one.
constexpr uint32_t kRegion = 0x200000;
constexpr size_t kLargestDatagram = 65536;

struct Piece {
  uint32_t offset = 0;
  uint32_t count = 0;
};

// [offset, offset + length) in pieces of at most most bytes, none crossing a region.
std::vector<Piece> Split(uint32_t offset, uint32_t length, uint32_t most) {
  std::vector<Piece> pieces;
  // The count is the smallest of most, what is left and the room to the next region: offset
  // 0x1FFC00, length 0x800, most 0x800 gives 0x400 bytes at 0x1FFC00 and 0x400 at 0x200000; at is
  // 64-bit so an end at 4 GiB does not wrap.
  for (uint64_t at = offset, end = uint64_t(offset) + length; at < end;) {
    const uint64_t regionEnd = (at / kRegion + 1) * kRegion;
    const uint32_t count = uint32_t(std::min<uint64_t>({most, end - at, regionEnd - at}));
    pieces.push_back({uint32_t(at), count});
    at += count;
  }
  return pieces;
}

}  // namespace

Result<std::unique_ptr<RetroArchSource>> RetroArchSource::Open(const Endpoint& endpoint, const NameGame& nameGame,
                                                               const Options& options) {
  using Opened = Result<std::unique_ptr<RetroArchSource>>;
  auto socket = ConnectUdp(endpoint);
  if (!socket) return Opened::Fail(socket.message());
  std::unique_ptr<RetroArchSource> source(new RetroArchSource(std::move(socket.value()), endpoint, options));
  // The size word comes as the core keeps it, in a little-endian word, so LoadLe32 gives its
  // value.
  uint8_t word[4] = {};
  if (!source->ReadImage(kMemorySizeAddress, word)) return Opened::Fail(source->LastFailure());
  if (std::optional<std::string> refusal =
          source->TakeMemory(LoadLe32(word), nameGame, options.readChunk * uint32_t(options.inFlight), "RetroArch"))
    return Opened::Fail(*refusal);
  return Opened(std::move(source));
}

std::string RetroArchSource::NothingAnswers() const {
  return "Nothing answers at " + endpoint_.Text() +
         ": RetroArch is not running there, its network commands are off (Settings > Network > Network Commands), "
         "or it listens on another port (Network Command Port). A RetroArch built without achievements does not "
         "answer memory commands either.";
}

bool RetroArchSource::Send(const std::string& command) {
  if (::send(socket_.get(), command.data(), command.size(), MSG_NOSIGNAL) == ssize_t(command.size())) return true;
  // On a connected UDP socket, ECONNREFUSED reports a port-unreachable reply to an earlier
  // datagram: nothing listens there.
  Failed(errno == ECONNREFUSED ? NothingAnswers() : "Cannot send to " + Describe() + ": " + std::strerror(errno) + ".",
         true);
  return false;
}

void RetroArchSource::DropWaitingDatagrams() {
  char buffer[kLargestDatagram];
  // Calls recv without waiting until it fails with anything but EINTR or ECONNREFUSED; the
  // would-block error of an empty queue ends the loop.
  while (::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT) >= 0 || errno == EINTR || errno == ECONNREFUSED) {
  }
}

bool RetroArchSource::ReadImage(uint32_t offset, std::span<uint8_t> out) {
  if (GaveUp()) return false;
  // Otherwise an answer left from a read that gave up could match a piece by its address and be
  // taken as its bytes.
  DropWaitingDatagrams();
  const std::vector<Piece> pieces = Split(offset, uint32_t(out.size()), options_.readChunk);
  std::vector<int> sends(pieces.size(), 0);
  std::deque<size_t> waiting;
  size_t next = 0;
  // The deadline is moved on at each send and each answer, so it measures replyWait without
  // progress, not the whole read.
  Clock::time_point deadline = Clock::now() + options_.replyWait;
  std::vector<char> datagram(kLargestDatagram + 1);
  for (size_t answered = 0; answered < pieces.size();) {
    // At least one command is kept out even when inFlight is zero or less; with the defaults,
    // eight reads of 2048 bytes go out before the first answer.
    while (waiting.size() < size_t(std::max(1, options_.inFlight)) && next < pieces.size()) {
      if (!Send(ReadCoreRamCommand(pieces[next].offset, pieces[next].count))) return false;
      ++sends[next];
      waiting.push_back(next++);
      deadline = Clock::now() + options_.replyWait;
    }
    const WaitEnd end = WaitReadable(socket_.get(), deadline);
    if (end == WaitEnd::TimedOut) {
      for (size_t index : waiting) {
        // A piece already sent attempts times ends the whole read: with 3 attempts it fails when
        // its third send goes unanswered for replyWait.
        if (sends[index] >= options_.attempts) {
          Failed(Format("%s did not answer a read of %u bytes at 0x%x, asked %d times. ", Describe().c_str(),
                        pieces[index].count, pieces[index].offset, sends[index]) +
                     NothingAnswers(),
                 true);
          return false;
        }
        if (!Send(ReadCoreRamCommand(pieces[index].offset, pieces[index].count))) return false;
        ++sends[index];
      }
      deadline = Clock::now() + options_.replyWait;
      continue;
    }
    const ssize_t got = end == WaitEnd::Readable ? ::recv(socket_.get(), datagram.data(), datagram.size(), 0) : -1;
    if (got < 0) {
      if (errno == EINTR) continue;
      Failed(errno == ECONNREFUSED ? NothingAnswers() : "Cannot hear " + Describe() + ": " + std::strerror(errno) + ".",
             true);
      return false;
    }
    const std::optional<CoreRamReply> reply = ParseReadCoreRamReply(std::string_view(datagram.data(), size_t(got)));
    if (!reply) continue;  // an answer to some other command, or noise
    // Matched by address only: a second answer to a piece sent twice finds it no longer waiting
    // and is dropped.
    const auto match = std::find_if(waiting.begin(), waiting.end(),
                                    [&](size_t index) { return pieces[index].offset == reply->address; });
    if (match == waiting.end()) continue;  // a late answer to a command sent again
    const Piece& piece = pieces[*match];
    if (reply->noMemory) {
      Failed(Format("%s has no memory at 0x%x (it answered -1): is an N64 game running in it, with a core such as "
                    "Mupen64Plus-Next?",
                    Describe().c_str(), piece.offset),
             true);
      return false;
    }
    if (reply->bytes.size() != piece.count) {
      Failed(Format("%s answered a read of %u bytes at 0x%x with %zu bytes.", Describe().c_str(), piece.count,
                    piece.offset, reply->bytes.size()),
             false);
      return false;
    }
    // Pieces cover [offset, offset + out.size()) from offset on, so each lands at its own place
    // whatever order the answers come in.
    std::memcpy(out.data() + (piece.offset - offset), reply->bytes.data(), piece.count);
    waiting.erase(match);
    ++answered;
    deadline = Clock::now() + options_.replyWait;
  }
  return true;
}

bool RetroArchSource::ReadInside(uint32_t address, std::span<uint8_t> out) {
  // ImageSpanFor gives the image bytes that hold the console bytes asked for; CopyFromImage takes
  // those out of the little-endian words, starting address - span.offset bytes in.
  const ImageSpan span = ImageSpanFor(address, out.size());
  std::vector<uint8_t> image(span.length);
  if (!ReadImage(uint32_t(span.offset), image)) return false;
  CopyFromImage(image, WordOrder::LittleEndianWords, uint32_t(address - span.offset), out);
  return true;
}

bool RetroArchSource::WriteInside(uint32_t address, std::span<const uint8_t> bytes) {
  struct Part {
    uint32_t offset;
    std::vector<uint8_t> bytes;
  };
  std::vector<Part> parts;
  // Each run of image bytes is cut into pieces of at most kWriteBytesPerDatagram bytes within a
  // region, each with its own copy of its bytes.
  for (const ImageRun& run : ImageRunsFor(WordOrder::LittleEndianWords, address, bytes))
    for (const Piece& piece : Split(uint32_t(run.offset), uint32_t(run.bytes.size()), kWriteBytesPerDatagram)) {
      const auto first = run.bytes.begin() + std::ptrdiff_t(piece.offset - run.offset);
      parts.push_back({piece.offset, std::vector<uint8_t>(first, first + piece.count)});
    }

  // A batch of writeBatch pieces, at least one, is read back as one span from its first piece's
  // start to its last piece's end, gaps between runs included.
  const size_t batch = size_t(std::max(1, options_.writeBatch));
  for (size_t begin = 0; begin < parts.size(); begin += batch) {
    const size_t end = std::min(parts.size(), begin + batch);
    const uint32_t spanStart = parts[begin].offset;
    const uint32_t spanEnd = parts[end - 1].offset + uint32_t(parts[end - 1].bytes.size());
    std::vector<bool> arrived(end - begin, false);
    std::vector<uint8_t> back(spanEnd - spanStart);
    for (int attempt = 0; attempt < options_.attempts; ++attempt) {
      for (size_t i = begin; i < end; ++i)
        if (!arrived[i - begin] && !Send(WriteCoreRamCommand(parts[i].offset, parts[i].bytes))) return false;
      // RetroArch takes datagrams in the order they came, so the read-back sees every write sent before it.
      if (!ReadImage(spanStart, back)) return false;
      bool all = true;
      for (size_t i = begin; i < end; ++i) {
        arrived[i - begin] = std::equal(parts[i].bytes.begin(), parts[i].bytes.end(),
                                        back.begin() + std::ptrdiff_t(parts[i].offset - spanStart));
        all = all && arrived[i - begin];
      }
      if (all) break;
    }
    // Pieces still unlike what was sent after the last try fail the write; earlier batches stay
    // written.
    const size_t missing = size_t(std::count(arrived.begin(), arrived.end(), false));
    if (missing > 0) {
      Failed(Format("Of the bytes written at 0x%x in %s, %zu pieces did not read back as written after %d tries: "
                    "the game may have changed them, or RetroArch dropped the commands.",
                    address, Describe().c_str(), missing, options_.attempts),
             false);
      return false;
    }
  }
  return true;
}

}  // namespace visograft
