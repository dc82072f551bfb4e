#pragma once

// What the driver's tests under Wine share: the prefix's COM ports that wine-run.sh links
// for them (CMakeLists.txt says what answers on each), a connected driver, an exchange as the
// tool makes it, and clocks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "SerialDrv.h"

namespace wintest {

inline constexpr std::uint8_t kRefused = COM_REFUSED;  // a folder
inline constexpr std::uint8_t kUnit = COM_UNIT;        // a working unit
inline constexpr std::uint8_t kSilent = COM_SILENT;    // --fault silent
inline constexpr std::uint8_t kShort = COM_SHORT;      // --fault short
inline constexpr std::uint8_t kHangUp = COM_HANGUP;    // --fault hang-up
inline constexpr std::uint8_t kStray = COM_STRAY;      // --fault stray
inline constexpr std::uint8_t kSlow = COM_SLOW;        // --fault slow
inline constexpr std::uint8_t kAt57600 = COM_AT57600;  // --speed 57600
inline constexpr std::uint8_t kTalker = COM_TALKER;    // a working unit for the exchanges
inline constexpr std::uint8_t kMissing = COM_MISSING;  // never linked
inline constexpr std::uint32_t kSlowGapMs = SLOW_GAP_MS;

using Clock = std::chrono::steady_clock;

// Generous: the tests show that a time limit is kept, not how closely; the bench shows that.
inline constexpr long kSlack = 1500;

long MsSince(Clock::time_point start);
// Processor time of this process so far, all threads, in milliseconds.
double CpuMs();

// Opens COM<com> at the tool's speed; a failure says what the system said.
testing::AssertionResult Connect(TSerialDriver& driver, std::uint8_t com);

// One exchange as the tool makes it: purge, command and CR, then up to length + 1 bytes
// (the reply and its CR) under the silence limit.
std::string Ask(TSerialDriver& driver, const std::string& command, std::uint32_t length,
                std::uint32_t limitMs = 100);

}  // namespace wintest
