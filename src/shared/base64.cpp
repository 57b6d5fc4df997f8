/*
 * Converts between bytes and padded Base64 text. Encoding packs three bytes at a time into four
 * characters. Both decoding functions run the same checking pass, `walk`, and differ only in what
 * they do with each byte it hands out, so they accept exactly the same texts.
 */
#include "shared/base64.h"

#include <array>
#include <cstdint>

namespace razad_shared::base64 {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each character of the alphabet; -1 for every other byte.
constexpr std::array<std::int8_t, 256> values() {
    std::array<std::int8_t, 256> v{};
    v.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return v;
}
constexpr std::array<std::int8_t, 256> kValues = values();

}  // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Goes through unsigned char because a negative char would sign-extend and overwrite the
    // neighbouring bytes with ones.
    auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> shift) & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Absent bytes count as zero bits, which `walk` insists on. The single byte 0x41 gives n =
        // 0x410000, indices 16 and 16, hence "QQ==".
        const std::uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

namespace {

// Checks the text and hands each decoded byte to `put`; false when the text is not Base64.
template <class Put>
bool walk(std::string_view text, Put put) {
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::size_t pad = 0;
        // Padding is recognised only in the last group; an "=" elsewhere reaches the table, finds
        // -1 and fails the text.
        if (last) pad = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const bool padding = k >= 4 - pad;
            const std::int8_t v = padding ? 0 : kValues[static_cast<unsigned char>(text[i + k])];
            if (v < 0) return false;
            n = n << 6 | static_cast<std::uint32_t>(v);
        }
        // Bits below the last whole byte must be zero, or two texts would mean the same bytes.
        if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) return false;
        put(static_cast<char>(n >> 16));
        if (pad < 2) put(static_cast<char>(n >> 8 & 0xFF));
        if (pad < 1) put(static_cast<char>(n & 0xFF));
    }
    return true;
}

}  // namespace

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    // Bytes handed out before a bad group are dropped together with `out`.
    if (!walk(text, [&](char c) { out.push_back(c); })) return std::nullopt;
    return out;
}

std::optional<std::size_t> decoded_size(std::string_view text) {
    std::size_t n = 0;
    if (!walk(text, [&](char) { ++n; })) return std::nullopt;
    return n;
}

}  // namespace razad_shared::base64
