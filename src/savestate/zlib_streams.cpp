/*
 * Inflates and deflates whole in-memory buffers with zlib in three forms: gzip that may hold
 * several members, single zlib or raw streams inflated into a fixed buffer, and zlib streams
 * appended to a vector. InflateGzip and DeflateGzip each set up their own z_stream, and a local
 * guard ends it on every return. ZlibInflater and ZlibDeflater keep one z_stream for their whole
 * life and reset it at the start of each call, so calls may come in any order after construction.
 * zlib counts in 32-bit units, so the gzip paths feed it at most UINT_MAX bytes at a time and the
 * single-stream paths refuse larger buffers. Failures come back as sentences built from zlib's
 * message or return code.
 */
#include "savestate/zlib_streams.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace visograft {

namespace {

// The first allocation when the caller has no better hint; it doubles from there.
constexpr size_t kInitialGuess = size_t(64) << 10;

// zlib counts input and output in 32-bit units; feed it at most this much at a time.
constexpr size_t kZlibStep = UINT_MAX;

// zlib's own text when it set one, else a name for the code. Callers compare the text with zlib's
// fixed messages to choose a plainer sentence.
std::string ZlibMessage(const z_stream& stream, int code) {
  if (stream.msg) return stream.msg;
  if (code == Z_MEM_ERROR) return "out of memory";
  return "zlib error " + std::to_string(code);
}

}  // namespace

// The MiB figure is rounded down and appears only from 1 MiB on: 3500000 gives "3500000 bytes (3
// MiB)", and 1000 gives "1000 bytes".
std::string DescribeSize(uint64_t bytes) {
  std::string text = std::to_string(bytes) + " bytes";
  if (bytes >= (uint64_t(1) << 20)) text += " (" + std::to_string(bytes >> 20) + " MiB)";
  return text;
}

// Builds the output in a vector that grows as needed, with at most limit + 1 bytes, and inflates
// the input member by member until all of it is used.
Result<std::vector<uint8_t>> InflateGzip(std::span<const uint8_t> bytes, size_t limit, size_t sizeHint,
                                         GzipContainer* header) {
  using R = Result<std::vector<uint8_t>>;
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib accept only a gzip wrapper, with a 32 KiB window.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return R::Fail("The gzip reader could not start: out of memory.");
  // From here on, inflateEnd runs on every return, failures included.
  struct Ender {
    z_stream* s;
    ~Ender() { inflateEnd(s); }
  } ender{&stream};

  // zlib writes the member's name into nameBuffer and keeps at most name_max bytes. The buffer
  // starts zeroed and name_max is one less than its size, so the last byte stays 0 and a cut name
  // still ends in a terminator. The header is asked for only when the caller wants it.
  gz_header gz{};
  Bytef nameBuffer[1024] = {};
  gz.name = nameBuffer;
  gz.name_max = sizeof nameBuffer - 1;
  if (header) inflateGetHeader(&stream, &gz);

  // One more byte than the limit: filling it tells that the stream goes on beyond the limit.
  const size_t capacity = limit + 1;
  // The first allocation is the hint, but at least 64 KiB and never more than capacity. With limit
  // 10 MiB and hint 200 KiB it is 200 KiB; with limit 1000 it is 1001.
  std::vector<uint8_t> out(std::min(capacity, std::max(sizeHint, kInitialGuess)));
  size_t written = 0;
  size_t consumed = 0;
  bool firstMember = true;
  for (;;) {
    // The buffer is full. If it is already at capacity, the extra byte has been filled, so the
    // content is over the limit. Otherwise it doubles, capped at capacity. With limit 100000:
    // 65536, then 100001, then refusal.
    if (written == out.size()) {
      if (out.size() >= capacity)
        return R::Fail("The gzip stream inflates to more than " + DescribeSize(limit) +
                       ", more than any save state holds; it is refused.");
      out.resize(std::min(capacity, std::max(out.size() * 2, kInitialGuess)));
    }
    // Both slices are cut to UINT_MAX so that the uInt casts below lose nothing. Each pass gives
    // zlib the rest of the input and the rest of the buffer.
    const size_t inStep = std::min(bytes.size() - consumed, kZlibStep);
    const size_t outStep = std::min(out.size() - written, kZlibStep);
    stream.next_in = const_cast<Bytef*>(bytes.data() + consumed);
    stream.avail_in = uInt(inStep);
    stream.next_out = out.data() + written;
    stream.avail_out = uInt(outStep);
    const int code = inflate(&stream, Z_NO_FLUSH);
    consumed += inStep - stream.avail_in;
    written += outStep - stream.avail_out;
    // One member is complete, and zlib has checked its trailer. Only the first member's header is
    // copied out.
    if (code == Z_STREAM_END) {
      if (header && firstMember) {
        header->modificationTime = uint32_t(gz.time);
        header->operatingSystem = gz.os;
        header->hasName = gz.name != Z_NULL;  // zlib clears it when the member has no name
        header->name = header->hasName ? std::string(reinterpret_cast<char*>(nameBuffer)) : std::string();
      }
      firstMember = false;
      if (consumed == bytes.size()) break;
      // Further input must start with the gzip magic bytes 1F 8B. inflateReset keeps the gzip
      // setting and starts the next member. Anything else after a member, even one byte, is
      // refused.
      if (bytes.size() - consumed >= 2 && bytes[consumed] == 0x1F && bytes[consumed + 1] == 0x8B) {
        inflateReset(&stream);
        continue;
      }
      return R::Fail("The gzip file has " + std::to_string(bytes.size() - consumed) +
                     " bytes after its compressed data that are not another gzip member.");
    }
    // zlib could go no further. If all input has been used, the stream ends too early; this
    // includes empty input. If input is left, the buffer was full, and the top of the loop grows
    // it.
    if (code == Z_BUF_ERROR || (code == Z_OK && consumed == bytes.size() && stream.avail_out != 0)) {
      if (consumed == bytes.size())
        return R::Fail("The gzip file ends before its compressed data does: it is truncated.");
      continue;  // only room for output was missing
    }
    if (code == Z_DATA_ERROR) {
      const std::string why = ZlibMessage(stream, code);
      // These are zlib's fixed texts for a gzip trailer whose CRC or length does not match.
      if (why == "incorrect data check")
        return R::Fail("The gzip file is damaged: the checksum (CRC) of its content does not match.");
      if (why == "incorrect length check")
        return R::Fail("The gzip file is damaged: the length in its trailer does not match its content.");
      return R::Fail("The gzip file is damaged: " + why + ".");
    }
    if (code != Z_OK) return R::Fail("The gzip file cannot be read: " + ZlibMessage(stream, code) + ".");
  }
  out.resize(written);
  return out;
}

// Deflates the whole input into one gzip member that carries the caller's time, OS byte and, if
// there is one, name.
Result<std::vector<uint8_t>> DeflateGzip(std::span<const uint8_t> bytes, const GzipContainer& header) {
  using R = Result<std::vector<uint8_t>>;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return R::Fail("The gzip writer could not start: out of memory.");
  struct Ender {
    z_stream* s;
    ~Ender() { deflateEnd(s); }
  } ender{&stream};
  gz_header gz{};
  gz.time = header.modificationTime;
  gz.os = header.operatingSystem;
  // The name is copied into a local string. Its data() ends in a terminator and stays valid until
  // the header is written on the first deflate call.
  std::string name = header.name;
  if (header.hasName) gz.name = reinterpret_cast<Bytef*>(name.data());
  deflateSetHeader(&stream, &gz);

  // The starting size is zlib's bound plus room for the name and some slack. If the buffer fills,
  // it doubles.
  std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + name.size() + 64);
  size_t consumed = 0, written = 0;
  for (;;) {
    const size_t inStep = std::min(bytes.size() - consumed, kZlibStep);
    // Z_FINISH is used only once the last slice is given. A 5 GiB input goes in as one UINT_MAX
    // slice with Z_NO_FLUSH, then the rest with Z_FINISH.
    const bool last = consumed + inStep == bytes.size();
    if (written == out.size()) out.resize(out.size() * 2);
    const size_t outStep = std::min(out.size() - written, kZlibStep);
    stream.next_in = const_cast<Bytef*>(bytes.data() + consumed);
    stream.avail_in = uInt(inStep);
    stream.next_out = out.data() + written;
    stream.avail_out = uInt(outStep);
    const int code = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
    consumed += inStep - stream.avail_in;
    written += outStep - stream.avail_out;
    if (code == Z_STREAM_END) break;
    // Z_BUF_ERROR means only that no progress was possible with the room left. The next pass grows
    // the buffer and tries again.
    if (code != Z_OK && code != Z_BUF_ERROR) return R::Fail("The gzip writer failed: " + ZlibMessage(stream, code) + ".");
  }
  out.resize(written);
  return out;
}

Result<size_t> InflateZlibInto(std::span<const uint8_t> bytes, std::span<uint8_t> out) {
  // Uses a fresh inflater for this one stream. Callers that inflate many streams keep a
  // ZlibInflater to avoid setting up state each time.
  return ZlibInflater(ZlibInflater::Wrapper::Zlib).InflateInto(bytes, out);
}

ZlibInflater::ZlibInflater(Wrapper wrapper) : stream_(std::make_unique<z_stream>()) {
  // Negative window bits make zlib expect a raw stream with no header or Adler-32. ready_ records
  // whether setup worked, so InflateInto refuses and the destructor skips inflateEnd if it did
  // not.
  ready_ = inflateInit2(stream_.get(), wrapper == Wrapper::Raw ? -MAX_WBITS : MAX_WBITS) == Z_OK;
}

ZlibInflater::~ZlibInflater() {
  if (ready_) inflateEnd(stream_.get());
}

Result<size_t> ZlibInflater::InflateInto(std::span<const uint8_t> bytes, std::span<uint8_t> out) {
  using R = Result<size_t>;
  if (!ready_) return R::Fail("out of memory");
  if (bytes.size() > kZlibStep || out.size() > kZlibStep) return R::Fail("a compressed chunk is too large");
  z_stream& stream = *stream_;
  // The reset clears whatever the previous stream left. One Z_FINISH call is enough, because all
  // input and all output room are given at once.
  inflateReset(&stream);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = uInt(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  const int code = inflate(&stream, Z_FINISH);
  const size_t written = out.size() - stream.avail_out;
  const size_t left = stream.avail_in;
  if (code == Z_STREAM_END) {
    // The stream ended before the input did. Trailing bytes are refused rather than ignored.
    if (left != 0) return R::Fail(std::to_string(left) + " bytes follow the end of its compressed data");
    return written;
  }
  // Output room ran out before the stream ended, so the content is larger than out. A Z_BUF_ERROR
  // with room still left means the input ran out first.
  if (code == Z_BUF_ERROR && stream.avail_out == 0 && written == out.size())
    return R::Fail("it inflates to more than the " + DescribeSize(out.size()) + " it may hold");
  if (code == Z_BUF_ERROR) return R::Fail("its compressed data is cut short");
  const std::string why = ZlibMessage(stream, code);
  if (why == "incorrect data check") return R::Fail("its checksum (Adler-32) does not match");
  return R::Fail(why);
}

namespace {

// The number of bits that hold sizes up to size.
int BitsFor(size_t size) {
  // This is the smallest bits with 2^bits >= size, capped at 62: 5000 gives 13 (8192), and 0 or 1
  // give 0.
  int bits = 0;
  while (bits < 62 && (size_t(1) << bits) < size) ++bits;
  return bits;
}

}  // namespace

ZlibDeflater::ZlibDeflater(int level, size_t largestInput) : stream_(std::make_unique<z_stream>()) {
  // compress2's window (15 bits) from 32 KiB on and memory level (8: a hash table of 2^15
  // entries, cleared for every stream) from 4 KiB on; less below, down to zlib's least, so that
  // clearing the table costs no more than a few times the chunk's own bytes.
  const int bits = BitsFor(largestInput);
  // Examples: 1000 bytes gives bits 10, a window of 10 and memory level 6. 100 bytes gives bits 7,
  // which is raised to window 9, and memory level 3. 4096 bytes or more gives memory level 8.
  const int windowBits = std::clamp(bits, 9, MAX_WBITS);
  const int memLevel = std::clamp(bits - 4, 1, 8);
  ready_ = deflateInit2(stream_.get(), level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

ZlibDeflater::~ZlibDeflater() {
  if (ready_) deflateEnd(stream_.get());
}

Status ZlibDeflater::DeflateAppend(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  if (!ready_) return Status::Fail("The compressor could not start: out of memory.");
  if (bytes.size() > kZlibStep) return Status::Fail("A chunk is too large to compress.");
  z_stream& stream = *stream_;
  // Resets the stream but keeps the window and memory level chosen in the constructor, so
  // deflateBound below uses them too.
  deflateReset(&stream);
  const size_t start = out.size();
  // Given at least deflateBound bytes of room, a single Z_FINISH call completes the stream. The
  // vector is then cut back to what was written after start.
  const size_t bound = deflateBound(&stream, uLong(bytes.size()));
  out.resize(start + bound);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = uInt(bytes.size());
  stream.next_out = out.data() + start;
  stream.avail_out = uInt(bound);
  const int code = deflate(&stream, Z_FINISH);
  out.resize(start + (bound - stream.avail_out));
  if (code != Z_STREAM_END) return Status::Fail("Compressing a chunk failed: " + ZlibMessage(stream, code) + ".");
  return {};
}

Result<std::vector<uint8_t>> DeflateZlib(std::span<const uint8_t> bytes, int level) {
  using R = Result<std::vector<uint8_t>>;
  if (bytes.size() > kZlibStep) return R::Fail("A chunk is too large to compress.");
  // compress2 uses zlib's default window and memory level. size enters as the room in out and
  // leaves as the compressed length.
  uLongf size = compressBound(uLong(bytes.size()));
  std::vector<uint8_t> out(size);
  const int code = compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), level);
  if (code != Z_OK) return R::Fail("Compressing a chunk failed: zlib error " + std::to_string(code) + ".");
  out.resize(size);
  return out;
}

}  // namespace visograft
