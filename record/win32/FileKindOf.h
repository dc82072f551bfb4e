#pragma once

#include <windows.h>

#include <optional>

#include "FileKind.h"

namespace record {

// None for a file on a disk; what the handle is otherwise. A console, NUL or a COM port
// is a character device, a named pipe a pipe.
inline std::optional<FileKind> NonRegular(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (::GetFileInformationByHandle(handle, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileKind::Folder;
      return std::nullopt;
    }
    case FILE_TYPE_CHAR:
      return FileKind::Device;
    case FILE_TYPE_PIPE:
      return FileKind::Fifo;
    default:
      return FileKind::Other;
  }
}

// A folder opened as a file fails with "access denied"; whether the path is one.
inline bool IsFolder(const wchar_t* path) {
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace record
