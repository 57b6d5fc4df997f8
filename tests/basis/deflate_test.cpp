/*
 * Tests the checksum, the code lengths and the stream writer, using zlib as the reference for the
 * first and the last. Inputs are built from repeatable noise, flat runs and text, fed to the
 * writer in pieces of a chosen size, and the output is inflated by zlib and compared with the
 * original bytes. Size limits are checked as well, since a writer that never found a repeat could
 * still round-trip.
 */
#include "basis/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <string>
#include <vector>

namespace dfl = razad_basis::deflate;

namespace {

// The same seed gives the same bytes, so a failure can be repeated. The top byte is used because
// the low bits of such a generator repeat after short periods.
std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

// Inflated with zlib (raw deflate); the test fails when zlib refuses the stream.
std::vector<std::uint8_t> inflate_raw(const std::string& compressed, std::size_t expected) {
    // The spare byte makes a stream that inflates to one byte too many come back longer than
    // expected instead of being cut to fit. It also gives zlib a real output buffer when nothing
    // is expected.
    std::vector<std::uint8_t> out(expected + 1);
    z_stream z{};
    // Negative window bits select raw deflate without header or checksum, with a window of 32 KiB.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // zlib reports the end only after a block marked final, so a stream that merely stops fails
    // here.
    EXPECT_EQ(rc, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// The input handed to a writer in pieces of `piece` bytes.
std::string compress(const std::vector<std::uint8_t>& data, std::size_t piece, bool last = true) {
    std::string out;
    dfl::Writer writer(out);
    // Empty data skips the loop, leaving finish alone to produce a valid stream. The piece size
    // must not be 0, or the loop would not advance.
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t n = std::min(piece, data.size() - at);
        // The order is reserve, fill, commit: the bytes must be in the reserved space before they
        // are committed.
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n),
                  writer.reserve(n));
        writer.commit(n);
    }
    writer.finish(last);
    return out;
}

}  // namespace

TEST(Adler32, AgreesWithZlibAcrossBlockAndReductionBoundaries) {
    const std::vector<std::uint8_t> random = noise(100'000, 5);
    const std::vector<std::uint8_t> full(100'000, 0xFF);  // the largest sums
    // 5552 is the most bytes whose sums fit in 32 bits before a reduction modulo 65521 is needed,
    // so lengths just around it and at twice its value are tried. The start 0xFFF0FFF0 holds 65520
    // in both halves, the largest remainder possible.
    for (const auto* data : {&random, &full})
        for (std::size_t n : {0, 1, 15, 16, 17, 31, 5551, 5552, 5553, 5568, 11104, 65536, 100'000})
            for (std::uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u % (65521u << 16)}) {
                const auto want = static_cast<std::uint32_t>(adler32(start, data->data(), static_cast<uInt>(n)));
                EXPECT_EQ(dfl::adler32(start, data->data(), n), want) << n << " bytes from " << start;
            }
}

TEST(DeflateCodeLengths, OptimalWithinTheLimitAndComplete) {
    // Fibonacci frequencies give the deepest Huffman tree: 30 symbols reach depth 29 and 19
    // symbols reach 18, so the limits of 15 and 7 really have to shorten codes.
    std::vector<std::uint32_t> fibonacci(30);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    std::vector<std::uint32_t> uniform(286, 7), sparse(286, 0), skewed(286, 1);
    sparse[3] = 1, sparse[200] = 1000;
    skewed[0] = 1'000'000;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> freq;
        unsigned limit;
        std::vector<std::uint8_t> want;  // empty: only the limit and completeness are checked
    } cases[] = {
        {"textbook", {1, 1, 2, 4}, 15, {3, 3, 2, 1}},
        {"unused symbols get no code", {5, 0, 5, 0, 10}, 15, {2, 0, 2, 0, 1}},
        {"two symbols", sparse, 15, {}},
        {"uniform over 286", uniform, 15, {}},
        {"one frequent symbol", skewed, 15, {}},
        {"fibonacci deeper than 15", fibonacci, 15, {}},
        {"fibonacci deeper than 7", {fibonacci.begin(), fibonacci.begin() + 19}, 7, {}},
    };
    for (const Case& c : cases) {
        // Prefilled with 99, above either limit, so an entry that is not written fails the checks
        // below.
        std::vector<std::uint8_t> lengths(c.freq.size(), 99);
        dfl::code_lengths(c.freq.data(), static_cast<unsigned>(c.freq.size()), c.limit, lengths.data());
        if (!c.want.empty()) {
            EXPECT_EQ(lengths, c.want) << c.name;
        }
        // A complete prefix code sums to exactly 1, as lengths 3, 3, 2, 1 do: 1/8 + 1/8 + 1/4 +
        // 1/2. A smaller sum leaves codes unused and a larger one cannot be decoded. Powers of two
        // add up without rounding here.
        double kraft = 0;
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_EQ(lengths[s] == 0, c.freq[s] == 0) << c.name << " symbol " << s;
            EXPECT_LE(lengths[s], c.limit) << c.name << " symbol " << s;
            if (lengths[s]) kraft += 1.0 / static_cast<double>(1u << lengths[s]);
        }
        EXPECT_DOUBLE_EQ(kraft, 1.0) << c.name;
    }
}

TEST(DeflateWriter, RoundTripsThroughZlibWhateverTheInputAndPieces) {
    std::vector<std::uint8_t> mixed;
    for (int band = 0; band < 24; ++band) {
        // Every third band is noise and the others are runs of one byte, so the data keeps
        // switching between incompressible and highly compressible.
        const auto part = band % 3 == 0 ? noise(20'000, static_cast<std::uint32_t>(band)) : std::vector<std::uint8_t>(20'000, static_cast<std::uint8_t>(band));
        mixed.insert(mixed.end(), part.begin(), part.end());
    }
    std::vector<std::uint8_t> text;
    const std::string line = "Raum 12  Wand 0.24 m  Beton  ";
    // Prefixes of 7 to 26 characters keep the repeats from lining up at one fixed distance.
    for (int i = 0; i < 20'000; ++i) text.insert(text.end(), line.begin(), line.begin() + 7 + i % 20);
    // Noise repeated after 9,000 and after 30,000 bytes: the long distance codes with many extra bits.
    std::vector<std::uint8_t> far;
    // Both periods lie within deflate's 32,768-byte window, so the repeats can be reached.
    for (std::size_t period : {9'000, 30'000}) {
        const auto block = noise(period, static_cast<std::uint32_t>(period));
        for (int k = 0; k < 3; ++k) far.insert(far.end(), block.begin(), block.end());
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::size_t piece;
    } cases[] = {
        {"nothing", {}, 1},
        {"one byte", {42}, 1},
        {"three bytes", {1, 2, 3}, 1},
        {"zeros in one piece", std::vector<std::uint8_t>(1 << 20, 0), 1 << 20},
        {"zeros byte by byte", std::vector<std::uint8_t>(70'000, 0), 1},
        {"noise over many blocks", noise(600'000, 1), 8481},
        {"noise and flat runs", mixed, 4097},
        {"text", text, 333},
        {"long distances", far, 70'001},
    };
    for (const Case& c : cases) {
        const std::string out = compress(c.data, c.piece);
        EXPECT_EQ(inflate_raw(out, c.data.size()), c.data) << c.name;
    }
    EXPECT_LT(compress(std::vector<std::uint8_t>(1 << 20, 0), 8481).size(), std::size_t{8'000});
    // Of the 117,000 bytes only 39,000 are distinct noise, which hardly shrinks, so staying below
    // 45,000 requires matches at both distances.
    EXPECT_LT(compress(far, 4096).size(), std::size_t{45'000}) << "the repeats are found";
}

// A stream ended without the final block stops on a byte boundary: another stream's blocks may
// follow it directly, and the whole inflates to both inputs one after the other.
TEST(DeflateWriter, StreamsEndedOnAByteBoundaryJoin) {
    const std::vector<std::uint8_t> first = noise(50'000, 9), second(40'000, 7);
    // Only the second stream carries the final block; if the first did too, zlib would stop there
    // and leave input unread.
    const std::string joined = compress(first, 1000, false) + compress(second, 1000, true);
    std::vector<std::uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(inflate_raw(joined, both.size()), both);
}
