#pragma once
// Table-driven checks of a record's JSON form through the public reader and writer.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "shared/json.h"
#include "shared/json_read.h"

namespace razad_test {

// `text` read as the record and written back compactly gives `written`. A `written` starting with
// '!' means the read fails, with the error text after the '!' when one is given.
struct JsonCase {
    std::string text;
    std::string written;
};

template <class T>
void expect_json_cases(std::span<const JsonCase> cases) {
    namespace json = razad_shared::json;
    for (const auto& c : cases) {
        auto r = json::from_text<T>(c.text);
        if (c.written.starts_with('!')) {
            ASSERT_FALSE(r.ok()) << c.text;
            if (c.written.size() > 1) {
                EXPECT_EQ(r.error(), c.written.substr(1)) << c.text;
            }
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(json::compact(*r), c.written) << c.text;
    }
}

}  // namespace razad_test
