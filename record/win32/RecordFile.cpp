#include "RecordFile.h"

// windows.h first: the others need its definitions.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "Chain.h"
#include "ErrorNames.h"
#include "FileKindOf.h"
#include "FileLock.h"
#include "LineId.h"
#include "UniqueHandle.h"
#include "UserFolder.h"
#include "Utf16.h"

namespace record {

namespace {

namespace fs = std::filesystem;

AppendFailure Failed(DWORD error, std::string step) {
  return {static_cast<int>(error), std::move(step)};
}

std::string Utf8(const fs::path& path) {
  return nxr4::Narrow(path.native());
}

// Nothing (0) when the folder is there now, else why not.
DWORD Made(const fs::path& folder) {
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

// The folder and whichever of those around it are missing, outermost first.
std::optional<AppendFailure> MakeFolders(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  DWORD error = Made(folder);
  if (error == ERROR_PATH_NOT_FOUND && folder.has_relative_path() &&
      folder.parent_path() != folder) {
    if (auto failure = MakeFolders(folder.parent_path())) return failure;
    error = Made(folder);
  }
  if (error == 0) return std::nullopt;
  return Failed(error, "CreateDirectory " + Utf8(folder));
}

// Whether the file ends in a line a crash cut short; errors count as not, the append
// goes on.
bool EndsTorn(HANDLE file) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart == 0) return false;
  OVERLAPPED at{};
  const auto last = static_cast<ULONGLONG>(size.QuadPart - 1);
  at.Offset = static_cast<DWORD>(last);
  at.OffsetHigh = static_cast<DWORD>(last >> 32);
  char byte = '\n';
  DWORD read = 0;
  return ::ReadFile(file, &byte, 1, &read, &at) && read == 1 && byte != '\n';
}

}  // namespace

std::filesystem::path RecordPath() {
  // The program's own data, on this machine only: a roaming profile would carry the
  // record between machines where two could append to it at once.
  std::optional<fs::path> base = nxr4::UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData);
  if (!base) base = fs::path(L"C:\\nonexistent");
  return (*base / L"nxr4cal" / L"records.jsonl").make_preferred();
}

std::string CauseText(const AppendFailure& failure) {
  if (failure.notRegular) return NotRegularText(*failure.notRegular);
  const auto error = static_cast<DWORD>(failure.error);
  const std::string_view name = ErrorName(error);
  std::string words = name.empty() ? std::string() : std::string(name) + ": ";
  return words + nxr4::SystemWords(error);
}

namespace {

// The file open for appending under its exclusive lock, made with its folders when missing.
// Declared after the handle, the lock is let go before the handle closes.
struct Opened {
  nxr4::UniqueHandle handle;
  std::optional<FileLock> lock;
};

std::optional<AppendFailure> OpenLocked(const fs::path& file, Opened& opened) {
  if (auto failure = MakeFolders(file.parent_path())) return failure;
  // Appending only, so that every write lands at the end whoever else writes; read as
  // well, since the tail tells whether a crash left a torn line and where the chain stands.
  opened.handle = nxr4::UniqueHandle(::CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened.handle.Valid()) {
    const DWORD error = ::GetLastError();
    if (IsFolder(file.c_str())) return AppendFailure{0, "open", FileKind::Folder};
    return Failed(error, "open");
  }
  if (const auto kind = NonRegular(opened.handle.Get())) return AppendFailure{0, "open", kind};
  opened.lock.emplace(opened.handle.Get(), FileLock::kExclusive);
  if (!opened.lock->Held()) return Failed(::GetLastError(), "LockFileEx");
  return std::nullopt;
}

std::optional<AppendFailure> WriteSynced(HANDLE file, bool torn, std::string_view line) {
  std::string whole(torn ? 1 : 0, '\n');
  whole.append(line);
  DWORD written = 0;
  if (!::WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr))
    return Failed(::GetLastError(), "write");
  if (written != whole.size()) return Failed(ERROR_HANDLE_DISK_FULL, "write");
  if (!::FlushFileBuffers(file)) return Failed(::GetLastError(), "FlushFileBuffers");
  return std::nullopt;
}

// Reads at an offset without moving the file's pointer, as pread does.
bool ReadFileAt(HANDLE file, std::uint64_t offset, std::size_t n, char* out) {
  std::size_t done = 0;
  while (done < n) {
    OVERLAPPED at{};
    const std::uint64_t from = offset + done;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1 << 20));
    if (!::ReadFile(file, out + done, chunk, &got, &at)) return false;
    if (got == 0) {
      ::SetLastError(ERROR_HANDLE_EOF);  // cut short under the lock: by someone else's hand
      return false;
    }
    done += got;
  }
  return true;
}

}  // namespace

std::optional<AppendFailure> AppendLine(const std::filesystem::path& file, std::string_view line) {
  Opened opened;
  if (auto failure = OpenLocked(file, opened)) return failure;
  return WriteSynced(opened.handle.Get(), EndsTorn(opened.handle.Get()), line);
}

std::optional<AppendFailure> AppendRecord(const std::filesystem::path& file, Record record) {
  Opened opened;
  if (auto failure = OpenLocked(file, opened)) return failure;
  const HANDLE handle = opened.handle.Get();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) return Failed(::GetLastError(), "GetFileSizeEx");
  const auto next = NextLinkOf(static_cast<std::uint64_t>(size.QuadPart),
                               [handle](std::uint64_t offset, std::size_t n, char* out) {
                                 return ReadFileAt(handle, offset, n, out);
                               });
  if (!next) return Failed(::GetLastError(), "read");
  record.seq = next->seq;
  record.prev = next->prev;
  if (!record.id) {
    record.id = NewLineId();
    if (!record.id) return Failed(::GetLastError(), "BCryptGenRandom");
  }
  return WriteSynced(handle, next->torn, RecordLine(record));
}

}  // namespace record
