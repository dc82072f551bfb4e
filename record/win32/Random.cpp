#include <windows.h>
// After windows.h.
#include <bcrypt.h>

#include "LineId.h"

namespace record {

bool RandomBytes(unsigned char* out, std::size_t n) {
  // The system's preferred generator, without an algorithm handle of our own.
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, out, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) {
    ::SetLastError(static_cast<DWORD>(status));
    return false;
  }
  return true;
}

}  // namespace record
