#include "savestate/state_convert.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "savestate/gzip_state.h"
#include "savestate/m64p_layout.h"
#include "savestate/pj_layout.h"
#include "savestate/retroarch_state.h"
#include "savestate/zip_state.h"
#include "savestate/zlib_streams.h"

namespace visograft {

namespace {

constexpr uint32_t kExtraDataMagic = 0x750A6BEB;  // the .dat entry: timing and disk registers
constexpr uint32_t kDosDate = (uint32_t(2024 - 1980) << 25) | (1u << 21) | (1u << 16);  // 1 Jan 2024

// The pj layout's register area, and where each part lies in the wider layout.
struct Stretch {
  size_t from, to, size;
};
constexpr Stretch kSameWidth[] = {
    {0x08, 0x08, 0x40},    // ROM header copy
    {0x48, 0x48, 4},       // next VI timer
    {0x50, 0x54, 0x200},   // GPR and FPR, 64-bit in both
    {0x2D0, 0x354, 0x80},  // FPCR
    {0x350, 0x3D4, 0x10},  // HI, LO
    {0x360, 0x3E4, 0x13C}, // RDRAM, SP, DPC, MI, VI, AI, PI, RI, SI registers
    {0x71C, 0xA20, 0x40},  // PIF RAM
};

// The ROM header copy as the cartridge holds it (the state keeps it word by word little-endian).
uint8_t HeaderByte(std::span<const uint8_t> pj, size_t index) { return pj[kPjRomHeaderOffset + (index ^ 3)]; }

}  // namespace

std::string PjRomName(std::span<const uint8_t> pj) {
  std::string name;
  for (size_t i = 0x20; i < 0x34; ++i) {
    const uint8_t c = HeaderByte(pj, i);
    name += (c >= 0x21 && c < 0x7F && c != '/' && c != '\\') ? char(c) : ' ';
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  return name.empty() ? std::string("STATE") : name;
}

std::string MadeUpRomMd5(std::span<const uint8_t> pj) {
  static const char digits[] = "0123456789ABCDEF";
  std::string md5;
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0x10; i < 0x18; ++i) {
      const uint8_t byte = uint8_t(HeaderByte(pj, i) ^ (round ? 0x5A : 0));
      md5 += digits[byte >> 4];
      md5 += digits[byte & 15];
    }
  return md5;
}

std::span<const uint8_t> PlainPjImage(std::span<const uint8_t> pj) {
  return pj.subspan(kPjMemoryOffset, pj.size() - kPjMemoryOffset - kPjTrailerSize);
}

std::vector<uint8_t> WidenToPj4(std::span<const uint8_t> pj) {
  const size_t memorySize = PlainPjImage(pj).size();
  std::vector<uint8_t> wide(kPj4MemoryOffset + memorySize + kPjTrailerSize, 0);
  StoreLe32(wide.data(), kPj4Magic);
  StoreLe32(wide.data() + 4, uint32_t(memorySize));
  for (const Stretch& s : kSameWidth) std::memcpy(wide.data() + s.to, pj.data() + s.from, s.size);
  // The program counter and CP0 registers grow from 32 to 64 bits, sign-extended.
  auto widen = [&](size_t from, size_t to) {
    const uint32_t value = LoadLe32(pj.data() + from);
    StoreLe64(wide.data() + to, uint64_t(int64_t(int32_t(value))));
  };
  widen(0x4C, 0x4C);
  for (size_t i = 0; i < 32; ++i) widen(0x250 + 4 * i, 0x254 + 8 * i);
  // The TLB entries change shape; a state saved with the TLB unused has them all zero.
  std::memcpy(wide.data() + kPj4MemoryOffset, pj.data() + kPjMemoryOffset, memorySize + kPjTrailerSize);
  return wide;
}

Result<std::vector<uint8_t>> ZipPjState(std::span<const uint8_t> state, const std::string& romName) {
  ZipContainer container;
  ZipEntry main;
  main.name = romName + ".pj";
  main.dosDate = kDosDate;
  ZipEntry extra;
  extra.name = romName + ".dat";
  extra.dosDate = kDosDate;
  extra.method = 8;
  std::vector<uint8_t> extraData(4 + 22 * 4, 0);
  StoreLe32(extraData.data(), kExtraDataMagic);
  // The extra entry is written as copied bytes; compress it here so that it is a real deflate entry.
  auto deflated = DeflateZlib(extraData, 6);
  if (!deflated) return Result<std::vector<uint8_t>>::Fail(deflated.message());
  // A zlib stream is a deflate stream between a 2-byte header and a 4-byte checksum.
  extra.compressed.assign(deflated->begin() + 2, deflated->end() - 4);
  extra.uncompressedSize = extraData.size();
  extra.crc = uint32_t(crc32(0, extraData.data(), uInt(extraData.size())));
  container.entries = {main, extra};
  container.mainEntry = 0;
  return WriteZipState(container, state);
}

Result<std::vector<uint8_t>> NormalizedPlainPj(std::span<const uint8_t> pjBytes) {
  using R = Result<std::vector<uint8_t>>;
  const uint32_t magic = LoadLe32(pjBytes, 0);
  if (magic != kPjMagic && magic != 0) return R::Fail("The sample to convert is not of the older Project 64 layout.");
  if (pjBytes.size() <= kPjMemoryOffset + kPjTrailerSize) return R::Fail("The sample to convert is too short.");
  size_t memorySize = LoadLe32(pjBytes, 4);
  if (memorySize != 0x400000 && memorySize != 0x800000) memorySize = pjBytes.size() - kPjMemoryOffset - kPjTrailerSize;
  if ((memorySize != 0x400000 && memorySize != 0x800000) ||
      pjBytes.size() != kPjMemoryOffset + memorySize + kPjTrailerSize)
    return R::Fail("The sample to convert does not hold a 4 MiB or 8 MiB memory image and the 8 KiB after it.");

  std::vector<uint8_t> pj(pjBytes.begin(), pjBytes.end());
  StoreLe32(pj.data(), kPjMagic);
  StoreLe32(pj.data() + 4, uint32_t(memorySize));
  return pj;
}

}  // namespace visograft
