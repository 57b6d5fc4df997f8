/*
 * Turns finished hashes into lower-case hexadecimal text. The 64-bit value is read straight from
 * its integer, while SHA-256 runs in an OpenSSL context owned through a pointer, which keeps
 * OpenSSL out of the header.
 */
#include "shared/hash.h"

#include <openssl/evp.h>

#include <new>

namespace razad_shared::hash {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

}  // namespace

std::string Fnv1a::hex() const {
    std::string out(16, '0');
    std::uint64_t v = h_;
    // Fills from the right, lowest four bits first: 0x1a gives fourteen zeros, then "1a".
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return out;
}

struct Sha256::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}
// Defaulted here, not in the header, because destroying the pointer needs the complete State.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

Sha256& Sha256::add(std::string_view bytes) {
    EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
    return *this;
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(state_->ctx, digest, &n);
    std::string out;
    out.reserve(2 * n);
    for (unsigned int i = 0; i < n; ++i) {
        out.push_back(kDigits[digest[i] >> 4]);
        out.push_back(kDigits[digest[i] & 15]);
    }
    return out;
}

}  // namespace razad_shared::hash
