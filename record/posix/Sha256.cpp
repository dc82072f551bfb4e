#include "Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace record {

// The method is fetched once: OpenSSL 3 would otherwise look it up in its providers on
// every line, which costs more than hashing a line of the record.
struct Sha256::State {
  EVP_MD* md = nullptr;
  EVP_MD_CTX* context = nullptr;
  ~State() {
    EVP_MD_CTX_free(context);
    EVP_MD_free(md);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  state_->context = EVP_MD_CTX_new();
  if (state_->md == nullptr || state_->context == nullptr)
    throw std::runtime_error("OpenSSL: no SHA-256");
}

Sha256::~Sha256() = default;

Digest Sha256::Of(std::string_view bytes) {
  Digest digest{};
  unsigned int size = 0;
  if (EVP_DigestInit_ex2(state_->context, state_->md, nullptr) != 1 ||
      EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(state_->context, digest.data(), &size) != 1 || size != digest.size())
    throw std::runtime_error("OpenSSL: SHA-256 failed");
  return digest;
}

}  // namespace record
