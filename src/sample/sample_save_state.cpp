#include "sample/sample_save_state.h"

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "record/texture_record.h"
#include "savestate/pj_layout.h"
#include "sample/face_painter.h"
#include "textures/odd_rows.h"
#include "textures/texture_layout.h"

namespace visograft {

namespace {

// Where the pieces go in the console's memory. The descriptor table lies inside the scan range;
// the texels and palettes lie outside it, so that their bytes are never taken for descriptors.
constexpr uint32_t kFirstGameTableStart = 0x0A0000;
constexpr uint32_t kFirstGameTableEnd = 0x0E0000;
constexpr uint32_t kFirstGameDataStart = 0x100000;
constexpr uint32_t kSecondGameDataStart = 0x010000;
constexpr uint32_t kDataAlignment = 16;  // keeps a texel pointer's low byte from looking like a format

void PutBig32(std::vector<uint8_t>& memory, uint32_t address, uint32_t value) {
  (void)memory.at(size_t(address) + 3);  // throws rather than write past the image
  StoreBe32(memory.data() + address, value);
}

int PaletteSizeFor(TexelDepth depth, int index) {
  if (depth == TexelDepth::Bits4) return 16;
  return index % 5 == 4 ? 256 : 64;
}

// The console's memory, in the console's byte order.
Result<std::vector<uint8_t>> MakeSampleMemory(const SampleOptions& options) {
  using R = Result<std::vector<uint8_t>>;
  const GameKind game = options.game;
  const int count = options.textures < 0 ? DefaultSampleTextures(game) : options.textures;
  if (count > kMaxSampleTextures)
    return R::Fail("A sample holds at most " + std::to_string(kMaxSampleTextures) + " textures.");

  std::vector<uint8_t> memory(MemoryImageSize(game), 0);
  const bool firstGame = game == GameKind::FirstGame;
  const uint32_t tableStart = firstGame ? kFirstGameTableStart : kSecondGameScanStart;
  const uint32_t tableEnd = firstGame ? kFirstGameTableEnd : kSecondGameScanEnd;
  const uint32_t dataEnd = firstGame ? MemoryImageSize(game) : kSecondGameScanStart;
  // Spread the entries over the range, 8 bytes each: the texel pointer, then the descriptor.
  const uint32_t stride = count == 0 ? 8 : std::max<uint32_t>(8, ((tableEnd - tableStart) / uint32_t(count)) & ~7u);

  if (firstGame) {
    const uint32_t bounds = TableBoundsAddress(BuildFromCountryCode(options.countryCode));
    const uint32_t scanEnd = count == 0 ? tableStart : tableStart + stride * uint32_t(count - 1) + 8;
    PutBig32(memory, bounds, scanEnd | kCachedSegment);
    PutBig32(memory, bounds + 8, (tableStart - 8) | kCachedSegment);
  }

  auto kinds = DescriptorList(game);
  uint32_t data = firstGame ? kFirstGameDataStart : kSecondGameDataStart;
  for (int n = 0; n < count; ++n) {
    const int k = n + options.firstFace;  // which face of the sequence
    const uint32_t kind = kinds[size_t(k) % kinds.size()];
    const int width = int(kind >> 24), height = int((kind >> 16) & 0xFF), format = int(kind & 0xFF);
    const TexelDepth depth = TexelDepthOf(game, format);
    const int paletteSize = PaletteSizeFor(depth, k);
    const uint32_t texelBytes = TexelBytes(depth, width, height);
    const uint32_t gap = PaletteGap(game, format, width, height);
    const uint32_t span = texelBytes + gap + 2 * uint32_t(paletteSize);
    if (data + span > dataEnd) return R::Fail("The sample's textures do not fit its memory image.");

    FacePicture face = PaintFace(width, height, paletteSize, options.seed * 7919 + uint64_t(k));
    uint32_t texels[kTexelWords] = {};
    const int perWord = depth == TexelDepth::Bits8 ? 4 : 8;
    const int bits = 32 / perWord;
    for (size_t t = 0; t < face.indices.size(); ++t)
      texels[t / size_t(perWord)] |= uint32_t(face.indices[t]) << (32 - bits * int(t % size_t(perWord) + 1));
    // The console keeps odd rows exchanged; the same exchange puts them that way.
    ApplyOddRowSwap(OddRowSwapFor(game, format, width, height), texels, width, height);
    for (uint32_t w = 0; w < texelBytes / 4; ++w) PutBig32(memory, data + 4 * w, texels[w]);
    // The gap repeats the stored texels, as a write-back fills it, so a round trip changes nothing.
    for (uint32_t g = 0; g < gap; ++g) memory[data + texelBytes + g] = memory[data + g % texelBytes];
    const uint32_t palette = data + texelBytes + gap;
    for (int i = 0; i < paletteSize; ++i) {
      StoreBe16(&memory.at(palette + 2 * uint32_t(i)), face.palette[size_t(i)]);
    }

    const uint32_t entry = tableStart + stride * uint32_t(n);
    const uint32_t descriptor = (kind & kDescriptorMask) | uint32_t(paletteSize - 1) << 8;
    PutBig32(memory, entry, data | kCachedSegment);
    PutBig32(memory, entry + 4, descriptor);
    data = (data + span + kDataAlignment - 1) & ~(kDataAlignment - 1);
  }
  return memory;
}

}  // namespace

int DefaultSampleTextures(GameKind game) { return 2 * int(DescriptorList(game).size()); }

Result<std::vector<uint8_t>> MakeSampleSaveState(const SampleOptions& options) {
  auto memory = MakeSampleMemory(options);
  if (!memory) return Result<std::vector<uint8_t>>::Fail(memory.message());

  const GameKind game = options.game;
  std::vector<uint8_t> file(PjStateSize(MemoryImageSize(game)), 0);
  // The ROM header as the cartridge holds it (big-endian), stored word by word little-endian.
  uint8_t header[0x40] = {0x80, 0x37, 0x12, 0x40};
  const char* name = game == GameKind::FirstGame ? "BRASSWING           " : "QUILTWORK           ";
  std::memcpy(header + 0x20, name, 20);
  header[0x3B] = 'N';
  header[0x3C] = 'B';
  header[0x3D] = game == GameKind::FirstGame ? 'W' : 'Q';
  header[0x3E] = options.countryCode;
  // The magic word and the memory size, as the emulator writes them.
  StoreLe32(file.data(), kPjMagic);
  StoreLe32(file.data() + 4, MemoryImageSize(game));
  for (size_t i = 0; i < sizeof header; ++i) file[8 + (i ^ 3)] = header[i];
  for (size_t i = 0; i < memory->size(); ++i) file[kPjMemoryOffset + (i ^ 3)] = memory.value()[i];
  // Recognisable bytes after the image, which every copy must carry along.
  for (size_t i = kPjMemoryOffset + memory->size(); i < file.size(); ++i) file[i] = uint8_t(i * 31 + 7);
  return file;
}

}  // namespace visograft
