/*
 * Reads a whole file into memory under a shared lock and returns the buffer with a view of it. A
 * missing file gives nothing, an empty one an empty view; other failures throw a system_error that
 * names the path. The lock is declared after the handle, so it is released before the handle
 * closes.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "FileKindOf.h"
#include "FileLock.h"
#include "ReaderBackEnd.h"
#include "UniqueHandle.h"
#include "Utf16.h"

namespace record::reading {

namespace {

// Call it straight after the failure: another system call could replace the last error.
[[noreturn]] void Throw(const std::filesystem::path& file) {
  const DWORD error = ::GetLastError();
  throw std::system_error(static_cast<int>(error), std::system_category(),
                          nxr4::Narrow(file.native()));
}

}  // namespace

std::optional<Loaded> Load(const std::filesystem::path& file) {
  // Shared with writers: they wait for the lock below, not for this handle.
  const nxr4::UniqueHandle handle(::CreateFileW(
      file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.Valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    if (IsFolder(file.c_str()))
      throw std::system_error(NotRegularCode(FileKind::Folder), nxr4::Narrow(file.native()));
    ::SetLastError(error);
    Throw(file);
  }
  if (const auto kind = NonRegular(handle.Get()))
    throw std::system_error(NotRegularCode(*kind), nxr4::Narrow(file.native()));
  const FileLock lock(handle.Get(), FileLock::kShared);
  if (!lock.Held()) Throw(file);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle.Get(), &size)) Throw(file);
  auto content = std::make_shared<std::string>(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < content->size()) {
    // ReadFile counts in a DWORD, so a read asks for 1 GiB at most: 2.5 GiB takes at least three.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content->size() - done, 1 << 30));
    DWORD read = 0;
    if (!::ReadFile(handle.Get(), content->data() + done, chunk, &read, nullptr)) Throw(file);
    if (read == 0) break;  // cut short since the size was taken: by someone else's hand
    done += read;
  }
  // Drops the zeros left by a short read, before the view is taken.
  content->resize(done);
  const std::string_view bytes(*content);
  return Loaded{std::move(content), bytes};
}

}  // namespace record::reading
