// Replays saved inputs (files, or folders of them) through a target's libFuzzer entry, for
// the regular build where there is no libFuzzer. A broken property aborts with its words.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ReplayFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  const auto files = fuzz::ReplayFiles(argc, argv);
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s <input file or folder>...  (found no inputs)\n", argv[0]);
    return 2;
  }
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 2;
    }
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    // Named first, so that an abort is seen with the input it came from.
    std::fprintf(stderr, "%s\n", file.filename().c_str());
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::printf("%zu inputs, none broke a property\n", files.size());
  return 0;
}
