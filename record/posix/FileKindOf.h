#pragma once

#include <sys/stat.h>

#include <optional>

#include "FileKind.h"

namespace record {

// None for a regular file; what it is otherwise.
inline std::optional<FileKind> NonRegular(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

}  // namespace record
