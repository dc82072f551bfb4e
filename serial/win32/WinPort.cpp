#include "WinPort.h"

#include "PortMap.h"

#include <windows.h>

#include <algorithm>

#include "CommState.h"
#include "UniqueHandle.h"
#include "Utf16.h"

namespace serialport {

namespace {

// Every request returns within about a millisecond with what it could move.
constexpr COMMTIMEOUTS kImmediate{1, 0, 1, 0, 1};

// A long wait is read in slices, and the caller looks at the port between them: an adapter
// unplugged meanwhile is noticed at the end of the slice. Under Wine a hung-up line makes
// the waiting read spin until its time-out, so the slice also bounds that.
constexpr std::uint32_t kWaitSliceMs = 250;
// How often a send held back by a full output queue looks again.
constexpr std::uint32_t kWriteNapMs = 2;

constexpr DWORD kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE, missing from some SDKs

// What requests fail with once the device has gone: the drivers of unplugged USB adapters
// say ACCESS_DENIED, BAD_COMMAND, GEN_FAILURE or DEVICE_REMOVED, or abort the request; Wine
// says NOT_READY for a line that hung up.
bool MeansGone(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case kNoSuchDevice:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return true;
    default:
      return false;
  }
}

bool SameTimeouts(const COMMTIMEOUTS& a, const COMMTIMEOUTS& b) {
  return a.ReadIntervalTimeout == b.ReadIntervalTimeout &&
         a.ReadTotalTimeoutMultiplier == b.ReadTotalTimeoutMultiplier &&
         a.ReadTotalTimeoutConstant == b.ReadTotalTimeoutConstant &&
         a.WriteTotalTimeoutMultiplier == b.WriteTotalTimeoutMultiplier &&
         a.WriteTotalTimeoutConstant == b.WriteTotalTimeoutConstant;
}

// A device that has gone can never become ready: the wait sleeps its time instead.
WaitResult SleepGone(std::uint32_t ms) {
  ::Sleep(ms);
  return WaitResult::Gone;
}

DWORD Clamp(std::size_t count) {
  return static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD));
}

}  // namespace

struct WinPort::State {
  nxr4::UniqueHandle handle;
  bool gone = false;
  int lastError = 0;
  std::optional<std::uint8_t> ahead;  // the byte a wait has read
  COMMTIMEOUTS requestTimeouts = kImmediate;
  std::optional<COMMTIMEOUTS> current;  // as last set on the handle; nothing when unknown

  HANDLE Get() const noexcept { return handle.Get(); }

  void Reset() noexcept {
    gone = false;
    ahead.reset();
    current.reset();
  }

  void NoteError(DWORD error) noexcept {
    if (MeansGone(error)) gone = true;
  }

  // For the calls whose failure the caller is told about.
  bool Failed() noexcept {
    lastError = static_cast<int>(::GetLastError());
    NoteError(static_cast<DWORD>(lastError));
    return false;
  }

  bool SetTimeouts(const COMMTIMEOUTS& timeouts) noexcept {
    if (current && SameTimeouts(*current, timeouts)) return true;
    COMMTIMEOUTS copy = timeouts;
    if (!::SetCommTimeouts(Get(), &copy)) {
      current.reset();
      NoteError(::GetLastError());
      return false;
    }
    current = timeouts;
    return true;
  }

  // The time-outs every request but a wait runs with.
  bool UseRequestTimeouts() noexcept { return SetTimeouts(requestTimeouts); }
};

WinPort::WinPort() : s_(std::make_unique<State>()) {}

WinPort::~WinPort() {
  Close();
}

bool WinPort::IsOpen() const noexcept {
  return s_->handle.Valid();
}

Handle WinPort::NativeHandle() const noexcept {
  return reinterpret_cast<Handle>(s_->Get());
}

bool WinPort::Gone() const noexcept {
  return s_->gone;
}

int WinPort::LastError() const noexcept {
  return s_->lastError;
}

bool WinPort::OpenExclusive(const std::string& name) {
  Close();
  HANDLE handle = ::CreateFileW(nxr4::Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    s_->lastError = static_cast<int>(::GetLastError());
    // A folder given for the port is refused as a held port is: it is no port at all. A
    // COM name is a device, never a folder.
    if (s_->lastError == ERROR_ACCESS_DENIED && !portmap::ComNumber(name)) {
      const DWORD attributes = ::GetFileAttributesW(nxr4::Wide(name).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        s_->lastError = ERROR_DIRECTORY;
    }
    return false;
  }
  s_->handle.Reset(handle);
  s_->lastError = 0;
  s_->requestTimeouts = kImmediate;
  // Not checked: a device that refuses time-outs refuses its line settings as well.
  s_->UseRequestTimeouts();
  return true;
}

void WinPort::Adopt(Handle handle) noexcept {
  Close();
  s_->handle.Reset(reinterpret_cast<HANDLE>(handle));
  // Used as its provider set it up; a wait changes only the read time-outs, for its time.
  COMMTIMEOUTS theirs{};
  if (::GetCommTimeouts(s_->Get(), &theirs)) {
    s_->requestTimeouts = theirs;
    s_->current = theirs;
  } else {
    s_->requestTimeouts = kImmediate;
  }
}

Handle WinPort::Release() noexcept {
  if (IsOpen()) s_->UseRequestTimeouts();
  const Handle handle = NativeHandle();
  s_->handle.Release();
  s_->Reset();
  return handle;
}

void WinPort::Close() noexcept {
  s_->handle.Reset();
  s_->Reset();
}

bool WinPort::Configure(const LineSettings& settings) {
  s_->lastError = 0;
  if (!IsOpen()) return false;
  // Drivers refuse a speed of 0; Wine would take it as "hang up the line".
  if (settings.bitsPerSecond == 0) {
    s_->lastError = ERROR_INVALID_PARAMETER;
    return false;
  }
  DCB dcb = CommStateOf(settings);
  return ::SetCommState(s_->Get(), &dcb) || s_->Failed();
}

bool WinPort::Flush(bool input, bool output) {
  s_->lastError = 0;
  if (!IsOpen()) return false;
  DWORD flags = 0;
  if (input) flags |= PURGE_RXABORT | PURGE_RXCLEAR;
  if (output) flags |= PURGE_TXABORT | PURGE_TXCLEAR;
  if (!::PurgeComm(s_->Get(), flags)) return s_->Failed();
  if (input) s_->ahead.reset();
  return true;
}

bool WinPort::SetQueueSizes(std::uint32_t in, std::uint32_t out) {
  s_->lastError = 0;
  if (!IsOpen()) return false;
  return ::SetupComm(s_->Get(), in, out) || s_->Failed();
}

const std::vector<PortHolder>& WinPort::Holders() const noexcept {
  static const std::vector<PortHolder> none;
  return none;
}

std::optional<std::uint32_t> WinPort::InQueue() {
  if (!IsOpen()) return std::nullopt;
  const std::uint32_t held = s_->ahead ? 1 : 0;
  DWORD errors = 0;
  COMSTAT stat{};
  // Line errors are cleared here and never reported.
  if (!::ClearCommError(s_->Get(), &errors, &stat)) {
    s_->NoteError(::GetLastError());
    // The byte read ahead is still there to be taken.
    if (held > 0) return held;
    return std::nullopt;
  }
  return held + stat.cbInQue;
}

std::optional<std::uint32_t> WinPort::OutQueue() {
  if (!IsOpen()) return std::nullopt;
  DWORD errors = 0;
  COMSTAT stat{};
  if (!::ClearCommError(s_->Get(), &errors, &stat)) {
    s_->NoteError(::GetLastError());
    return std::nullopt;
  }
  return stat.cbOutQue;
}

long WinPort::Read(void* buffer, std::size_t count) {
  if (!IsOpen()) return -1;
  if (count == 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t taken = 0;
  if (s_->ahead) {
    out[taken++] = *s_->ahead;
    s_->ahead.reset();
  }
  if (taken == count) return static_cast<long>(taken);
  // Under a wait's time-outs a read asking for more than is queued would wait.
  if (!s_->UseRequestTimeouts()) return taken > 0 ? static_cast<long>(taken) : -1;
  DWORD got = 0;
  if (!::ReadFile(s_->Get(), out + taken, Clamp(count - taken), &got, nullptr)) {
    s_->NoteError(::GetLastError());
    return taken > 0 ? static_cast<long>(taken) : -1;
  }
  return static_cast<long>(taken + got);
}

long WinPort::Write(const void* data, std::size_t count) {
  if (!IsOpen()) return -1;
  // A wait leaves the write time-outs alone: no need to put them back first.
  DWORD put = 0;
  if (!::WriteFile(s_->Get(), data, Clamp(count), &put, nullptr)) {
    s_->NoteError(::GetLastError());
    return put > 0 ? static_cast<long>(put) : -1;
  }
  return static_cast<long>(put);
}

std::optional<int> WinPort::ModemLines() {
  if (!IsOpen()) return std::nullopt;
  DWORD status = 0;
  // Wine on a pseudo-terminal: ERROR_NOT_SUPPORTED.
  if (!::GetCommModemStatus(s_->Get(), &status)) {
    s_->NoteError(::GetLastError());
    return std::nullopt;
  }
  int lines = 0;
  if (status & MS_CTS_ON) lines |= kLineCts;
  if (status & MS_DSR_ON) lines |= kLineDsr;
  if (status & MS_RING_ON) lines |= kLineRing;
  if (status & MS_RLSD_ON) lines |= kLineCd;
  return lines;
}

void WinPort::SetModemLines(int lines, bool on) {
  if (!IsOpen()) return;
  // Wine on a pseudo-terminal fails these without a reason: nothing changes then.
  if ((lines & kLineDtr) && !::EscapeCommFunction(s_->Get(), on ? SETDTR : CLRDTR))
    s_->NoteError(::GetLastError());
  if ((lines & kLineRts) && !::EscapeCommFunction(s_->Get(), on ? SETRTS : CLRRTS))
    s_->NoteError(::GetLastError());
}

WaitResult WinPort::WaitReadable(std::uint32_t ms) {
  if (!IsOpen() || s_->gone) return SleepGone(ms);
  if (s_->ahead) return WaitResult::Ready;
  // A total time-out of 0 would mean none at all.
  if (ms == 0) return WaitResult::TimedOut;
  const std::uint32_t slice = std::min(ms, kWaitSliceMs);
  COMMTIMEOUTS wait = s_->requestTimeouts;
  wait.ReadIntervalTimeout = 0;
  wait.ReadTotalTimeoutMultiplier = 0;
  wait.ReadTotalTimeoutConstant = slice;
  // Gone only now: the caller's next wait sleeps for what is left of its time.
  if (!s_->SetTimeouts(wait)) {
    if (s_->gone) return WaitResult::Gone;
    Nap(1);  // a handle without time-outs: look again soon
    return WaitResult::TimedOut;
  }
  std::uint8_t byte = 0;
  DWORD got = 0;
  if (!::ReadFile(s_->Get(), &byte, 1, &got, nullptr)) {
    s_->NoteError(::GetLastError());
    if (s_->gone) return WaitResult::Gone;
    Nap(slice);  // an unexpected failure must not turn the caller's loop into a spin
    return WaitResult::TimedOut;
  }
  if (got == 0) return WaitResult::TimedOut;
  s_->ahead = byte;
  return WaitResult::Ready;
}

WaitResult WinPort::WaitWritable(std::uint32_t ms) {
  if (!IsOpen() || s_->gone) return SleepGone(ms);
  Nap(std::min(ms, kWriteNapMs));
  return WaitResult::Ready;
}

void WinPort::Nap(std::uint32_t ms) {
  ::Sleep(ms);
}

}  // namespace serialport
