/*
 * Plays the far end of a serial line through a pseudo-terminal: tests write and read the master
 * while the driver under test opens the slave by its path. Both descriptors are set to -1 once
 * closed, so HangUp, CloseSlave and the destructor can follow one another without closing a
 * descriptor twice.
 */
#include "PtyDevice.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "SerialDrv.h"

PtyDevice::PtyDevice() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  slavePath_ = name;
}

PtyDevice::~PtyDevice() {
  CloseSlave();
  if (master_ >= 0) close(master_);
}

void PtyDevice::Send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the rest is offered again from done onwards.
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("write to pty master failed");
    done += static_cast<std::size_t>(n);
  }
}

std::string PtyDevice::Receive(std::size_t count, int timeoutMs) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    // The deadline covers the whole call. Running out of time is no error: the caller gets what
    // has come so far.
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN)) break;
    char buf[256];
    // Capped at what is still wanted, so bytes beyond count stay in the pty for the next Receive.
    const ssize_t n = read(master_, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void PtyDevice::HangUp() {
  CloseSlave();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyDevice::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

// A closed driver answers 65535 from CountRX, so for counts up to that this returns true at once.
bool WaitQueued(TSerialDriver& driver, std::uint32_t count) {
  for (int i = 0; i < 400; ++i) {
    if (driver.CountRX() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
