/*
 * Plays the console end of the cable, driven by the PC's port reads and writes, and serves the
 * save state's memory plus the cartridge's build and name bytes. A data write whose offer bit
 * rises hands OnOffer a nibble. Two nibbles make a byte, and each nibble is acknowledged while the
 * answer's nibble sits on the status lines. OnByte moves the stage from probe through talk,
 * operands, data and trailer back to awaiting attention. Options can delay the acknowledge,
 * withhold answers or stop answering for good.
 */
#include "simulator/simulated_console.h"

#include <algorithm>

#include "common/byte_order.h"
#include "common/file_io.h"
#include "console/console_commands.h"
#include "console/console_link.h"
#include "memory/memory_address.h"
#include "savestate/pj_layout.h"

namespace visograft {

namespace {

constexpr uint8_t kOfferBit = 0x10;
constexpr uint32_t kSegmentMask = 0xE0000000;
constexpr uint32_t kCachedSegmentBase = 0x80000000;
constexpr uint32_t kUncachedSegmentBase = 0xA0000000;
constexpr uint32_t kSegmentOffsetMask = 0x1FFFFFFF;
constexpr uint32_t kCartridgeBase = 0x10000000;
constexpr uint32_t kCartridgeEnd = 0x1FC00000;
constexpr uint32_t kCartridgeBuildOffset = 0x0E;
constexpr uint32_t kCartridgeNameOffset = 0x20;
// Nothing beyond the largest game address is ever served; a bigger file is no save state.
constexpr size_t kLargestStateFile = size_t(kPjMemoryOffset) + kPhysicalAddressMask + 1 + kPjTrailerSize;

}  // namespace

Result<std::unique_ptr<SimulatedConsole>> SimulatedConsole::FromSaveState(std::unique_ptr<SaveStateFile> state,
                                                                          const SimulatedCartridge& cartridge,
                                                                          const SimulatedConsoleOptions& options) {
  auto image = state->MemoryImage();
  if (!image) return Status::Fail(image.message());
  // A short file gives a console whose missing memory reads as 0; written back, it holds it all.
  std::vector<uint8_t> memory = std::move(image.value());
  // Resizing also cuts an image longer than memorySize, so memory_ is exactly memorySize_ bytes
  // and ConsoleByte can index it below that bound unchecked.
  memory.resize(cartridge.memorySize, 0);
  return std::unique_ptr<SimulatedConsole>(new SimulatedConsole(std::move(state), std::move(memory), cartridge, options));
}

Result<std::unique_ptr<SimulatedConsole>> SimulatedConsole::Open(const std::string& path,
                                                                const CartridgeLookup& cartridgeFor,
                                                                const SimulatedConsoleOptions& options) {
  using R = Result<std::unique_ptr<SimulatedConsole>>;
  auto state = ReadSaveStateFile(path);
  if (!state) return R::Fail(state.message());
  if (state.value()->sizeOnDisk() > kLargestStateFile) return R::Fail(path + " is too large to be a Project 64 save state.");
  if (!cartridgeFor) return R::Fail(path + ": nothing says which game this save state holds.");
  auto cartridge = cartridgeFor(*state.value());
  if (!cartridge) return R::Fail(path + ": " + cartridge.message());
  return FromSaveState(std::move(state.value()), cartridge.value(), options);
}

SimulatedConsole::SimulatedConsole(std::unique_ptr<SaveStateFile> state, std::vector<uint8_t> memory,
                                   const SimulatedCartridge& cartridge, const SimulatedConsoleOptions& options)
    : state_(std::move(state)), memory_(std::move(memory)), memorySize_(cartridge.memorySize), options_(options) {
  std::copy(std::begin(cartridge.buildBytes), std::end(cartridge.buildBytes), buildBytes_);
  std::copy(std::begin(cartridge.nameBytes), std::end(cartridge.nameBytes), nameBytes_);
  // A console built with neverAnswer is dead from the start and ignores every attention, offer and
  // byte-interface write.
  stopped_ = options_.neverAnswer;
}

bool SimulatedConsole::Dead() const { return stopped_; }

uint8_t SimulatedConsole::ConsoleByte(uint32_t address) const {
  const uint32_t segment = address & kSegmentMask;
  if (segment != kCachedSegmentBase && segment != kUncachedSegmentBase) return 0;
  // For example, 0xB000000E is in the uncached segment, at physical 0x1000000E and cartridge
  // offset 0x0E, the first build byte, which is where the loader reads the build.
  const uint32_t physical = address & kSegmentOffsetMask;
  if (physical < memorySize_) return memory_[physical];
  if (physical < kCartridgeBase || physical >= kCartridgeEnd) return 0;
  const uint32_t offset = physical - kCartridgeBase;
  // Unsigned wraparound turns each test into a range check: offset 0x0F gives 1 and reads
  // buildBytes_[1], while 0x0D wraps to 0xFFFFFFFF and falls through.
  if (offset - kCartridgeBuildOffset < 2) return buildBytes_[offset - kCartridgeBuildOffset];
  if (offset - kCartridgeNameOffset < 4) return nameBytes_[offset - kCartridgeNameOffset];
  return 0;
}

void SimulatedConsole::StoreByte(uint32_t address, uint8_t value) {
  const uint32_t segment = address & kSegmentMask;
  if (segment != kCachedSegmentBase && segment != kUncachedSegmentBase) return;
  const uint32_t physical = address & kSegmentOffsetMask;
  if (physical < memorySize_) memory_[physical] = value;  // the cartridge is read-only
}

std::vector<uint8_t> SimulatedConsole::SaveStateBytes() {
  auto bytes = state_->WithMemoryImage(memory_);
  // A state that cannot take the image gives an empty vector with no message, where WriteSaveState
  // reports the failure.
  return bytes ? std::move(bytes.value()) : std::vector<uint8_t>();
}

Status SimulatedConsole::WriteSaveState(const std::string& path) {
  auto bytes = state_->WithMemoryImage(memory_);
  if (!bytes) return Status::Fail(bytes.message());
  return WriteFileAtomically(path, bytes.value(), Flush::ToDisk);
}

uint8_t SimulatedConsole::ReadPort(uint16_t port) {
  switch (port) {
    case kParallelStatusPort: return StatusRegister();
    case kParallelDataPort: return data_;
    // 0x00 means a reply is waiting; reading the data port consumes it, and later reads give 0xFF
    // until the next reply.
    case kByteStatusPort: return replyReady_ ? 0x00 : 0x01;
    case kByteDataPort:
      if (!replyReady_) return 0xFF;
      replyReady_ = false;
      return reply_;
    default: return 0xFF;
  }
}

void SimulatedConsole::WritePort(uint16_t port, uint8_t value) {
  if (port == kParallelDataPort) WriteData(value);
  else if (port == kByteDataPort) WriteByteInterface(value);
}

// lines_ holds one nibble, shifted to bits 4 to 7: lines_ 0x6 gives 0x60 ^ 0x80 = 0xE0, or 0xE8
// with acknowledge raised.
uint8_t SimulatedConsole::StatusRegister() {
  if (pending_) {
    // The delay is counted in status reads: with acknowledgeDelayReads 2, the first two reads
    // still show the old level and the third applies the new one.
    if (pendingReads_ == 0) {
      acknowledge_ = pendingAcknowledge_;
      pending_ = false;
    } else {
      --pendingReads_;
    }
  }
  // Bit 7 of the lines arrives inverted, as on the port hardware.
  return uint8_t(((lines_ << 4) ^ 0x80) | (acknowledge_ ? 0x08 : 0x00));
}

void SimulatedConsole::SetAcknowledge(bool set) {
  if (options_.acknowledgeDelayReads == 0) {
    acknowledge_ = set;
    pending_ = false;
    return;
  }
  pending_ = true;
  pendingAcknowledge_ = set;
  pendingReads_ = options_.acknowledgeDelayReads;
}

void SimulatedConsole::WriteData(uint8_t value) {
  const uint8_t previous = data_;
  data_ = value;
  // Only a rising offer bit passes a nibble on; a rewrite with the bit still set starts nothing,
  // so each nibble needs the bit dropped and raised again.
  if (value & kOfferBit) {
    if (!(previous & kOfferBit)) OnOffer(value & 0x0F);
    return;
  }
  if (previous & kOfferBit) SetAcknowledge(false);  // the offer is withdrawn: release
  if (value == kAttentionByte) OnAttention();
}

void SimulatedConsole::OnAttention() {
  if (Dead()) return;
  stage_ = Stage::Probe;
  highNibbleNext_ = true;
  lines_ = 0;
  ++parallelProbes_;
  // With answerProbeAtAttempt 3, the first two attentions since the last 'G' leave the probe
  // unanswered, so their offers get no acknowledge.
  probeAnswered_ = !options_.probeOnByteInterfaceOnly && parallelProbes_ >= options_.answerProbeAtAttempt;
}

// The answer's high nibble goes out with the PC's first nibble, so it is chosen from the received
// high nibble alone: any byte starting with the nibble of 'G' or 'T' is treated as that letter.
uint8_t SimulatedConsole::AnswerFor(uint8_t highNibble) const {
  switch (stage_) {
    case Stage::Probe: return 'g';
    case Stage::Talk:
      if (highNibble == ('G' >> 4)) return 'g';
      if (highNibble == ('T' >> 4)) return options_.neverAnswerT ? 'g' : 't';
      return 0;
    case Stage::Data:
      return command_ == kReadBlockCommand ? ConsoleByte(address_ + index_) : 0;
    default: return 0;
  }
}

void SimulatedConsole::OnOffer(uint8_t nibble) {
  if (Dead() || stage_ == Stage::AwaitingAttention) return;
  // An unanswered probe leaves the acknowledge line untouched, so the PC sees no reply to its
  // offer.
  if (stage_ == Stage::Probe && !probeAnswered_) return;
  // The stop comes on the first offer past the limit: with stopAfterNibbles 0 the very first offer
  // kills the console, and it stays dead.
  if (options_.stopAfterNibbles >= 0 && nibblesAnswered_ >= uint64_t(options_.stopAfterNibbles)) {
    stopped_ = true;
    return;
  }
  ++nibblesAnswered_;
  if (highNibbleNext_) {
    answer_ = AnswerFor(nibble);
    receivedHigh_ = nibble;
    lines_ = uint8_t(answer_ >> 4);
    highNibbleNext_ = false;
  } else {
    lines_ = uint8_t(answer_ & 0x0F);
    highNibbleNext_ = true;
    // lines_ is set before OnByte, so a stage change made by this byte affects only the next
    // answer.
    OnByte(uint8_t(receivedHigh_ << 4 | nibble));
  }
  SetAcknowledge(true);
}

void SimulatedConsole::OnByte(uint8_t byte) {
  switch (stage_) {
    case Stage::AwaitingAttention: break;
    case Stage::Probe: stage_ = Stage::Talk; break;
    case Stage::Talk:
      if (byte == 'G') {
        parallelProbes_ = 0;
        byteProbes_ = 0;
      } else if (byte == kReadBlockCommand || byte == kWriteBlockCommand) {
        command_ = byte;
        operandCount_ = 0;
        stage_ = Stage::Operands;
      } else if (byte == kReturnToGameCommand) {
        stage_ = Stage::AwaitingAttention;
        returnedToGame_ = true;
      }
      break;
    case Stage::Operands:
      operands_[operandCount_++] = byte;
      if (operandCount_ == 8) {
        // Address, then length, both big-endian: operands 80 00 10 00 00 00 00 04 give a four-byte
        // block at 0x80001000.
        address_ = LoadBe32(operands_);
        length_ = LoadBe32(operands_ + 4);
        index_ = 0;
        stage_ = length_ == 0 ? Stage::Trailer : Stage::Data;
      }
      break;
    case Stage::Data:
      if (command_ == kWriteBlockCommand) StoreByte(address_ + index_, byte);
      if (++index_ == length_) {
        index_ = 0;
        stage_ = Stage::Trailer;
      }
      break;
    case Stage::Trailer:
      // After a block the program waits for the next attention, but with returnedToGame_ false,
      // InGame stays false until a return command.
      if (++index_ == uint32_t(kTrailerBytes)) {
        stage_ = Stage::AwaitingAttention;
        returnedToGame_ = false;
      }
      break;
  }
}

void SimulatedConsole::WriteByteInterface(uint8_t value) {
  if (Dead() || !options_.probeOnByteInterfaceOnly || value != kAttentionByte) return;
  if (++byteProbes_ < options_.answerProbeAtAttempt) return;
  reply_ = 'g';
  replyReady_ = true;
  // Found on the byte interface, the console talks on the parallel port from here on.
  stage_ = Stage::Talk;
  highNibbleNext_ = true;
}

}  // namespace visograft
