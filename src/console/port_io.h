// The link reaches the console only by reading and writing single bytes at I/O port numbers.
// Each backend (the real port, the kernel's parallel-port driver, the simulated console) is
// one of these.
#pragma once

#include <cstdint>

namespace visograft {

inline constexpr uint16_t kParallelDataPort = 0x378;
inline constexpr uint16_t kParallelStatusPort = 0x379;
inline constexpr uint16_t kByteDataPort = 0x310;
inline constexpr uint16_t kByteStatusPort = 0x312;

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t ReadPort(uint16_t port) = 0;
  virtual void WritePort(uint16_t port, uint8_t value) = 0;
};

}  // namespace visograft
