#include "SafeSave.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FileKindOf.h"
#include "UniqueHandle.h"
#include "Utf16.h"

namespace files {

namespace {

// The system's words; a folder refused for being one says so, since Windows calls that
// only "access denied".
std::string Why(DWORD error, const std::wstring& path) {
  if (error == ERROR_ACCESS_DENIED && record::IsFolder(path.c_str()))
    return record::NotRegularText(record::FileKind::Folder);
  return nxr4::SystemWords(error);
}

// NUL, CON, COM1 (with any extension) and \\.\ paths name devices, not files: opening one
// to look could already talk to a port.
bool NamesDevice(const std::wstring& path) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return false;
  std::wstring full(n, L'\0');
  full.resize(::GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
  return full.starts_with(L"\\\\.\\");
}

// Where SaveWhole writes: the file, or the file a symbolic link leads to; why not
// otherwise.
std::optional<std::string> Target(const std::wstring& file, std::wstring& target) {
  target = file;
  if (NamesDevice(file)) return record::NotRegularText(record::FileKind::Device);
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;  // made new
  // Opened only to see what it is; a folder opens so too.
  const nxr4::UniqueHandle there(::CreateFileW(
      file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!there.Valid()) {
    const DWORD error = ::GetLastError();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
      return std::string("a link that leads to nothing, not a regular file");
    return std::nullopt;  // said by the step that fails
  }
  if (const auto kind = record::NonRegular(there.Get())) return record::NotRegularText(*kind);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // The rename would replace the link itself: the file it leads to is replaced instead.
    const DWORD n = ::GetFinalPathNameByHandleW(there.Get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (n == 0) return nxr4::SystemWords(::GetLastError());
    std::wstring real(n, L'\0');
    real.resize(::GetFinalPathNameByHandleW(there.Get(), real.data(), n, FILE_NAME_NORMALIZED));
    target = real;
  }
  return std::nullopt;
}

// The temporary file beside the target, written through to the disk: removed again unless
// it has become the file.
class Scratch {
 public:
  explicit Scratch(const std::wstring& beside) {
    const std::wstring stem = beside + L"." + std::to_wstring(::GetCurrentProcessId()) + L".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = stem + std::to_wstring(attempt) + L".tmp";
      handle_.Reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
      error_ = handle_.Valid() ? 0 : ::GetLastError();
      if (error_ != ERROR_FILE_EXISTS) break;  // left by a program that died, or in use
    }
  }
  ~Scratch() {
    handle_.Reset();
    if (error_ == 0 && !kept_) ::DeleteFileW(path_.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Why it could not be made; 0 when it was.
  DWORD Error() const { return error_; }
  HANDLE Handle() const { return handle_.Get(); }
  const std::wstring& Path() const { return path_; }
  // Closing can report a write that failed late (a network share): it counts.
  bool Close() { return ::CloseHandle(handle_.Release()) != 0; }
  void Keep() { kept_ = true; }

 private:
  std::wstring path_;
  nxr4::UniqueHandle handle_;
  DWORD error_ = 0;
  bool kept_ = false;
};

}  // namespace

std::optional<std::string> SaveRefusal(const std::string& file) {
  std::wstring target;
  return Target(nxr4::Wide(file), target);
}

std::optional<std::string> SaveWhole(const std::string& file, std::string_view text) {
  std::wstring target;
  if (auto refusal = Target(nxr4::Wide(file), target)) return refusal;
  Scratch scratch(target);
  if (scratch.Error() != 0) return Why(scratch.Error(), scratch.Path());
  for (std::size_t done = 0; done < text.size();) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 30));
    DWORD written = 0;
    if (!::WriteFile(scratch.Handle(), text.data() + done, chunk, &written, nullptr))
      return Why(::GetLastError(), scratch.Path());
    if (written == 0) return Why(ERROR_HANDLE_DISK_FULL, scratch.Path());
    done += written;
  }
  if (!::FlushFileBuffers(scratch.Handle())) return Why(::GetLastError(), scratch.Path());
  if (!scratch.Close()) return Why(::GetLastError(), scratch.Path());
  // The new file takes the folder's rights, as the old one did unless it was given its own.
  if (!::MoveFileExW(scratch.Path().c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Why(::GetLastError(), target);
  scratch.Keep();
  return std::nullopt;
}

std::optional<std::string> ReadWhole(const std::string& file, std::string& text,
                                     std::size_t limit) {
  const std::wstring path = nxr4::Wide(file);
  // A console or a port would be read without end or wait for input: not opened at all.
  if (NamesDevice(path)) return record::NotRegularText(record::FileKind::Device);
  const nxr4::UniqueHandle in(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.Valid()) return Why(::GetLastError(), path);
  if (const auto kind = record::NonRegular(in.Get())) return record::NotRegularText(*kind);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(in.Get(), &size)) return Why(::GetLastError(), path);
  if (static_cast<ULONGLONG>(size.QuadPart) > limit)
    return TooLargeText(limit, static_cast<std::size_t>(size.QuadPart));
  text.clear();
  char chunk[4096];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(in.Get(), chunk, sizeof chunk, &read, nullptr))
      return Why(::GetLastError(), path);
    if (read == 0) return std::nullopt;
    text.append(chunk, read);
    // Grown since it was looked at: refused all the same.
    if (text.size() > limit) return TooLargeText(limit, text.size());
  }
}

// Windows decides through the folder's access list, which only an attempt reads right.
bool MayWriteIn(const std::filesystem::path& folder) {
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path probe =
        folder / (L".nxr4ctl-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                  std::to_wstring(attempt));
    const nxr4::UniqueHandle file(
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.Valid()) return true;
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace files
