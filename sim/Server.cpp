#include "Server.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Pty.h"

namespace sim {

namespace {

// Why the unit cannot make out what the tool sends at this line speed; empty when it can.
// A UART at another speed than the sender's receives only garbage.
std::string WrongSpeed(unsigned unitSpeed, const LineSpeed& line) {
  if (line.input == unitSpeed && line.output == unitSpeed) return {};
  std::string why = "at " + std::to_string(line.output) + " baud";
  if (line.input != line.output) why += " (receiving at " + std::to_string(line.input) + ")";
  return why + ", unit speaks " + std::to_string(unitSpeed);
}

}  // namespace

Server::Server(Engine& engine, PortLinks& links, Trace& trace, std::ostream& console, int stopFd)
    : engine_(engine),
      links_(links),
      trace_(trace),
      console_(console),
      stopFd_(stopFd),
      start_(std::chrono::steady_clock::now()) {}

Ms Server::Now() const {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start_);
}

Ms Server::ArrivedAt() const {
  return std::chrono::ceil<Ms>(std::chrono::steady_clock::now() - start_);
}

int Server::Run() {
  auto pty = std::make_unique<Pty>();
  links_.Point(pty->Device());
  console_ << "nxr4-sim: NXR4 unit on " << pty->Device() << ", linked as " << links_.Where()
           << "; Ctrl+C ends" << std::endl;
  trace_.Note(Now(), "on " + pty->Device() + " as " + links_.Names());
  Ms backAt{0};  // when the line comes back, while pty is null

  auto hangUp = [&](const std::string& why) {
    pty.reset();
    engine_.Restart();
    backAt = Now() + engine_.GetFaults().downTime;
    trace_.Note(Now(), why);
  };

  // A hang-up waits until the tool has taken the bytes already sent: closing the master
  // discards whatever the device still holds, and on a real line those bytes would arrive.
  constexpr Ms kMinDrain{20};  // the kernel hands written bytes over a little later
  constexpr Ms kMaxDrain{1000};
  bool draining = false;
  Ms drainSince{0};

  for (;;) {
    if (draining) {
      const Ms waited = Now() - drainSince;
      if ((waited >= kMinDrain && pty->Unread() == 0) || waited >= kMaxDrain) {
        draining = false;
        hangUp("hang-up");
      }
    }
    if (!pty && Now() >= backAt) {
      pty = std::make_unique<Pty>();
      links_.Point(pty->Device());
      engine_.Restart();
      console_ << "nxr4-sim: back on " << pty->Device() << " as " << links_.Names() << std::endl;
      trace_.Note(Now(), "back on " + pty->Device());
    }
    if (pty && !draining) {
      // Bytes due at the same moment go out in one write: written apart, the kernel may
      // hand the later ones to the tool a moment after the earlier ones, which no line does.
      std::string batch;
      std::vector<std::string> parts;
      for (Action& action : engine_.TakeDue(Now())) {
        if (action.kind == Action::Kind::HangUp) {
          draining = true;
          drainSince = Now();
          break;
        }
        batch += action.bytes;
        parts.push_back(std::move(action.bytes));
      }
      const ssize_t n = batch.empty() ? 0 : ::write(pty->Master(), batch.data(), batch.size());
      std::size_t sent = n > 0 ? static_cast<std::size_t>(n) : 0;
      for (const std::string& part : parts) {
        const std::size_t taken = std::min(sent, part.size());
        sent -= taken;
        if (taken > 0) trace_.Sent(Now(), part.substr(0, taken));
        if (taken < part.size()) {
          // Only when nobody has read for a long time: the line drops what does not fit.
          trace_.Note(
              Now(), std::to_string(part.size() - taken) + " bytes dropped: nobody reads the port");
        }
      }
    }

    std::optional<Ms> due = pty ? engine_.NextDue() : std::optional<Ms>(backAt);
    if (draining) due = Now() + Ms(5);
    int timeout = -1;
    if (due) {
      const auto wait = (*due - Now()).count();
      timeout = wait <= 0 ? 0 : static_cast<int>(std::min<long long>(wait, INT_MAX));
    }
    pollfd fds[3] = {{stopFd_, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    if (pty) {
      fds[1].fd = pty->Master();
      fds[2].fd = pty->Watch();
    }
    if (::poll(fds, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(stopFd_, &info, sizeof info) != sizeof info) continue;
      trace_.Note(Now(), "stop (signal " + std::to_string(info.ssi_signo) + ")");
      return static_cast<int>(info.ssi_signo);
    }
    if (!pty) continue;
    if (fds[2].revents & POLLIN) pty->HandleWatch();
    if (fds[1].revents & POLLIN) {
      char buffer[256];
      for (;;) {
        const ssize_t n = ::read(pty->Master(), buffer, sizeof buffer);
        if (n <= 0) break;
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        // Read as the bytes come in: the tool may change speed between commands.
        const unsigned unitSpeed = engine_.State().speed;
        const std::string wrong = unitSpeed == 0 ? "" : WrongSpeed(unitSpeed, pty->Speed());
        if (!wrong.empty()) {
          engine_.Noise();
          trace_.Note(Now(), wrong + ": ignored " + Escape(bytes));
        } else {
          for (const std::string& line : engine_.Receive(bytes, ArrivedAt())) {
            trace_.Received(Now(), line);
          }
        }
        // A short read took everything: asking again costs the tool's reply a syscall.
        if (static_cast<std::size_t>(n) < sizeof buffer) break;
      }
    } else if (fds[1].revents & (POLLHUP | POLLERR)) {
      // Not expected while we hold the device open ourselves; a fresh line beats a spin.
      hangUp("line lost");
      backAt = Now();
    }
  }
}

}  // namespace sim
