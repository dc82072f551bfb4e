// The floor for the check as a whole process: open the device at 115200 raw, ask "?",
// "U?", "V?" (input flushed before each, the reply awaited with poll), close. Nothing of
// the project, no library beyond the C++ runtime: what any program doing this pays.
// Usage: floor_check DEVICE; exit status 0 when the unit answered OK and NXR4.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The reply of length characters and its CR, or nothing after 100 ms of silence.
std::string Ask(int fd, const std::string& command, std::size_t length) {
  ::tcflush(fd, TCIFLUSH);
  const std::string line = command + "\r";
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
  std::string reply;
  while (reply.size() < length + 1) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) return {};
    char buffer[16];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, length + 1 - reply.size()));
    if (n <= 0) return {};
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  return reply.substr(0, length);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return 3;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B115200);
  tio.c_cflag |= CLOCAL | CREAD;
  ::tcsetattr(fd, TCSANOW, &tio);
  if (Ask(fd, "?", 2) != "OK" || Ask(fd, "U?", 4) != "NXR4") return 1;
  const std::string detail = Ask(fd, "V?", 4);
  ::close(fd);
  if (detail.empty()) return 1;
  std::printf("NXR4 unit confirmed: %s\n", detail.c_str());
  return 0;
}
