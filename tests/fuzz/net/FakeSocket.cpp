// netport::Socket for the fuzz build, on the fake server: linked ahead of the serial
// library, so that the linker never pulls the real Socket.o. A member the fake lacks
// makes the link fail on a duplicate rather than mixing real and fake.
#include <algorithm>
#include <cstring>

#include "FakeServer.h"
#include "Socket.h"

namespace fuzz {

FakeServer& FakeServer::Get() {
  static FakeServer server;
  return server;
}

}  // namespace fuzz

namespace netport {

ConnectResult Socket::Connect(const std::string&, const std::string&, std::uint32_t, int& error,
                              std::string& words) {
  error = 0;
  words.clear();
  fuzz::FakeServer::Get().connected = true;
  handle_ = 3;
  return ConnectResult::Connected;
}

void Socket::Close() noexcept {
  handle_ = kNone;
  fuzz::FakeServer::Get().connected = false;
}

void Socket::Shutdown() noexcept {
  if (handle_ != kNone) fuzz::FakeServer::Get().shut = true;
}

long Socket::Send(const void* data, std::size_t count) {
  if (handle_ == kNone || fuzz::FakeServer::Get().shut) return -1;
  auto& sent = fuzz::FakeServer::Get().sent;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  sent.insert(sent.end(), bytes, bytes + count);
  return static_cast<long>(count);
}

long Socket::Receive(void* buffer, std::size_t count) {
  auto& s = fuzz::FakeServer::Get();
  if (handle_ == kNone || s.shut) return -1;
  if (s.next >= s.pieces.size()) return -1;  // the server has closed the connection
  const auto& piece = s.pieces[s.next];
  const std::size_t n = std::min(count, piece.size() - s.offset);
  if (n > 0) std::memcpy(buffer, piece.data() + s.offset, n);
  s.offset += n;
  if (s.offset == piece.size()) {
    ++s.next;
    s.offset = 0;
  }
  return static_cast<long>(n);
}

// Readable while there is a piece to hand out, and at the end, which a read then finds.
Readiness Socket::Wait(bool, std::uint32_t) {
  return handle_ == kNone ? Readiness::Closed : Readiness::Ready;
}

}  // namespace netport
