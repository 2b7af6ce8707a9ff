// A stand-in for RetroArch's network commands on loopback, for the tests: a thread that answers
// READ_CORE_RAM and takes WRITE_CORE_RAM over an N64 core's memory (little-endian words) as
// RetroArch's command.c does, with the faults a client must live with.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "live/net_endpoint.h"

namespace visograft::testing {

class RetroArchStandIn {
 public:
  enum class Fault {
    None,
    Silent,      // never answers
    MinusOne,    // answers every read with -1
    ShortReply,  // answers with half the bytes asked for
    LoseWrites,  // drops the first two write commands, as a full socket buffer would
  };

  // datagramLimit: the bytes of a datagram that are read, 2047 now, 1023 in older versions.
  RetroArchStandIn(std::vector<uint8_t> image, Fault fault = Fault::None, size_t datagramLimit = 1023)
      : image_(std::move(image)), fault_(fault), datagramLimit_(datagramLimit) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot bind the RetroArch stand-in");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RetroArchStandIn() {
    stop_ = true;
    thread_.join();
    ::close(socket_);
  }

  Endpoint endpoint() const { return {"127.0.0.1", port_}; }
  std::vector<uint8_t> Image() {
    std::lock_guard<std::mutex> lock(mutex_);
    return image_;
  }
  size_t LongestDatagram() const { return longest_; }

 private:
  void Serve() {
    std::vector<char> buffer(65536);
    while (!stop_) {
      pollfd readable{socket_, POLLIN, 0};
      if (::poll(&readable, 1, 20) <= 0) continue;
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      const ssize_t got =
          ::recvfrom(socket_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (got <= 0) continue;
      longest_ = std::max(longest_.load(), size_t(got));
      // RetroArch reads into a fixed buffer: the rest of a longer datagram is lost.
      std::string text(buffer.data(), std::min(size_t(got), datagramLimit_));
      for (size_t begin = 0; begin < text.size();) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        Command(text.substr(begin, end - begin), from, fromLength);
        begin = end + 1;
      }
    }
  }

  void Command(const std::string& line, const sockaddr_storage& from, socklen_t fromLength) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (line.rfind("READ_CORE_RAM ", 0) == 0) {
      unsigned address = 0, count = 0;
      if (std::sscanf(line.c_str() + 14, "%x %u", &address, &count) != 2 || fault_ == Fault::Silent) return;
      char head[40];
      std::snprintf(head, sizeof head, "READ_CORE_RAM %x", address);
      std::string reply = head;
      if (fault_ == Fault::MinusOne || uint64_t(address) + count > image_.size()) {
        reply += " -1\n";
      } else {
        if (fault_ == Fault::ShortReply) count /= 2;
        static const char kDigits[] = "0123456789ABCDEF";
        for (unsigned i = 0; i < count; ++i) {
          const uint8_t byte = image_[address + i];
          reply += ' ';
          reply += kDigits[byte >> 4];
          reply += kDigits[byte & 15];
        }
        reply += '\n';
      }
      ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
    } else if (line.rfind("WRITE_CORE_RAM ", 0) == 0) {
      if (fault_ == Fault::LoseWrites && lost_ < 2) {
        ++lost_;
        return;
      }
      const char* at = line.c_str() + 15;
      char* next = nullptr;
      size_t address = std::strtoul(at, &next, 16);
      // As RetroArch does, byte after byte until the line ends; a byte it cannot read ends it here.
      for (at = next; *at != '\0'; at = next) {
        const unsigned long value = std::strtoul(at, &next, 16);
        if (next == at || address >= image_.size()) break;
        image_[address++] = uint8_t(value);
      }
    }
  }

  std::vector<uint8_t> image_;
  Fault fault_;
  size_t datagramLimit_;
  int socket_ = -1;
  uint16_t port_ = 0;
  int lost_ = 0;
  std::atomic<size_t> longest_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::thread thread_;
};

}  // namespace visograft::testing
