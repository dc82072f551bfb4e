#include "SafeSave.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "UniqueHandle.h"
#include "Utf16.h"

namespace files {

namespace {

// The system's words; a folder refused for being one says so, since Windows calls that
// only "access denied".
std::string Why(DWORD error, const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return "a folder, not a file (" + nxr4::SystemWords(error) + ")";
  return nxr4::SystemWords(error);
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

std::optional<std::string> SaveWhole(const std::string& file, std::string_view text) {
  const std::wstring target = nxr4::Wide(file);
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

std::optional<std::string> ReadWhole(const std::string& file, std::string& text) {
  const std::wstring path = nxr4::Wide(file);
  const nxr4::UniqueHandle in(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.Valid()) return Why(::GetLastError(), path);
  text.clear();
  char chunk[4096];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(in.Get(), chunk, sizeof chunk, &read, nullptr))
      return Why(::GetLastError(), path);
    if (read == 0) return std::nullopt;
    text.append(chunk, read);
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
