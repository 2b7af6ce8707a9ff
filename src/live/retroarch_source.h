// The game memory of an N64 core in RetroArch, through its network commands (UDP, off until the
// user turns on Network Commands). Needs no permission from the system, and works wherever
// RetroArch runs; the reads and writes of retroarch_protocol.h, in bounded time, with every
// write read back.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/result.h"
#include "common/unique_fd.h"
#include "live/live_source.h"
#include "live/net_endpoint.h"

namespace visograft {

class RetroArchSource : public LiveSource {
 public:
  static constexpr uint16_t kDefaultPort = 55355;

  struct Options {
    // For an answer, before the commands not yet answered are sent again. RetroArch reads its
    // commands once a frame, in its menu too.
    std::chrono::milliseconds replyWait{1000};
    int attempts = 3;
    // Bytes asked for by one command: the answer, three characters a byte, stays one datagram.
    uint32_t readChunk = 2048;
    // Commands out at once: RetroArch answers every one waiting at each frame.
    int inFlight = 8;
    // Write commands sent before they are read back.
    int writeBatch = 32;
  };

  // Asks RetroArch at endpoint for the memory size at 0x318, then lets nameGame look at the
  // memory. Refuses, with a sentence, when nothing answers, when the core has no memory to
  // show, and when the memory is not an N64 game's or holds no game this program knows.
  static Result<std::unique_ptr<RetroArchSource>> Open(const Endpoint& endpoint, const NameGame& nameGame,
                                                       const Options& options);
  static Result<std::unique_ptr<RetroArchSource>> Open(const Endpoint& endpoint, const NameGame& nameGame) {
    return Open(endpoint, nameGame, Options());
  }

  std::string Kind() const override { return "retroarch"; }
  uint32_t PreferredReadSize() const override { return options_.readChunk * uint32_t(options_.inFlight) * 2; }
  std::string Describe() const override { return "RetroArch at " + endpoint_.Text(); }

 protected:
  bool ReadInside(uint32_t address, std::span<uint8_t> out) override;
  // Writes exactly the bytes given, in datagrams of at most kWriteBytesPerDatagram bytes, reads
  // them back, and sends again what did not arrive.
  bool WriteInside(uint32_t address, std::span<const uint8_t> bytes) override;

 private:
  RetroArchSource(UniqueFd socket, Endpoint endpoint, const Options& options)
      : socket_(std::move(socket)), endpoint_(std::move(endpoint)), options_(options) {}
  // Bytes of the core's memory as the core keeps them, from offset on.
  bool ReadImage(uint32_t offset, std::span<uint8_t> out);
  bool Send(const std::string& command);
  // Datagrams left from commands given up on, so that an old answer is not taken for a new one.
  void DropWaitingDatagrams();
  std::string NothingAnswers() const;

  UniqueFd socket_;
  Endpoint endpoint_;
  Options options_;
};

}  // namespace visograft
