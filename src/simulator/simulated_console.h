// A console on the other end of the cable, for trying the tool without hardware and for tests.
// It plays the console program's side of the link, driven only by the PC's port reads and
// writes, and serves the memory image of a Project 64 save state as console memory
// (0x80000000 OR the physical address) and the cartridge bytes the link delivers for the game.
// It can be told to misbehave the ways a real cable or console does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "console/port_io.h"
#include "savestate/save_state.h"

namespace visograft {

struct SimulatedConsoleOptions {
  // The probe is answered from this attempt on, counted from the last handshake (1: at once).
  uint32_t answerProbeAtAttempt = 1;
  // The probe is answered on the byte interface only; handshake and commands still use the
  // parallel port.
  bool probeOnByteInterfaceOnly = false;
  bool neverAnswer = false;
  // 'G' is answered with 'g', 'T' never with 't'.
  bool neverAnswerT = false;
  // After this many answered nibbles the console answers nothing ever again; -1: never stops.
  int64_t stopAfterNibbles = -1;
  // Status reads before a change of the acknowledge line shows, like a slow console.
  uint32_t acknowledgeDelayReads = 0;
};

// The game's side of what the console serves: the size of its memory and the cartridge bytes the
// link reads. Knowing the game is the layer above's business; it says this for a save state.
struct SimulatedCartridge {
  uint32_t memorySize = 0;
  uint8_t buildBytes[2] = {};
  uint8_t nameBytes[4] = {};
};
using CartridgeLookup = std::function<Result<SimulatedCartridge>(SaveStateFile&)>;

class SimulatedConsole : public PortIo {
 public:
  // A failure when the save state's memory can no longer be read as it was loaded.
  static Result<std::unique_ptr<SimulatedConsole>> FromSaveState(std::unique_ptr<SaveStateFile> state,
                                                                 const SimulatedCartridge& cartridge,
                                                         const SimulatedConsoleOptions& options);
  // Reads the save state at path; cartridgeFor says what it serves, or why it cannot.
  static Result<std::unique_ptr<SimulatedConsole>> Open(const std::string& path,
                                                        const CartridgeLookup& cartridgeFor,
                                                        const SimulatedConsoleOptions& options);

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

  // The byte the console reads at a console address (main memory or cartridge).
  uint8_t ConsoleByte(uint32_t address) const;
  uint32_t MemorySize() const { return memorySize_; }
  // Nibbles answered so far: where a console told to stop answering would stop.
  uint64_t NibblesAnswered() const { return nibblesAnswered_; }
  // Whether the last return command has been received and the game runs on.
  bool InGame() const { return stage_ == Stage::AwaitingAttention && returnedToGame_; }

  // The loaded save state with the memory image replaced by the console's memory as it is now.
  std::vector<uint8_t> SaveStateBytes();
  Status WriteSaveState(const std::string& path);

 private:
  enum class Stage { AwaitingAttention, Probe, Talk, Operands, Data, Trailer };

  SimulatedConsole(std::unique_ptr<SaveStateFile> state, std::vector<uint8_t> memory,
                   const SimulatedCartridge& cartridge, const SimulatedConsoleOptions& options);

  void WriteData(uint8_t value);
  void OnAttention();
  void OnOffer(uint8_t nibble);
  uint8_t AnswerFor(uint8_t highNibble) const;
  void OnByte(uint8_t byte);
  void SetAcknowledge(bool set);
  uint8_t StatusRegister();
  void WriteByteInterface(uint8_t value);
  void StoreByte(uint32_t address, uint8_t value);
  bool Dead() const;

  std::unique_ptr<SaveStateFile> state_;  // as read; its memory image is where memory_ started
  std::vector<uint8_t> memory_;           // the console's memory, in its own byte order
  uint32_t memorySize_;
  uint8_t buildBytes_[2] = {};
  uint8_t nameBytes_[4] = {};
  SimulatedConsoleOptions options_;

  // Parallel port lines.
  uint8_t data_ = 0;
  uint8_t lines_ = 0;  // the nibble the console puts on the status lines
  bool acknowledge_ = false;
  bool pending_ = false;
  bool pendingAcknowledge_ = false;
  uint32_t pendingReads_ = 0;

  // Byte interface.
  bool replyReady_ = false;
  uint8_t reply_ = 0;

  // The console program.
  Stage stage_ = Stage::AwaitingAttention;
  bool returnedToGame_ = true;  // before the first probe the game runs
  bool probeAnswered_ = false;
  bool highNibbleNext_ = true;
  uint8_t receivedHigh_ = 0;
  uint8_t answer_ = 0;
  uint32_t parallelProbes_ = 0;
  uint32_t byteProbes_ = 0;
  uint64_t nibblesAnswered_ = 0;
  bool stopped_ = false;
  uint8_t command_ = 0;
  uint8_t operands_[8] = {};
  int operandCount_ = 0;
  uint32_t address_ = 0;
  uint32_t length_ = 0;
  uint32_t index_ = 0;
};

}  // namespace visograft
