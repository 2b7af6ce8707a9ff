// The game memory of ares through its GDB server (TCP, off until the user turns it on in
// Settings > Developer): the remote serial protocol's m and M packets at the cached segment's
// addresses (0x80000000 and up), in the console's byte order, in packets no longer than the
// server announces, with every write read back.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/unique_fd.h"
#include "live/live_source.h"
#include "live/net_endpoint.h"
#include "live/rsp_protocol.h"

namespace visograft {

class GdbSource : public LiveSource {
 public:
  static constexpr uint16_t kDefaultPort = 9123;
  // ares listens on [::1] unless its "Use IPv4" is on, and then on every IPv4 address.
  static std::vector<Endpoint> DefaultEndpoints();

  struct Options {
    std::chrono::milliseconds connectWait{2000};
    // For each answer; ares answers between frames, and every 20 ms while paused.
    std::chrono::milliseconds replyWait{3000};
    // Packets sent before their answers are waited for: a write goes a word a packet.
    int batch = 64;
  };

  // Connects to the first of endpoints that accepts, reads the memory size at 0x318 and lets
  // nameGame look at the memory. Refuses, with a sentence, when nothing listens or answers, and
  // when the memory is not an N64 game's or holds no game this program knows.
  static Result<std::unique_ptr<GdbSource>> Open(std::vector<Endpoint> endpoints, const NameGame& nameGame,
                                                 const Options& options);
  static Result<std::unique_ptr<GdbSource>> Open(std::vector<Endpoint> endpoints, const NameGame& nameGame) {
    return Open(std::move(endpoints), nameGame, Options());
  }
  ~GdbSource() override;

  std::string Kind() const override { return "gdb"; }
  uint32_t PreferredReadSize() const override { return 64 * 1024; }
  void BeginJob() override;
  std::string Describe() const override;
  // The most bytes one m packet asks for, from the packet size the server announced.
  uint32_t largestRead() const { return largestRead_; }

 protected:
  bool ReadInside(uint32_t address, std::span<uint8_t> out) override { return ReadConsole(address, out); }
  // Words of four bytes at their own addresses, single bytes at the ragged ends: the sizes every
  // version of ares's server writes as given. Read back, and what did not arrive sent once more.
  bool WriteInside(uint32_t address, std::span<const uint8_t> bytes) override;

 private:
  GdbSource(std::vector<Endpoint> endpoints, const Options& options)
      : endpoints_(std::move(endpoints)), options_(options), stream_(kLargestAnswer) {}
  static constexpr size_t kLargestAnswer = 1u << 20;

  // Connects, greets the server and learns its packet size; a sentence when that fails.
  std::optional<std::string> Connect();
  // One answer for each payload, in order; on a damaged answer the connection is made again and
  // everything sent once more.
  std::optional<std::vector<std::string>> Exchange(const std::vector<std::string>& payloads);
  std::optional<std::vector<std::string>> ExchangeOnce(const std::vector<std::string>& payloads, bool& damaged);
  bool ReadConsole(uint32_t address, std::span<uint8_t> out);
  void Lost(const std::string& sentence);

  std::vector<Endpoint> endpoints_;
  Options options_;
  UniqueFd socket_;
  Endpoint connectedTo_;
  RspStream stream_;
  uint32_t largestRead_ = 0;
};

}  // namespace visograft
