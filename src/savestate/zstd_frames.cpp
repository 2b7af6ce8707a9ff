/*
 * Decompresses zstd data whose content size the caller already knows, and compresses a buffer into
 * a single frame, each with one libzstd call. Decoding goes into a buffer of exactly the expected
 * size plus one byte. Any other size, and any decoding error, becomes a message naming the bytes
 * through what, with sizes written by DescribeSize.
 */
#include "savestate/zstd_frames.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

#include "savestate/zlib_streams.h"

namespace visograft {

Result<std::vector<uint8_t>> DecompressZstd(std::span<const uint8_t> frames, size_t expectedSize,
                                            const std::string& what) {
  using R = Result<std::vector<uint8_t>>;
  // The context is freed through ZSTD_freeDCtx on every return.
  std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!context) return R::Fail("The zstd reader could not start: out of memory.");
  // Empty input that should be empty is answered without decoding. Empty input that should hold
  // bytes goes to the decoder and fails there.
  if (frames.empty() && expectedSize == 0) return std::vector<uint8_t>();
  // One byte more than expected: filling it tells that the frames hold more than they should.
  // Decoding in one go uses this buffer as its window, so a frame asking for a huge window
  // costs nothing more.
  std::vector<uint8_t> out(expectedSize + 1);
  // One call decodes every frame in the input, one after another, into out.
  const size_t written = ZSTD_decompressDCtx(context.get(), out.data(), out.size(), frames.data(), frames.size());
  if (ZSTD_isError(written)) {
    switch (ZSTD_getErrorCode(written)) {
      case ZSTD_error_srcSize_wrong:
        return R::Fail(what + " is cut short: its zstd data ends before its last frame does.");
      case ZSTD_error_dstSize_tooSmall:
        return R::Fail(what + " holds more than the " + DescribeSize(expectedSize) +
                       " its header gives; its sizes are wrong, and it is refused.");
      default:
        return R::Fail(what + " is damaged: its zstd data cannot be read (" + ZSTD_getErrorName(written) + ").");
    }
  }
  // Content shorter than expected is refused here, and so is content exactly one byte longer. With
  // 100 expected, 101 bytes fill the extra byte and reach this line, while 200 bytes fail above as
  // dstSize_tooSmall.
  if (written != expectedSize)
    return R::Fail(what + " holds " + DescribeSize(written) + ", not the " + DescribeSize(expectedSize) +
                   " its header gives; its sizes are wrong, and it is refused.");
  out.resize(written);
  return out;
}

Result<std::vector<uint8_t>> CompressZstd(std::span<const uint8_t> bytes, int level) {
  using R = Result<std::vector<uint8_t>>;
  // ZSTD_compressBound is room for any input, so failure here is a library error rather than a
  // lack of space.
  std::vector<uint8_t> out(ZSTD_compressBound(bytes.size()));
  const size_t written = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), level);
  if (ZSTD_isError(written))
    return R::Fail(std::string("Compressing with zstd failed: ") + ZSTD_getErrorName(written) + ".");
  out.resize(written);
  return out;
}

}  // namespace visograft
