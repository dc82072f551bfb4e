#include "Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <string>

#include "SharedLibrary.h"

namespace record {

namespace {

// libcrypto is loaded by the first hash, not at start: most runs of nxr4ctl hash nothing,
// and its loading and initialisation cost more than all the rest of a start.
struct Crypto {
  nxr4::SharedLibrary library{NXR4_LIBCRYPTO_SONAME};
  decltype(&::EVP_MD_fetch) mdFetch = library.Get<decltype(::EVP_MD_fetch)>("EVP_MD_fetch");
  decltype(&::EVP_MD_free) mdFree = library.Get<decltype(::EVP_MD_free)>("EVP_MD_free");
  decltype(&::EVP_MD_CTX_new) contextNew =
      library.Get<decltype(::EVP_MD_CTX_new)>("EVP_MD_CTX_new");
  decltype(&::EVP_MD_CTX_free) contextFree =
      library.Get<decltype(::EVP_MD_CTX_free)>("EVP_MD_CTX_free");
  decltype(&::EVP_DigestInit_ex2) init =
      library.Get<decltype(::EVP_DigestInit_ex2)>("EVP_DigestInit_ex2");
  decltype(&::EVP_DigestUpdate) update =
      library.Get<decltype(::EVP_DigestUpdate)>("EVP_DigestUpdate");
  decltype(&::EVP_DigestFinal_ex) finish =
      library.Get<decltype(::EVP_DigestFinal_ex)>("EVP_DigestFinal_ex");

  bool Complete() const {
    return mdFetch && mdFree && contextNew && contextFree && init && update && finish;
  }
};

// Loaded once for the process and kept: unloading OpenSSL while another thread's hasher
// lives would pull its code away.
const Crypto& LoadedCrypto() {
  static const Crypto crypto;
  if (!crypto.Complete())
    throw std::runtime_error(std::string("OpenSSL: cannot load SHA-256 from ") +
                             NXR4_LIBCRYPTO_SONAME + ": " +
                             (crypto.library.Loaded() ? "a call is missing" : "not installed"));
  return crypto;
}

}  // namespace

// The method is fetched once: OpenSSL 3 would otherwise look it up in its providers on
// every line, which costs more than hashing a line of the record.
struct Sha256::State {
  const Crypto& crypto = LoadedCrypto();
  EVP_MD* md = nullptr;
  EVP_MD_CTX* context = nullptr;
  ~State() {
    crypto.contextFree(context);
    crypto.mdFree(md);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->md = state_->crypto.mdFetch(nullptr, "SHA256", nullptr);
  state_->context = state_->crypto.contextNew();
  if (state_->md == nullptr || state_->context == nullptr)
    throw std::runtime_error("OpenSSL: no SHA-256");
}

Sha256::~Sha256() = default;

Digest Sha256::Of(std::string_view bytes) {
  Digest digest{};
  unsigned int size = 0;
  const Crypto& c = state_->crypto;
  if (c.init(state_->context, state_->md, nullptr) != 1 ||
      c.update(state_->context, bytes.data(), bytes.size()) != 1 ||
      c.finish(state_->context, digest.data(), &size) != 1 || size != digest.size())
    throw std::runtime_error("OpenSSL: SHA-256 failed");
  return digest;
}

}  // namespace record
