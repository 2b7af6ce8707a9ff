// Where a network source is reached, and the sockets to it: a UDP socket that hears only its
// peer, a TCP connection made within a bounded time, and waits that end at a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/unique_fd.h"

namespace visograft {

struct Endpoint {
  std::string host;  // a name or a numeric address, without brackets
  uint16_t port = 0;

  // "127.0.0.1:55355", "[::1]:9123".
  std::string Text() const;
  bool operator==(const Endpoint&) const = default;
};

// "HOST:PORT", with an IPv6 address in brackets ("[::1]:9123"); a port of 1 to 65535.
Result<Endpoint> ParseEndpoint(std::string_view text);

using Clock = std::chrono::steady_clock;

// A UDP socket connected to the first address the endpoint resolves to: it hears only that
// peer, and learns at once when nothing listens there on this machine.
Result<UniqueFd> ConnectUdp(const Endpoint& endpoint);
struct TcpConnection {
  UniqueFd socket;
  Endpoint endpoint;  // the one that accepted
};
// A TCP connection to the first of the endpoints, and of their addresses, that accepts one
// within wait each. The refusal names every endpoint tried.
Result<TcpConnection> ConnectTcp(const std::vector<Endpoint>& endpoints, std::chrono::milliseconds wait);

enum class WaitEnd { Readable, TimedOut, Failed };
// Waits until fd has something to read, or the deadline passes.
WaitEnd WaitReadable(int fd, Clock::time_point deadline);
// Sends all of bytes on a connected socket before the deadline: 0, or the error that stopped it
// (ETIMEDOUT at the deadline).
int SendAll(int fd, std::string_view bytes, Clock::time_point deadline);

}  // namespace visograft
