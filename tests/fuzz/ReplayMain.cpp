// Replays saved fuzz inputs (files, or folders of them) through the same checks, for the
// regular build where there is no libFuzzer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Harness.h"
#include "ReplayFiles.h"

int main(int argc, char** argv) {
  // --show prints every input's outcome, not only the ones that differ from the model.
  const bool show = argc > 1 && std::string(argv[1]) == "--show";
  if (show) {
    --argc;
    ++argv;
  }
  const auto files = fuzz::ReplayFiles(argc, argv);
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s <input file or folder>...  (found no inputs)\n", argv[0]);
    return 2;
  }
  fuzz::Session session;
  int failed = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    const std::string report = session.Run(data.data(), data.size());
    if (!report.empty()) {
      ++failed;
      std::printf("FAIL %s\n%s", file.filename().c_str(), report.c_str());
    }
    if (show) std::printf("%s: %s\n", file.filename().c_str(), session.Summary().c_str());
  }
  std::printf("%zu inputs, %d failed\n", files.size(), failed);
  return failed == 0 ? 0 : 1;
}
