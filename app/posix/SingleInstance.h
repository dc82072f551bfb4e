#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace app {

// Folder of the lock and of the running copy's socket: $XDG_RUNTIME_DIR, else a 0700
// folder of the user's own under the given temporary folder. Empty when neither is
// usable (the fallback exists but is not ours, not a folder, or open to others).
std::string RuntimeFolder(const char* xdgRuntimeDir, const std::string& tmpDir);
std::string RuntimeFolder();

// The lock that marks a running copy, per user session. It is held for the life of the
// object; the system drops it when the process ends, however that happens.
class InstanceLock {
 public:
  enum class State { Claimed, HeldElsewhere, Unavailable };

  InstanceLock(const std::string& folder, const std::string& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State state() const noexcept { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
};

// The running copy's answer to later starts: a socket named after the application title
// beside the lock. A request to come forward from another user is dropped; one that comes
// while an operation waits on the unit is served after it, like a click.
class InstanceBeacon : public QObject {
 public:
  InstanceBeacon(const std::string& folder, const std::string& title,
                 std::function<void()> onComeForward);
  ~InstanceBeacon() override;

  bool Listening() const;

 private:
  void Accept();
  void ComeForward();

  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onComeForward_;
  QTimer later_;  // timers wait for the operation's end
};

// A refused start's line to the running copy, if one answers.
class RunningCopy {
 public:
  RunningCopy(const std::string& folder, const std::string& title);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  bool Found() const;
  // Asks it to show its window normally and in front.
  void ComeForward();

 private:
  std::unique_ptr<QLocalSocket> socket_;
};

}  // namespace app
