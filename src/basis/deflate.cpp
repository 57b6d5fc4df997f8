#include "basis/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace razad_basis::deflate {

// The bit writer stores its 64-bit buffer as it is in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::size_t kWindow = 32768;
constexpr std::size_t kMinMatch = 4;  // the hash covers four bytes
constexpr std::size_t kMaxMatch = 258;
// Input kept back until more arrives, so that a match may run to its full length.
constexpr std::size_t kLookahead = kMaxMatch + kMinMatch;
// Input taken between two slides of the window (the 32 KiB history moves to the front).
constexpr std::size_t kRoom = std::size_t{128} << 10;
constexpr std::size_t kSlack = 8;  // the bit writer stores eight bytes at a time
constexpr unsigned kHashBits = 13;  // 32 KiB of entries, which stay in the fast caches
// Hash entries hold position + kOffset, so that 0 (never seen) is farther back than any match.
constexpr std::uint32_t kOffset = kWindow + 1;
constexpr std::size_t kBlockTokens = std::size_t{1} << 14;

constexpr unsigned kLitCodes = 286, kDistCodes = 30, kLenCodes = 19;
constexpr unsigned kMaxBits = 15, kMaxLenBits = 7;

constexpr std::uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                         193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kLenOrder[kLenCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Tables {
    std::array<std::uint8_t, kMaxMatch + 1> len_code{};  // length → code - 257
    std::array<std::uint8_t, 512> dist_code{};          // see `dist_code`
    constexpr Tables() {
        for (unsigned c = 0; c < 29; ++c)
            for (unsigned l = kLenBase[c]; l < kLenBase[c] + (1u << kLenExtra[c]) && l <= kMaxMatch; ++l) len_code[l] = static_cast<std::uint8_t>(c);
        len_code[kMaxMatch] = 28;
        for (unsigned c = 0; c < 30; ++c)
            for (unsigned d = kDistBase[c]; d < kDistBase[c] + (1u << kDistExtra[c]); ++d) {
                const unsigned d0 = d - 1;
                if (d0 < 256) dist_code[d0] = static_cast<std::uint8_t>(c);
                else dist_code[256 + (d0 >> 7)] = static_cast<std::uint8_t>(c);
            }
    }
};
constexpr Tables kTables;

// Distances 1 … 256 have their own entries; beyond, each code spans whole multiples of 128.
inline unsigned dist_code(std::uint32_t dist) {
    const std::uint32_t d0 = dist - 1;
    return kTables.dist_code[d0 < 256 ? d0 : 256 + (d0 >> 7)];
}

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint32_t hash(std::uint32_t four) { return (four * 0x9E3779B1u) >> (32 - kHashBits); }

// Equal bytes at a and b, at most `max`, eight at a time.
inline std::size_t common(const std::uint8_t* a, const std::uint8_t* b, std::size_t max) {
    std::size_t n = 0;
    for (; n + 8 <= max; n += 8) {
        const std::uint64_t x = load64(a + n) ^ load64(b + n);
        if (x) return n + static_cast<std::size_t>(std::countr_zero(x)) / 8;
    }
    while (n < max && a[n] == b[n]) ++n;
    return n;
}

// The output bits, from the low end; a local value, so that the compiler keeps it in registers.
// No branch: all eight bytes are stored every time and the cursor moves on by the whole ones, so
// at most 56 bits go in at once.
struct BitSink {
    std::uint64_t bits;
    unsigned count;  // below 8 between calls
    std::uint8_t* cursor;
    void put(std::uint64_t value, unsigned n) {
        bits |= value << count;
        count += n;
        std::memcpy(cursor, &bits, 8);
        cursor += count >> 3;
        bits >>= count & ~7u;
        count &= 7;
    }
};

}  // namespace

// Optimal lengths by Moffat and Katajainen's in-place method over the symbols sorted by
// frequency; too long ones are then shortened and the Kraft sum brought back to exactly one.
void code_lengths(const std::uint32_t* freq, unsigned count, unsigned limit, std::uint8_t* lengths) {
    struct Sym {
        std::uint32_t key;
        std::uint16_t sym;
    };
    std::array<Sym, kLitCodes> a{};
    int n = 0;
    for (unsigned s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (freq[s]) a[static_cast<std::size_t>(n++)] = {freq[s], static_cast<std::uint16_t>(s)};
    }
    if (n < 2) {  // no tree: one symbol takes one bit
        if (n == 1) lengths[a[0].sym] = 1;
        return;
    }
    std::sort(a.begin(), a.begin() + n, [](const Sym& x, const Sym& y) { return x.key < y.key; });
    // The tree's internal weights, then depths, then the number of leaves on each depth.
    a[0].key += a[1].key;
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root].key < a[leaf].key) {
            a[next].key = a[root].key;
            a[root++].key = static_cast<std::uint32_t>(next);
        } else {
            a[next].key = a[leaf++].key;
        }
        if (leaf >= n || (root < next && a[root].key < a[leaf].key)) {
            a[next].key += a[root].key;
            a[root++].key = static_cast<std::uint32_t>(next);
        } else {
            a[next].key += a[leaf++].key;
        }
    }
    a[n - 2].key = 0;
    for (int next = n - 3; next >= 0; --next) a[next].key = a[a[next].key].key + 1;
    int available = 1, used = 0, depth = 0, next = n - 1;
    root = n - 2;
    while (available > 0) {
        while (root >= 0 && static_cast<int>(a[root].key) == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            a[next--].key = static_cast<std::uint32_t>(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
    std::array<std::uint32_t, 64> per_length{};
    for (int i = 0; i < n; ++i) ++per_length[std::min<std::uint32_t>(a[i].key, limit)];
    std::uint32_t kraft = 0;
    for (unsigned l = limit; l > 0; --l) kraft += per_length[l] << (limit - l);
    while (kraft != (1u << limit)) {
        --per_length[limit];
        for (unsigned l = limit - 1; l > 0; --l)
            if (per_length[l]) {
                --per_length[l];
                per_length[l + 1] += 2;
                break;
            }
        --kraft;
    }
    // The rarest symbols get the longest codes.
    int i = 0;
    for (unsigned l = limit; l > 0; --l)
        for (std::uint32_t k = 0; k < per_length[l]; ++k) lengths[a[static_cast<std::size_t>(i++)].sym] = static_cast<std::uint8_t>(l);
}

namespace {

// Canonical codes for the lengths, bit-reversed since the stream is written from the low bit.
void canonical_codes(const std::uint8_t* lengths, unsigned count, std::uint16_t* codes) {
    std::array<std::uint16_t, kMaxBits + 2> per_length{}, next{};
    for (unsigned s = 0; s < count; ++s) ++per_length[lengths[s]];
    per_length[0] = 0;
    std::uint16_t code = 0;
    for (unsigned l = 1; l <= kMaxBits; ++l) {
        code = static_cast<std::uint16_t>((code + per_length[l - 1]) << 1);
        next[l] = code;
    }
    for (unsigned s = 0; s < count; ++s) {
        const unsigned l = lengths[s];
        codes[s] = 0;
        if (!l) continue;
        std::uint16_t c = next[l]++, reversed = 0;
        for (unsigned b = 0; b < l; ++b, c = static_cast<std::uint16_t>(c >> 1)) reversed = static_cast<std::uint16_t>(reversed << 1 | (c & 1));
        codes[s] = reversed;
    }
}

// At least two used symbols, as complete codes need (the extra ones cost nothing: never sent).
void two_used(std::uint32_t* freq, unsigned count) {
    unsigned used = 0;
    for (unsigned s = 0; s < count; ++s) used += freq[s] != 0;
    for (unsigned s = 0; s < count && used < 2; ++s)
        if (!freq[s]) {
            freq[s] = 1;
            ++used;
        }
}

}  // namespace

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
    constexpr std::uint32_t kMod = 65521;
    // The longest run before the sums must be reduced to stay within 32 bits.
    constexpr std::size_t kMaxRun = 5552;
    std::uint64_t a = adler & 0xFFFF, b = adler >> 16;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight_lo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weight_hi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    auto total = [](__m128i v) {
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    };
    while (n >= 16) {
        const std::size_t blocks = std::min(n, kMaxRun) / 16;
        n -= blocks * 16;
        // Per block of 16: b gains 16 × a before it and the bytes weighted 16 … 1.
        b += a * 16 * blocks;
        __m128i sum = zero, prefix = zero, weighted = zero;
        for (std::size_t k = 0; k < blocks; ++k, p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            prefix = _mm_add_epi32(prefix, sum);
            sum = _mm_add_epi32(sum, _mm_sad_epu8(x, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), weight_lo));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), weight_hi));
        }
        b += 16 * total(prefix) + total(weighted);
        a += total(sum);
        a %= kMod;
        b %= kMod;
    }
#endif
    while (n > 0) {
        const std::size_t run = std::min(n, kMaxRun);
        for (std::size_t k = 0; k < run; ++k) {
            a += p[k];
            b += a;
        }
        p += run;
        n -= run;
        a %= kMod;
        b %= kMod;
    }
    return static_cast<std::uint32_t>(b << 16 | a);
}

Writer::Writer(std::string& out) : out_(out), window_(kWindow + kRoom + kSlack), head_(std::size_t{1} << kHashBits), tokens_(kBlockTokens) {}

std::uint8_t* Writer::reserve(std::size_t size) {
    if (fill_ + size + kSlack > window_.size()) {
        // Keep the 32 KiB before the next byte to code; the hash entries move along.
        const std::size_t keep_from = pos_ > kWindow ? pos_ - kWindow : 0;
        if (keep_from > 0) {
            std::memmove(window_.data(), window_.data() + keep_from, fill_ - keep_from);
            pos_ -= keep_from;
            fill_ -= keep_from;
            const auto shift = static_cast<std::uint32_t>(keep_from);
            for (std::uint32_t& h : head_) h = h > shift ? h - shift : 0;
        }
        if (fill_ + size + kSlack > window_.size()) window_.resize(fill_ + size + kSlack + kRoom);
    }
    return window_.data() + fill_;
}

void Writer::commit(std::size_t size) {
    fill_ += size;
    if (fill_ > kLookahead) tokenize(fill_ - kLookahead);
}

void Writer::finish(bool last) {
    tokenize(fill_);
    flush_block(last);
    if (!last) {
        // An empty stored block: three header bits, the byte boundary, length 0 and its complement.
        const std::size_t at = out_.size();
        out_.resize(at + 16);
        auto* const start = reinterpret_cast<std::uint8_t*>(out_.data()) + at;
        BitSink sink{bits_, bit_count_, start};
        sink.put(0, 3);
        sink.put(0, (8 - sink.count % 8) % 8);
        sink.put(0xFFFF0000u, 32);
        out_.resize(at + static_cast<std::size_t>(sink.cursor - start));
        bits_ = sink.bits;
        bit_count_ = sink.count;
    }
    // What is left is part of the final block's last byte, the rest of which stays zero.
    if (bit_count_ > 0) out_.push_back(static_cast<char>(bits_ & 0xFF));
    bits_ = 0;
    bit_count_ = 0;
}

void Writer::tokenize(std::size_t limit) {
    const std::uint8_t* const w = window_.data();
    std::uint32_t* const head = head_.data();
    std::uint32_t* const tokens = tokens_.data();
    std::uint32_t* const lit_freq = lit_freq_;
    std::uint32_t* const dist_freq = dist_freq_;
    const std::size_t fill = fill_;
    std::size_t pos = pos_, n = ntokens_;
    while (pos < limit) {
        if (n == kBlockTokens) {
            pos_ = pos;
            ntokens_ = n;
            flush_block(false);
            n = 0;
        }
        if (fill - pos < kMinMatch) {
            ++lit_freq[w[pos]];
            tokens[n++] = w[pos++];
            continue;
        }
        // The run of one byte, the repeat of the previous pixel (both common in filtered rows) or
        // the last place of these four bytes, in this order; chosen without branches.
        const std::uint32_t four = load32(w + pos);
        std::uint32_t& slot = head[hash(four)];
        const auto here = static_cast<std::uint32_t>(pos) + kOffset;
        std::uint32_t dist = here - slot;
        slot = here;
        dist = dist - 1 < kWindow && load32(w + pos - dist) == four ? dist : 0;
        dist = pos >= 4 && load32(w + pos - 4) == four ? 4 : dist;
        dist = pos >= 1 && load32(w + pos - 1) == four ? 1 : dist;
        if (dist) {
            // Most matches in filtered rows are one pixel long. Deciding that by a branch lets the
            // processor guess it and start on the next position before the lookup has finished.
            const std::size_t max = std::min(kMaxMatch, fill - pos);
            std::size_t len = kMinMatch;
            if (max > kMinMatch && w[pos + kMinMatch] == w[pos - dist + kMinMatch])
                len = kMinMatch + 1 + common(w + pos + kMinMatch + 1, w + pos - dist + kMinMatch + 1, max - kMinMatch - 1);
            const unsigned code = dist_code(dist);
            ++lit_freq[257 + kTables.len_code[len]];
            ++dist_freq[code];
            tokens[n++] = static_cast<std::uint32_t>(len) << 18 | code << 13 | (dist - kDistBase[code]);
            pos += len;
        } else {
            ++lit_freq[w[pos]];
            tokens[n++] = w[pos++];
        }
    }
    pos_ = pos;
    ntokens_ = n;
}

void Writer::flush_block(bool last) {
    lit_freq_[256] = 1;  // end of block
    std::uint32_t lit_freq[kLitCodes], dist_freq[kDistCodes];
    std::copy(std::begin(lit_freq_), std::end(lit_freq_), lit_freq);
    std::copy(std::begin(dist_freq_), std::end(dist_freq_), dist_freq);
    two_used(lit_freq, kLitCodes);
    two_used(dist_freq, kDistCodes);
    std::uint8_t lit_len[kLitCodes], dist_len[kDistCodes];
    code_lengths(lit_freq, kLitCodes, kMaxBits, lit_len);
    code_lengths(dist_freq, kDistCodes, kMaxBits, dist_len);
    unsigned hlit = kLitCodes, hdist = kDistCodes;
    while (hlit > 257 && !lit_len[hlit - 1]) --hlit;
    while (hdist > 1 && !dist_len[hdist - 1]) --hdist;

    // The code lengths of both alphabets as one sequence, runs folded into the codes 16 to 18.
    std::uint8_t all[kLitCodes + kDistCodes];
    std::copy(lit_len, lit_len + hlit, all);
    std::copy(dist_len, dist_len + hdist, all + hlit);
    const unsigned total = hlit + hdist;
    struct Run {
        std::uint8_t sym, extra;
    };
    Run runs[kLitCodes + kDistCodes];
    unsigned nruns = 0;
    std::uint32_t len_freq[kLenCodes] = {};
    for (unsigned i = 0; i < total;) {
        const std::uint8_t l = all[i];
        unsigned run = 1;
        while (i + run < total && all[i + run] == l) ++run;
        i += run;
        if (l == 0) {
            while (run >= 11) {
                const unsigned r = std::min(run, 138u);
                runs[nruns++] = {18, static_cast<std::uint8_t>(r - 11)};
                run -= r;
            }
            if (run >= 3) {
                runs[nruns++] = {17, static_cast<std::uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            runs[nruns++] = {l, 0};
            --run;
            while (run >= 3) {
                const unsigned r = std::min(run, 6u);
                runs[nruns++] = {16, static_cast<std::uint8_t>(r - 3)};
                run -= r;
            }
        }
        for (; run > 0; --run) runs[nruns++] = {l, 0};
    }
    for (unsigned r = 0; r < nruns; ++r) ++len_freq[runs[r].sym];
    two_used(len_freq, kLenCodes);
    std::uint8_t len_len[kLenCodes];
    code_lengths(len_freq, kLenCodes, kMaxLenBits, len_len);
    unsigned hclen = kLenCodes;
    while (hclen > 4 && !len_len[kLenOrder[hclen - 1]]) --hclen;

    std::uint16_t lit_code[kLitCodes], dist_code_bits[kDistCodes], len_code[kLenCodes];
    canonical_codes(lit_len, kLitCodes, lit_code);
    canonical_codes(dist_len, kDistCodes, dist_code_bits);
    canonical_codes(len_len, kLenCodes, len_code);

    // The exact size of the block, so that the output grows once and is written without checks.
    static constexpr std::uint8_t kRunExtra[3] = {2, 3, 7};
    std::uint64_t bits = 3 + 5 + 5 + 4 + 3 * hclen;
    for (unsigned r = 0; r < nruns; ++r) bits += len_len[runs[r].sym] + (runs[r].sym >= 16 ? kRunExtra[runs[r].sym - 16] : 0);
    for (unsigned s = 0; s < 257; ++s) bits += std::uint64_t{lit_freq_[s]} * lit_len[s];
    for (unsigned c = 0; c < 29; ++c) bits += std::uint64_t{lit_freq_[257 + c]} * (lit_len[257 + c] + kLenExtra[c]);
    for (unsigned c = 0; c < kDistCodes; ++c) bits += std::uint64_t{dist_freq_[c]} * (dist_len[c] + kDistExtra[c]);
    const std::size_t at = out_.size();
    out_.resize(at + static_cast<std::size_t>((bit_count_ + bits) / 8) + kSlack);
    auto* const start = reinterpret_cast<std::uint8_t*>(out_.data()) + at;
    BitSink sink{bits_, bit_count_, start};

    sink.put(last ? 1 : 0, 1);
    sink.put(2, 2);  // dynamic Huffman codes
    sink.put(hlit - 257, 5);
    sink.put(hdist - 1, 5);
    sink.put(hclen - 4, 4);
    for (unsigned i = 0; i < hclen; ++i) sink.put(len_len[kLenOrder[i]], 3);
    for (unsigned r = 0; r < nruns; ++r) {
        const unsigned sym = runs[r].sym;
        sink.put(len_code[sym], len_len[sym]);
        if (sym >= 16) sink.put(runs[r].extra, kRunExtra[sym - 16]);
    }

    // Each length's code with its extra bits, ready to send.
    std::uint32_t len_bits[kMaxMatch + 1];
    std::uint8_t len_count[kMaxMatch + 1];
    for (unsigned l = 3; l <= kMaxMatch; ++l) {
        const unsigned c = kTables.len_code[l], sym = 257 + c;
        len_bits[l] = lit_code[sym] | (l - kLenBase[c]) << lit_len[sym];
        len_count[l] = static_cast<std::uint8_t>(lit_len[sym] + kLenExtra[c]);
    }
    const std::uint32_t* const tokens = tokens_.data();
    for (std::size_t t = 0, n = ntokens_; t < n; ++t) {
        const std::uint32_t token = tokens[t];
        if (token < 256) {
            sink.put(lit_code[token], lit_len[token]);
            continue;
        }
        const std::uint32_t len = token >> 18, c = token >> 13 & 31;
        const std::uint64_t dist_bits = dist_code_bits[c] | std::uint64_t{token & 0x1FFF} << dist_len[c];
        sink.put(len_bits[len] | dist_bits << len_count[len], len_count[len] + dist_len[c] + kDistExtra[c]);
    }
    sink.put(lit_code[256], lit_len[256]);
    out_.resize(at + static_cast<std::size_t>(sink.cursor - start));
    bits_ = sink.bits;
    bit_count_ = sink.count;
    ntokens_ = 0;
    std::fill(std::begin(lit_freq_), std::end(lit_freq_), 0u);
    std::fill(std::begin(dist_freq_), std::end(dist_freq_), 0u);
}

}  // namespace razad_basis::deflate
