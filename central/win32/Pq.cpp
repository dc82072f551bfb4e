#include "Pq.h"

namespace central {

// Linked statically: nothing to load.
const PqCalls& Pq() {
  static const PqCalls calls = [] {
    PqCalls c;
#define NXR4_PQ_TAKE(name) c.name = &::name;
    NXR4_PQ_CALLS(NXR4_PQ_TAKE)
#undef NXR4_PQ_TAKE
    return c;
  }();
  return calls;
}

}  // namespace central
