// Fuzzes the save-state container readers from memory, one build per container:
// VISOGRAFT_FUZZ_CONTAINER 1 zip (minizip), 2 gzip, 3 RetroArch (RZIP, RASTATE or bare).
// The container's magic is put before every input, so that mutation works on the container's own
// fields rather than on finding its magic; for RetroArch, byte 0 picks the wrapper.
//
// The readers run with a ceiling of 1 MiB instead of 64 MiB, so that a run costs little and the
// fuzzer reaches far; whatever they accept is written again and must read back the same. The
// whole unpacking runs too, for inputs that stay small.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "savestate/gzip_state.h"
#include "savestate/m64p_layout.h"
#include "savestate/retroarch_state.h"
#include "savestate/state_codecs.h"
#include "savestate/state_container.h"
#include "savestate/zip_state.h"

using namespace visograft;

namespace {

constexpr size_t kFuzzLimit = size_t(1) << 20;

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadCoreData(std::span<const uint8_t> stream) {
  if (HasRastateMagic(stream)) {
    auto blocks = ReadRastateBlocks(stream);
    if (!blocks) return;
    for (const RetroArchBlock& block : blocks.value()) {
      Check(block.offset <= stream.size() && block.size <= stream.size() - block.offset);
      if (std::memcmp(block.tag, "MEM ", 4) == 0) (void)LocateM64pLayout(stream.subspan(block.offset, block.size), "MEM");
    }
  } else {
    (void)LocateM64pLayout(stream, "core");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file;
#if VISOGRAFT_FUZZ_CONTAINER == 1
  file = {'P', 'K', 3, 4};
  file.insert(file.end(), data, data + size);
  auto zip = ReadZipState(file, kFuzzLimit);
  if (!zip) return 0;
  {
    Check(zip->container.mainEntry < zip->container.entries.size());
    auto written = WriteZipState(zip->container, zip->mainBytes);
    Check(written.ok());
    auto again = ReadZipState(written.value(), kFuzzLimit);
    Check(again.ok() && again->mainBytes == zip->mainBytes && again->container.mainEntry == zip->container.mainEntry);
    for (size_t i = 0; i < zip->container.entries.size(); ++i) {
      Check(again->container.entries[i].name == zip->container.entries[i].name);
      Check(again->container.entries[i].compressed == zip->container.entries[i].compressed);
    }
  }
#elif VISOGRAFT_FUZZ_CONTAINER == 2
  file = {0x1F, 0x8B};
  file.insert(file.end(), data, data + size);
  GzipContainer header;
  auto content = ReadGzipState(file, kFuzzLimit, &header);
  if (!content) return 0;
  {
    (void)LocateM64pLayout(content.value(), "content");
    auto written = WriteGzipState(header, content.value());
    Check(written.ok());
    GzipContainer headerAgain;
    auto again = ReadGzipState(written.value(), kFuzzLimit, &headerAgain);
    Check(again.ok() && again.value() == content.value());
    Check(headerAgain.name == header.name && headerAgain.modificationTime == header.modificationTime);
  }
#else
  if (size == 0) return 0;
  static const std::vector<uint8_t> wrappers[] = {
      {'#', 'R', 'Z', 'I', 'P', 'v', 1, '#'}, {'R', 'A', 'S', 'T', 'A', 'T', 'E', 1}, {'M', '6', '4', '+', 'S', 'A', 'V', 'E'}};
  file = wrappers[data[0] % 3];
  file.insert(file.end(), data + 1, data + size);
  if (HasRzipMagic(file)) {
    uint32_t chunkSize = 0;
    auto stream = ReadRzip(file, kFuzzLimit, &chunkSize);
    if (!stream) return 0;
    {
      ReadCoreData(stream.value());
      auto written = WriteRzip(stream.value(), chunkSize);
      Check(written.ok());
      uint32_t chunkAgain = 0;
      auto again = ReadRzip(written.value(), kFuzzLimit, &chunkAgain);
      Check(again.ok() && again.value() == stream.value() && chunkAgain == chunkSize);
    }
  } else {
    ReadCoreData(file);
  }
#endif
  // The whole path, packing again what it accepts, for what the readers above took (states that
  // inflate beyond their ceiling are left to the tests: under the sanitizers they cost seconds).
  auto unpacked = UnpackSaveState(file);
  if (!unpacked) {
    Check(!unpacked.message().empty());
    return 0;
  }
  Check(unpacked->memoryOffset + unpacked->memorySize <= unpacked->state.size());
  auto packed = PackSaveState(unpacked.value(), unpacked->state);
  Check(packed.ok());
  auto again = UnpackSaveState(packed.value());
  Check(again.ok() && again->state == unpacked->state && again->codec == unpacked->codec);
  return 0;
}
