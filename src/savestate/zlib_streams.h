// zlib's inflate and deflate over whole buffers, with a ceiling on what inflating may produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "savestate/state_container.h"

struct z_stream_s;

namespace visograft {

// Every gzip member of the bytes, one after the other, as gzread reads them. The header of the
// first member is kept. sizeHint (the first member's trailer length, say) only sets the first
// allocation, never beyond limit; what inflates beyond limit is refused.
Result<std::vector<uint8_t>> InflateGzip(std::span<const uint8_t> bytes, size_t limit, size_t sizeHint,
                                         GzipContainer* header);
Result<std::vector<uint8_t>> DeflateGzip(std::span<const uint8_t> bytes, const GzipContainer& header);

// One zlib stream into out, which it must fit; the whole input must be that one stream.
// Gives the number of bytes written.
Result<size_t> InflateZlibInto(std::span<const uint8_t> bytes, std::span<uint8_t> out);
Result<std::vector<uint8_t>> DeflateZlib(std::span<const uint8_t> bytes, int level);

// One inflate state for many whole streams, one after another: a file of many small chunks
// costs no new state per chunk. Raw streams (a zip entry's) have no zlib header or checksum.
class ZlibInflater {
 public:
  enum class Wrapper { Zlib, Raw };
  explicit ZlibInflater(Wrapper wrapper);
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // As InflateZlibInto: the whole input is one stream, and out holds all it inflates to.
  Result<size_t> InflateInto(std::span<const uint8_t> bytes, std::span<uint8_t> out);

 private:
  std::unique_ptr<z_stream_s> stream_;
  bool ready_ = false;
};

// One deflate state for many zlib streams, one after another, each no longer than largestInput.
// Small inputs get a window and hash table no larger than they need, so that starting each
// stream costs little beside its bytes; from 32 KiB on, the output is compress2's.
class ZlibDeflater {
 public:
  ZlibDeflater(int level, size_t largestInput);
  ~ZlibDeflater();
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;

  // Appends one whole zlib stream holding bytes to out.
  Status DeflateAppend(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);

 private:
  std::unique_ptr<z_stream_s> stream_;
  bool ready_ = false;
};

// "<size> bytes" with a MiB figure for large ones, for messages.
std::string DescribeSize(uint64_t bytes);

}  // namespace visograft
