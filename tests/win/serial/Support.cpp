/*
 * Gives the driver's tests their clocks and their two steps with a port. Connect opens it and
 * turns a refusal into a readable assertion; Ask needs a driver that is already open and returns
 * what came as text, so a test can compare a partial or empty reply directly.
 */
#include "Support.h"

#include <windows.h>

#include "Utf16.h"

namespace wintest {

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

double CpuMs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns units
}

testing::AssertionResult Connect(TSerialDriver& driver, std::uint8_t com) {
  driver.SetPort(com);
  driver.SetBaudRate(br115200);
  if (driver.Connect()) return testing::AssertionSuccess();
  const auto& failure = driver.LastOpenFailure();
  return testing::AssertionFailure()
         << driver.PortName() << ": " << nxr4::SystemWords(static_cast<DWORD>(failure.Error))
         << " (" << failure.Error << ", stage " << int(failure.Stage) << ")";
}

std::string Ask(TSerialDriver& driver, const std::string& command, std::uint32_t length,
                std::uint32_t limitMs) {
  driver.FlushBuffers(true, true);
  if (!driver.SendZString((command + "\r").c_str())) return "<send failed>";
  std::string reply(length + 1, '\0');
  // ReadData_inTime returns the bytes received, and the string is cut to that count: a silent unit
  // gives "", not a row of zero bytes.
  reply.resize(driver.ReadData_inTime(reply.data(), length + 1, limitMs));
  return reply;
}

}  // namespace wintest
