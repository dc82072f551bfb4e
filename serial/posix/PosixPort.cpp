#include "PosixPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace serialport {

namespace {

// A UART link tolerates a few percent; a device that rounds further cannot talk to the unit.
bool CloseEnough(std::uint32_t got, std::uint32_t wanted) {
  const auto diff = got > wanted ? got - wanted : wanted - got;
  return static_cast<std::uint64_t>(diff) * 100 <= static_cast<std::uint64_t>(wanted) * 3;
}

tcflag_t CharSize(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t ParityFlags(int parity) {
  switch (parity) {
    case 1:
      return PARENB | PARODD;
    case 2:
      return PARENB;
    case 3:
      return PARENB | CMSPAR | PARODD;
    case 4:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

}  // namespace

bool PosixPort::OpenExclusive(const std::string& path) {
  Close();
  holders_.clear();
  if (path.empty()) {
    lastError_ = ENOENT;
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError_ = errno;
    return false;
  }
  // A file, /dev/null or a pipe is no serial port; nor do the programs that hold one open
  // hold a port.
  if (::isatty(fd) == 0) {
    ::close(fd);
    lastError_ = ENOTTY;
    return false;
  }
  // flock holds even against root, who may ignore TIOCEXCL.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    lastError_ = errno;
    ::close(fd);
    return false;
  }
  // The exclusive flag keeps later opens out; who had the device open before is only
  // in /proc, and is looked for after the flag is set so that nobody slips in between.
  int wasExclusive = 0;
  ::ioctl(fd, TIOCGEXCL, &wasExclusive);
  ::ioctl(fd, TIOCEXCL);
  struct stat device {};
  if (::fstat(fd, &device) == 0 && S_ISCHR(device.st_mode)) {
    holders_ = OtherHolders(device.st_rdev);
    if (!holders_.empty()) {
      if (!wasExclusive) ::ioctl(fd, TIOCNXCL);
      ::close(fd);
      lastError_ = EBUSY;
      return false;
    }
  }
  lastError_ = 0;
  fd_ = fd;
  owned_ = true;
  gone_ = false;
  SetLowLatency();
  return true;
}

void PosixPort::Adopt(int fd) noexcept {
  Close();
  fd_ = fd;
  owned_ = false;
  gone_ = false;
}

int PosixPort::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  owned_ = false;
  savedSerialFlags_.reset();
  return fd;
}

void PosixPort::Close() noexcept {
  if (fd_ < 0) return;
  if (owned_) {
    RestoreLatency();
    // The exclusive flag outlives us while anybody else keeps the tty open.
    ::ioctl(fd_, TIOCNXCL);
  }
  ::close(fd_);
  fd_ = -1;
  owned_ = false;
  gone_ = false;
}

void PosixPort::SetLowLatency() {
  serial_struct ss{};
  if (::ioctl(fd_, TIOCGSERIAL, &ss) != 0) return;
  if (ss.flags & ASYNC_LOW_LATENCY) return;
  const int previous = ss.flags;
  ss.flags |= ASYNC_LOW_LATENCY;
  if (::ioctl(fd_, TIOCSSERIAL, &ss) == 0) savedSerialFlags_ = previous;
}

void PosixPort::RestoreLatency() noexcept {
  if (!savedSerialFlags_) return;
  serial_struct ss{};
  if (::ioctl(fd_, TIOCGSERIAL, &ss) == 0) {
    ss.flags = *savedSerialFlags_;
    ::ioctl(fd_, TIOCSSERIAL, &ss);
  }
  savedSerialFlags_.reset();
}

void PosixPort::NoteError(int err) noexcept {
  if (err == EIO || err == ENXIO || err == ENODEV || err == EBADF || err == EPIPE) gone_ = true;
}

bool PosixPort::Configure(const LineSettings& s) {
  lastError_ = 0;
  if (fd_ < 0 || s.bitsPerSecond == 0) return false;
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) {
    lastError_ = errno;
    NoteError(lastError_);
    return false;
  }
  // Raw, or a pty turns CR into LF and echoes.
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD | CharSize(s.dataBits) | ParityFlags(s.parity);
  // Parity goes out as set; what comes in is never checked.
  tio.c_iflag &= ~(INPCK | IGNPAR | PARMRK | IXON | IXOFF | IXANY);
  if (s.stopBits != 0) tio.c_cflag |= CSTOPB;  // no 1.5 here: 2
  if (s.rtsCtsFlow) tio.c_cflag |= CRTSCTS;
  if (s.xonXoff) tio.c_iflag |= IXON | IXOFF;
  tio.c_cc[VSTART] = 17;
  tio.c_cc[VSTOP] = 19;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  // The speed is set through termios2 below, both directions. Here a B constant goes with
  // the flags already, and a speed without one keeps the line's speed until then, so the
  // line passes through no third speed; B0 would hang up.
  if (const auto code = StandardSpeedCode(s.bitsPerSecond))
    ::cfsetospeed(&tio, *code);
  else if (::cfgetospeed(&tio) == B0)
    ::cfsetospeed(&tio, B38400);
  tio.c_cflag &= ~CIBAUD;  // the input speed follows the output speed
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    lastError_ = errno;
    NoteError(lastError_);
    return false;
  }
  const auto got = SetLineSpeed(fd_, s.bitsPerSecond);
  if (!got) {
    lastError_ = errno;
    NoteError(lastError_);
    return false;
  }
  if (!CloseEnough(got->input, s.bitsPerSecond) || !CloseEnough(got->output, s.bitsPerSecond))
    return false;

  SetModemLines(kLineDtr, s.raiseDtr);
  SetModemLines(kLineRts, s.raiseRts || s.rtsCtsFlow);
  return true;
}

bool PosixPort::Flush(bool input, bool output) {
  lastError_ = 0;
  if (fd_ < 0) return false;
  if (!input && !output) return true;
  const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  if (::tcflush(fd_, which) == 0) return true;
  lastError_ = errno;
  NoteError(lastError_);
  return false;
}

std::optional<std::uint32_t> PosixPort::InQueue() {
  int n = 0;
  if (fd_ < 0) return std::nullopt;
  if (::ioctl(fd_, FIONREAD, &n) != 0) {
    NoteError(errno);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(n < 0 ? 0 : n);
}

std::optional<std::uint32_t> PosixPort::OutQueue() {
  int n = 0;
  if (fd_ < 0) return std::nullopt;
  if (::ioctl(fd_, TIOCOUTQ, &n) != 0) {
    NoteError(errno);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(n < 0 ? 0 : n);
}

long PosixPort::Read(void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  const ssize_t n = ::read(fd_, buffer, count);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EINTR) return 0;
  NoteError(errno);
  return -1;
}

long PosixPort::Write(const void* data, std::size_t count) {
  if (fd_ < 0) return -1;
  const ssize_t n = ::write(fd_, data, count);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EINTR) return 0;
  NoteError(errno);
  return -1;
}

std::optional<int> PosixPort::ModemLines() {
  int lines = 0;
  if (fd_ < 0) return std::nullopt;
  if (::ioctl(fd_, TIOCMGET, &lines) != 0) {
    NoteError(errno);
    return std::nullopt;
  }
  return lines;
}

void PosixPort::SetModemLines(int lines, bool on) {
  if (fd_ < 0) return;
  // A pty has no modem lines (ENOTTY, older kernels EINVAL): nothing to do then.
  if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &lines) != 0) NoteError(errno);
}

WaitResult PosixPort::Wait(short events, std::uint32_t ms) {
  if (fd_ < 0 || gone_) {
    Sleep(ms);
    return WaitResult::Gone;
  }
  pollfd p{fd_, events, 0};
  const int timeout = ms > 0x7fffffffu ? 0x7fffffff : static_cast<int>(ms);
  const int r = ::poll(&p, 1, timeout);
  if (r == 0) return WaitResult::TimedOut;
  if (r < 0) {
    // Interrupted: the caller looks again. Anything else must not turn into a spin.
    if (errno != EINTR) Sleep(std::min<std::uint32_t>(ms, 1));
    return WaitResult::Ready;
  }
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    // Reported at once and forever on a hung-up line: sleeping keeps the caller's clock.
    gone_ = true;
    Sleep(ms);
    return WaitResult::Gone;
  }
  return WaitResult::Ready;
}

void PosixPort::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace serialport
