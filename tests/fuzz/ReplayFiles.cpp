/*
 * Expands the command line's arguments into one sorted list of paths, looking into folders one
 * level deep.
 */
#include "ReplayFiles.h"

#include <algorithm>

namespace fuzz {

std::vector<std::filesystem::path> ReplayFiles(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      // A missing path is kept too; nothing here checks that it exists.
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace fuzz
