// The network port's socket calls on Winsock.
#include "Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <mutex>

#include "Utf16.h"

namespace netport {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Winsock wants one start per process before any call; it is never undone, as the
// process ends with it.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

ConnectResult Classify(int error) {
  switch (error) {
    case WSAECONNREFUSED:
      return ConnectResult::Refused;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
    case WSAEADDRNOTAVAIL:
      return ConnectResult::Unreachable;
    case WSAETIMEDOUT:
      return ConnectResult::TimedOut;
    default:
      return ConnectResult::Failed;
  }
}

// The system's words, as for every other failure the Windows programs tell.
std::string Words(int error) {
  return nxr4::SystemWords(static_cast<DWORD>(error));
}

SOCKET ConnectOne(const addrinfo& a, Clock::time_point end, int& error) {
  SOCKET s = ::socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    error = WSAGetLastError();
    return INVALID_SOCKET;
  }
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  if (::connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      error = WSAGetLastError();
      ::closesocket(s);
      return INVALID_SOCKET;
    }
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    const int ms = MsLeft(end);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int r = ::select(0, nullptr, &writable, &failed, &tv);
    int soError = 0;
    int len = sizeof soError;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
    if (r <= 0 || FD_ISSET(s, &failed) || soError != 0) {
      error = r == 0 ? WSAETIMEDOUT : soError != 0 ? soError : WSAGetLastError();
      ::closesocket(s);
      return INVALID_SOCKET;
    }
  }
  const BOOL one = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return s;
}

}  // namespace

ConnectResult Socket::Connect(const std::string& host, const std::string& service, std::uint32_t ms,
                              int& error, std::string& words) {
  Close();
  StartWinsock();
  error = 0;
  words.clear();
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = rc;
    words = Words(rc);
    return rc == WSATRY_AGAIN ? ConnectResult::Unreachable : ConnectResult::UnknownHost;
  }
  ConnectResult result = ConnectResult::Failed;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const SOCKET s = ConnectOne(*a, end, error);
    if (s != INVALID_SOCKET) {
      handle_ = static_cast<std::intptr_t>(s);
      result = ConnectResult::Connected;
      break;
    }
    result = Classify(error);
    if (MsLeft(end) == 0) break;
  }
  ::freeaddrinfo(found);
  if (result != ConnectResult::Connected) words = Words(error);
  return result;
}

void Socket::Close() noexcept {
  if (handle_ == kNone) return;
  ::closesocket(static_cast<SOCKET>(handle_));
  handle_ = kNone;
}

void Socket::Shutdown() noexcept {
  if (handle_ != kNone) ::shutdown(static_cast<SOCKET>(handle_), SD_BOTH);
}

long Socket::Send(const void* data, std::size_t count) {
  if (handle_ == kNone) return -1;
  const int n = ::send(static_cast<SOCKET>(handle_), static_cast<const char*>(data),
                       static_cast<int>(count), 0);
  if (n >= 0) return n;
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

long Socket::Receive(void* buffer, std::size_t count) {
  if (handle_ == kNone) return -1;
  const int n =
      ::recv(static_cast<SOCKET>(handle_), static_cast<char*>(buffer), static_cast<int>(count), 0);
  if (n > 0) return n;
  if (n == 0) return -1;  // the peer closed it
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

Readiness Socket::Wait(bool forWrite, std::uint32_t ms) {
  if (handle_ == kNone) return Readiness::Closed;
  const auto s = static_cast<SOCKET>(handle_);
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  const std::uint32_t capped = ms > 0x7fffffffu ? 0x7fffffffu : ms;
  timeval tv{static_cast<long>(capped / 1000), static_cast<long>((capped % 1000) * 1000)};
  const int r = forWrite ? ::select(0, nullptr, &ready, &failed, &tv)
                         : ::select(0, &ready, nullptr, &failed, &tv);
  if (r == 0) return Readiness::TimedOut;
  if (r < 0) return Readiness::Ready;
  if (FD_ISSET(s, &failed)) return Readiness::Closed;
  return Readiness::Ready;
}

}  // namespace netport
