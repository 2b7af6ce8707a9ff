// Fuzzes, from memory, the codecs of Rosalie's Mupen GUI, ares and gopher64 states and of memory
// dumps, and the zip and zstd readers under them. Byte 0 picks what runs on the rest:
//   0 rmg (a gzip magic put before), 1 ares ("BST1" put before), 2 gopher64 and the zip reader
//   ("PK\3\4" put before), 3 zstd frames (the next two bytes the size expected, in 64-byte units),
//   4 a memory dump (the bytes at the start of 4 MiB of zeros).
// The codecs run with ceilings of a few MiB instead of 64, so that a run costs little; the game
// counts as recognised where the image holds "FACE" at 0x1000. Whatever is read is written back
// unchanged and with one byte of the image changed, and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "savestate/ares_codec.h"
#include "savestate/gopher64_codec.h"
#include "savestate/raw_zip.h"
#include "savestate/rdram_codec.h"
#include "savestate/rmg_codec.h"
#include "savestate/zstd_frames.h"

using namespace visograft;

namespace {

constexpr size_t kFuzzLimit = size_t(9) << 20;  // one 8 MiB image and a little around it

void Check(bool condition) {
  if (!condition) std::abort();
}

bool HoldsFace(MemorySource& image) { return image.ReadWord(0x1000) == 0x46414345; }

void RoundTrip(const StateCodec& codec, std::span<const uint8_t> file) {
  (void)codec.Sniff(file.first(std::min<size_t>(file.size(), 4096)), file.size());
  auto unpacked = codec.Unpack(file, HoldsFace);
  if (!unpacked) {
    Check(!unpacked.message().empty());
    return;
  }
  Check(unpacked->codec == &codec);
  Check(unpacked->memorySize == 0x400000 || unpacked->memorySize == 0x800000);
  Check(unpacked->memoryOffset <= unpacked->state.size() &&
        unpacked->memorySize <= unpacked->state.size() - unpacked->memoryOffset);
  auto packed = codec.Pack(unpacked.value(), unpacked->state);
  Check(packed.ok());
  auto again = codec.Unpack(packed.value(), HoldsFace);
  Check(again.ok() && again->state == unpacked->state && again->memoryOffset == unpacked->memoryOffset);
  // A changed byte may, in a file made to, give the image a twin; where it reads back, it is there.
  std::vector<uint8_t> changed = unpacked->state;
  changed[unpacked->memoryOffset + 0x2000] ^= 0x5A;
  packed = codec.Pack(unpacked.value(), changed);
  Check(packed.ok());
  again = codec.Unpack(packed.value(), HoldsFace);
  Check(!again.ok() || again->state == changed);
  std::vector<uint8_t> outside = unpacked->state;
  outside.push_back(0);
  Check(!codec.Pack(unpacked.value(), outside).ok());
}

void ZipRoundTrip(std::span<const uint8_t> file) {
  auto zip = ReadRawZip(file);
  if (!zip) return;
  auto written = WriteRawZip(zip.value());
  Check(written.ok());
  auto again = ReadRawZip(written.value());
  Check(again.ok() && again->entries.size() == zip->entries.size() && again->comment == zip->comment);
  for (size_t i = 0; i < zip->entries.size(); ++i) {
    Check(again->entries[i].name == zip->entries[i].name && again->entries[i].method == zip->entries[i].method);
    Check(again->entries[i].crc == zip->entries[i].crc && again->entries[i].compressed == zip->entries[i].compressed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  std::vector<uint8_t> file;
  switch (data[0] % 5) {
    case 0: {
      file = {0x1F, 0x8B};
      file.insert(file.end(), rest.begin(), rest.end());
      RoundTrip(RmgCodec(kFuzzLimit), file);
      break;
    }
    case 1: {
      file = {'B', 'S', 'T', '1'};
      file.insert(file.end(), rest.begin(), rest.end());
      RoundTrip(AresCodec(kFuzzLimit), file);
      break;
    }
    case 2: {
      file = {'P', 'K', 3, 4};
      file.insert(file.end(), rest.begin(), rest.end());
      ZipRoundTrip(file);
      RoundTrip(Gopher64Codec(kFuzzLimit), file);
      break;
    }
    case 3: {
      if (rest.size() < 2) return 0;
      const size_t expected = size_t(rest[0] | rest[1] << 8) * 64;
      auto content = DecompressZstd(rest.subspan(2), expected, "The frames");
      if (!content) return 0;
      Check(content->size() == expected);
      auto compressed = CompressZstd(content.value(), 1);
      Check(compressed.ok());
      auto again = DecompressZstd(compressed.value(), expected, "The frames");
      Check(again.ok() && again.value() == content.value());
      break;
    }
    default: {
      file.assign(0x400000, 0);
      std::memcpy(file.data(), rest.data(), std::min(rest.size(), file.size()));
      RoundTrip(RdramCodec(), file);
      break;
    }
  }
  return 0;
}
