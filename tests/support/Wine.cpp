/*
 * Keeps a prefix's programs on one environment.
 */
#include "Wine.h"

namespace testsupport {

namespace fs = std::filesystem;

Env WineEnv(const fs::path& prefix) {
  const fs::path tmp = prefix.string() + ".tmp";
  fs::create_directories(tmp);
  return {{"WINEPREFIX", prefix.string()}, {"TMPDIR", tmp.string()}};
}

void EndWine(const fs::path& prefix) {
  // Needs the same TMPDIR as the programs had, since the server's folder is looked up there.
  Quietly({"wineserver", "-k"}, WineEnv(prefix), std::chrono::seconds(60));
}

}  // namespace testsupport
