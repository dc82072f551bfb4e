#pragma once

// What a Windows shortcut (.lnk, the shell link format) points at, read on Linux.
#include <filesystem>
#include <optional>
#include <string>

namespace winmsi {

struct ShellLink {
  std::string target;  // the local path of the target, as Windows wrote it
  std::string workingDirectory;
};

// nullopt when the file is not a shell link with a local target.
std::optional<ShellLink> ReadShellLink(const std::filesystem::path& file);

}  // namespace winmsi
