/*
 * Pins three hash functions to known results and checks that a message fed in pieces hashes like
 * the same bytes fed at once. Calls to add can be chained, and value or hex then reads the result.
 */
#include "shared/hash.h"

#include <gtest/gtest.h>

#include <string>

using razad_shared::hash::Fnv1a;
using razad_shared::hash::fnv1a_hex;

TEST(Fnv1a, PublishedValuesAndPieces) {
    EXPECT_EQ(fnv1a_hex(""), "cbf29ce484222325");
    EXPECT_EQ(fnv1a_hex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(fnv1a_hex("foobar"), "85944171f73967e8");
    EXPECT_EQ(fnv1a_hex("https://s103.example|u"), "00d7afb73812c718");  // zero-padded
    EXPECT_EQ(fnv1a_hex("https://razad.example.ch|anna m\xC3\xBCller"), "6bfee6691297ae2c");

    using namespace std::string_literals;
    EXPECT_EQ(Fnv1a().add("foo").add("").add("bar").hex(), fnv1a_hex("foobar"));
    // Both sides hash the same five bytes: a, NUL, |, p, NUL. The s suffix keeps the NULs, where a
    // plain C string would end at the first one.
    EXPECT_EQ(Fnv1a().add("a"s + '\0').add("|p"s + '\0').value(), Fnv1a().add("a\0|p\0"s).value());
    // Evaluated while compiling, so add and value must stay constexpr or the build fails.
    static_assert(Fnv1a().add("a").value() == 0xaf63dc4c8601ec8cull);
}

TEST(Sha256, PublishedValuesAndPieces) {
    using razad_shared::hash::Sha256;
    using razad_shared::hash::sha256_hex;
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256().add("a").add("").add("bc").hex(), sha256_hex("abc"));
    // A million bytes fill exactly 15625 blocks of 64, so the closing padding needs a block of its
    // own.
    const std::string million(1000000, 'a');
    EXPECT_EQ(sha256_hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(SipHash, PublishedAndReferenceValues) {
    using razad_shared::hash::SipHash;
    using razad_shared::hash::SipHash13;
    std::string fifteen;
    // These are the byte values 0 to 14, not digits. Fifteen bytes make one full 8-byte word and
    // seven left over, so both paths are used.
    for (char c = 0; c < 15; ++c) fifteen.push_back(c);
    // The example of the SipHash paper (SipHash-2-4, key 00..0f, message 00..0e).
    EXPECT_EQ((SipHash<2, 4>(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull).add(fifteen).value()), 0xa129ca6149be45e5ull);
    // SipHash-1-3 with the zero key, as the reference implementation gives it.
    struct Case {
        std::string bytes;
        std::uint64_t hash;
    };
    for (const Case& c : {Case{"a", 4644417185603328019ull}, Case{"abcdefgh", 4574395652268504554ull},
                          Case{"VeRiroz Razad plan", 17062944877920547902ull}, Case{fifteen, 17514137373579004394ull}})
        EXPECT_EQ(SipHash13().add(c.bytes).value(), c.hash) << c.bytes;
    // Pieces and numbers (little-endian) feed the same stream as the whole bytes.
    EXPECT_EQ(SipHash13().add("VeRiroz").add("").add(" Razad plan").value(), 17062944877920547902ull);
    // Taken low byte first, 0x6867666564636261 is "abcdefgh" and must give the hash from the
    // table. The two 32-bit calls feed the same text as "abcd" and "efgh".
    EXPECT_EQ(SipHash13().add_u64(0x6867666564636261ull).value(), 4574395652268504554ull);
    EXPECT_EQ(SipHash13().add_u32(0x64636261u).add_u32(0x68676665u).value(), 4574395652268504554ull);
    EXPECT_EQ(SipHash13().add_u8('a').value(), 4644417185603328019ull);
    static_assert(SipHash13().add("a").value() == 4644417185603328019ull);
}
