/*
 * Starts the sync program as a separate process, finds that program beside the running executable,
 * and provides a lock between processes on one byte of a file. The lock lasts as long as the
 * SyncLock that owns the file handle.
 */
#include "Background.h"

#include <windows.h>

#include <string>
#include <thread>

#include "UniqueHandle.h"

namespace central {

bool StartSync(const std::filesystem::path& nxr4ctl) {
  // No console, no handles of ours, a process group of its own: the window goes on at once
  // and may close while it runs.
  std::wstring command = L"\"" + nxr4ctl.wstring() + L"\" sync";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable string. True means only that
  // the process started, not that its sync succeeded.
  if (!::CreateProcessW(nxr4ctl.c_str(), command.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr,
                        nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

std::optional<std::filesystem::path> FindNxr4ctl() {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::nullopt;
    // A result equal to the buffer's size means a path cut short, so the buffer is doubled: 260,
    // 520, 1040, then 2080 characters before giving up.
    if (n < path.size()) {
      path.resize(n);
      const std::filesystem::path beside =
          std::filesystem::path(path).parent_path() / L"nxr4ctl.exe";
      std::error_code ec;
      if (std::filesystem::exists(beside, ec)) return beside;
      return std::nullopt;
    }
    path.resize(path.size() * 2);
  }
  return std::nullopt;
}

struct SyncLock::Held {
  nxr4::UniqueHandle file;
};

SyncLock::SyncLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
SyncLock::SyncLock(SyncLock&&) noexcept = default;
SyncLock::~SyncLock() = default;  // closing the file lets the lock go

std::optional<SyncLock> SyncLock::Take(const std::filesystem::path& file,
                                       std::chrono::milliseconds patience) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  auto held = std::make_unique<Held>();
  // Sharing for read and write lets other processes open the file too, so that they compete for
  // the lock below and do not fail here.
  held->file = nxr4::UniqueHandle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held->file.Valid()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    OVERLAPPED at{};
    if (::LockFileEx(held->file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at))
      break;
    // The deadline is looked at after the attempt, so even a patience of zero tries the lock once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return SyncLock(std::move(held));
}

}  // namespace central
