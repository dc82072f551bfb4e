#include "Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <system_error>

namespace sim {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

Pty::Pty() {
  master_ = nxr4::UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_.Valid()) Fail("posix_openpt");
  if (::grantpt(master_.Get()) != 0) Fail("grantpt");
  if (::unlockpt(master_.Get()) != 0) Fail("unlockpt");
  char name[128];
  if (::ptsname_r(master_.Get(), name, sizeof name) != 0) Fail("ptsname_r");
  device_ = name;
  const int flags = ::fcntl(master_.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(master_.Get(), F_SETFL, flags | O_NONBLOCK) != 0) Fail("fcntl");

  device_fd_ = nxr4::UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!device_fd_.Valid()) Fail("open " + device_);
  termios raw{};
  if (::tcgetattr(device_fd_.Get(), &raw) != 0) Fail("tcgetattr");
  ::cfmakeraw(&raw);
  ::cfsetspeed(&raw, B115200);
  if (::tcsetattr(device_fd_.Get(), TCSANOW, &raw) != 0) Fail("tcsetattr");

  // Watched after our own open, so the counts below are the tool's.
  watch_ = nxr4::UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!watch_.Valid()) Fail("inotify_init1");
  if (::inotify_add_watch(watch_.Get(), name, IN_OPEN | IN_CLOSE) < 0) Fail("inotify_add_watch");
}

void Pty::HandleWatch() {
  alignas(inotify_event) char buffer[4096];
  bool closed = false;
  for (;;) {
    const ssize_t n = ::read(watch_.Get(), buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++users_;
      if (event->mask & IN_CLOSE) {
        // The kernel merges identical events in a row, so this count is a good guess only.
        users_ = users_ > 0 ? users_ - 1 : 0;
        closed = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (closed && users_ == 0) {
    // A real port forgets both on its last close; a pseudo-terminal keeps them while
    // its master is open, and a kept exclusive flag refuses the next open (EBUSY).
    ::ioctl(device_fd_.Get(), TIOCNXCL);
    ::tcflush(device_fd_.Get(), TCIFLUSH);
  }
}

int Pty::Unread() const {
  int n = 0;
  return ::ioctl(device_fd_.Get(), TIOCINQ, &n) == 0 ? n : 0;
}

LineSpeed Pty::Speed() const {
  return ReadLineSpeed(device_fd_.Get());
}

}  // namespace sim
