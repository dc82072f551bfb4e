#pragma once

#include <windows.h>

// A lock on the whole of a file, to its largest size, released when it goes. Windows'
// locks are enforced: a reader without the shared lock would fail where a writer holds
// the exclusive one, instead of waiting.
namespace record {

class FileLock {
 public:
  enum Kind : DWORD { kShared = 0, kExclusive = LOCKFILE_EXCLUSIVE_LOCK };

  // Waits for the lock; Held() tells whether it was got (GetLastError() says why not).
  FileLock(HANDLE file, Kind kind) : file_(file) {
    OVERLAPPED whole{};
    held_ = ::LockFileEx(file_, kind, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  }
  ~FileLock() {
    if (!held_) return;
    OVERLAPPED whole{};
    ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return held_; }

 private:
  HANDLE file_;
  bool held_ = false;
};

}  // namespace record
