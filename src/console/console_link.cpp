/*
 * Drives the cable through PortIo. Every status read passes through ReadStatus, which counts it
 * against the bound BeginCommand set; when reads or the clock run out, the link gives up and
 * stalls for the rest of the job. ExchangeNibble is the strict exchange of commands, while
 * ExchangeNibbleTimed and ExchangeOnByteInterface serve Connect's probe. The timeout is reported
 * at most once until BeginJob clears the flags.
 */
#include "console/console_link.h"


namespace visograft {

namespace {

constexpr uint8_t kOfferBit = 0x10;
constexpr uint8_t kAcknowledgeBit = 0x08;
constexpr uint8_t kNoReplyBit = 0x01;
constexpr uint8_t kGreeting = 'G';
constexpr uint8_t kGreetingAnswer = 'g';
constexpr uint8_t kTurn = 'T';
constexpr uint8_t kTurnAnswer = 't';

// The port hardware inverts bit 7 of the status lines.
uint8_t NibbleFromStatus(uint8_t status) { return uint8_t(((status & 0xF0) ^ 0x80) >> 4); }

}  // namespace

ConsoleLink::ConsoleLink(PortIo& ports, std::function<void()> timedOut, uint32_t nibbleWaitPolls)
    : ports_(ports), timedOut_(std::move(timedOut)), nibbleWaitPolls_(nibbleWaitPolls) {
  BeginCommand(0);
}

ConsoleLink::ConsoleLink(PortIo& ports, std::function<void()> timedOut, const Limits& limits)
    : ports_(ports),
      timedOut_(std::move(timedOut)),
      nibbleWaitPolls_(limits.nibbleWaitPolls),
      connectAttempts_(limits.connectAttempts),
      commandStatusReads_(limits.commandStatusReads) {
  BeginCommand(0);
}

void ConsoleLink::BeginJob() {
  timeoutReported_ = false;
  gaveUp_ = false;
  stalled_ = false;
  BeginCommand(0);
}

void ConsoleLink::BeginCommand(uint32_t length) {
  statusReads_ = 0;
  // With the default counts, a 512-byte read may take 4,000,000 + 1000 × 512 = 4,512,000 status
  // reads and has a deadline 4512 ms away.
  statusReadBound_ = commandStatusReads_ + kStatusReadsPerByte * uint64_t(length);
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandMilliseconds + int64_t(length));
}

void ConsoleLink::CheckBound() {
  // The clock is looked at every 4096 reads: a read costs about a microsecond on a real port.
  const bool outOfReads = statusReads_ > statusReadBound_;
  // Between clock checks only the count is tested: at 4097 reads the low twelve bits are nonzero
  // and this returns early, while at 8192 the clock is read.
  if (!outOfReads && (statusReads_ & 0xFFF) != 0) return;
  if (!outOfReads && std::chrono::steady_clock::now() < deadline_) return;
  gaveUp_ = true;
  StallWithTimeout();
}

uint8_t ConsoleLink::ReadStatus(uint16_t port) {
  ++statusReads_;
  const uint8_t status = ports_.ReadPort(port);
  if (!gaveUp_) CheckBound();
  return status;
}

bool ConsoleLink::WaitForAcknowledge(bool set) {
  // False when the line never reaches the wanted state within nibbleWaitPolls_ reads, or when a
  // read in the loop made the link give up.
  for (uint32_t poll = 0; poll < nibbleWaitPolls_ && !gaveUp_; ++poll) {
    const bool line = (ReadStatus(kParallelStatusPort) & kAcknowledgeBit) != 0;
    if (line == set) return !gaveUp_;
  }
  return false;
}

void ConsoleLink::ReportTimeout() {
  if (timeoutReported_) return;
  timeoutReported_ = true;
  if (timedOut_) timedOut_();
}

void ConsoleLink::StallWithTimeout() {
  stalled_ = true;
  ReportTimeout();
}

uint8_t ConsoleLink::ExchangeNibble(uint8_t nibble) {
  if (stalled_) return 0;
  ports_.WritePort(kParallelDataPort, uint8_t((nibble & 0x0F) | kOfferBit));
  // Two waits in a row: the line must be seen set by two separate reads.
  if (!WaitForAcknowledge(true) || !WaitForAcknowledge(true)) {
    ports_.WritePort(kParallelDataPort, 0);  // withdraw the offer: the port is left idle
    StallWithTimeout();
    return 0;
  }
  const uint8_t answer = NibbleFromStatus(ReadStatus(kParallelStatusPort));
  ports_.WritePort(kParallelDataPort, 0);
  // Releasing the line is the second half of the exchange: the answer already read is dropped if
  // the console never lets go.
  if (!WaitForAcknowledge(false) || !WaitForAcknowledge(false)) {
    StallWithTimeout();
    return 0;
  }
  return answer;
}

uint8_t ConsoleLink::ExchangeOnByteInterface(uint8_t value) {
  if (gaveUp_) return 0;
  ports_.WritePort(kByteDataPort, value);
  for (int read = 1; read <= kByteInterfaceReads; ++read) {
    const uint8_t status = ReadStatus(kByteStatusPort);
    // The last read is not looked at: running out gives 0.
    if (read < kByteInterfaceReads && (status & kNoReplyBit) == 0) return ports_.ReadPort(kByteDataPort);
  }
  return 0;
}

uint8_t ConsoleLink::ExchangeNibbleTimed(uint8_t value) {
  if (byteInterfaceSelected_) return ExchangeOnByteInterface(value);
  if (gaveUp_) return 0;
  ports_.WritePort(kParallelDataPort, uint8_t((value & 0x0F) | kOfferBit));
  // Running out of polls here does not end the exchange.
  for (int poll = 0; poll < kTimedNibblePolls; ++poll)
    if (ReadStatus(kParallelStatusPort) & kAcknowledgeBit) break;
  // The answer is read even when the wait above ran out, so with no console it is whatever the
  // status lines show, and only the release wait below turns that into 0.
  const uint8_t answer = NibbleFromStatus(ReadStatus(kParallelStatusPort));
  ports_.WritePort(kParallelDataPort, 0);
  int polls = 0;
  while (polls < kTimedNibblePolls) {
    ++polls;
    if ((ReadStatus(kParallelStatusPort) & kAcknowledgeBit) == 0) break;
  }
  // Using the last poll counts as running out, whatever it saw.
  return polls == kTimedNibblePolls ? 0 : answer;
}

uint8_t ConsoleLink::ExchangeByte(uint8_t byte) {
  // High nibble first; once a nibble stalls the rest give 0, so a byte cut short keeps only the
  // nibble that came before.
  const uint8_t high = ExchangeNibble(uint8_t(byte >> 4));
  const uint8_t low = ExchangeNibble(byte);
  return uint8_t(high << 4 | low);
}

void ConsoleLink::SendWord32(uint32_t value) {
  for (int shift = 28; shift >= 0; shift -= 4) ExchangeNibble(uint8_t(value >> shift));
}

void ConsoleLink::Handshake() {
  // Each 'G' sent costs one unit, answered or not; the 'T' costs nothing, and a wrong answer to it
  // starts the 'G' loop again.
  int budget = kHandshakeBudget;
  while (budget > 0) {
    while (ExchangeByte(kGreeting) != kGreetingAnswer) {
      if (stalled_ || --budget == 0) return;
    }
    if (--budget == 0) return;
    if (ExchangeByte(kTurn) == kTurnAnswer || stalled_) return;
  }
}

bool ConsoleLink::Connect(uint8_t attention) {
  if (gaveUp_) return false;
  // The first phase probes on the selected interface; on the parallel port the attention byte goes
  // as two timed nibbles, and a failed attempt sends one more.
  for (int attempt = 0; attempt < connectAttempts_ && !gaveUp_; ++attempt) {
    ports_.WritePort(kParallelDataPort, attention);
    uint8_t answer;
    if (byteInterfaceSelected_) {
      answer = ExchangeOnByteInterface(attention);
    } else {
      const uint8_t high = ExchangeNibbleTimed(uint8_t(attention >> 4));
      const uint8_t low = ExchangeNibbleTimed(attention);
      answer = uint8_t(high << 4 | low);
    }
    if (answer == kGreetingAnswer && !gaveUp_) return true;
    ExchangeNibbleTimed(attention);
  }
  for (int attempt = 0; attempt < connectAttempts_ && !gaveUp_; ++attempt) {
    // The byte interface stays selected on success; the keyboard polls only space the probes. A
    // nonzero reply followed by 'g' counts as found.
    byteInterfaceSelected_ = true;
    for (int i = 0; i < kKeyboardPollsPerAttempt; ++i) PollKeyboard();
    const uint8_t reply = ExchangeNibbleTimed(attention);
    if (reply != 0 && ExchangeNibbleTimed(attention) == kGreetingAnswer && !gaveUp_) return true;
  }
  // The next Connect starts on the parallel port again; the timeout is reported even when no bound
  // ran out.
  byteInterfaceSelected_ = false;
  ReportTimeout();
  return false;
}

}  // namespace visograft
