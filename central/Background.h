#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

// Shipping that never delays an operation: after a record line is written, a short
// `nxr4ctl sync` of its own runs on, detached (its own session, its standard streams on
// the null device), and the program that wrote the line goes on at once. The syncs take a
// lock in turn, so that lines written close together do not start a crowd.
namespace central {

// Starts `nxr4ctl sync` detached; false when the system would not start it (the line is
// pending then, and the next sync ships it).
bool StartSync(const std::filesystem::path& nxr4ctl);

// The nxr4ctl next to the running program (the window's or nxr4ctl's own), else the first
// on PATH; none when there is none.
std::optional<std::filesystem::path> FindNxr4ctl();

// After a record line was written: StartSync when a central record is set (its setting
// file is there). Reads nothing else and never waits; false when nothing was started.
bool ShipAfterLine();

// Held while a sync runs: a lock on a file beside the record (central.lock). Waits for it
// up to `patience`; none when another sync held it all that time.
class SyncLock {
 public:
  static std::optional<SyncLock> Take(const std::filesystem::path& file,
                                      std::chrono::milliseconds patience);
  SyncLock(SyncLock&&) noexcept;
  SyncLock& operator=(SyncLock&&) = delete;
  ~SyncLock();

 private:
  struct Held;
  explicit SyncLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
};

}  // namespace central
