#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Settings.h"

// The file backup writes and restore reads: one flat JSON object, at most 64 KiB, of the
// three settings and a few texts that say where they came from.
namespace ctl {

// A backup is a few hundred bytes; anything near this is no backup.
inline constexpr std::size_t kBackupFileLimit = 64 * 1024;

// The settings of a backup file's bytes, taken strictly: UTF-8 JSON, no NUL, one object of
// numbers and texts (nothing nested), every key once, nothing after it; then the settings'
// own bounds. Throws Refused naming fileName and the problem, with everything that came
// from the bytes escaped for a terminal.
Settings ParseBackup(std::string_view bytes, const std::string& fileName);

}  // namespace ctl
