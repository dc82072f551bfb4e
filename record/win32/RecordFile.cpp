#include "RecordFile.h"

// windows.h first: the others need its definitions.
#include <windows.h>

#include <string>
#include <utility>

#include "ErrorNames.h"
#include "FileKindOf.h"
#include "FileLock.h"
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

std::optional<AppendFailure> AppendLine(const std::filesystem::path& file, std::string_view line) {
  if (auto failure = MakeFolders(file.parent_path())) return failure;
  // Appending only, so that every write lands at the end whoever else writes; read as
  // well, since the last byte tells whether a crash left a torn line.
  const nxr4::UniqueHandle handle(::CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) {
    const DWORD error = ::GetLastError();
    if (IsFolder(file.c_str())) return AppendFailure{0, "open", FileKind::Folder};
    return Failed(error, "open");
  }
  if (const auto kind = NonRegular(handle.Get())) return AppendFailure{0, "open", kind};
  const FileLock lock(handle.Get(), FileLock::kExclusive);
  if (!lock.Held()) return Failed(::GetLastError(), "LockFileEx");
  std::string whole(EndsTorn(handle.Get()) ? 1 : 0, '\n');
  whole.append(line);
  DWORD written = 0;
  if (!::WriteFile(handle.Get(), whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr))
    return Failed(::GetLastError(), "write");
  if (written != whole.size()) return Failed(ERROR_HANDLE_DISK_FULL, "write");
  if (!::FlushFileBuffers(handle.Get())) return Failed(::GetLastError(), "FlushFileBuffers");
  return std::nullopt;
}

}  // namespace record
