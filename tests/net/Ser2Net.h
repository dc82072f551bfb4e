#pragma once

// Debian's ser2net on 127.0.0.1 in front of a device, with a configuration of the test's own:
// one RFC 2217 port and one raw TCP port, each on a free port number.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Child.h"
#include "UniqueFd.h"

namespace nettest {

// A port number nobody listens on now (bound once and let go).
std::uint16_t FreePort();

// A listener that takes connections (the kernel does) and never says anything.
class MuteListener {
 public:
  MuteListener();
  std::uint16_t Port() const { return port_; }

 private:
  nxr4::UniqueFd fd_;
  std::uint16_t port_ = 0;
};

class Ser2Net {
 public:
  // Serves device; folder holds its configuration and output.
  Ser2Net(const std::filesystem::path& folder, const std::string& device);
  ~Ser2Net();
  Ser2Net(const Ser2Net&) = delete;
  Ser2Net& operator=(const Ser2Net&) = delete;

  std::string Rfc2217Url() const { return "rfc2217://127.0.0.1:" + std::to_string(rfc2217_); }
  std::string TcpUrl() const { return "tcp://127.0.0.1:" + std::to_string(tcp_); }
  std::uint16_t Rfc2217Port() const { return rfc2217_; }
  // Ends it at once, its connections with it.
  void Stop();

 private:
  std::optional<testsupport::Child> process_;
  std::uint16_t rfc2217_ = 0;
  std::uint16_t tcp_ = 0;
};

}  // namespace nettest
