#pragma once

#include <filesystem>
#include <vector>

namespace fuzz {

// The saved inputs a replay was given: files as they are, folders by their regular files;
// sorted, so that a replay runs in the same order every time.
std::vector<std::filesystem::path> ReplayFiles(int argc, char** argv);

}  // namespace fuzz
