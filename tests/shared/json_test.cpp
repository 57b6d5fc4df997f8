/*
 * Checks the JSON reader and writer on small records, mostly by comparing whole output texts and
 * whole error texts. A record lists its members in json_fields, and that one list drives writing,
 * reading an object by key and reading an array by position. Flags on a field decide which keys
 * may be missing and which values are left out of the output. Some records add a hook, such as an
 * array form that counts its elements or a reader that goes through a wider record. The last test
 * reads texts of about 20 MB and then small ones, because calls on a thread share its parser.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/json_value.h"

namespace json = razad_shared::json;

namespace {

enum class Colour { Red, Green, Blue };
// The position of a name is the value of its enumerator, so the order here must follow Colour:
// Blue is 2 and is written as "blue". Error texts list the names in this order too.
constexpr auto json_names(Colour) { return std::array<std::string_view, 3>{"red", "green", "blue"}; }

struct Inner {
    std::string name;
    std::uint32_t count = 0;
    bool operator==(const Inner&) const = default;
    static constexpr std::string_view json_name = "Inner";
    static constexpr auto json_fields() {
        using namespace json;
        // An object without `name` fails to read, while one without `count` reads as 0. The writer
        // leaves a zero out, so Inner{"b", 0} becomes {"name":"b"}.
        return std::tuple{field("name", &Inner::name, required), field("count", &Inner::count, skip_default)};
    }
};

struct Outer {
    std::string id;
    double x = 0;
    std::optional<std::string> note;
    std::vector<Inner> items;
    Colour colour = Colour::Red;
    bool flag = false;
    // The default is not zero, so a reader that zeroes missing members is told apart from one that
    // keeps their initial values. -85 is left out when writing, -70 is written.
    std::int32_t level = -85;
    std::uint8_t hop = 0;
    std::optional<Inner> extra;
    std::array<std::uint8_t, 3> rgb{};
    bool operator==(const Outer&) const = default;
    static constexpr std::string_view json_name = "Outer";
    static constexpr auto json_fields() {
        using namespace json;
        // The order is part of the format: it is the order of the written keys and of the values
        // in the array form, where ["a",1,null] fills id, x and note. `rgb` brings its own test
        // for its default, so [0,0,0] is left out and [1,2,3] is written.
        return std::tuple{field("id", &Outer::id, required),
                          field("x", &Outer::x, required),
                          field("note", &Outer::note),  // always written, null when absent
                          field("items", &Outer::items, skip_default),
                          field("colour", &Outer::colour, skip_default),
                          field("flag", &Outer::flag, skip_default),
                          field("level", &Outer::level, skip_default),
                          field("hop", &Outer::hop, skip_default),
                          field("extra", &Outer::extra, skip_default),
                          field("rgb", &Outer::rgb, skip_default, +[](const Outer& o) { return o.rgb == std::array<std::uint8_t, 3>{}; })};
    }
};

struct Counter {
    std::uint32_t n = 0;
    static constexpr auto json_fields() { return std::tuple{json::field("n", &Counter::n, json::required)}; }
};

// Array form counted by fields: `limit` must be given there, `extra` may be left off.
struct Entry {
    std::string id;
    std::optional<std::uint32_t> limit;
    bool extra = true;
    static constexpr std::string_view json_name = "Entry";
    // Makes the array form report a wrong number of elements as such: ["a"] gives "invalid length
    // 1, expected struct Entry with 3 elements". Outer lacks this member and answers the same text
    // with "missing field `x`".
    static constexpr bool json_counted_array = true;
    static constexpr auto json_fields() {
        using namespace json;
        // `in_array` matters for arrays only: {"id":"a"} reads without a limit, but an array must
        // hold a second value, which may be null. `extra` can be left off in both forms and then
        // stays true.
        return std::tuple{field("id", &Entry::id, required), field("limit", &Entry::limit, in_array),
                          field("extra", &Entry::extra)};
    }
};

// One field only, which checks the singular "1 element" in the length error.
struct Single {
    std::string code;
    static constexpr std::string_view json_name = "Single";
    static constexpr bool json_counted_array = true;
    static constexpr auto json_fields() { return std::tuple{json::field("code", &Single::code, json::required)}; }
};

// The writer appends to the string it is given, so each call starts with a fresh one.
std::string dbl(double v) {
    std::string s;
    json::append_double(s, v);
    return s;
}

}  // namespace

// Whole numbers keep a ".0" so that they still read as floating point. Plain notation covers
// 0.00001 and 1e15, while 1e-6 and 1e16 already take an exponent. NaN and the infinities have no
// JSON number and become null.
TEST(JsonNumbers, DoubleAndFloatText) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.25, "0.25"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {123.456, "123.456"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(dbl(c.value), c.text) << c.text;

    // A float needs its own shortest form: 0.3f widened to double would print as
    // 0.30000001192092896.
    std::string f;
    json::append_float(f, 0.3f);
    EXPECT_EQ(f, "0.3");
    f.clear();
    json::append_float(f, 16777216.0f);
    EXPECT_EQ(f, "16777216.0");
}

TEST(JsonNumbers, EveryWrittenDoubleReadsBackExactly) {
    // The seed is fixed, so each run tries the same values. It must not be zero, because the
    // shifts and XORs below would then yield zero for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double v;
        // Takes the 64 random bits as a double, which reaches very small, very large and negative
        // values alike.
        std::memcpy(&v, &state, sizeof v);
        // Patterns with all exponent bits set are infinities or NaN. They are written as null,
        // which does not read back as a number.
        if (!std::isfinite(v)) continue;
        auto back = json::from_text<double>(dbl(v));
        ASSERT_TRUE(back.ok()) << dbl(v);
        // Compares bytes instead of using ==, since -0.0 == 0.0 would hide a lost sign.
        ASSERT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << dbl(v);
    }
}

TEST(JsonStrings, EscapesAndUtf8) {
    std::string s;
    json::append_string(s, std::string("a\"b\\c/\b\t\n\f\r\x01\x1f\x7f", 14) + "äö€😀");
    EXPECT_EQ(s, "\"a\\\"b\\\\c/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f" "äö€😀\"");
    s.clear();
    json::append_string(s, "ok\xff\xc3");  // invalid UTF-8 becomes U+FFFD, so the text reads back
    // There are two replacements, one for each bad byte: 0xff can't occur in UTF-8, and 0xc3
    // starts a sequence that the end of the text cuts off. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(s, "\"ok\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_TRUE(json::from_text<std::string>(s).ok());
}

TEST(JsonWriter, CompactAndPrettyFollowTheDeclaration) {
    Outer o;
    o.id = "p1";
    o.x = 0.5;
    // With the other members at their defaults, three keys remain: the two required ones and
    // `note`, which has no skip_default and so shows its null.
    EXPECT_EQ(json::compact(o), R"({"id":"p1","x":0.5,"note":null})");

    o.note = "n";
    o.items = {Inner{"a", 2}, Inner{"b", 0}};
    o.colour = Colour::Blue;
    o.flag = true;
    o.level = -70;
    o.rgb = {1, 2, 3};
    EXPECT_EQ(json::compact(o),
              R"({"id":"p1","x":0.5,"note":"n","items":[{"name":"a","count":2},{"name":"b"}],"colour":"blue",)"
              R"("flag":true,"level":-70,"rgb":[1,2,3]})");
    // Pretty text indents by two spaces a level and puts each array element on its own line. An
    // empty array stays "[]" at any depth, as the next two checks show.
    EXPECT_EQ(json::pretty(o),
              "{\n  \"id\": \"p1\",\n  \"x\": 0.5,\n  \"note\": \"n\",\n  \"items\": [\n    {\n      \"name\": \"a\",\n"
              "      \"count\": 2\n    },\n    {\n      \"name\": \"b\"\n    }\n  ],\n  \"colour\": \"blue\",\n"
              "  \"flag\": true,\n  \"level\": -70,\n  \"rgb\": [\n    1,\n    2,\n    3\n  ]\n}");
    EXPECT_EQ(json::pretty(std::vector<int>{}), "[]");
    EXPECT_EQ(json::pretty(std::map<std::string, std::vector<int>>{{"a", {}}, {"b\"", {1}}}),
              "{\n  \"a\": [],\n  \"b\\\"\": [\n    1\n  ]\n}");

    // The text lacks `hop` and `extra`, which are at their defaults, so equality also proves that
    // left-out members come back with the values they had.
    auto back = json::from_text<Outer>(json::pretty(o));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, o);
    EXPECT_EQ(json::compact(*back), json::compact(o));
}

// Unknown keys are skipped with all they contain, so the nested "id" in the second case is no
// duplicate. A known key given twice fails wherever it stands. An integer is accepted for a
// double, but 1.0 is refused for an integer, and null is accepted for the optional members only.
// Of several missing fields the first declared is named. Outer has ten fields, so an array of
// eleven is too long.
TEST(JsonReader, Strictness) {
    struct Case {
        const char* text;
        const char* error;  // empty: reads
    } cases[] = {
        {R"({"id":"a","x":1})", ""},
        {R"({"x":1,"id":"a","unknown":{"deep":[1,{"id":2}]}})", ""},
        {R"({"id":"a","x":1,"id":"b"})", "duplicate field `id`"},
        {R"({"x":1,"id":"a","x":2})", "duplicate field `x`"},
        {R"({"flag":true,"x":1,"id":"a","flag":false})", "duplicate field `flag`"},
        {R"({"x":1})", "missing field `id`"},
        {R"({"items":[]})", "missing field `id`"},
        {R"({"id":"a"})", "missing field `x`"},
        {R"({"id":null,"x":1})", "invalid type: null, expected a string"},
        {R"({"id":"a","x":null})", "invalid type: null, expected f64"},
        {R"({"id":"a","x":"1"})", "invalid type: string \"1\", expected f64"},
        {R"({"id":"a","x":1,"note":null})", ""},
        {R"({"id":"a","x":1,"flag":null})", "invalid type: null, expected a boolean"},
        {R"({"id":"a","x":1,"level":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"id":"a","x":1,"level":-2147483648})", ""},
        {R"({"id":"a","x":1,"hop":256})", "invalid value: integer `256`, expected u8"},
        {R"({"id":"a","x":1,"hop":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"id":"a","x":1,"hop":1.0})", "invalid type: floating point `1.0`, expected u8"},
        {R"({"id":"a","x":1,"colour":"green"})", ""},
        {R"({"id":"a","x":1,"colour":{"green":null}})", ""},
        {R"({"id":"a","x":1,"colour":{"green":1}})", "invalid type: integer `1`, expected unit variant"},
        {R"({"id":"a","x":1,"colour":"Green"})", "unknown variant `Green`, expected one of `red`, `green`, `blue`"},
        {R"({"id":"a","x":1,"items":[{"name":"a"},{"count":1}]})", "missing field `name`"},
        {R"({"id":"a","x":1,"items":[{"name":"a"},{"name":"b","count":-1}]})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"id":"a","x":1,"extra":null})", ""},
        {R"({"id":"a","x":1,"extra":"x"})", "invalid type: string \"x\", expected struct Inner"},
        {R"({"id":"a","x":1,"rgb":[1,2]})", "invalid length 2, expected an array of length 3"},
        {R"(["a",1,null,[["n",3]],"blue"])", ""},
        {R"(["a"])", "missing field `x`"},
        {R"(["a",1,null,[],"red",false,1,1,null,[0,0,0],7])", "invalid length 11, expected struct Outer"},
        {R"({"id":"a","x":1)", "*"},
        {"", "*"},
    };
    for (const auto& c : cases) {
        auto r = json::from_text<Outer>(c.text);
        if (!*c.error) {
            EXPECT_TRUE(r.ok()) << c.text << ": " << r.error();
        } else {
            ASSERT_FALSE(r.ok()) << c.text;
            // "*" asks for a failure without fixing its text, used for cut-off and empty input.
            if (std::string_view(c.error) != "*") {
                EXPECT_EQ(r.error(), c.error) << c.text;
            }
        }
    }
    auto arr = json::from_text<Outer>(R"(["a",1,null,[["n",3]],"blue"])");
    ASSERT_TRUE(arr.ok());
    EXPECT_EQ(arr->items.at(0).count, 3u);
    EXPECT_EQ(arr->colour, Colour::Blue);
    EXPECT_EQ(arr->level, -85) << "a key missing at the end takes its default";
}

// Values are checked before a surplus is noticed: ["a",1,"x",0] is refused for its third value,
// while ["a",1,true,0] is refused for its length.
TEST(JsonReader, ArrayFormCountedByFields) {
    struct Case {
        const char* text;
        const char* error;  // empty: reads
    } cases[] = {
        {R"(["a",null])", ""},
        {R"(["a",5,false])", ""},
        {R"({"id":"a"})", ""},
        {R"(["a"])", "invalid length 1, expected struct Entry with 3 elements"},
        {R"([])", "invalid length 0, expected struct Entry with 3 elements"},
        {R"(["a",1,true,0])", "invalid length 4, expected struct Entry with 3 elements"},
        {R"(["a","1"])", "invalid type: string \"1\", expected u32"},
        {R"([1])", "invalid type: integer `1`, expected a string"},
        {R"(["a",1,"x",0])", "invalid type: string \"x\", expected a boolean"},
    };
    for (const auto& c : cases) {
        auto r = json::from_text<Entry>(c.text);
        // Success is mapped to an empty text, so one comparison covers both kinds of case and
        // shows the error if a readable text fails.
        EXPECT_EQ(r.ok() ? "" : r.error(), c.error) << c.text;
    }
    auto r = json::from_text<Entry>(R"(["a",7])");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->limit, 7u);
    EXPECT_TRUE(r->extra) << "a value left off at the end keeps its default";

    EXPECT_EQ(json::from_text<Single>("[]").error(), "invalid length 0, expected struct Single with 1 element");
    EXPECT_EQ(json::from_text<Single>(R"(["x"])")->code, "x");
}

// 4294967295 is the largest 32-bit value. The next one and 18446744073709551615 must be refused,
// not cut to their low 32 bits, which would give 0 and 4294967295.
TEST(JsonReader, UnsignedThirtyTwoBitRange) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{R"({"n":0})", true},          {R"({"n":4294967295})", true}, {R"({"n":-1})", false},
                 {R"({"n":4294967296})", false}, {R"({"n":12.5})", false},      {R"({"n":5.0})", false},
                 {R"({"n":"5"})", false},        {R"({"n":18446744073709551615})", false}};
    for (const auto& c : cases) EXPECT_EQ(json::from_text<Counter>(c.text).ok(), c.ok) << c.text;
}

TEST(JsonValue, SortedKeysAndSameNumbers) {
    Outer o;
    o.id = "z";
    o.x = 1e16;
    json::Value v = json::to_value(o);
    // A Value orders its keys by name, so `note` comes before `x` although Outer declares it
    // later. Members at their defaults are left out as in the direct text.
    EXPECT_EQ(json::compact(v), R"({"id":"z","note":null,"x":1e+16})");
    auto parsed = json::parse_value(R"({"b":1,"a":[true,null,2.5]})");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(json::compact(*parsed), R"({"a":[true,null,2.5],"b":1})");
    // Duplicate keys are refused even where no record says which keys are known.
    EXPECT_FALSE(json::parse_value(R"({"a":1,"a":2})").ok());
}

namespace {

// A record whose reader also accepts an older key: read as the wider form, then converted.
struct LabelRaw {
    std::string text;
    std::optional<std::string> old;
    static constexpr std::string_view json_name = "LabelRaw";
    static constexpr auto json_fields() {
        using namespace json;
        // Neither field is required, so a text may carry either key, both or none. The order gives
        // the array form ["","c"] its meaning: empty text, old "c".
        return std::tuple{field("text", &LabelRaw::text), field("old", &LabelRaw::old)};
    }
};

struct Label {
    std::string text;
    // This list is used for writing, so the older key can be read but does not appear in the
    // output.
    static constexpr auto json_fields() { return std::tuple{json::field("text", &Label::text)}; }
    using json_read_as = LabelRaw;
    // The older value counts only when `text` is empty; with both given, `text` wins. A missing
    // `text` arrives as an empty string and can't be told from one given as "".
    static Label from(LabelRaw&& raw) { return Label{raw.old && raw.text.empty() ? *raw.old : raw.text}; }
};

}  // namespace

TEST(JsonReader, ReadThroughAWiderForm) {
    struct Case {
        const char* text;
        const char* written;  // empty: the read fails
    } cases[] = {
        {R"({"text":"a"})", R"({"text":"a"})"},
        {R"({"old":"b"})", R"({"text":"b"})"},
        {R"({"text":"a","old":"b"})", R"({"text":"a"})"},
        {R"(["","c"])", R"({"text":"c"})"},
        {R"({"old":1})", ""},
        {R"({"text":"a","text":"a"})", ""},
    };
    for (const auto& c : cases) {
        auto r = json::from_text<Label>(c.text);
        // These inputs fail in the wider record, by a wrong type or a duplicate key, so there is
        // nothing to convert.
        if (!*c.written) {
            EXPECT_FALSE(r.ok()) << c.text;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(json::compact(*r), c.written) << c.text;
    }
    // The conversion also applies to elements inside a list. One bad element fails the whole list,
    // as the last check shows.
    auto list = json::from_text<std::vector<Label>>(R"([{"old":"x"},{"text":"y"}])");
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(json::compact(*list), R"([{"text":"x"},{"text":"y"}])");
    EXPECT_FALSE(json::from_text<std::vector<Label>>(R"([{"old":"x"},{"old":null,"text":5}])").ok());
}

TEST(JsonTuple, ArrayOfExactlyItsValues) {
    using Triple = std::tuple<Colour, std::string, std::uint64_t>;
    // The first number is the largest 64-bit value; passing it through a double would round it to
    // 2^64. The second row holds a default in every place, and all three must still be written,
    // since a tuple is read by position.
    std::vector<Triple> list{{Colour::Blue, "w-1", 18446744073709551615ull}, {Colour::Red, "", 0}};
    EXPECT_EQ(json::compact(list), R"([["blue","w-1",18446744073709551615],["red","",0]])");
    EXPECT_EQ(json::pretty(Triple{Colour::Green, "a", 1}), "[\n  \"green\",\n  \"a\",\n  1\n]");
    struct Case {
        const char* text;
        const char* error;  // empty: reads back the list above
    } cases[] = {
        {R"([["blue","w-1",18446744073709551615],["red","",0]])", ""},
        {R"([["blue","w-1",1],["red",""]])", "invalid length 2, expected a tuple of size 3"},
        {R"([["blue","w-1",1,2]])", "invalid length 4, expected a tuple of size 3"},
        {R"([{"kind":"blue"}])", "invalid type: map, expected a tuple of size 3"},
        {R"([["blue",null,1]])", "invalid type: null, expected a string"},
        {R"([["pink","a",1]])", "unknown variant `pink`, expected one of `red`, `green`, `blue`"},
    };
    for (const auto& c : cases) {
        auto r = json::from_text<std::vector<Triple>>(c.text);
        if (!*c.error) {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(*r, list);
        } else {
            EXPECT_EQ(r.ok() ? "" : r.error(), c.error) << c.text;
        }
    }
}

// Texts of 16 megabytes and more are parsed apart from the thread's parser, and a text handed over
// is parsed where it lies when it has room behind it: the record read and every error are those
// of a small text, however the text comes.
TEST(JsonReader, LargeTextsReadAsSmallOnes) {
    Outer big;
    big.id = "gross";
    big.x = 0.25;
    const std::string filler(250, 'x');
    // Each element takes about 289 bytes as text, so 70000 of them make some 20 MB, above the
    // limit of 16777216 checked below.
    for (std::uint32_t i = 0; i < 70000; ++i) big.items.push_back(Inner{"Element " + std::to_string(i) + filler, i});
    const std::string text = json::compact(big);
    ASSERT_GT(text.size(), std::size_t{16} << 20);
    std::string twice = text;
    // Position 1 is just behind the opening brace, so the inserted key comes first and the
    // original `id` is the duplicate.
    twice.insert(1, R"("id":"doppelt",)");
    std::string cut = text.substr(0, text.size() - 1);

    struct Case {
        const char* name;
        // Held by reference to avoid more copies of 20 MB; the three strings above outlive the
        // table.
        const std::string& text;
        const char* error;  // empty: reads `big`
    } cases[] = {{"whole", text, ""}, {"key twice", twice, "duplicate field `id`"}, {"cut short", cut, "*"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string roomy;
        // Reserving first leaves at least 64 unused bytes behind the copied text. `tight` below
        // asks for the opposite, a buffer without spare room.
        roomy.reserve(c.text.size() + 64);
        roomy = c.text;
        std::string tight = c.text;
        tight.shrink_to_fit();
        // All three reads finish before the loop body runs. Both strings are moved from here and
        // are made anew for the next case.
        for (auto read : {json::from_text<Outer>(c.text), json::from_owned_text<Outer>(std::move(roomy)),
                          json::from_owned_text<Outer>(std::move(tight))}) {
            if (!*c.error) {
                ASSERT_TRUE(read.ok()) << read.error();
                EXPECT_EQ(*read, big);
            } else if (std::string_view(c.error) == "*") {
                EXPECT_FALSE(read.ok());
            } else {
                EXPECT_EQ(read.ok() ? "" : read.error(), c.error);
            }
        }
        // The thread's parser serves small texts as before.
        auto small = json::from_text<Inner>(R"({"name":"klein","count":2})");
        ASSERT_TRUE(small.ok()) << small.error();
        EXPECT_EQ(*small, (Inner{"klein", 2}));
    }
    // A large text parsed with the thread's parser, then a small one: each element is read whole.
    std::int64_t count = 0;
    // get returns an error that converts to true, so ASSERT_FALSE means that the value was found.
    // Index 69999 is the last element, which shows that the text was parsed to its end.
    ASSERT_FALSE(json::parse(text)["items"].at(69999)["count"].get(count));
    EXPECT_EQ(count, 69999);
    ASSERT_FALSE(json::parse(R"({"count":7})")["count"].get(count));
    EXPECT_EQ(count, 7);
}
