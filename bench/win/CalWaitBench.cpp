// What waiting for the unit costs the Windows driver, under Wine against nxr4-sim:
//  1. the processor time (GetProcessTimes, all threads) of one 6000 ms ReadData_inTime on a
//     silent unit, as a share of one core, beside the goal (<= 1 %);
//  2. how soon after a reply's last byte the driver's read returns. A unit answers each "?"
//     50 ms late, so the read is waiting when the reply comes. Beside it, on a second unit
//     of the same kind, a bare ReadFile of the same 3 bytes under a total time-out, which
//     returns the moment they have come; the two alternate exchange by exchange. The
//     difference of their times is what the driver adds after the last byte (goal <= 2 ms);
//     the unit's own lateness and Wine's path are in both.
//
// Build (the Windows build, benchmarks on; the cmake line is one command):
//   cmake -S . -B build-wA -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
//         -DCMAKE_BUILD_TYPE=Release -DNXR4_BUILD_BENCH=ON
//   cmake --build build-wA --target calwait_bench
// Run, with the Linux build's nxr4-sim (the COM numbers are those of the driver's tests:
// not while they run):
//   late="--fault late --late-delay 50"
//   export NXR4_SIM=$PWD/build-lA/sim/nxr4-sim
//   export NXR4_SIMS="32 --fault silent;33 $late;34 $late"
//   tests/win/wine-run.sh $PWD/build-wA/wineprefix build-wA/bench/win/calwait_bench.exe
// Arguments: [exchanges [silent-COM late-COM bare-COM]], default 50 32 33 34.
#include "SerialDrv.h"

// After the driver's header: the WM_TIMER macro would rename the framework's constant.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "UniqueHandle.h"
#include "Utf16.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSilentMs = 6000;
constexpr std::uint32_t kReplyLimitMs = 1000;
constexpr double kLateMs = 50;

double CpuMs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string ComName(int com) {
  return "\\\\.\\COM" + std::to_string(com);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "calwait_bench: %s\n", what.c_str());
  std::exit(1);
}

void Connect(TSerialDriver& driver, int com) {
  driver.SetPortName(ComName(com));
  driver.SetBaudRate(br115200);
  if (!driver.Connect()) {
    const auto error = static_cast<DWORD>(driver.LastOpenFailure().Error);
    Fail(ComName(com) + ": " + nxr4::SystemWords(error));
  }
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

void SilentWait(int com) {
  TSerialDriver driver(nullptr);
  Connect(driver, com);
  char reply[3];
  const double cpu = CpuMs();
  const auto start = Clock::now();
  const std::uint32_t got = driver.ReadData_inTime(reply, sizeof reply, kSilentMs);
  const double wall = MsSince(start);
  const double used = CpuMs() - cpu;
  std::printf(
      "silent read: limit %u ms, got %u bytes, wall %.1f ms, cpu %.3f ms = %.4f %% of a core"
      "   (goal <= 1 %%)\n",
      kSilentMs, got, wall, used, 100.0 * used / wall);
}

// The port as the driver's tests open it, answering its reads with a plain ReadFile that
// waits for all the bytes asked.
class BarePort {
 public:
  explicit BarePort(int com) {
    const std::wstring name = nxr4::Wide(ComName(com));
    handle_.Reset(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_.Valid()) Fail(ComName(com) + ": " + nxr4::SystemWords(::GetLastError()));
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ::GetCommState(handle_.Get(), &dcb);
    dcb.BaudRate = 115200;
    COMMTIMEOUTS wait{0, 0, kReplyLimitMs, 0, 1};
    if (!::SetCommState(handle_.Get(), &dcb) || !::SetCommTimeouts(handle_.Get(), &wait))
      Fail(ComName(com) + ": " + nxr4::SystemWords(::GetLastError()));
  }

  // Milliseconds from the command's end to the reply's, or a negative value without one.
  double Exchange() {
    ::PurgeComm(handle_.Get(), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    DWORD n = 0;
    if (!::WriteFile(handle_.Get(), "?\r", 2, &n, nullptr) || n != 2) return -1;
    const auto start = Clock::now();
    char reply[3];
    if (!::ReadFile(handle_.Get(), reply, sizeof reply, &n, nullptr) || n != sizeof reply)
      return -1;
    return MsSince(start);
  }

 private:
  nxr4::UniqueHandle handle_;
};

double DriverExchange(TSerialDriver& driver) {
  driver.FlushBuffers(true, true);
  if (!driver.SendZString("?\r")) return -1;
  const auto start = Clock::now();
  char reply[3];
  if (driver.ReadData_inTime(reply, sizeof reply, kReplyLimitMs) != sizeof reply) return -1;
  return MsSince(start);
}

void ReplyDelay(int exchanges, int lateCom, int bareCom) {
  TSerialDriver driver(nullptr);
  Connect(driver, lateCom);
  BarePort bare(bareCom);
  std::vector<double> viaDriver, viaBare;
  for (int i = 0; i < exchanges; ++i) {
    const double d = DriverExchange(driver);
    const double b = bare.Exchange();
    if (d < 0 || b < 0) Fail("no reply in exchange " + std::to_string(i));
    viaDriver.push_back(d);
    viaBare.push_back(b);
  }
  std::vector<double> extra;
  for (std::size_t i = 0; i < viaDriver.size(); ++i) extra.push_back(viaDriver[i] - viaBare[i]);
  std::printf("replies %.0f ms late: %d exchanges each\n", kLateMs, exchanges);
  std::printf("  bare ReadFile     median %8.3f ms   p90 %8.3f ms\n", Percentile(viaBare, 0.5),
              Percentile(viaBare, 0.9));
  std::printf("  driver read       median %8.3f ms   p90 %8.3f ms\n", Percentile(viaDriver, 0.5),
              Percentile(viaDriver, 0.9));
  std::printf("  driver - bare     medians  %7.3f ms   pairs' p90 %7.3f ms   (goal <= 2 ms)\n",
              Percentile(viaDriver, 0.5) - Percentile(viaBare, 0.5), Percentile(extra, 0.9));
}

}  // namespace

int main(int argc, char** argv) {
  const int exchanges = argc > 1 ? std::atoi(argv[1]) : 50;
  const int silentCom = argc > 2 ? std::atoi(argv[2]) : 32;
  const int lateCom = argc > 3 ? std::atoi(argv[3]) : 33;
  const int bareCom = argc > 4 ? std::atoi(argv[4]) : 34;
  if (exchanges < 1) Fail("exchanges: at least 1");
  SilentWait(silentCom);
  ReplyDelay(exchanges, lateCom, bareCom);
  return 0;
}
