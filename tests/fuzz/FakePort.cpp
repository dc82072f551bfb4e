// The fuzz build's port and clock. Linked ahead of the serial and framework libraries, these
// stand in for the real port and tick: every member the driver uses is here, so the real
// ones are never pulled in (a missing one shows as a duplicate definition at link time).
#include <poll.h>
#include <cerrno>

#include "FakeLine.h"
#include "PosixPort.h"
#include "Tick.h"

namespace {
constexpr int kFakeFd = 4242;  // never a real descriptor: nothing here closes it
}

namespace serialport {

namespace {
// The port of a line that has gone away reports errors from then on.
fuzz::FakeLine& LineOf(bool& gone) {
  auto& line = fuzz::FakeLine::Get();
  if (line.HungUp()) gone = true;
  return line;
}
}  // namespace

bool PosixPort::OpenExclusive(const std::string& path) {
  Close();
  if (!fuzz::FakeLine::Get().Open(path)) {
    lastError_ = EBUSY;  // as when another program holds it
    return false;
  }
  lastError_ = 0;
  fd_ = kFakeFd;
  owned_ = true;
  gone_ = false;
  return true;
}

void PosixPort::Adopt(int fd) noexcept {
  Close();
  fd_ = fd;
  owned_ = false;
}

int PosixPort::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void PosixPort::Close() noexcept {
  if (fd_ < 0) return;
  fuzz::FakeLine::Get().Close();
  fd_ = -1;
  owned_ = false;
}

bool PosixPort::Configure(const LineSettings& settings) {
  if (fd_ < 0) return false;
  auto& line = LineOf(gone_);
  const bool taken = !gone_ && line.Configure(settings);
  lastError_ = taken ? 0 : EINVAL;
  return taken;
}

bool PosixPort::Flush(bool input, bool output) {
  if (fd_ < 0) return false;
  auto& line = LineOf(gone_);
  if (gone_) return false;
  line.Flush(input, output);
  return true;
}

std::optional<std::uint32_t> PosixPort::InQueue() {
  if (fd_ < 0) return std::nullopt;
  auto& line = LineOf(gone_);
  if (gone_) return std::nullopt;
  return line.Queued();
}

std::optional<std::uint32_t> PosixPort::OutQueue() {
  if (fd_ < 0) return std::nullopt;
  auto& line = LineOf(gone_);
  if (gone_) return std::nullopt;
  return line.OutQueued();
}

long PosixPort::Read(void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  auto& line = LineOf(gone_);
  return gone_ ? -1 : line.Read(buffer, count);
}

long PosixPort::Write(const void* data, std::size_t count) {
  if (fd_ < 0) return -1;
  auto& line = LineOf(gone_);
  return gone_ ? -1 : line.Write(data, count);
}

std::optional<int> PosixPort::ModemLines() {
  return std::nullopt;  // like a pty
}

void PosixPort::SetModemLines(int, bool) {}

WaitResult PosixPort::Wait(short events, std::uint32_t ms) {
  auto& line = LineOf(gone_);
  if (fd_ < 0 || gone_) {
    // Never ready again: the wait takes its full time, as on the real port.
    line.Idle();
    line.Advance(ms);
    return WaitResult::Gone;
  }
  const WaitResult result = (events & POLLOUT) != 0 ? line.WaitForRoom(ms) : line.WaitForInput(ms);
  if (result == WaitResult::Gone) gone_ = true;
  return result;
}

void PosixPort::Sleep(std::uint32_t ms) {
  fuzz::FakeLine::Get().Idle();
  fuzz::FakeLine::Get().Advance(ms);
}

}  // namespace serialport

namespace fw {

namespace {
std::uint32_t tickBias = 0;
}

std::uint32_t GetTickCount() noexcept {
  return fuzz::FakeLine::Get().Tick() + tickBias;
}

void SetTickBiasForTesting(std::uint32_t bias) noexcept {
  tickBias = bias;
}

}  // namespace fw
