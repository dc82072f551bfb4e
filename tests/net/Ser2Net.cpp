/*
 * Runs a ser2net process that offers one serial device on two loopback ports, and supplies the
 * port helpers this needs. The constructor takes two port numbers from the kernel, writes them
 * into a configuration, starts the child and returns once both ports are taken. If that does not
 * happen in time, it ends the child and throws. A listener that never answers is built on the same
 * address helpers.
 */
#include "Ser2Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace nettest {

namespace fs = std::filesystem;

namespace {

// Port 0 asks the kernel to pick a free port at bind; BoundPort then tells which one.
sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::uint16_t BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Taken by a listener: a connection to find out would make ser2net open the device, and a
// test's own connection right behind it could find the device still in use.
bool Listening(std::uint16_t port) {
  // Only EADDRINUSE counts as taken; a bind that fails for another reason reads as not listening.
  // A bind that succeeds is undone when fd closes on return.
  const nxr4::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in a = Loopback(port);
  return ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 &&
         errno == EADDRINUSE;
}

}  // namespace

std::uint16_t FreePort() {
  const nxr4::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in a = Loopback(0);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("bind");
  return BoundPort(fd.Get());
}

MuteListener::MuteListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // Nothing here calls accept: up to the backlog, the kernel completes connections alone. The port
  // stays taken as long as fd_ lives.
  const sockaddr_in a = Loopback(0);
  if (::bind(fd_.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd_.Get(), 4) != 0)
    throw std::runtime_error("listen");
  port_ = BoundPort(fd_.Get());
}

Ser2Net::Ser2Net(const fs::path& folder, const std::string& device)
    : rfc2217_(FreePort()), tcp_(FreePort()) {
  fs::create_directories(folder);
  const fs::path config = folder / "ser2net.yaml";
  // No character delay: the unit's short replies go out as they come.
  std::ofstream(config) << "connection: &rfc2217\n"
                        << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfc2217_ << "\n"
                        << "  connector: serialdev," << device << ",115200n81,local\n"
                        << "  options:\n    chardelay: false\n"
                        << "connection: &raw\n"
                        << "  accepter: tcp,127.0.0.1," << tcp_ << "\n"
                        << "  connector: serialdev," << device << ",115200n81,local\n"
                        << "  options:\n    chardelay: false\n";
  const fs::path out = folder / "ser2net.out";
  const fs::path pidFile = folder / "ser2net.pid";
  testsupport::Options o;
  // -n keeps ser2net in the foreground, so the child held in process_ is the server itself.
  o.argv = {"ser2net", "-n", "-u", "-c", config.string(), "-P", pidFile.string()};
  o.out = testsupport::Stream::kFile;
  o.outFile = out;
  o.err = testsupport::Stream::kMerged;
  // The configuration is complete on disk by now: the temporary stream that wrote it closed at the
  // end of its statement.
  process_.emplace(std::move(o));
  // Up to 100 looks 20 ms apart, so about 2 s before giving up.
  for (int i = 0; i < 100; ++i) {
    if (Listening(rfc2217_) && Listening(tcp_)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The destructor does not run for an object whose constructor throws.
  Stop();
  throw std::runtime_error("ser2net did not start; see " + out.string());
}

void Ser2Net::Stop() {
  // Does nothing on an empty optional, so a test may call Stop before the destructor does.
  process_.reset();  // killed and reaped
}

Ser2Net::~Ser2Net() {
  Stop();
}

}  // namespace nettest
