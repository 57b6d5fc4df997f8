/*
 * Draws 2000 ids and checks their version 4 form, that none repeats and that the variant digit
 * varies.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

TEST(Uuid, VersionFourFormAndUniqueness) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    std::set<char> variants;
    for (int i = 0; i < 2000; ++i) {
        std::string id = razad_platform::new_uuid_v4();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        // Index 19 is the digit after the third hyphen: 8 + 1 + 4 + 1 + 4 + 1.
        variants.insert(id[19]);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_EQ(variants.size(), 4u);  // all four variant digits occur
}
