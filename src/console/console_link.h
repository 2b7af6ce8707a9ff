// The PC's side of the cable to the console: nibbles offered on the parallel port and answered
// on its status lines, with the attention probe that finds the console and the two-letter
// handshake. The memory commands built on it are in console_commands.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "console/port_io.h"

namespace visograft {

inline constexpr uint8_t kAttentionByte = 0x03;

class ConsoleLink {
 public:
  // A working console flips its acknowledge line within microseconds; a million status reads
  // take about a second on a real port and a few milliseconds on the simulator, so only a
  // console that has stopped answering ever uses them up.
  static constexpr uint32_t kNibbleWaitPolls = 1'000'000;
  static constexpr int kConnectAttempts = 1000;
  static constexpr int kTimedNibblePolls = 100;
  static constexpr int kByteInterfaceReads = 1000;
  static constexpr int kHandshakeBudget = 101;
  static constexpr int kKeyboardPollsPerAttempt = 10;
  // The bound on a command that makes no progress, over and above the waits above: a command
  // may take this many status reads, about four seconds on a real port, plus a thousand for
  // each byte it moves (a working console needs about ten), and four seconds plus a millisecond
  // a byte of the clock, for a backend whose reads are slow. A console slower than that, such as
  // one that answers each line change only just within the million reads of a nibble's wait,
  // would keep a load going for hours with no sign of life.
  static constexpr uint64_t kCommandStatusReads = 4'000'000;
  static constexpr uint64_t kStatusReadsPerByte = 1000;
  static constexpr int64_t kCommandMilliseconds = 4000;

  // timedOut is called when the console stops answering, for whoever opened the link to tell
  // the user: once per job, however many commands of the job fail after that.
  ConsoleLink(PortIo& ports, std::function<void()> timedOut, uint32_t nibbleWaitPolls = kNibbleWaitPolls);

  // Smaller counts than the cable's, for trying the link's every path many times a second.
  struct Limits {
    uint32_t nibbleWaitPolls = kNibbleWaitPolls;
    int connectAttempts = kConnectAttempts;
    uint64_t commandStatusReads = kCommandStatusReads;
  };
  ConsoleLink(PortIo& ports, std::function<void()> timedOut, const Limits& limits);

  // A job (a load, a write-back) starts: the console is tried again, and a timeout is reported
  // again.
  void BeginJob();
  // A memory command moving length bytes starts; its bound on time without progress runs from
  // here.
  void BeginCommand(uint32_t length);
  // The console ran out the bound of a command: every exchange gives 0 and every Connect fails at
  // once, without port traffic, until the next job.
  bool GaveUp() const { return gaveUp_; }

  // One exchange on the parallel port. A console that stops answering makes the link stall: the
  // timeout is reported once, and every exchange after that sends nothing and gives 0
  // until ClearStall.
  uint8_t ExchangeNibble(uint8_t nibble);
  // The probe's exchange: a nibble on the parallel port, or a whole byte on the byte interface
  // once that is selected. A wait that runs out gives 0.
  uint8_t ExchangeNibbleTimed(uint8_t value);
  uint8_t ExchangeByte(uint8_t byte);
  void SendWord32(uint32_t value);
  // 'G' until the console answers 'g', then 'T' until it answers 't', 101 'G' bytes at most.
  // Its outcome is not reported.
  void Handshake();
  // Finds the console: 1000 attempts on the selected interface, then 1000 on the byte
  // interface. On failure the timeout has been reported.
  bool Connect(uint8_t attention);

  bool ByteInterfaceSelected() const { return byteInterfaceSelected_; }
  bool Stalled() const { return stalled_; }
  void ClearStall() { stalled_ = gaveUp_; }
  // How often the keyboard-poll stand-in ran; it spaces the byte-interface probes.
  uint64_t KeyboardPolls() const { return keyboardPolls_; }

 private:
  bool WaitForAcknowledge(bool set);
  uint8_t ExchangeOnByteInterface(uint8_t value);
  void PollKeyboard() { ++keyboardPolls_; }
  void StallWithTimeout();
  void ReportTimeout();
  // Every status read of the link goes through here, to count against the command's bound.
  uint8_t ReadStatus(uint16_t port);
  void CheckBound();

  PortIo& ports_;
  std::function<void()> timedOut_;
  uint32_t nibbleWaitPolls_;
  int connectAttempts_ = kConnectAttempts;
  uint64_t commandStatusReads_ = kCommandStatusReads;
  bool byteInterfaceSelected_ = false;
  bool stalled_ = false;
  uint64_t keyboardPolls_ = 0;
  bool timeoutReported_ = false;
  bool gaveUp_ = false;
  uint64_t statusReads_ = 0;
  uint64_t statusReadBound_ = kCommandStatusReads;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace visograft
