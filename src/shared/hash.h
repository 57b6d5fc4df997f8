#pragma once
// The FNV-1a 64-bit hash over bytes and its text form of 16 lower-case hexadecimal digits: the
// element hashes of a copy's base, the live plan state hash and the offline folder names. SipHash,
// the key of the report's preparation caches. And SHA-256, for checking downloaded files against
// the checksum their source names.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace razad_shared::hash {

// FNV-1a 64-bit, fed piece by piece.
class Fnv1a {
public:
    static constexpr std::uint64_t offset_basis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    constexpr Fnv1a& add(std::string_view bytes) {
        for (char c : bytes) h_ = (h_ ^ static_cast<unsigned char>(c)) * prime;
        return *this;
    }
    constexpr std::uint64_t value() const { return h_; }
    // Exactly 16 lower-case hexadecimal digits, zero-padded on the left.
    std::string hex() const;

private:
    std::uint64_t h_ = offset_basis;
};

// The text form of the hash of `bytes`.
inline std::string fnv1a_hex(std::string_view bytes) { return Fnv1a().add(bytes).hex(); }

// SipHash with C compression and D finalisation rounds under the key (k0, k1), fed piece by piece;
// numbers enter as their little-endian bytes. `SipHash13` with the zero key keys the report caches.
template <int C, int D>
class SipHash {
public:
    constexpr explicit SipHash(std::uint64_t k0 = 0, std::uint64_t k1 = 0)
        : v_{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull} {}

    constexpr SipHash& add(std::string_view bytes) {
        for (char c : bytes) {
            tail_ |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * (len_ & 7));
            if ((++len_ & 7) == 0) {
                block(tail_);
                tail_ = 0;
            }
        }
        return *this;
    }
    constexpr SipHash& add_u64(std::uint64_t v) { return add_le(v, 8); }
    constexpr SipHash& add_u32(std::uint32_t v) { return add_le(v, 4); }
    constexpr SipHash& add_u8(std::uint8_t v) { return add_le(v, 1); }

    // The hash of everything fed so far; the hasher can be fed on afterwards.
    constexpr std::uint64_t value() const {
        SipHash h = *this;
        h.block(h.tail_ | (h.len_ << 56));
        h.v_[2] ^= 0xff;
        for (int i = 0; i < D; ++i) h.round();
        return h.v_[0] ^ h.v_[1] ^ h.v_[2] ^ h.v_[3];
    }

private:
    constexpr SipHash& add_le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            const char byte = static_cast<char>(static_cast<unsigned char>(v >> (8 * i)));
            add(std::string_view(&byte, 1));
        }
        return *this;
    }
    constexpr void round() {
        v_[0] += v_[1], v_[1] = std::rotl(v_[1], 13), v_[1] ^= v_[0], v_[0] = std::rotl(v_[0], 32);
        v_[2] += v_[3], v_[3] = std::rotl(v_[3], 16), v_[3] ^= v_[2];
        v_[0] += v_[3], v_[3] = std::rotl(v_[3], 21), v_[3] ^= v_[0];
        v_[2] += v_[1], v_[1] = std::rotl(v_[1], 17), v_[1] ^= v_[2], v_[2] = std::rotl(v_[2], 32);
    }
    constexpr void block(std::uint64_t m) {
        v_[3] ^= m;
        for (int i = 0; i < C; ++i) round();
        v_[0] ^= m;
    }

    std::uint64_t v_[4];
    std::uint64_t tail_ = 0;  // the bytes of the unfinished block, first byte lowest
    std::uint64_t len_ = 0;   // bytes fed
};
using SipHash13 = SipHash<1, 3>;

// SHA-256, fed piece by piece.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    Sha256& add(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; the hash cannot be fed afterwards.
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
inline std::string sha256_hex(std::string_view bytes) { return Sha256().add(bytes).hex(); }

}  // namespace razad_shared::hash
