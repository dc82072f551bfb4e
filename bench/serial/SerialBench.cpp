// Two figures of the serial driver on a pseudo-terminal:
//  1. command/reply exchanges as the tool makes them (FlushBuffers, SendZString,
//     ReadData_inTime) against a responder, next to a bare poll()+read round trip on the same
//     kind of pty; median and 99th percentile of each, and their ratio;
//  2. processor time of a ReadData_inTime that waits 6000 ms for a silent device.
// Usage: serial_bench [exchanges] [silent-ms]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "SerialDrv.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kCommand[] = "SON\r";
constexpr char kReply[] = "OK\r";

struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
  Pty() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
    path = name;
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
};

// Plays the unit on both ptys from one thread, so that both paths share its scheduling:
// answers every CR-terminated line with "OK\r" at once.
class Responder {
 public:
  Responder(int masterA, int masterB) : masters_{masterA, masterB}, thread_([this] { Run(); }) {}
  ~Responder() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    char buf[256];
    while (!stop_) {
      pollfd p[2] = {{masters_[0], POLLIN, 0}, {masters_[1], POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      for (const auto& one : p) {
        if (one.revents & (POLLHUP | POLLERR)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        if (!(one.revents & POLLIN)) continue;
        const ssize_t n = read(one.fd, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
          if (buf[i] == '\r' && write(one.fd, kReply, 3) != 3) return;
      }
    }
  }

  int masters_[2];
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The floor: write the command, then poll() and read until the reply is in.
double BareExchange(int fd) {
  char buf[8];
  const auto start = Clock::now();
  if (write(fd, kCommand, 4) != 4) std::exit(2);
  std::size_t got = 0;
  while (got < 3) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) std::exit(3);
    const ssize_t n = read(fd, buf + got, 3 - got);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return Micros(Clock::now() - start);
}

double DriverExchange(TSerialDriver& d) {
  char buf[8];
  const auto start = Clock::now();
  d.FlushBuffers(true, true);
  if (!d.SendZString(kCommand)) std::exit(4);
  if (d.ReadData_inTime(buf, 3, 100) != 3) std::exit(5);
  return Micros(Clock::now() - start);
}

double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int exchanges = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::uint32_t silentMs = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 6000;

  Pty barePty;
  Pty driverPty;
  TSerialDriver driver(nullptr);
  driver.SetPortName(driverPty.path);
  driver.SetBaudRate(br115200);
  if (!driver.Connect()) {
    std::fprintf(stderr, "cannot open %s\n", driverPty.path.c_str());
    return 1;
  }

  std::vector<double> bare;
  std::vector<double> viaDriver;
  {
    Responder unit(barePty.master, driverPty.master);
    for (int i = 0; i < 50; ++i) {  // warm-up
      BareExchange(barePty.slave);
      DriverExchange(driver);
    }
    // Alternating, so that both see the same machine load (wake-up times on a shared
    // machine swing by several times from one second to the next).
    for (int i = 0; i < exchanges; ++i) {
      bare.push_back(BareExchange(barePty.slave));
      viaDriver.push_back(DriverExchange(driver));
    }
  }
  const double bareMed = Percentile(bare, 0.5), bareP99 = Percentile(bare, 0.99);
  const double drvMed = Percentile(viaDriver, 0.5), drvP99 = Percentile(viaDriver, 0.99);
  std::printf("exchanges: %d each\n", exchanges);
  std::printf("  bare poll()+read   median %8.1f us   p99 %8.1f us\n", bareMed, bareP99);
  std::printf("  driver exchange    median %8.1f us   p99 %8.1f us\n", drvMed, drvP99);
  std::printf("  ratio driver/bare  median %8.2f      p99 %8.2f     (goal <= 1.20)\n",
              drvMed / bareMed, drvP99 / bareP99);

  // Nobody answers now: the read waits out its whole limit.
  char buf[3];
  const auto start = Clock::now();
  const double cpu0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
  const auto got = driver.ReadData_inTime(buf, 3, silentMs);
  const double cpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf(
      "silent read: limit %u ms, got %u bytes, wall %.1f ms, cpu %.3f ms = %.4f %%"
      "   (goal <= 1 %%)\n",
      silentMs, got, wall, cpu, 100.0 * cpu / wall);
  return 0;
}
