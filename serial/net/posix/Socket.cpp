// The network port's socket calls on POSIX.
#include "Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace netport {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

ConnectResult Classify(int error) {
  switch (error) {
    case ECONNREFUSED:
      return ConnectResult::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case EADDRNOTAVAIL:
      return ConnectResult::Unreachable;
    case ETIMEDOUT:
      return ConnectResult::TimedOut;
    default:
      return ConnectResult::Failed;
  }
}

// One address: a non-blocking connect waited for with poll, so the whole try keeps the
// caller's limit. The descriptor, or -1 with error set.
int ConnectOne(const addrinfo& a, Clock::time_point end, int& error) {
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      error = errno;
      ::close(fd);
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, MsLeft(end));
    while (r < 0 && errno == EINTR);
    if (r == 0) {
      error = ETIMEDOUT;
      ::close(fd);
      return -1;
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
      error = r < 0 ? errno : soError != 0 ? soError : errno;
      ::close(fd);
      return -1;
    }
  }
  // Each command line of the unit is a few bytes that must leave at once.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
  return fd;
}

}  // namespace

ConnectResult Socket::Connect(const std::string& host, const std::string& service, std::uint32_t ms,
                              int& error, std::string& words) {
  Close();
  error = 0;
  words.clear();
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = rc == EAI_SYSTEM ? errno : rc;
    words = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
    return rc == EAI_AGAIN ? ConnectResult::Unreachable : ConnectResult::UnknownHost;
  }
  ConnectResult result = ConnectResult::Failed;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = ConnectOne(*a, end, error);
    if (fd >= 0) {
      handle_ = fd;
      result = ConnectResult::Connected;
      break;
    }
    result = Classify(error);
    if (MsLeft(end) == 0) break;
  }
  ::freeaddrinfo(found);
  if (result != ConnectResult::Connected) words = std::strerror(error);
  return result;
}

void Socket::Close() noexcept {
  if (handle_ == kNone) return;
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

void Socket::Shutdown() noexcept {
  if (handle_ != kNone) ::shutdown(static_cast<int>(handle_), SHUT_RDWR);
}

long Socket::Send(const void* data, std::size_t count) {
  if (handle_ == kNone) return -1;
  const ssize_t n = ::send(static_cast<int>(handle_), data, count, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<long>(n);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

long Socket::Receive(void* buffer, std::size_t count) {
  if (handle_ == kNone) return -1;
  const ssize_t n = ::recv(static_cast<int>(handle_), buffer, count, 0);
  if (n > 0) {
    // A server with Nagle on holds a reply back until its acknowledgement before (of a
    // purge) is acknowledged; a delayed ACK would then cost 40 ms per exchange. Linux
    // falls back to delayed ACKs by itself, so this is asked again after every read.
    const int one = 1;
    ::setsockopt(static_cast<int>(handle_), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    return static_cast<long>(n);
  }
  if (n == 0) return -1;  // the peer closed it
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

Readiness Socket::Wait(bool forWrite, std::uint32_t ms) {
  if (handle_ == kNone) return Readiness::Closed;
  pollfd p{static_cast<int>(handle_), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
  const int timeout = ms > 0x7fffffffu ? 0x7fffffff : static_cast<int>(ms);
  const int r = ::poll(&p, 1, timeout);
  if (r == 0) return Readiness::TimedOut;
  if (r < 0) return Readiness::Ready;  // interrupted: the caller looks again
  // A closed peer makes the socket readable; the read that follows finds out.
  if ((p.revents & (POLLERR | POLLNVAL)) != 0) return Readiness::Closed;
  return Readiness::Ready;
}

}  // namespace netport
