// The shared lists of the editor: every way of writing gives the list a new generation (caches of
// what is drawn compare it), and a copy keeps what it held.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "planer/editor/cow_list.h"

namespace razad_test {
namespace {

using razad_planer::CowList;

// Each case builds its own list of a, b, c, copies it, writes once and then checks both sides, so
// no case depends on an earlier one.
TEST(CowList, EveryWriteIsANewGenerationAndCopiesKeepTheirElements) {
    struct Case {
        const char* name;
        std::function<void(CowList<std::string>&)> write;
        std::vector<std::string> after;
    };
    // A further way of writing needs its own row, free helpers such as replace_at included; the
    // last entry is the whole content expected afterwards, so erase(0) gives b, c.
    const std::vector<Case> cases{
        {"edit", [](CowList<std::string>& l) { l.edit(1) = "B"; }, {"a", "B", "c"}},
        {"replace", [](CowList<std::string>& l) { l.replace(1, "B"); }, {"a", "B", "c"}},
        {"replace_at", [](CowList<std::string>& l) { razad_planer::replace_at(l, 2, std::string("C")); }, {"a", "b", "C"}},
        {"push_back", [](CowList<std::string>& l) { l.push_back("d"); }, {"a", "b", "c", "d"}},
        {"insert", [](CowList<std::string>& l) { l.insert(0, "z"); }, {"z", "a", "b", "c"}},
        {"erase", [](CowList<std::string>& l) { l.erase(0); }, {"b", "c"}},
        {"remove_where", [](CowList<std::string>& l) { razad_planer::remove_where(l, [](const std::string& s) { return s == "b"; }); },
         {"a", "c"}},
        {"assign", [](CowList<std::string>& l) { l.assign({"x"}); }, {"x"}},
        {"clear", [](CowList<std::string>& l) { l.clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CowList<std::string> list(std::vector<std::string>{"a", "b", "c"});
        const CowList<std::string> copy = list;
        // Copying alone must not count as a write; with equal generations here, the difference
        // checked below can only come from the write.
        EXPECT_EQ(copy.generation(), list.generation());
        c.write(list);
        EXPECT_NE(list.generation(), copy.generation());
        EXPECT_EQ(list.to_vector(), c.after);
        // Fails if a write reaches elements the copy still holds: after edit(1) the list reads a,
        // B, c but the copy must still have b.
        EXPECT_EQ(copy.to_vector(), (std::vector<std::string>{"a", "b", "c"}));
    }
}

}  // namespace
}  // namespace razad_test
