#include <sys/random.h>

#include <cerrno>

#include "LineId.h"

namespace record {

bool RandomBytes(unsigned char* out, std::size_t n) {
  std::size_t done = 0;
  // Bounded: the kernel gives up to 256 bytes at once without blocking once seeded.
  for (int attempt = 0; done < n && attempt < 64; ++attempt) {
    const ssize_t got = ::getrandom(out + done, n - done, 0);
    if (got < 0 && errno != EINTR) return false;
    if (got > 0) done += static_cast<std::size_t>(got);
  }
  if (done < n) errno = EIO;
  return done == n;
}

}  // namespace record
