// Port traffic seen from the PC's side, for tests that check exactly what went on the wire.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/port_io.h"

namespace visograft::testing {

struct PortOp {
  bool write = false;
  uint16_t port = 0;
  uint8_t value = 0;
  bool operator==(const PortOp&) const = default;
};

inline PortOp W(uint16_t port, uint8_t value) { return {true, port, value}; }
inline PortOp R(uint16_t port, uint8_t value) { return {false, port, value}; }

// Passes everything to another port backend (usually the simulated console) and keeps a copy.
class RecordingPortIo : public PortIo {
 public:
  explicit RecordingPortIo(PortIo& inner) : inner_(inner) {}
  uint8_t ReadPort(uint16_t port) override {
    const uint8_t value = inner_.ReadPort(port);
    ops.push_back(R(port, value));
    return value;
  }
  void WritePort(uint16_t port, uint8_t value) override {
    ops.push_back(W(port, value));
    inner_.WritePort(port, value);
  }
  std::vector<PortOp> ops;

 private:
  PortIo& inner_;
};

// Answers reads from scripts, one per port, and the idle value once a script has run out.
class ScriptedPortIo : public PortIo {
 public:
  std::deque<uint8_t> parallelStatus, byteStatus, byteData;
  uint8_t idleParallelStatus = 0x80;  // no acknowledge, lines low
  uint8_t idleByteStatus = 0x01;      // no reply ready
  std::vector<PortOp> ops;

  uint8_t ReadPort(uint16_t port) override {
    std::deque<uint8_t>* script = port == kParallelStatusPort ? &parallelStatus
                                  : port == kByteStatusPort   ? &byteStatus
                                  : port == kByteDataPort     ? &byteData
                                                              : nullptr;
    uint8_t value = port == kParallelStatusPort ? idleParallelStatus : port == kByteStatusPort ? idleByteStatus : 0xFF;
    if (script && !script->empty()) {
      value = script->front();
      script->pop_front();
    }
    ops.push_back(R(port, value));
    return value;
  }
  void WritePort(uint16_t port, uint8_t value) override { ops.push_back(W(port, value)); }
};

// What the PC put on the wire, in short: '!' for the attention byte written to the data port, a
// hex digit for every nibble offered there, 'b' for every byte written to the byte interface.
inline std::string WireTrace(const std::vector<PortOp>& ops) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string trace;
  for (const PortOp& op : ops) {
    if (!op.write) continue;
    if (op.port == kByteDataPort) trace += 'b';
    else if (op.port == kParallelDataPort && (op.value & 0x10)) trace += kHex[op.value & 0x0F];
    else if (op.port == kParallelDataPort && op.value == 0x03) trace += '!';
  }
  return trace;
}

inline size_t CountOps(const std::vector<PortOp>& ops, bool write, uint16_t port) {
  size_t count = 0;
  for (const PortOp& op : ops) count += op.write == write && op.port == port;
  return count;
}

inline size_t CountWrites(const std::vector<PortOp>& ops, uint16_t port, uint8_t value) {
  size_t count = 0;
  for (const PortOp& op : ops) count += op.write && op.port == port && op.value == value;
  return count;
}

}  // namespace visograft::testing
