// OpenSSL's libcrypto: on every Debian system already.
#include "LineHash.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace certificate {

std::string LineHash(std::string_view line) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Hashes exactly the bytes of the view, so a line ending left on it would change the result.
  if (EVP_Digest(line.data(), line.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("OpenSSL could not compute SHA-256");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // SHA-256 sets size to 32, giving 64 lowercase digits, high half first.
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace certificate
