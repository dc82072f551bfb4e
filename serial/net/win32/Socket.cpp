// The network port's socket calls on Winsock.
#include "Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

#include "SystemLibrary.h"
#include "Utf16.h"

namespace netport {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0: with 0.9 ms left it gives 0, which callers
// take as time up. A deadline already passed never reaches select as a negative timeout.
int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// ws2_32.dll is loaded and started by the first network port, not at start: a run that
// opens a COM port only never loads it. Neither is undone, as the process ends with them.
struct Winsock {
  // Members are initialised in the order they are declared, so dll must stay above the pointers
  // that are looked up through it.
  nxr4::SystemLibrary dll{L"ws2_32.dll"};
  decltype(&::WSAStartup) startup = dll.Get<decltype(::WSAStartup)>("WSAStartup");
  decltype(&::WSAGetLastError) lastError = dll.Get<decltype(::WSAGetLastError)>("WSAGetLastError");
  decltype(&::getaddrinfo) getAddrInfo = dll.Get<decltype(::getaddrinfo)>("getaddrinfo");
  decltype(&::freeaddrinfo) freeAddrInfo = dll.Get<decltype(::freeaddrinfo)>("freeaddrinfo");
  decltype(&::socket) socket = dll.Get<decltype(::socket)>("socket");
  decltype(&::ioctlsocket) ioctl = dll.Get<decltype(::ioctlsocket)>("ioctlsocket");
  decltype(&::connect) connect = dll.Get<decltype(::connect)>("connect");
  decltype(&::select) select = dll.Get<decltype(::select)>("select");
  decltype(&::getsockopt) getSockOpt = dll.Get<decltype(::getsockopt)>("getsockopt");
  decltype(&::setsockopt) setSockOpt = dll.Get<decltype(::setsockopt)>("setsockopt");
  decltype(&::send) send = dll.Get<decltype(::send)>("send");
  decltype(&::recv) recv = dll.Get<decltype(::recv)>("recv");
  decltype(&::shutdown) shutdown = dll.Get<decltype(::shutdown)>("shutdown");
  decltype(&::closesocket) close = dll.Get<decltype(::closesocket)>("closesocket");
  int startError = 0;  // WSAStartup's, or the loader's when a call is missing

  Winsock() {
    dll.Pin();
    // All or nothing: one missing call fails the whole start, so code that got a Winsock from
    // Started calls through any pointer without a null check.
    if (!(startup && lastError && getAddrInfo && freeAddrInfo && socket && ioctl && connect &&
          select && getSockOpt && setSockOpt && send && recv && shutdown && close)) {
      startError = dll.Loaded() ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND;
      return;
    }
    WSADATA data;
    // WSAStartup returns its error code directly; WSAGetLastError can't be relied on before a
    // start has succeeded.
    startError = startup(MAKEWORD(2, 2), &data);
  }
};

// The started Winsock, or null, with the reason in error.
const Winsock* Started(int& error) {
  // Built once, by the first caller, even when several threads arrive together. A failed start is
  // kept too: later calls give the same error and don't try again.
  static const Winsock winsock;
  error = winsock.startError;
  return error == 0 ? &winsock : nullptr;
}

// For the calls on a socket that is open, and so made with Winsock started.
const Winsock& Ws() {
  int error = 0;
  // Dereferenced unchecked: callers test handle_ first, and Connect stores a handle only after
  // Started gave a Winsock.
  return *Started(error);
}

// FD_ISSET without __WSAFDIsSet, which the headers would import from ws2_32.dll.
bool IsSet(SOCKET s, const fd_set& set) {
  // Winsock's fd_set is a count and an array of handles, not a bit mask, and select leaves in it
  // just the sockets that met the condition.
  for (u_int i = 0; i < set.fd_count; ++i)
    if (set.fd_array[i] == s) return true;
  return false;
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

// Tries one address until end. On failure the socket is closed and error set; on success error is
// left untouched. The socket stays non-blocking, which Send and Receive need to return 0 instead
// of waiting.
SOCKET ConnectOne(const Winsock& ws, const addrinfo& a, Clock::time_point end, int& error) {
  SOCKET s = ws.socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    error = ws.lastError();
    return INVALID_SOCKET;
  }
  u_long nonBlocking = 1;
  ws.ioctl(s, FIONBIO, &nonBlocking);
  if (ws.connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0) {
    if (ws.lastError() != WSAEWOULDBLOCK) {
      // Read before the close, which may replace the thread's last error.
      error = ws.lastError();
      ws.close(s);
      return INVALID_SOCKET;
    }
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    // Winsock reports a failed connect in the except set, not as writable; without this set a
    // refusal would look like a timeout.
    FD_SET(s, &failed);
    const int ms = MsLeft(end);
    // 2500 ms becomes 2 s and 500000 µs; 0 ms makes select look once and return.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int r = ws.select(0, nullptr, &writable, &failed, &tv);
    int soError = 0;
    int len = sizeof soError;
    ws.getSockOpt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
    if (r <= 0 || IsSet(s, failed) || soError != 0) {
      error = r == 0 ? WSAETIMEDOUT : soError != 0 ? soError : ws.lastError();
      ws.close(s);
      return INVALID_SOCKET;
    }
  }
  const BOOL one = TRUE;
  // Small writes go out at once instead of waiting for earlier data to be acknowledged. The result
  // is ignored, so a refusal doesn't cost the connection.
  ws.setSockOpt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return s;
}

}  // namespace

ConnectResult Socket::Connect(const std::string& host, const std::string& service, std::uint32_t ms,
                              int& error, std::string& words) {
  Close();
  words.clear();
  const Winsock* ws = Started(error);
  if (ws == nullptr) {
    words = "ws2_32.dll: " + Words(error);
    return ConnectResult::Failed;
  }
  // Fixed before the name lookup, so the time spent there counts against ms, and all addresses
  // share what is left.
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = ws->getAddrInfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    // getaddrinfo returns its error, and on Windows these are Winsock codes, so Words can look
    // them up.
    error = rc;
    words = Words(rc);
    return rc == WSATRY_AGAIN ? ConnectResult::Unreachable : ConnectResult::UnknownHost;
  }
  ConnectResult result = ConnectResult::Failed;
  // With ms = 3000, a refusal after 200 ms leaves 2800 ms for the next address; a first address
  // that uses up all 3000 ends the loop. On failure, result and error are those of the last
  // address tried.
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const SOCKET s = ConnectOne(*ws, *a, end, error);
    if (s != INVALID_SOCKET) {
      handle_ = static_cast<std::intptr_t>(s);
      result = ConnectResult::Connected;
      break;
    }
    result = Classify(error);
    if (MsLeft(end) == 0) break;
  }
  ws->freeAddrInfo(found);
  // After a success error may still hold an earlier address's failure, so callers must go by the
  // result.
  if (result != ConnectResult::Connected) words = Words(error);
  return result;
}

void Socket::Close() noexcept {
  if (handle_ == kNone) return;
  Ws().close(static_cast<SOCKET>(handle_));
  handle_ = kNone;
}

// The handle is kept, so Close is still needed to release the socket.
void Socket::Shutdown() noexcept {
  if (handle_ != kNone) Ws().shutdown(static_cast<SOCKET>(handle_), SD_BOTH);
}

// May take fewer than count bytes, so the caller must send the rest; 0 means there is no room now,
// -1 an error or no open socket.
long Socket::Send(const void* data, std::size_t count) {
  if (handle_ == kNone) return -1;
  const Winsock& ws = Ws();
  const int n = ws.send(static_cast<SOCKET>(handle_), static_cast<const char*>(data),
                        static_cast<int>(count), 0);
  if (n >= 0) return n;
  return ws.lastError() == WSAEWOULDBLOCK ? 0 : -1;
}

// Unlike recv, 0 here means nothing has arrived yet; the end of the stream comes back as -1.
long Socket::Receive(void* buffer, std::size_t count) {
  if (handle_ == kNone) return -1;
  const Winsock& ws = Ws();
  const int n =
      ws.recv(static_cast<SOCKET>(handle_), static_cast<char*>(buffer), static_cast<int>(count), 0);
  if (n > 0) return n;
  if (n == 0) return -1;  // the peer closed it
  return ws.lastError() == WSAEWOULDBLOCK ? 0 : -1;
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
  const Winsock& ws = Ws();
  const int r = forWrite ? ws.select(0, nullptr, &ready, &failed, &tv)
                         : ws.select(0, &ready, nullptr, &failed, &tv);
  if (r == 0) return Readiness::TimedOut;
  // A failed select counts as ready, so the caller goes on to Send or Receive, which reports a
  // broken socket as -1. A peer's orderly close also ends a read wait as Ready.
  if (r < 0) return Readiness::Ready;
  if (IsSet(s, failed)) return Readiness::Closed;
  return Readiness::Ready;
}

}  // namespace netport
