#include "Cng.h"
#include "LineId.h"

namespace record {

bool RandomBytes(unsigned char* out, std::size_t n) {
  const auto random = TheCng().random;
  if (random == nullptr) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  // The system's preferred generator, without an algorithm handle of our own.
  const NTSTATUS status =
      random(nullptr, out, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) {
    ::SetLastError(static_cast<DWORD>(status));
    return false;
  }
  return true;
}

}  // namespace record
