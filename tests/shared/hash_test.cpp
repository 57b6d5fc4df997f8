#include "shared/hash.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(Fnv1a().add("a"s + '\0').add("|p"s + '\0').value(), Fnv1a().add("a\0|p\0"s).value());
    static_assert(Fnv1a().add("a").value() == 0xaf63dc4c8601ec8cull);
}

TEST(Sha256, PublishedValuesAndPieces) {
    using razad_shared::hash::Sha256;
    using razad_shared::hash::sha256_hex;
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256().add("a").add("").add("bc").hex(), sha256_hex("abc"));
    const std::string million(1000000, 'a');
    EXPECT_EQ(sha256_hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
