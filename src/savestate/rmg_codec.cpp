/*
 * Reads and writes Rosalie's Mupen GUI save states, which are a gzip stream around the M64+SAVE
 * layout. Sniff inflates only the first 12 bytes of content from the head, to check the magic and
 * the layout version's upper 16 bits. Unpack inflates the whole file and checks the header, the
 * hex ROM MD5 at offset 12 and the minimum length. It keeps the gzip header in the carried parts
 * so Pack can write the file back with the same header. FromPlainPj builds a new state from the
 * image that ImageFromPlainPj takes from pjBytes.
 */
#include "savestate/rmg_codec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "common/byte_order.h"
#include "common/text_format.h"
#include "savestate/codec_support.h"
#include "savestate/gzip_state.h"
#include "savestate/m64p_layout.h"

namespace visograft {

namespace {

// Reading compares only the upper 16 bits, so any 0x0002xxxx state is taken; the full value is
// what gets written.
constexpr uint32_t kRmgVersion = 0x00020000;

struct RmgParts : CarriedParts {
  GzipContainer header;
};

// The first bytes of a gzip stream's content, from as much of the stream as the head holds.
std::vector<uint8_t> InflatePrefix(std::span<const uint8_t> head, size_t wanted) {
  std::vector<uint8_t> out(wanted);
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib expect a gzip wrapper; a failed init gives an empty result, which
  // Sniff reads as no match.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(head.data());
  stream.avail_in = uInt(std::min<size_t>(head.size(), UINT_MAX));
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  int code = Z_OK;
  while (code == Z_OK && stream.avail_out > 0 && stream.avail_in > 0) code = inflate(&stream, Z_SYNC_FLUSH);
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return out;
}

bool IsHexText(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace

bool RmgCodec::Sniff(std::span<const uint8_t> head, uint64_t) const {
  if (!HasGzipMagic(head)) return false;
  const std::vector<uint8_t> content = InflatePrefix(head, 12);
  // The version is big-endian at offset 8, right after the eight magic bytes.
  return content.size() == 12 && HasM64pMagic(content) && (LoadBe32(content.data() + 8) >> 16) == (kRmgVersion >> 16);
}

Result<UnpackedState> RmgCodec::Unpack(std::span<const uint8_t> file, const HoldsGame&) const {
  using R = Result<UnpackedState>;
  auto parts = std::make_shared<RmgParts>();
  auto content = ReadGzipState(file, limit_, &parts->header);
  if (!content) return R::Fail(content.message());
  std::vector<uint8_t>& state = content.value();
  const std::string what = "The gzip file's content";
  if (!HasM64pMagic(state) || state.size() < kM64pHeaderSize)
    return R::Fail(what + " is not a mupen64plus save state: it does not start with \"M64+SAVE\" and a header.");
  const uint32_t version = LoadBe32(state.data() + 8);
  if ((version >> 16) != (kRmgVersion >> 16))
    return R::Fail(what +
                   Format(" is of layout version 0x%08X; Rosalie's Mupen GUI writes 0x%08X.", version, kRmgVersion));
  // The 32 characters at offsets 12 to 43 must all be hex digits; they become the state's ROM MD5.
  if (!IsHexText(std::span(state).subspan(12, 32)))
    return R::Fail(what + " does not hold a ROM MD5 where its header should.");
  // Rosalie's Mupen GUI reads exactly this much, and refuses a state that holds less.
  if (state.size() < kM64pStateSize)
    return R::Fail(what + " holds " + std::to_string(state.size()) + " bytes, fewer than the " +
                   std::to_string(kM64pStateSize) + " of a Rosalie's Mupen GUI save state: it is truncated.");

  UnpackedState unpacked;
  unpacked.codec = this;
  unpacked.romMd5.assign(reinterpret_cast<const char*>(state.data() + 12), 32);
  unpacked.state = std::move(state);
  // The layout always holds 8 MiB of memory, whatever the console has.
  unpacked.memoryOffset = kM64pMemoryOffset;
  unpacked.memorySize = kM64pMemorySize;
  unpacked.order = WordOrder::LittleEndianWords;
  unpacked.carried = std::move(parts);
  return unpacked;
}

Result<std::vector<uint8_t>> RmgCodec::Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const {
  Status checked = CheckOnlyImageChanged(loaded, newState);
  if (!checked) return checked;
  // When the carried parts are not RmgParts, a default gzip header is written instead.
  const auto* parts = dynamic_cast<const RmgParts*>(loaded.carried.get());
  return WriteGzipState(parts ? parts->header : GzipContainer{}, newState);
}

Result<std::vector<uint8_t>> RmgCodec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  auto image = ImageFromPlainPj(pjBytes);
  if (!image) return image;
  // The ROM MD5 is 32 zero characters, which passes Unpack's hex check.
  std::vector<uint8_t> state = MakeM64pState(image.value(), std::string(32, '0'));
  StoreBe32(state.data() + 8, kRmgVersion);
  // What zlib's gzopen writes on a Unix system: no name, no time.
  GzipContainer header;
  header.operatingSystem = 3;
  return WriteGzipState(header, state);
}

}  // namespace visograft
