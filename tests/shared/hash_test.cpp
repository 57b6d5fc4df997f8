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
