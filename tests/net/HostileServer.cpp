/*
 * A PatternOf buffer is built once in the constructor and then sent over and over to whoever
 * connects. The constructor binds a loopback listener and starts one thread, which takes
 * connections one after another and hands each to Serve. Serve may first run Negotiate, and if
 * that fails the connection closes without a flood. Every wait in the thread is a poll of at most
 * 100 ms, so a change of stop_ or a passed deadline is soon noticed.
 */
#include "HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <stdexcept>

namespace nettest {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDo = 253, kNop = 241;
constexpr std::uint8_t kComPort = 44;
constexpr auto kLifetime = std::chrono::seconds(60);

Bytes PatternOf(HostileServer::Kind kind) {
  using Kind = HostileServer::Kind;
  Bytes p;
  switch (kind) {
    case Kind::RandomBytes: {
      // The fixed seed makes every run send the same bytes.
      std::mt19937 random(4001);
      p.resize(65536);
      for (auto& b : p) b = static_cast<std::uint8_t>(random());
      break;
    }
    case Kind::FfRun:
      p.assign(65536, 0xFF);
      break;
    case Kind::EndlessSubnegotiation:
      p.assign(65536, 'x');  // after one IAC SB COM-PORT, below
      break;
    case Kind::EndlessOptions:
      // 21845 triples are 65535 bytes, a whole number of commands, so the repeat in Serve never
      // splits one. The cast wraps the option: i = 256 offers option 0 again.
      for (int i = 0; i < 21845; ++i)
        p.insert(p.end(), {kIac, kWill, static_cast<std::uint8_t>(i)});
      break;
    case Kind::EndlessNops:
      for (int i = 0; i < 32768; ++i) p.insert(p.end(), {kIac, kNop});
      break;
    case Kind::Letters:
      p.assign(65536, 'A');
      break;
  }
  return p;
}

// Until ready to send (or to read), the server is stopped, or 100 ms pass.
bool Ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, 100) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

}  // namespace

HostileServer::HostileServer(Kind kind, bool agreeFirst)
    : kind_(kind),
      agreeFirst_(agreeFirst),
      pattern_(PatternOf(kind)),
      listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // The port stays 0, so the kernel picks a free one, and getsockname reads it back below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_.Get(), 4) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof a;
  ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Started last, when the pattern, listener and port it works with are set. The lifetime counts
  // from here over all connections together.
  thread_ = std::jthread([this] {
    const auto end = Clock::now() + kLifetime;
    while (!stop_ && Clock::now() < end) {
      if (!Ready(listener_.Get(), POLLIN)) continue;
      const nxr4::UniqueFd connection(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection.Get() >= 0) Serve(connection.Get(), end);
    }
  });
}

HostileServer::~HostileServer() {
  // The members go after this body, in reverse order: thread_ is declared last, so it is joined
  // while the listener, the pattern and the flags still exist.
  stop_ = true;
}

bool HostileServer::Negotiate(int fd) {
  Bytes got;
  const Bytes purge = {kIac, kSb, kComPort, 12, 3, kIac, kSe};
  bool accepted = false;
  const auto end = Clock::now() + std::chrono::seconds(3);
  // The search covers all bytes so far, because a sequence may arrive split over two reads.
  while (!stop_ && Clock::now() < end &&
         std::search(got.begin(), got.end(), purge.begin(), purge.end()) == got.end()) {
    if (!Ready(fd, POLLIN)) continue;
    std::uint8_t chunk[512];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    got.insert(got.end(), chunk, chunk + n);
    if (!accepted) {
      const Bytes will = {kIac, kWill, kComPort};
      if (std::search(got.begin(), got.end(), will.begin(), will.end()) == got.end()) continue;
      const Bytes yes = {kIac, kDo, kComPort};
      ::send(fd, yes.data(), yes.size(), MSG_NOSIGNAL);
      accepted = true;
    }
  }
  // The client may purge again right behind the first: what it sends up to its first
  // command line (or 100 ms of quiet) is answered too.
  for (const auto until = Clock::now() + std::chrono::seconds(1);
       !stop_ && Clock::now() < until && std::find(got.begin(), got.end(), '\r') == got.end();) {
    if (!Ready(fd, POLLIN)) break;
    std::uint8_t chunk[512];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    got.insert(got.end(), chunk, chunk + n);
  }
  // Every request the client made, acknowledged with its code + 100 (none holds 0xFF).
  Bytes acks;
  // The first three bytes of purge open any COM-PORT request. FF FA 2C 0C 03 FF F0 is answered FF
  // FA 2C 70 03 FF F0: code 12 becomes 112 and the value is echoed. A request without a code or
  // without its closing IAC ends the scan.
  for (auto it = got.begin();
       (it = std::search(it, got.end(), purge.begin(), purge.begin() + 3)) != got.end();) {
    const auto close = std::find(it + 3, got.end(), kIac);
    if (close == got.end() || close - it < 4) break;
    acks.insert(acks.end(), {kIac, kSb, kComPort, static_cast<std::uint8_t>(it[3] + 100)});
    acks.insert(acks.end(), it + 4, close);
    acks.insert(acks.end(), {kIac, kSe});
    it = close;
  }
  // With no request found, acks is empty, send returns 0 and the negotiation counts as failed.
  return accepted && ::send(fd, acks.data(), acks.size(), MSG_NOSIGNAL) > 0;
}

void HostileServer::Serve(int fd, std::chrono::steady_clock::time_point end) {
  if (agreeFirst_ && !Negotiate(fd)) return;
  if (kind_ == Kind::EndlessSubnegotiation) {
    // Sent once per connection and never closed by IAC SE, so the pattern stays inside one
    // subnegotiation.
    const Bytes start = {kIac, kSb, kComPort};
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
  }
  // What the client sends is read and dropped, so that it is never held up.
  std::size_t at = 0;
  while (!stop_ && Clock::now() < end) {
    pollfd p[1] = {{fd, POLLOUT | POLLIN, 0}};
    if (::poll(p, 1, 100) <= 0) continue;
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    if (p[0].revents & POLLIN) {
      std::uint8_t sink[4096];
      if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0) return;
    }
    if (p[0].revents & POLLOUT) {
      const ssize_t n =
          ::send(fd, pattern_.data() + at, pattern_.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      if (n > 0) {
        sent_ += static_cast<std::uint64_t>(n);
        // A partial send resumes where it stopped, so commands stay whole: at 65000, 536 more
        // bytes of 65536 lead back to 0.
        at = (at + static_cast<std::size_t>(n)) % pattern_.size();
      }
    }
  }
}

}  // namespace nettest
