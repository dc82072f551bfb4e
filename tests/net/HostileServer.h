#pragma once

// A device server on 127.0.0.1 that misbehaves: it takes each connection and sends one
// pattern as fast as the client takes it, until the client goes, the server is destroyed,
// or a minute has passed. With agreeFirst it first acts as a good RFC 2217 server: agrees
// to the COM-PORT-OPTION and acknowledges every setting up to the client's purge.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "UniqueFd.h"

namespace nettest {

class HostileServer {
 public:
  enum class Kind {
    RandomBytes,  // a fixed pseudo-random stream
    FfRun,        // 0xFF without end: over RFC 2217 doubled, so all data
    EndlessSubnegotiation,
    EndlessOptions,  // WILL of one option after another, never any data
    EndlessNops,     // IAC NOP without end: commands that carry nothing
    Letters,         // plain data without end
  };

  explicit HostileServer(Kind kind, bool agreeFirst = false);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  std::uint16_t Port() const { return port_; }
  std::string Url(bool rfc2217) const {
    return (rfc2217 ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port_);
  }
  // Bytes sent so far over all connections: proof that it did send without end.
  std::uint64_t Sent() const { return sent_; }

 private:
  void Serve(int connection, std::chrono::steady_clock::time_point end);
  bool Negotiate(int connection);

  Kind kind_;
  bool agreeFirst_;
  std::vector<std::uint8_t> pattern_;
  nxr4::UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::jthread thread_;
};

}  // namespace nettest
