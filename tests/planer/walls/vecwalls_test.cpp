#include "planer/walls/vecwalls.h"

#include <gtest/gtest.h>

using razad_planer::vecwalls::parse_scales;

TEST(ParseScales, FindsTheScaleTextsOfTheDrawing) {
    struct Case {
        const char* text;
        std::vector<std::uint32_t> found;
    } cases[] = {
        {"M 1:100", {100}},
        {"1 : 50", {50}},
        {"Massstab 1:200,", {200}},
        {"11:100", {}},
        {"0.1:50", {}},
        {"1:100.5", {}},
        {"1:100,5", {}},
        {"1:33", {}},
        {"1:5", {}},
        {"1:", {}},
        {"1 :  1000 und 1:25; 1:75", {1000, 25, 75}},
        {"1:100.", {100}},
        {"1:99999999999999999999", {}},
        {"Grundriss EG", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_scales(c.text), c.found) << c.text;
}
