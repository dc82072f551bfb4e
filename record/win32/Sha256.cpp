#include "Sha256.h"

#include <limits>
#include <stdexcept>

#include "Cng.h"
#include "UniqueObject.h"

namespace record {

const Cng& TheCng() {
  static const Cng cng;
  return cng;
}

namespace {

const Cng& LoadedCng() {
  const Cng& cng = TheCng();
  if (!(cng.open && cng.close && cng.hash))
    throw std::runtime_error(cng.dll.Loaded() ? "BCrypt: bcrypt.dll lacks a call the chain needs"
                                              : "BCrypt: cannot load bcrypt.dll");
  return cng;
}

// Only an algorithm that was opened is closed, so the calls are there.
void CloseAlgorithm(BCRYPT_ALG_HANDLE algorithm) {
  if (const auto close = TheCng().close) close(algorithm, 0);
}

using UniqueAlgorithm = nxr4::UniqueObject<BCRYPT_ALG_HANDLE, CloseAlgorithm>;

}  // namespace

struct Sha256::State {
  UniqueAlgorithm algorithm;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(LoadedCng().open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    throw std::runtime_error("BCrypt: no SHA-256");
  state_->algorithm.Reset(algorithm);
}

Sha256::~Sha256() = default;

Digest Sha256::Of(std::string_view bytes) {
  Digest digest{};
  // BCryptHash takes at most 4 GiB at once; a line of the record is far shorter, and a
  // longer one is refused rather than hashed in part.
  if (bytes.size() > std::numeric_limits<ULONG>::max())
    throw std::runtime_error("BCrypt: a line too long to hash");
  auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
  if (!BCRYPT_SUCCESS(LoadedCng().hash(state_->algorithm.Get(), nullptr, 0, input,
                                       static_cast<ULONG>(bytes.size()), digest.data(),
                                       static_cast<ULONG>(digest.size()))))
    throw std::runtime_error("BCrypt: SHA-256 failed");
  return digest;
}

}  // namespace record
