// A stand-in for ares's GDB server on loopback, for the tests: a thread that serves one client
// at a time as ares does (it drops a client whose first byte is not '+', answers each packet
// with "+$answer#cs", ignores acknowledgements, and writes an M packet as ares's older versions
// did: one unit of the size the length's first digit gives), over memory in the console's
// order at the cached segment, with the faults a client must live with.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "live/net_endpoint.h"
#include "live/rsp_protocol.h"

namespace visograft::testing {

class GdbStandIn {
 public:
  enum class Fault {
    None,
    Silent,             // takes the connection and never answers
    BadChecksumOnce,    // the first answer to a read has a checksum that does not hold
    BadChecksumAlways,  // every answer to a read has one
    ErrorReply,         // answers every read with E01
    ShortReply,         // answers every read with half the bytes
    NoPacketSize,       // announces no packet size
  };

  GdbStandIn(std::vector<uint8_t> memory, Fault fault = Fault::None) : memory_(std::move(memory)), fault_(fault) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen for the GDB stand-in");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~GdbStandIn() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  Endpoint endpoint() const { return {"127.0.0.1", port_}; }
  std::vector<uint8_t> Memory() {
    std::lock_guard<std::mutex> lock(mutex_);
    return memory_;
  }
  int connections() const { return connections_; }
  int rudeClients() const { return rudeClients_; }         // whose first byte was not '+'
  int badChecksums() const { return badChecksums_; }       // packets from the client
  int writesOfOtherSizes() const { return otherWrites_; }  // M packets older ares would garble
  size_t longestPacket() const { return longestPacket_; }

 private:
  static constexpr uint32_t kSegment = 0x80000000;

  void Serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_;
      ServeClient(client);
      ::close(client);
    }
  }

  void ServeClient(int client) {
    std::string input;
    bool first = true;
    char buffer[65536];
    while (!stop_) {
      pollfd readable{client, POLLIN, 0};
      if (::poll(&readable, 1, 20) <= 0) continue;
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      if (first && buffer[0] != '+') {
        ++rudeClients_;
        return;
      }
      first = false;
      input.append(buffer, size_t(got));
      for (size_t start; (start = input.find('$')) != std::string::npos;) {
        const size_t hash = input.find('#', start);
        if (hash == std::string::npos || hash + 3 > input.size()) break;
        const std::string payload = input.substr(start + 1, hash - start - 1);
        if (input.substr(hash + 1, 2) != RspFrame(payload).substr(payload.size() + 2)) ++badChecksums_;
        longestPacket_ = std::max(longestPacket_.load(), hash + 3 - start);
        input.erase(0, hash + 3);
        if (fault_ == Fault::Silent) continue;
        std::string frame = "+" + RspFrame(Answer(payload));
        if (damageNext_) {
          frame[frame.size() - 1] = frame[frame.size() - 1] == '0' ? '1' : '0';
          damageNext_ = false;
        }
        if (::send(client, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) return;
        if (payload == "D") return;
      }
    }
  }

  std::string Answer(const std::string& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (payload.rfind("qSupported", 0) == 0)
      return fault_ == Fault::NoPacketSize ? "swbreak+" : "PacketSize=4096;fork-events-;swbreak+;hwbreak-";
    if (payload == "D") return "OK";
    if (payload.empty() || (payload[0] != 'm' && payload[0] != 'M')) return "";
    const size_t comma = payload.find(',');
    if (comma == std::string::npos) return "";
    const uint64_t address = std::stoull(payload.substr(1, comma - 1), nullptr, 16);
    if (payload[0] == 'm') {
      uint64_t count = std::stoull(payload.substr(comma + 1), nullptr, 16);
      if (address < kSegment || address - kSegment + count > memory_.size()) return "";
      if (fault_ == Fault::ErrorReply) return "E01";
      if (fault_ == Fault::ShortReply) count /= 2;
      damageNext_ = fault_ == Fault::BadChecksumAlways || (fault_ == Fault::BadChecksumOnce && !damagedOnce_);
      damagedOnce_ = damagedOnce_ || damageNext_;
      return EncodeHex(std::span(memory_).subspan(size_t(address - kSegment), size_t(count)));
    }
    // As older ares: the unit is the length's first hex digit, the value the data read as one number.
    const size_t colon = payload.find(':');
    const std::string length = payload.substr(comma + 1, colon - comma - 1);
    const std::string data = colon == std::string::npos ? "" : payload.substr(colon + 1);
    const unsigned unit = unsigned(std::stoul(length.substr(0, 1), nullptr, 16));
    if (length.size() != 1 || data.size() != 2 * unit) ++otherWrites_;
    uint64_t value = 0;
    for (char c : data) value = value * 16 + uint64_t(std::stoul(std::string(1, c), nullptr, 16));
    if ((unit == 1 || unit == 2 || unit == 4 || unit == 8) && address >= kSegment &&
        address - kSegment + unit <= memory_.size())
      for (unsigned i = 0; i < unit; ++i)
        memory_[size_t(address - kSegment) + i] = uint8_t(value >> (8 * (unit - 1 - i)));
    return "OK";
  }

  std::vector<uint8_t> memory_;
  Fault fault_;
  int listener_ = -1;
  uint16_t port_ = 0;
  bool damageNext_ = false;
  bool damagedOnce_ = false;
  std::atomic<int> connections_{0}, rudeClients_{0}, badChecksums_{0}, otherWrites_{0};
  std::atomic<size_t> longestPacket_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::thread thread_;
};

}  // namespace visograft::testing
