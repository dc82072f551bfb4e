/*
 * Opens libpq at run time and fills a table of its functions by name, which callers reach through
 * Pq(). The outcome, table or error text, is kept for the whole process.
 */
#include "Pq.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "Connection.h"
#include "SharedLibrary.h"

namespace central {

namespace {

struct Loaded {
  PqCalls calls;
  std::string error;
};

Loaded Load() {
  Loaded l;
  // Kept for the rest of the run, as a linked one would be.
  static const nxr4::SharedLibrary library("libpq.so.5");
  if (!library.Loaded()) {
    const char* why = ::dlerror();
    l.error = why ? why : "libpq.so.5 not found";
    return l;
  }
// Later misses leave the first error text standing.
#define NXR4_PQ_LOAD(name)                             \
  l.calls.name = library.Get<decltype(::name)>(#name); \
  if (l.calls.name == nullptr && l.error.empty()) l.error = "libpq.so.5 has no " #name;
  NXR4_PQ_CALLS(NXR4_PQ_LOAD)
#undef NXR4_PQ_LOAD
  return l;
}

}  // namespace

const PqCalls& Pq() {
  static std::once_flag once;
  static Loaded loaded;
  // Load reports failure as text and not by throwing, so call_once counts it as done: a failed
  // load is not tried again, and each call throws the same Failure.
  std::call_once(once, [] { loaded = Load(); });
  if (!loaded.error.empty())
    throw Failure(Failure::Kind::Setting,
                  "the central record needs libpq, which cannot be loaded (" + loaded.error +
                      "): install the package libpq5");
  return loaded.calls;
}

}  // namespace central
