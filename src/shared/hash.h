#pragma once
// The FNV-1a 64-bit hash over bytes and its text form of 16 lower-case hexadecimal digits: the
// element hashes of a copy's base, the live plan state hash and the offline folder names. And
// SHA-256, for checking downloaded files against the checksum their source names.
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
