#pragma once

// Wine keeps a folder per prefix under TMPDIR (wine-XXXXXX/server-DEV-INODE) that outlives
// its server. As tests/win/wine-tmp.sh has it, a prefix's TMPDIR is PREFIX.tmp beside it,
// which goes with the test's folder; every Wine program of the prefix must be given it.
#include <filesystem>

#include "Child.h"

namespace testsupport {

// WINEPREFIX and that TMPDIR (made here) for the prefix's programs.
Env WineEnv(const std::filesystem::path& prefix);
// Ends the prefix's server and every program of it.
void EndWine(const std::filesystem::path& prefix);

}  // namespace testsupport
