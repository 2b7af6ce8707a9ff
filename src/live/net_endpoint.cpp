/*
 * Parses HOST:PORT text into an Endpoint and opens sockets whose waits are bounded. Each
 * connection first resolves the endpoint with getaddrinfo. ConnectFirst then makes one socket per
 * resolved address until one connects: UDP only fixes the peer, while TCP connects non-blocking
 * and polls for at most the given wait. WaitReadable and SendAll share MillisecondsLeft, which
 * turns an absolute deadline into poll timeouts, and both retry after signals.
 */
#include "live/net_endpoint.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>

namespace visograft {

namespace {

// Owns a getaddrinfo result so that every return path frees it. first stays null when resolution
// fails, and then nothing is freed.
struct AddressList {
  addrinfo* first = nullptr;
  ~AddressList() {
    if (first) ::freeaddrinfo(first);
  }
};

// The endpoint's addresses for a socket of this type: 0, or getaddrinfo's error.
int Resolve(const Endpoint& endpoint, int type, AddressList& list) {
  addrinfo hints{};
  // AF_UNSPEC asks for IPv4 and IPv6 addresses alike, so a name may yield both. AI_NUMERICSERV
  // takes the port as a number, with no service lookup.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = type;
  hints.ai_flags = AI_NUMERICSERV;
  const std::string port = std::to_string(endpoint.port);
  return ::getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &list.first);
}

// Clamped to 0..60000 so that poll gets a valid int. Callers that loop on a zero result, as
// WaitReadable does, go on waiting: with 90 s left, it polls 60000 ms, then about 30000.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : int(std::min<long long>(left, 60'000));
}

// Connects fd to the address within wait: 0, or the error.
int ConnectWithin(int fd, const addrinfo& address, std::chrono::milliseconds wait) {
  const int flags = ::fcntl(fd, F_GETFL);
  // Non-blocking mode makes connect return EINPROGRESS at once, so poll can bound the wait.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    pollfd writable{fd, POLLOUT, 0};
    const auto deadline = Clock::now() + wait;
    int ready = 0;
    // Each retry after a signal recomputes the time left from the fixed deadline, so interruptions
    // do not lengthen the wait.
    while ((ready = ::poll(&writable, 1, MillisecondsLeft(deadline))) < 0 && errno == EINTR) {
    }
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only says that the attempt finished. SO_ERROR tells whether it succeeded, for
    // example ECONNREFUSED when nothing listens.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  // Puts back the flags read at the start.
  return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : errno;
}

// A socket connected by connectTo to the first of the addresses that takes it; lastError holds
// the error of the last one that did not.
UniqueFd ConnectFirst(const addrinfo* addresses, const std::function<int(int fd, const addrinfo&)>& connectTo,
                      int& lastError) {
  for (const addrinfo* address = addresses; address; address = address->ai_next) {
    UniqueFd fd(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    // A failed socket() records its errno just as a failed connect does, and the loop moves on to
    // the next address.
    lastError = !fd ? errno : connectTo(fd.get(), *address);
    if (lastError == 0) return fd;
  }
  return UniqueFd();
}

}  // namespace

std::string Endpoint::Text() const {
  // Any colon marks an IPv6 literal, which gets brackets so the port's colon stays unambiguous:
  // host "::1" with port 9123 gives "[::1]:9123".
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

Result<Endpoint> ParseEndpoint(std::string_view text) {
  auto refuse = [&](const std::string& why) {
    return Result<Endpoint>::Fail("\"" + std::string(text) + "\" is not a HOST:PORT: " + why + ".");
  };
  Endpoint endpoint;
  std::string_view port;
  // In the bracket form "[::1]:9123", close is 4, the host is "::1" and the port "9123". "[::1]"
  // alone and "[::1]x" are refused.
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return refuse("an IPv6 address in brackets must be followed by :PORT");
    endpoint.host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
  } else {
    // The last colon splits the text, so "localhost:55355" gives "localhost" and "55355". A host
    // still holding a colon is an unbracketed IPv6 address and is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return refuse("the port is missing");
    endpoint.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    if (endpoint.host.find(':') != std::string::npos) return refuse("an IPv6 address goes in brackets, as [::1]:9123");
  }
  if (endpoint.host.empty()) return refuse("the host is missing");
  // Rejects control characters, space, slash, brackets and every byte from 0x7F up.
  for (char c : endpoint.host)
    if (c <= ' ' || c == '/' || c == '[' || c == ']' || uint8_t(c) >= 0x7F)
      return refuse("the host holds a character no host name has");
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars must consume the whole port: "80x", "+80", "0" and "65536" all fail, while "0080"
  // passes as 80.
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
    return refuse("the port must be a number from 1 to 65535");
  endpoint.port = uint16_t(value);
  return endpoint;
}

Result<UniqueFd> ConnectUdp(const Endpoint& endpoint) {
  AddressList list;
  if (const int error = Resolve(endpoint, SOCK_DGRAM, list); error != 0)
    return Result<UniqueFd>::Fail("Cannot find the host " + endpoint.host + ": " + ::gai_strerror(error) + ".");
  int lastError = 0;
  UniqueFd fd = ConnectFirst(
      list.first,
      [](int socket, const addrinfo& address) {
        return ::connect(socket, address.ai_addr, address.ai_addrlen) == 0 ? 0 : errno;
      },
      lastError);
  if (fd) return fd;
  return Result<UniqueFd>::Fail("Cannot reach " + endpoint.Text() + ": " + std::strerror(lastError) + ".");
}

// wait bounds each address on its own, so two endpoints that resolve to two addresses each can
// take up to four waits in all.
Result<TcpConnection> ConnectTcp(const std::vector<Endpoint>& endpoints, std::chrono::milliseconds wait) {
  std::string tried;
  for (const Endpoint& endpoint : endpoints) {
    // tried grows by each endpoint's Text, plus a bracketed reason when that endpoint fails,
    // giving the complete list for the final message.
    tried += (tried.empty() ? "" : ", ") + endpoint.Text();
    AddressList list;
    if (const int error = Resolve(endpoint, SOCK_STREAM, list); error != 0) {
      tried += std::string(" (") + ::gai_strerror(error) + ")";
      continue;
    }
    int lastError = 0;
    UniqueFd fd = ConnectFirst(
        list.first, [wait](int socket, const addrinfo& address) { return ConnectWithin(socket, address, wait); },
        lastError);
    if (fd) return TcpConnection{std::move(fd), endpoint};
    // ETIMEDOUT comes from ConnectWithin's own bound and is worded "no answer"; other errors use
    // strerror.
    tried += std::string(" (") + (lastError == ETIMEDOUT ? "no answer" : std::strerror(lastError)) + ")";
  }
  return Result<TcpConnection>::Fail("Nothing accepted a connection at " + tried + ".");
}

WaitEnd WaitReadable(int fd, Clock::time_point deadline) {
  pollfd readable{fd, POLLIN, 0};
  for (;;) {
    // A zero result before the deadline, which can happen when the time left was clamped, loops to
    // poll again.
    const int ready = ::poll(&readable, 1, MillisecondsLeft(deadline));
    if (ready > 0) return WaitEnd::Readable;
    if (ready == 0) {
      if (Clock::now() >= deadline) return WaitEnd::TimedOut;
      continue;
    }
    if (errno != EINTR) return WaitEnd::Failed;
  }
}

int SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_DONTWAIT keeps a full send buffer from blocking past the deadline. MSG_NOSIGNAL turns a
    // closed peer into EPIPE instead of a signal.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(size_t(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // Reached on EAGAIN or a zero-byte send. It waits for room and then sends again; a poll that
    // ends early or is interrupted just retries.
    pollfd writable{fd, POLLOUT, 0};
    const int ready = ::poll(&writable, 1, MillisecondsLeft(deadline));
    if (ready == 0 && Clock::now() >= deadline) return ETIMEDOUT;
    if (ready < 0 && errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace visograft
