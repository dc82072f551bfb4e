// libFuzzer entry: a mismatch with the model is a crash like any other.
#include <cstdio>
#include <cstdlib>

#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Session session;
  const std::string report = session.Run(data, size);
  if (!report.empty()) {
    std::fprintf(stderr, "outcome differs from the model:\n%s", report.c_str());
    std::abort();
  }
  return 0;
}
