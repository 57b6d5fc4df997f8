/*
 * Checks the table of EnOcean equipment profiles and the decoder that turns telegram bytes into
 * named values. The first half looks at the embedded document: its totals, chosen rows, lookup by
 * code, shared access from several threads and the strictness of the reader. The second half feeds
 * bytes and a status byte to the decoder, first with profiles from the document, then with small
 * hand-built ones that isolate one rule at a time. Bit offsets count from the highest bit of the
 * first byte, so offset 7 is that byte's lowest bit. Expected results are compared exactly,
 * including order, raw number and unit.
 */
#include "shared/eep_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <span>
#include <thread>

#include "shared/esp3.h"
#include "support/stick.h"

namespace eep_db = razad_shared::eep_db;
using eep_db::Value;

namespace {

// Rebuilds the code from the three numbers, so that the stored text can be checked against them.
// Two upper-case hex digits per part give eight characters such as A5-02-01, which fit the buffer
// with room for the terminator.
std::string code_of(const eep_db::Profile& p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X-%02X-%02X", p.rorg, p.func, p.type);
    return buf;
}

// Lookup for tests that cannot go on without the profile. A missing code throws, which GoogleTest
// reports as a failure of the running test, so callers need no null check. It returns a reference
// to what the lookup points at, not a copy.
const eep_db::Profile& must(std::string_view code) {
    const eep_db::Profile* p = eep_db::profile(code);
    if (!p) throw std::runtime_error("missing profile " + std::string(code));
    return *p;
}

// Returns the first field with exactly this name, or null when there is none, so callers assert on
// the result before using it. The pointer refers into the given case and lasts only as long as
// that case does.
const eep_db::Field* field_named(const eep_db::Case& c, std::string_view name) {
    for (const auto& f : c.fields)
        if (f.name == name) return &f;
    return nullptr;
}

// Keeps the order of the items, so a comparison with a list of texts checks their sequence as well
// as their wording.
std::vector<std::string> item_texts(const eep_db::Field& f) {
    std::vector<std::string> out;
    for (const auto& i : f.items) out.push_back(i.text);
    return out;
}

using Pair = std::array<double, 2>;

}  // namespace

// The exact totals act as a fingerprint of the embedded document: a change in the data or in how
// it is read shows up as a changed number. When the document is replaced on purpose, these numbers
// have to be counted anew.
TEST(EepDb, EmbeddedDocumentCounts) {
    const eep_db::Db& db = eep_db::db();
    // Two calls must hand out the same object, not merely equal ones.
    EXPECT_EQ(&db, &eep_db::db());
    EXPECT_EQ(db.version, "2.6.8");
    ASSERT_EQ(db.profiles.size(), 270u);

    std::map<std::uint8_t, int> per_rorg;
    std::set<std::string> codes;
    std::size_t cases = 0, fields = 0, items = 0, one_case = 0, max_cases = 0, profiles_with_cond = 0,
                cases_with_cond = 0, multi_without_cond = 0, lrn_first = 0, lrn_in_first_case = 0, wie = 0,
                first_byte_conds = 0, status_conds = 0;
    std::set<std::uint16_t> nibble_offsets;
    for (std::size_t i = 0; i < db.profiles.size(); ++i) {
        const auto& p = db.profiles[i];
        ++per_rorg[p.rorg];
        EXPECT_EQ(p.eep, code_of(p));
        EXPECT_TRUE(codes.insert(p.eep).second) << p.eep;
        if (i > 0) {
            // Strictly ascending codes rule out duplicates. Because the hex digits are upper case
            // and of fixed width, text order is also the numeric order of the three parts.
            EXPECT_LT(db.profiles[i - 1].eep, p.eep);
        }
        if (p.title.find(" (wie ") != std::string::npos) ++wie;
        cases += p.cases.size();
        // The comparison yields 0 or 1, so adding it counts the profiles for which it holds; the
        // counters below work the same way.
        one_case += p.cases.size() == 1;
        max_cases = std::max(max_cases, p.cases.size());
        bool any_cond = false;
        for (const auto& c : p.cases) {
            fields += c.fields.size();
            EXPECT_LE(c.cond.size(), 2u);
            cases_with_cond += !c.cond.empty();
            any_cond = any_cond || !c.cond.empty();
            for (const auto& cond : c.cond) {
                // Counts conditions on the whole first data byte. Conditions on the status byte
                // are kept apart because their offsets refer to a different byte, so offset 0
                // there is not the start of the data.
                first_byte_conds += !cond.status && cond.off == 0 && cond.size == 8;
                status_conds += cond.status;
                if (!cond.status && cond.size == 4) nibble_offsets.insert(cond.off);
            }
            for (const auto& f : c.fields) {
                items += f.items.size();
                EXPECT_LE(f.size, 32u);
                if (!f.status) {
                    // 112 bits are 14 bytes, the furthest that a data field of the document may
                    // reach. Status fields are left out, since their offset is not a position in
                    // the data.
                    EXPECT_LE(f.off + f.size, 112);
                }
            }
        }
        profiles_with_cond += any_cond;
        // Profiles with several cases but nothing to choose between them by;
        // ProfilesWithoutConditionsUseTheFirstCase covers how such a choice falls out.
        multi_without_cond += p.cases.size() > 1 && !any_cond;
        if (p.rorg == 0xA5) {
            // Using at() makes a profile without cases or fields fail with an exception instead of
            // reading past the end.
            const auto& first = p.cases.at(0).fields;
            lrn_first += first.at(0).name == "LRN Bit";
            // Searches the whole first case, because the learn bit need not come first. The totals
            // below show the difference: all 132 profiles of A5 have it in the first case, but
            // only 117 have it as the first field.
            lrn_in_first_case += std::any_of(first.begin(), first.end(), [](const eep_db::Field& f) {
                return f.name == "LRN Bit" && f.short_ == "LRNB" && f.off == 28 && f.size == 1 &&
                       item_texts(f) == std::vector<std::string>{"Teach-in telegram", "Data telegram"};
            });
        }
    }
    EXPECT_EQ(per_rorg, (std::map<std::uint8_t, int>{{0xA5, 132}, {0xD2, 123}, {0xD5, 1}, {0xF6, 14}}));
    EXPECT_EQ(cases, 910u);
    EXPECT_EQ(fields, 4544u);
    // The document reads every enumeration of a field, hence more items than 9,987.
    EXPECT_EQ(items, 10525u);
    EXPECT_EQ(one_case, 187u);
    EXPECT_EQ(max_cases, 36u);
    // Of the 270 profiles, 187 have exactly one case, which leaves 83. Taking off the 54 with
    // several cases and no condition leaves at most 29, so at least one of these 30 has a single
    // case that still carries a condition. Code that picks a case must therefore test the
    // condition even when there is only one.
    EXPECT_EQ(profiles_with_cond, 30u);
    EXPECT_EQ(cases_with_cond, 216u);
    EXPECT_EQ(first_byte_conds, 124u);
    EXPECT_EQ(status_conds, 22u);
    EXPECT_EQ(nibble_offsets, (std::set<std::uint16_t>{0, 4, 12, 28, 36, 44}));
    EXPECT_EQ(multi_without_cond, 54u);
    EXPECT_EQ(lrn_in_first_case, 132u);
    EXPECT_EQ(lrn_first, 117u);
    EXPECT_EQ(wie, 60u);
    EXPECT_EQ(must("D2-01-01").title, "Electronic Switches and Dimmers with Local Control (wie D2-01-00)");
    EXPECT_EQ(must("D2-10-31").func_title,
              "Room Control Panels with Temperature & Fan Speed Control, Room Status Information and Time Program");
}

// Spot checks of rows with unusual features: a descending range, conditions on the status byte,
// values split in two halves, and items that carry a scale of their own.
TEST(EepDb, TellingRows) {
    const auto& a502 = must("A5-02-01");
    EXPECT_EQ(a502.title, "Temperature Sensor Range -40°C to 0°C");
    ASSERT_EQ(a502.cases.size(), 1u);
    EXPECT_TRUE(a502.cases[0].cond.empty());
    ASSERT_EQ(a502.cases[0].fields.size(), 2u);
    const auto& tmp = a502.cases[0].fields[1];
    EXPECT_EQ(tmp.name, "Temperature");
    EXPECT_EQ(tmp.short_, "TMP");
    EXPECT_EQ(std::tuple(tmp.off, tmp.size, tmp.unit), std::tuple(16, 8, "°C"));
    // The range runs downwards: raw 255 stands for -40 °C and raw 0 for 0 °C. Swapping the ends
    // into ascending order would turn the scale round. The range can also be absent, and an absent
    // one is unequal to this pair, so the check covers its presence too.
    EXPECT_EQ(tmp.range, (Pair{255.0, 0.0}));
    EXPECT_EQ(tmp.scale, (Pair{-40.0, 0.0}));

    const auto& a504 = must("A5-04-01").cases[0];
    const auto* hum = field_named(a504, "Humidity");
    const auto* tmp4 = field_named(a504, "Temperature");
    const auto* tsn = field_named(a504, "T-Sensor");
    // The fields are dereferenced right after this, so a missing one has to end the test here.
    ASSERT_TRUE(hum && tmp4 && tsn);
    EXPECT_EQ(std::tuple(hum->short_, hum->off, hum->size, hum->unit), std::tuple("HUM", 8, 8, "%"));
    EXPECT_EQ(std::tuple(*hum->range, *hum->scale), std::tuple(Pair{0, 250}, Pair{0, 100}));
    EXPECT_EQ(std::tuple(tmp4->short_, tmp4->off, tmp4->size, tmp4->unit), std::tuple("TMP", 16, 8, "°C"));
    EXPECT_EQ(std::tuple(*tmp4->range, *tmp4->scale), std::tuple(Pair{0, 250}, Pair{0, 40}));
    EXPECT_EQ(std::tuple(tsn->short_, tsn->off, tsn->size), std::tuple("TSN", 30, 1));
    EXPECT_EQ(item_texts(*tsn), (std::vector<std::string>{"not available", "available"}));

    const auto& f602 = must("F6-02-01");
    ASSERT_EQ(f602.cases.size(), 2u);
    // Flattens the conditions into tuples, so that one comparison covers their number, order and
    // every member.
    auto conds = [](const eep_db::Case& c) {
        std::vector<std::tuple<bool, int, int, std::uint64_t>> out;
        for (const auto& k : c.cond) out.emplace_back(k.status, k.off, k.size, k.value);
        return out;
    };
    auto names = [](const eep_db::Case& c) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& f : c.fields) out.emplace_back(f.name, f.short_);
        return out;
    };
    using Conds = std::vector<std::tuple<bool, int, int, std::uint64_t>>;
    using Names = std::vector<std::pair<std::string, std::string>>;
    // Both cases ask for status bit 2 to be set and differ only in bit 3. Status 0x30 therefore
    // selects the first case, 0x20 the second, and 0x00 neither.
    EXPECT_EQ(conds(f602.cases[0]), (Conds{{true, 2, 1, 1}, {true, 3, 1, 1}}));
    EXPECT_EQ(names(f602.cases[0]), (Names{{"T21", ""}, {"NU", ""}, {"Rocker 1st action", "R1"}, {"Energy Bow", "EB"},
                                           {"Rocker 2nd action", "R2"}, {"2nd Action", "SA"}}));
    EXPECT_EQ(std::tuple(f602.cases[0].fields[2].off, f602.cases[0].fields[2].size), std::tuple(0, 3));
    EXPECT_EQ(f602.cases[0].fields[2].items.size(), 4u);
    EXPECT_EQ(item_texts(f602.cases[0].fields[3]), (std::vector<std::string>{"released", "pressed"}));
    EXPECT_EQ(conds(f602.cases[1]), (Conds{{true, 2, 1, 1}, {true, 3, 1, 0}}));
    const auto* buttons = field_named(f602.cases[1], "Number of buttons pressed simultaneously (other bit combinations are not valid)");
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->short_, "R1");
    // Only some raw values have a text. Raw 1 has none, which is why ProfileExamples expects the
    // plain number 1.0 for this field.
    EXPECT_EQ(item_texts(*buttons), (std::vector<std::string>{"no button", "3 or 4 buttons"}));

    const auto& d5 = must("D5-00-01");
    EXPECT_EQ(d5.title, "Single Input Contact");
    EXPECT_EQ(names(d5.cases[0]), (Names{{"Contact", "CO"}, {"Learn Button", "LRN"}}));
    // The contact is the lowest bit of the byte and the learn button the fourth from the bottom,
    // so 0x09 sets both.
    EXPECT_EQ(std::tuple(d5.cases[0].fields[0].off, d5.cases[0].fields[1].off), std::tuple(7, 4));
    EXPECT_EQ(item_texts(d5.cases[0].fields[0]), (std::vector<std::string>{"open", "closed"}));
    EXPECT_EQ(item_texts(d5.cases[0].fields[1]), (std::vector<std::string>{"pressed", "not pressed"}));

    const auto& geo = must("A5-13-06");
    EXPECT_EQ(geo.title, "Geographic Position Exchange");
    const auto* lat_msb = field_named(geo.cases[0], "Latitude(MSB)");
    const auto* lat_lsb = field_named(geo.cases[0], "Latitude(LSB)");
    const auto* lot_msb = field_named(geo.cases[0], "Longitude(MSB)");
    const auto* lot_lsb = field_named(geo.cases[0], "Longitude(LSB)");
    ASSERT_TRUE(lat_msb && lat_lsb && lot_msb && lot_lsb);
    // The unit of the upper half names the other half instead of a measure. The decoder must not
    // pass it on; the joined value takes its degree sign from the lower half.
    EXPECT_EQ(std::tuple(lat_msb->off, lat_msb->size, lat_msb->unit), std::tuple(0, 4, "LAT(LSB)"));
    EXPECT_EQ(lot_msb->unit, "LOT(LSB)");
    EXPECT_EQ(std::tuple(lat_lsb->off, lat_lsb->size, lat_lsb->unit), std::tuple(8, 8, "°"));
    // The lower half is only 8 bits wide, yet its range ends at 4095. That is the range of the
    // joined 12-bit value, 4 bits from the upper half and 8 from this one, so it cannot be applied
    // to the half alone.
    EXPECT_EQ(std::tuple(*lat_lsb->range, *lat_lsb->scale), std::tuple(Pair{0, 4095}, Pair{-90, 90}));
    EXPECT_EQ(*lot_lsb->scale, (Pair{-180, 180}));

    // An item that covers a range of raw values and scales them itself, with the unit it brings
    // along.
    struct ScaledItem {
        const char* eep;
        const char* field;
        Pair range, scale;
        const char* unit;
    };
    for (const ScaledItem& s : {ScaledItem{"A5-20-04", "Room Temperature OR Failure Code", {0, 255}, {10, 30}, "°C"},
                                ScaledItem{"D2-14-06", "CO2", {0, 250}, {0, 2000}, "ppm"}}) {
        // The search does not stop at the first hit, so the last scaled item found in any case is
        // the one compared.
        const eep_db::Item* found = nullptr;
        for (const auto& c : must(s.eep).cases)
            if (const auto* f = field_named(c, s.field))
                for (const auto& i : f->items)
                    if (i.scale) found = &i;
        ASSERT_TRUE(found) << s.eep;
        // The text is empty because such an item yields a number, not a label.
        EXPECT_EQ(std::tuple(*found->range, *found->scale, found->unit, found->text), std::tuple(s.range, s.scale, s.unit, ""));
    }
}

// Surrounding white space and letter case do not matter for a lookup, but the digits do: A5-02-1
// is not padded to A5-02-01, and a trailing dash is not ignored. Blank input finds nothing, just
// like a well-formed code that is not in the document.
TEST(EepDb, Lookup) {
    const struct {
        const char* code;
        const char* found;
    } cases[] = {{" a5-02-01 ", "A5-02-01"}, {"\tf6-10-01\n", "F6-10-01"}, {"A5-02-1", nullptr},
                 {"A5-02-01-", nullptr},     {"", nullptr},               {" \t ", nullptr}, {"A5-99-01", nullptr}};
    for (const auto& c : cases) {
        const eep_db::Profile* p = eep_db::profile(c.code);
        if (c.found) {
            ASSERT_TRUE(p) << c.code;
            EXPECT_EQ(p->eep, c.found);
        } else {
            EXPECT_FALSE(p) << c.code;
        }
    }
    auto codes = [](std::uint8_t rorg) {
        std::vector<std::string> out;
        for (const auto& p : eep_db::profiles(rorg)) out.push_back(p.eep);
        return out;
    };
    EXPECT_EQ(codes(0xD5), std::vector<std::string>{"D5-00-01"});
    // A number without profiles gives an empty sequence, not an error.
    EXPECT_TRUE(codes(0xD4).empty());
    auto f6 = codes(0xF6);
    ASSERT_EQ(f6.size(), 14u);
    EXPECT_EQ(f6.front(), "F6-01-01");
    EXPECT_EQ(f6.back(), "F6-10-01");
    EXPECT_TRUE(std::is_sorted(f6.begin(), f6.end()));
}

// Several threads ask for the database at once and must all get the same object.
TEST(EepDb, FirstUseFromManyThreads) {
    std::vector<const eep_db::Db*> seen(4);
    std::vector<std::thread> threads;
    // The vector already has its full size, and each thread writes only its own element, so no
    // lock is needed. The index is captured by value because the loop variable changes while the
    // threads run.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &eep_db::db(); });
    // All threads must be joined before the results are read, and a thread that is still joinable
    // when destroyed would end the program.
    for (auto& t : threads) t.join();
    for (const auto* db : seen) EXPECT_EQ(db, &eep_db::db());
}

// Covers what the reader of the document accepts and what it refuses. Optional keys get defaults,
// unknown keys are passed over, and any breach of the rules discards the whole document, not just
// the faulty profile.
TEST(EepDb, DocumentRules) {
    // The smallest document used here, with optional keys such as the condition, short name, unit
    // and items left out. The variants below each differ from it in one place, so a rejection can
    // be traced to a single rule. The number 165 is 0xA5 in decimal, as JSON has no hex.
    const std::string good =
        R"({"version":"9","profiles":[{"eep":"A5-02-01","rorg":165,"func":2,"type":1,"title":"T","func_title":"F",)"
        R"("cases":[{"fields":[{"name":"N","off":3,"size":2}]}]}]})";
    auto db = eep_db::read_db(good);
    ASSERT_EQ(db.profiles.size(), 1u);
    const auto& c = db.profiles[0].cases.at(0);
    EXPECT_TRUE(c.cond.empty());
    const auto& f = c.fields.at(0);
    // A field that gives only name, offset and size is a data field with an empty short name and
    // unit.
    EXPECT_EQ(std::tuple(f.name, f.short_, f.status, f.off, f.size, f.unit), std::tuple("N", "", false, 3, 2, ""));
    EXPECT_FALSE(f.range);
    EXPECT_FALSE(f.scale);
    EXPECT_TRUE(f.items.empty());

    // Replaces the first occurrence in a fresh copy, so the variants do not affect each other. The
    // searched text must occur in the good document; otherwise the replacement throws and the test
    // fails instead of passing with an unchanged text.
    auto with = [&](std::string_view from, std::string_view to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // An extra key reads as if absent; null pairs count as absent.
    auto extra = eep_db::read_db(with(R"("off":3)", R"("off":3,"comment":"x","range":null)"));
    ASSERT_EQ(extra.profiles.size(), 1u);
    EXPECT_FALSE(extra.profiles[0].cases[0].fields[0].range);

    const std::string broken[] = {
        with(R"("off":3,)", ""),                    // field without offset
        with(R"("off":3)", R"("off":3,"off":4)"),  // key given twice
        with(R"("rorg":165)", R"("rorg":256)"),    // out of range
        with(R"("size":2)", R"("size":2.5)"),      // not an integer
        with(R"("title":"T",)", ""),                // missing required key
        with(R"("name":"N")", R"("name":"N","range":[1])"),  // pair of one
        good.substr(0, good.size() - 1),            // not JSON
    };
    for (const auto& text : broken) {
        auto empty = eep_db::read_db(text);
        // An empty version and an empty profile list are how the reader reports failure, without
        // an exception. The first profile must not survive even when the error comes after parts
        // that read well.
        EXPECT_TRUE(empty.version.empty()) << text;
        EXPECT_TRUE(empty.profiles.empty()) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Decoding

namespace {

// The compared part of a data point, with a defaulted equality that goes member by member. Numbers
// are compared exactly, so an expected value has to be the very same double that the decoder
// computes.
struct Point {
    std::string name, short_, unit;
    Value value;
    std::uint64_t raw;
    bool operator==(const Point&) const = default;
};

// Copies the points in the order the decoder returned them; a change in that order fails the
// comparisons.
std::vector<Point> points(const std::vector<eep_db::Datapoint>& dps) {
    std::vector<Point> out;
    for (const auto& d : dps) out.push_back({d.name, d.short_, d.unit, d.value, d.raw});
    return out;
}

// Decodes with a profile from the document. An unknown code throws through must() instead of
// giving an empty list, which some tests expect as a valid result.
std::vector<Point> decode(std::string_view code, std::vector<std::uint8_t> data, std::uint8_t status) {
    return points(eep_db::decode_profile(must(code), data, status));
}

// Builds a data field by hand. Left-out range and scale stay absent, which is not the same as a
// pair of zeros: the decoder treats a field with only one of the two differently from one with
// both.
eep_db::Field fld(std::string name, std::uint16_t off, std::uint16_t size, std::string unit = {},
                  eep_db::Pair range = {}, eep_db::Pair scale = {}, std::vector<eep_db::Item> items = {}) {
    eep_db::Field f;
    f.name = std::move(name);
    f.off = off;
    f.size = size;
    f.unit = std::move(unit);
    f.range = range;
    f.scale = scale;
    f.items = std::move(items);
    return f;
}

// An item for exactly one raw value; it gets no range and no scale.
eep_db::Item value_item(std::uint64_t v, std::string text) {
    eep_db::Item i;
    i.value = v;
    i.text = std::move(text);
    return i;
}

// An item for a span of raw values. The range is required here, while the scale may be absent, in
// which case the item only gives its text.
eep_db::Item range_item(Pair range, eep_db::Pair scale, std::string unit, std::string text) {
    eep_db::Item i;
    i.range = range;
    i.scale = scale;
    i.unit = std::move(unit);
    i.text = std::move(text);
    return i;
}

// Code and title keep their defaults, so what the decoder returns for such a profile has to come
// from its cases.
eep_db::Profile profile_of(std::vector<eep_db::Case> cases) {
    eep_db::Profile p;
    p.cases = std::move(cases);
    return p;
}

// A one-case profile of `fields` and what it reads from `data`.
struct FieldCase {
    const char* name;
    std::vector<eep_db::Field> fields;
    std::vector<std::uint8_t> data;
    std::vector<Point> expected;
};

void expect_decoded(std::span<const FieldCase> cases) {
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case has no condition, so it applies to any data, and the status can stay 0.
        auto p = profile_of({eep_db::Case{{}, c.fields}});
        EXPECT_EQ(points(eep_db::decode_profile(p, c.data, 0)), c.expected);
    }
}
}  // namespace

// Whole telegrams against profiles of the document. For the first one, raw 128 in the range 255 to
// 0 lies 127/255 of the way along, and -40 + 40 * 127/255 gives about -20.08 °C. For the position,
// the upper half 8 and the lower half 0 join to 8 * 256 = 2048, and -90 + 180 * 2048/4095 gives
// about 0.022°.
TEST(EepDecode, ProfileExamples) {
    // The texts are taken from the document, so this test checks that the decoder picks the right
    // item, not how it is worded. Data 0x30 starts with the bits 001, hence item 1 for the first
    // action.
    const std::string r1 = must("F6-02-01").cases[0].fields[2].items[1].text;
    const std::string r0 = must("F6-02-01").cases[0].fields[2].items[0].text;
    const struct {
        const char* eep;
        std::vector<std::uint8_t> data;
        std::uint8_t status;
        std::vector<Point> expected;
    } cases[] = {
        {"A5-02-01", {0x00, 0x00, 0x80, 0x08}, 0x00,
         {{"LRN Bit", "LRNB", "", "Data telegram", 1}, {"Temperature", "TMP", "°C", -20.07843137254902, 128}}},
        {"F6-02-01", {0x30}, 0x30,
         {{"T21", "", "", 1.0, 1}, {"NU", "", "", 1.0, 1}, {"Rocker 1st action", "R1", "", r1, 1},
          {"Energy Bow", "EB", "", "pressed", 1}, {"Rocker 2nd action", "R2", "", r0, 0},
          {"2nd Action", "SA", "", "No 2nd action", 0}}},
        {"F6-02-01", {0x30}, 0x20,
         {{"T21", "", "", 1.0, 1}, {"NU", "", "", 0.0, 0},
          {"Number of buttons pressed simultaneously (other bit combinations are not valid)", "R1", "", 1.0, 1},
          {"Energy Bow", "EB", "", "pressed", 1}}},
        {"F6-02-01", {0x30}, 0x00, {}},
        {"A5-13-06", {0x80, 0x00, 0x00, 0x00}, 0x00,
         {{"LRN Bit", "LRNB", "", "Teach-in telegram", 0}, {"Latitude", "LAT", "°", 0.021978021978029005, 2048},
          {"Longitude", "LOT", "°", -180.0, 0}, {"Identifier", "ID", "", 0.0, 0}}},
        {"D5-00-01", {0x09}, 0x00, {{"Contact", "CO", "", "closed", 1}, {"Learn Button", "LRN", "", "not pressed", 1}}},
        // Too short for the temperature: only the fields inside the data remain.
        {"A5-02-01", {0x00, 0x00}, 0x00, {}},
        {"A5-04-01", {0x00, 0x7D, 0x80}, 0x00, {{"Humidity", "HUM", "%", 50.0, 125}, {"Temperature", "TMP", "°C", 20.48, 128}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.eep) + " status " + std::to_string(c.status));
        EXPECT_EQ(decode(c.eep, c.data, c.status), c.expected);
    }
}

TEST(EepDecode, ProfilesWithoutConditionsUseTheFirstCase) {
    for (const auto& p : eep_db::profiles(0xD2)) {
        if (p.func != 0x01) continue;
        ASSERT_GT(p.cases.size(), 1u) << p.eep;
        // 16 bytes are more than the 112 bits that any data field in the document may reach, so no
        // field drops out for lack of data.
        std::vector<std::uint8_t> data(16, 0x5A);
        auto got = eep_db::decode_profile(p, data, 0);
        ASSERT_FALSE(got.empty()) << p.eep;
        EXPECT_EQ(got[0].name, p.cases[0].fields[0].name) << p.eep;
    }
}

// Turns one raw number into a value and a unit, one rule per row. A range needs both a scale and
// two different ends; otherwise the raw number comes back with the field's unit, which also avoids
// a division by zero for the range 5 to 5. An exact item wins over a range item even when listed
// later: raw 6 fits both and gives the empty text. A scaled item turns 125 of 0 to 250 into 1000
// of 0 to 2000, and uses the field's unit only if it has none.
TEST(EepDecode, FieldValue) {
    const struct {
        const char* name;
        eep_db::Field field;
        std::uint64_t raw;
        Value value;
        std::string unit;
    } cases[] = {
        {"linear", fld("F", 0, 8, "°C", Pair{0, 250}, Pair{0, 40}), 125, 20.0, "°C"},
        {"descending, not clamped", fld("F", 0, 8, "%", Pair{255, 0}, Pair{0, 100}), 255, 0.0, "%"},
        {"empty range falls through", fld("F", 0, 8, "V", Pair{5, 5}, Pair{0, 1}), 5, 5.0, "V"},
        {"item value before item range", fld("F", 0, 8, "u", {}, {}, {range_item({0, 9}, {}, "", "low"), value_item(6, "")}), 6, "", ""},
        {"item range with scale", fld("F", 0, 8, "u", {}, {}, {range_item({0, 250}, Pair{0, 2000}, "ppm", "")}), 125, 1000.0, "ppm"},
        {"item range with scale, unit of the field", fld("F", 0, 8, "lx", {}, {}, {range_item({10, 0}, Pair{0, 1}, "", "")}), 5, 0.5, "lx"},
        {"item range without scale", fld("F", 0, 8, "u", {}, {}, {range_item({251, 254}, {}, "", "reserved")}), 251, "reserved", ""},
        {"no item matches", fld("F", 0, 8, "u", {}, {}, {value_item(1, "one")}), 2, 2.0, "u"},
        {"range without scale", fld("F", 0, 8, "s", Pair{0, 100}), 42, 42.0, "s"},
        {"scale without range", fld("F", 0, 8, "s", {}, Pair{0, 100}), 42, 42.0, "s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [value, unit] = eep_db::field_value(c.field, c.raw);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(unit, c.unit);
    }
}

// Splits the marker for the upper or lower half off a name. The marker may be in either case and
// be set off by brackets, spaces, a dash or an underscore, and punctuation after it is dropped
// too. No result means no such half: the marker is missing, it is the other one, or nothing would
// be left as a name.
TEST(EepDecode, SplitBase) {
    const struct {
        const char* text;
        bool lsb;
        std::optional<std::string> base;
    } cases[] = {
        {"Latitude(MSB)", false, "Latitude"},
        {"SRA (MSB)", false, "SRA"},
        {"MC-MSB", false, "MC"},
        {"MD_LSB", true, "MD"},
        {"Measurement delta to be reported (LSB)", true, "Measurement delta to be reported"},
        {"Counter msb, ", false, "Counter"},
        {"MSB", false, std::nullopt},
        {"(MSB) -", false, std::nullopt},
        {"Latitude(MSB)", true, std::nullopt},
        {"Value", false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(eep_db::split_base(c.text, c.lsb), c.base) << c.text;
}

// Two halves become one value when their names share a base and both lie in the same place, data
// or status. In the first row 0x01 and 0x02 join to 1 * 256 + 2 = 258, although the lower half is
// listed first. If the lower half is cut off, the upper one is reported alone under its full name;
// if the upper one is cut off, nothing is reported, as the lower part alone would mislead. The
// last row shows why the raw number is kept: near 2^64 a double cannot hold the final 1.
TEST(EepDecode, Pairs) {
    // Works on a copy of the field, so the call can be nested inside a list of fields.
    auto with_short = [](eep_db::Field f, std::string s) {
        f.short_ = std::move(s);
        return f;
    };
    auto in_status = [](eep_db::Field f) {
        f.status = true;
        return f;
    };
    const FieldCase cases[] = {
        {"scale without range spans the joined width",
         {fld("Val LSB", 8, 8, "unit (LSB)"), fld("Val MSB", 0, 8, "kWh", {}, Pair{0, 65535})}, {0x01, 0x02},
         {{"Val", "", "kWh", 258.0, 258}}},
        {"items of the MSB half when the LSB has none",
         {with_short(fld("Mode(MSB)", 0, 4, "", {}, {}, {value_item(0x12, "twelve")}), "MO(MSB)"), fld("Mode(LSB)", 4, 4)},
         {0x12}, {{"Mode", "MO", "", "twelve", 0x12}}},
        {"unit naming a half is left out", {fld("A msb", 0, 4, "B(LSB)"), fld("A lsb", 4, 4, "msb part")}, {0x21},
         {{"A", "", "", 33.0, 0x21}}},
        {"LSB beyond the data: the MSB half alone", {fld("X (MSB)", 0, 8, "m"), fld("X (LSB)", 8, 8)}, {0x07},
         {{"X (MSB)", "", "m", 7.0, 7}}},
        {"MSB beyond the data: nothing", {fld("X (MSB)", 8, 8), fld("X (LSB)", 0, 8)}, {0x07}, {}},
        {"only short names differ: not joined",
         {with_short(fld("Value", 0, 4), "VA (MSB)"), with_short(fld("Value", 4, 4), "VA (LSB)")}, {0x21},
         {{"Value", "VA (MSB)", "", 2.0, 2}, {"Value", "VA (LSB)", "", 1.0, 1}}},
        {"halves from status and data are not joined", {in_status(fld("S MSB", 0, 1)), fld("S LSB", 0, 1)}, {0x80},
         {{"S MSB", "", "", 0.0, 0}, {"S LSB", "", "", 1.0, 1}}},
        {"unreadable widths are skipped",
         {fld("zero", 0, 0), fld("wide", 0, 65), fld("past", 4, 8), fld("ok", 0, 4)}, {0xA5}, {{"ok", "", "", 10.0, 10}}},
        {"64 bits", {fld("all", 0, 64)}, {0xFF, 0, 0, 0, 0, 0, 0, 0x01}, {{"all", "", "", 18374686479671623680.0 + 1, 0xFF00000000000001}}},
    };
    // Each row runs as a case of its own without conditions, so only the joining and the width
    // limits decide the result.
    expect_decoded(cases);
}

// The first case whose conditions all hold is taken, so an unconditional case belongs at the end
// of the list, where it serves as a fallback.
TEST(EepDecode, CaseChoice) {
    auto cond = [](bool status, std::uint16_t off, std::uint16_t size, std::uint64_t value) {
        return eep_db::Cond{status, off, size, value};
    };
    // Two bits from offset 7 reach past the 8 bits of the status byte. Such a condition does not
    // hold, even though the status is 0 and the wanted value is 0 as well.
    const eep_db::Case beyond_status{{cond(true, 7, 2, 0)}, {fld("never", 0, 8)}};
    const eep_db::Case nibble{{cond(false, 4, 4, 0x3)}, {fld("nibble", 0, 4)}};
    const eep_db::Case fallback{{}, {fld("any", 0, 8)}};
    const auto p = profile_of({beyond_status, nibble, fallback});
    // The low nibble of 0x13 is 3 and selects the second case, whose field then reads the high
    // nibble, 1. With 0x14 the condition fails and the fallback reads the whole byte, 20.
    EXPECT_EQ(points(eep_db::decode_profile(p, std::vector<std::uint8_t>{0x13}, 0)), (std::vector<Point>{{"nibble", "", "", 1.0, 1}}));
    EXPECT_EQ(points(eep_db::decode_profile(p, std::vector<std::uint8_t>{0x14}, 0)), (std::vector<Point>{{"any", "", "", 20.0, 20}}));
    // Without data the nibble cannot be read, so its condition fails too. When no case is left, or
    // the profile has none, the result is an empty list.
    EXPECT_TRUE(eep_db::decode_profile(profile_of({beyond_status, nibble}), std::vector<std::uint8_t>{}, 0).empty());
    EXPECT_TRUE(eep_db::decode_profile(profile_of({}), std::vector<std::uint8_t>{1}, 0).empty());
}

// Meter readings and current clamps carry a divisor field ("x/1" … "x/1000") that scales the
// numbers of their case: the telegrams below are laid out as such devices send them.
TEST(EepDecode, DivisorScalesTheValuesOfItsCase) {
    // The data points of a meter telegram (A5-12): reading (in the unit its data type gives),
    // tariff or channel, data type, divisor; the gas meter's profile writes its names in lower case.
    auto meter = [](const char* meter_name, Point second, double reading, std::string unit, std::uint64_t raw, bool current,
                    unsigned div) {
        // Tells the two spellings apart by the first letter of the name passed in, so the callers
        // need no further flag.
        const bool lower = meter_name[0] == 'm';
        // Indexed by the raw divisor, which must be between 0 and 3; the raw number is thus the
        // power of ten.
        const char* const divisors[] = {"x/1", "x/10", "x/100", "x/1000"};
        // Follows the order of the fields in the profile, not their order in the telegram, as the
        // whole list is compared. Raw numbers remain undivided, so a reading of 12345.6 still
        // shows 123456.
        return std::vector<Point>{
            {"LRN Bit", "LRNB", "", std::string("Data telegram"), 1},
            {std::string(meter_name) + " reading", "MR", std::move(unit), reading, raw},
            std::move(second),
            {lower ? "data type (unit)" : "Data type (unit)", "DT", "", current ? "Current value" : "Cumulative value", current},
            {lower ? "divisor (scale)" : "Divisor (scale)", "DIV", "", divisors[div], div}};
    };
    // In the meter rows the first three bytes are the reading and the last one holds the rest.
    // 0x3F, for example, splits into tariff 3, a set learn bit, data type 1 and divisor 3, so
    // 0x0005DC = 1500 becomes 1.5 W. The clamps pack 12 bits per channel: the bytes 00 90 7B hold
    // 0x009 and 0x07B, which are 9 and 123, or 0.9 A and 12.3 A in tenths.
    const struct {
        const char* eep;
        std::vector<std::uint8_t> data;
        std::vector<Point> expected;
    } cases[] = {
        // Current clamp, three channels of 0.9 A, 12.3 A and 0 A in tenths.
        {"D2-32-02", {0x40, 0x00, 0x90, 0x7B, 0x00, 0x00},
         {{"Power Fail", "PF", "", "False", 0}, {"Divisor", "DIV", "", "x/10", 1}, {"Channel 1", "CH1", "A", 0.9, 9},
          {"Channel 2", "CH2", "A", 12.3, 123}, {"Channel 3", "CH3", "A", 0.0, 0}}},
        // The same clamp in whole amperes, with a power failure.
        {"D2-32-00", {0x80, 0x01, 0x90},
         {{"Power Fail", "PF", "", "True", 1}, {"Divisor", "DIV", "", "x/1", 0}, {"Channel 1", "CH1", "A", 25.0, 25}}},
        {"D2-32-01", {0x40, 0xFF, 0xFF, 0xFF},
         {{"Power Fail", "PF", "", "False", 0}, {"Divisor", "DIV", "", "x/10", 1}, {"Channel 1", "CH1", "A", 409.5, 4095},
          {"Channel 2", "CH2", "A", 409.5, 4095}}},
        // Electricity meter: 12,345.6 kWh cumulative in tenths, tariff 0; the tariff keeps its value.
        {"A5-12-01", {0x01, 0xE2, 0x40, 0x09}, meter("Meter", {"Tariff info", "TI", "1", 0.0, 0}, 12345.6, "kWh", 123456, false, 1)},
        // The same meter reporting its current value of 1.5 in thousandths, tariff 3.
        {"A5-12-01", {0x00, 0x05, 0xDC, 0x3F}, meter("Meter", {"Tariff info", "TI", "1", 3.0, 3}, 1.5, "W", 1500, true, 3)},
        // Gas meter (names in lower case in the profile) in hundredths, tariff 2.
        {"A5-12-02", {0x00, 0x12, 0x67, 0x2A}, meter("meter", {"Tariff info", "TI", "1", 2.0, 2}, 47.11, "m³", 4711, false, 2)},
        // Water meter in whole units.
        {"A5-12-03", {0x00, 0x00, 0x2A, 0x08}, meter("Meter", {"Tariff info", "TI", "1", 0.0, 0}, 42.0, "m³", 42, false, 0)},
        // Counter and 16-channel current meter: the channel number is not divided.
        {"A5-12-00", {0x00, 0x30, 0x39, 0x5A},
         meter("Meter", {"Measurement channel", "CH", "1", 5.0, 5}, 123.45, "", 12345, false, 2)},
        {"A5-12-10", {0x00, 0x03, 0xE8, 0xFF}, meter("Meter", {"Measurement channel", "CH", "", 15.0, 15}, 1.0, "W", 1000, true, 3)},
        // Cut short before the divisor and the data type: the reading stays as sent, without a unit.
        {"A5-12-01", {0x01, 0xE2, 0x40}, {{"Meter reading", "MR", "", 123456.0, 123456}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eep);
        EXPECT_EQ(decode(c.eep, c.data, 0), c.expected);
    }

    // The profiles with a divisor field, read from the document: exactly the ones above.
    std::vector<std::string> with_divisor;
    // A divisor field is recognised here by the text of its first item. The code is added once per
    // such field, so the exact list also shows that no profile has two of them. A new profile with
    // a divisor fails this check and needs a row above.
    for (const auto& p : eep_db::db().profiles)
        for (const auto& c : p.cases)
            for (const auto& f : c.fields)
                if (!f.items.empty() && f.items.front().text.starts_with("x/")) with_divisor.push_back(p.eep);
    EXPECT_EQ(with_divisor, (std::vector<std::string>{"A5-12-00", "A5-12-01", "A5-12-02", "A5-12-03", "A5-12-10",
                                                      "D2-32-00", "D2-32-01", "D2-32-02"}));
}

// Units and factors that the profiles give in words, on telegrams read from whole ESP3 frames as a
// stick sends them: the meter's data type chooses kWh or W, the gas sensors' unit fields choose
// theirs and their scale multiplier multiplies, and an actuator's output value between its items 0
// (off) and 127 (not valid) is a percentage.
TEST(EepDecode, UnitsAndFactorsTheProfilesGiveInWords) {
    // One data point is looked at per row. In the gas rows the low two bits of the last byte
    // select the factor: 0x08 gives 0.01 and 0x0B gives 10, applied to 0x01F4 = 500. In 0x0D the
    // bit above them is set as well and selects micrograms, while in 0x0A it is clear and the unit
    // is ppb. An output value of 110 matches no item and lies above 100, so it stays a bare number
    // without the percent sign.
    const struct {
        const char* name;
        const char* eep;
        std::uint8_t rorg;
        razad_test::Bytes user;
        const char* short_;  // of the data point looked at
        Value value;
        std::string unit;
    } cases[] = {
        {"meter, cumulative in tenths", "A5-12-01", 0xA5, {0x00, 0x30, 0x39, 0x09}, "MR", 1234.5, "kWh"},
        {"meter, current value", "A5-12-01", 0xA5, {0x00, 0x30, 0x39, 0x0C}, "MR", 12345.0, "W"},
        {"water meter, current value", "A5-12-03", 0xA5, {0x00, 0x00, 0x07, 0x0C}, "MR", 7.0, "l/s"},
        {"VOC times 0.01", "A5-09-05", 0xA5, {0x01, 0xF4, 0x00, 0x08}, "Conc", 500 * 0.01, "ppb"},
        {"VOC times 10", "A5-09-05", 0xA5, {0x01, 0xF4, 0x00, 0x0B}, "Conc", 5000.0, "ppb"},
        {"VOC in micrograms, times 0.1", "A5-09-0C", 0xA5, {0x00, 0x64, 0x01, 0x0D}, "Conc", 100 * 0.1, "µg/m³"},
        {"VOC in ppb, times 1", "A5-09-0C", 0xA5, {0x00, 0x64, 0x01, 0x0A}, "Conc", 100.0, "ppb"},
        {"radioactivity in cpm, times 10", "A5-09-0B", 0xA5, {0xF0, 0xFF, 0xFF, 0x4A}, "Ract", 65530.0, "cpm"},
        {"radioactivity: the supply voltage keeps its scale", "A5-09-0B", 0xA5, {0xF0, 0xFF, 0xFF, 0x4A}, "SV", 5.0, "V"},
        {"actuator at 50 %", "D2-01-12", 0xD2, {0x04, 0x00, 0x32}, "OV", 50.0, "%"},
        {"actuator at 100 %", "D2-01-00", 0xD2, {0x04, 0x00, 0x64}, "OV", 100.0, "%"},
        {"actuator off", "D2-01-12", 0xD2, {0x04, 0x00, 0x00}, "OV", "Output value 0% or OFF", ""},
        {"actuator without a valid value", "D2-01-12", 0xD2, {0x04, 0x00, 0x7F}, "OV", "Output value not valid / not applicable", ""},
        {"actuator beyond 100", "D2-01-12", 0xD2, {0x04, 0x00, 0x6E}, "OV", 110.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser per row, so bytes left over from one frame cannot affect the next.
        razad_shared::esp3::Esp3Parser parser;
        const auto telegrams = parser.feed(razad_test::erp1_frame(c.rorg, c.user, 0x0180A1B2, 0x00));
        // The first telegram is used below, so the test has to stop here if the frame gave none.
        ASSERT_EQ(telegrams.size(), 1u);
        const auto points = eep_db::decode_profile(must(c.eep), telegrams[0].data, telegrams[0].status);
        // Searches by short name and takes the first match. The end iterator means that the
        // decoder left the point out, so it is checked before the value is read.
        const auto at = std::find_if(points.begin(), points.end(), [&](const eep_db::Datapoint& d) { return d.short_ == c.short_; });
        ASSERT_NE(at, points.end());
        EXPECT_EQ(at->value, c.value);
        EXPECT_EQ(at->unit, c.unit);
    }
}

// Hand-built cases for when a divisor applies. It works on the whole case whatever the field
// order, so 5 becomes 0.5 even though the divisor comes second. It leaves alone a value that has
// its own scale, such as 125 turned into 20 °C, and a plain number with neither range nor unit. A
// pair is divided after joining: 258 gives 25.8, whereas dividing twice would give 2.58.
TEST(EepDecode, DivisorRules) {
    // Names only raw 0 and 1. Read as a 2-bit field, 0x80 gives raw 2, which has no item and
    // therefore no divisor to apply.
    const std::vector<eep_db::Item> tenths{value_item(0, "x/1"), value_item(1, "x/10")};
    // Sits in the highest bit of the first byte, so 0x80 selects x/10 and leaves the following
    // bytes free for the values.
    const auto div = fld("Divisor", 0, 1, "", {}, {}, tenths);
    const FieldCase cases[] = {
        {"a divisor after the value scales it as well", {fld("V", 8, 8, "W", Pair{0, 255}), div}, {0x80, 0x05},
         {{"V", "", "W", 0.5, 5}, {"Divisor", "", "", "x/10", 1}}},
        {"fields with a scale of their own keep it",
         {div, fld("T", 8, 8, "°C", Pair{0, 250}, Pair{0, 40}), fld("N", 8, 8)}, {0x80, 0x7D},
         {{"Divisor", "", "", "x/10", 1}, {"T", "", "°C", 20.0, 125}, {"N", "", "", 125.0, 125}}},
        {"a raw value no item names: not divided",
         {fld("Divisor", 0, 2, "", {}, {}, tenths), fld("V", 8, 8, "A", Pair{0, 255})}, {0x80, 0x05},
         {{"Divisor", "", "", 2.0, 2}, {"V", "", "A", 5.0, 5}}},
        {"items that are not all divisors make no divisor",
         {fld("Mode", 0, 1, "", {}, {}, {value_item(0, "x/1"), value_item(1, "auto")}), fld("V", 8, 8, "A", Pair{0, 255})},
         {0x80, 0x05}, {{"Mode", "", "", "auto", 1}, {"V", "", "A", 5.0, 5}}},
        {"a joined pair is divided once",
         {div, fld("E (MSB)", 8, 8), fld("E (LSB)", 16, 8, "kWh", Pair{0, 65535})}, {0x80, 0x01, 0x02},
         {{"Divisor", "", "", "x/10", 1}, {"E", "", "kWh", 25.8, 258}}},
    };
    expect_decoded(cases);
}
