// The one home of byte order: loads and stores of little- and big-endian words. The pointer forms
// take a place the caller has checked; the span forms check it themselves and read bytes beyond
// the end as 0, as a short file reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace visograft {

inline uint16_t LoadLe16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
inline uint32_t LoadLe32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline uint64_t LoadLe64(const uint8_t* at) { return uint64_t(LoadLe32(at)) | uint64_t(LoadLe32(at + 4)) << 32; }
inline uint16_t LoadBe16(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }
inline uint32_t LoadBe32(const uint8_t* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

inline void StoreLe16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
inline void StoreLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
inline void StoreLe64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(value >> (8 * i));
}
inline void StoreBe16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value >> 8);
  at[1] = uint8_t(value);
}
inline void StoreBe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

namespace byte_order_detail {
// The bytes at [at, at + N) with those beyond the end of the span as 0.
template <size_t N>
inline void CopyPadded(std::span<const uint8_t> bytes, size_t at, uint8_t (&out)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = at < bytes.size() && i < bytes.size() - at ? bytes[at + i] : 0;
}
}  // namespace byte_order_detail

inline uint16_t LoadLe16(std::span<const uint8_t> bytes, size_t at) {
  uint8_t b[2];
  byte_order_detail::CopyPadded(bytes, at, b);
  return LoadLe16(b);
}
inline uint32_t LoadLe32(std::span<const uint8_t> bytes, size_t at) {
  uint8_t b[4];
  byte_order_detail::CopyPadded(bytes, at, b);
  return LoadLe32(b);
}
inline uint64_t LoadLe64(std::span<const uint8_t> bytes, size_t at) {
  uint8_t b[8];
  byte_order_detail::CopyPadded(bytes, at, b);
  return LoadLe64(b);
}
inline uint16_t LoadBe16(std::span<const uint8_t> bytes, size_t at) {
  uint8_t b[2];
  byte_order_detail::CopyPadded(bytes, at, b);
  return LoadBe16(b);
}
inline uint32_t LoadBe32(std::span<const uint8_t> bytes, size_t at) {
  uint8_t b[4];
  byte_order_detail::CopyPadded(bytes, at, b);
  return LoadBe32(b);
}

}  // namespace visograft
