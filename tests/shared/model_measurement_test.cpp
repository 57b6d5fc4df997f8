/*
 * Checks the signal measurement types by feeding them JSON text or recorded telegrams and
 * comparing the outcome, mostly as compact JSON, so key order and left-out defaults are tested
 * along with the numbers. Most tests walk a table of rows; a row whose expected text begins with
 * "!" stands for input that must be refused. The tests build upwards: statistics for one level,
 * then a measurement holding levels, timeline and manual values, then a point that picks its best
 * value from its measurements. Every test creates its own objects, but within a test later checks
 * often continue on an object that earlier steps have filled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/model.h"
#include "json_cases.h"

namespace json = razad_shared::json;
using namespace razad_shared::model;
using razad_test::JsonCase;
using L = RepeaterLevel;

namespace {

// Parses statistics that a test needs as a starting state. The check is non-fatal, so after a
// parse failure the caller goes on with default statistics and reports follow-up mismatches too;
// look at the first failure.
HopStats read_stats(std::string_view text) {
    auto r = json::from_text<HopStats>(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? *r : HopStats{};
}

// Works like read_stats but adds the parser's message. The conditional in the output matters:
// error() is asked for only when the result holds an error.
MeasurementPoint read_point(std::string_view text) {
    auto r = json::from_text<MeasurementPoint>(text);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? *r : MeasurementPoint{};
}

}  // namespace

TEST(HopStats, WorkedExampleStepByStep) {
    struct Step {
        std::vector<std::int32_t> values;
        // The count added to subtel_count is the larger of this number and the number of values:
        // 2, then 3, then 3 for the row that reports 0 but carries three values, giving 2, 5 and
        // 8.
        std::uint32_t reported;
        std::string_view after;
    } steps[] = {
        {{-60, -61}, 2, R"({"count":1,"subtel_count":2,"min_dbm":-60,"max_dbm":-61,"avg_dbm":-61,"last_dbm":-60,"recent":[[-60,-61]]})"},
        {{-72}, 3, R"({"count":2,"subtel_count":5,"min_dbm":-60,"max_dbm":-72,"avg_dbm":-64,"last_dbm":-72,"recent":[[-72],[-60,-61]]})"},
        {{-55, -58, -57}, 0,
         R"({"count":3,"subtel_count":8,"min_dbm":-55,"max_dbm":-72,"avg_dbm":-61,"last_dbm":-55,"recent":[[-55,-58,-57],[-72],[-60,-61]]})"},
        {{}, 7, R"({"count":3,"subtel_count":8,"min_dbm":-55,"max_dbm":-72,"avg_dbm":-61,"last_dbm":-55,"recent":[[-55,-58,-57],[-72],[-60,-61]]})"},
    };
    HopStats s;
    // Fresh statistics write their unset values as null instead of leaving the keys out.
    EXPECT_EQ(json::compact(s),
              R"({"count":0,"subtel_count":0,"min_dbm":null,"max_dbm":null,"avg_dbm":null,"last_dbm":null,"recent":[]})");
    // One object goes through all steps, so the order of the rows is part of the test and a wrong
    // step also spoils those after it.
    for (const auto& step : steps) {
        s.push_telegram(step.values, step.reported);
        EXPECT_EQ(json::compact(s), step.after);
    }
}

// Unlike the worked example, each row starts from its own state. The saturation row adds 9 to
// 4294967290, which would pass the 32-bit limit, so the counter stops at 4294967295. In the last
// row the mean is (-50 - 40) / 2 = -45, while both extremes become -50: they start from the stored
// nulls and are not rebuilt from the -40 in recent.
TEST(HopStats, EdgeCases) {
    struct Case {
        std::string_view before;  // empty: the default statistics
        std::vector<std::int32_t> values;
        std::uint32_t reported;
        std::string_view after;
    } cases[] = {
        // A single value on the default sets all four values; subtel_count the larger count.
        {"", {-70}, 0, R"({"count":1,"subtel_count":1,"min_dbm":-70,"max_dbm":-70,"avg_dbm":-70,"last_dbm":-70,"recent":[[-70]]})"},
        {"", {-70}, 5, R"({"count":1,"subtel_count":5,"min_dbm":-70,"max_dbm":-70,"avg_dbm":-70,"last_dbm":-70,"recent":[[-70]]})"},
        // last_dbm is the newest telegram's highest value, not its last one.
        {"", {-70, -60, -80}, 0, R"({"count":1,"subtel_count":3,"min_dbm":-60,"max_dbm":-80,"avg_dbm":-70,"last_dbm":-60,"recent":[[-70,-60,-80]]})"},
        // Counters saturate.
        {R"({"count":4294967295,"subtel_count":4294967290})", {-50, -51}, 9,
         R"({"count":4294967295,"subtel_count":4294967295,"min_dbm":-50,"max_dbm":-51,"avg_dbm":-51,"last_dbm":-50,"recent":[[-50,-51]]})"},
        // Means of exactly -60.5 and -64.5 round away from zero.
        {R"({"count":1,"min_dbm":-60,"max_dbm":-60,"recent":[[-60]]})", {-61}, 1,
         R"({"count":2,"subtel_count":1,"min_dbm":-60,"max_dbm":-61,"avg_dbm":-61,"last_dbm":-61,"recent":[[-61],[-60]]})"},
        {R"({"count":1,"min_dbm":-64,"max_dbm":-64,"recent":[[-64]]})", {-65}, 1,
         R"({"count":2,"subtel_count":1,"min_dbm":-64,"max_dbm":-65,"avg_dbm":-65,"last_dbm":-65,"recent":[[-65],[-64]]})"},
        // Empty entries that were read add nothing to the mean.
        {R"({"count":2,"recent":[[],[-40]]})", {-50}, 1,
         R"({"count":3,"subtel_count":1,"min_dbm":-50,"max_dbm":-50,"avg_dbm":-45,"last_dbm":-50,"recent":[[-50],[],[-40]]})"},
    };
    for (const auto& c : cases) {
        HopStats s = c.before.empty() ? HopStats{} : read_stats(c.before);
        s.push_telegram(c.values, c.reported);
        EXPECT_EQ(json::compact(s), c.after) << c.before;
    }
}

TEST(HopStats, RecentKeepsTheFiftyNewest) {
    HopStats s;
    // Telegram i carries the single value -i, so each list position reveals which telegram it
    // holds. The 51st pushes out the first, whose value was -1.
    for (int i = 1; i <= 51; ++i) s.push_telegram(std::vector<std::int32_t>{-i}, 1);
    ASSERT_EQ(s.recent.size(), 50u);
    EXPECT_EQ(s.recent.front(), std::vector<std::int32_t>{-51});
    EXPECT_EQ(s.recent.back(), std::vector<std::int32_t>{-2});
    // The dropped telegram must leave the mean as well: with -1 still counted, the mean of -1 to
    // -51 would be exactly -26.
    EXPECT_EQ(s.avg_dbm, -27);  // mean of -2 … -51 is -26.5
    // max_dbm is the weakest reading, here also the newest, while min_dbm below still remembers
    // the -1 that has left recent.
    EXPECT_EQ(s.max_dbm, -51);
    EXPECT_EQ(s.min_dbm, -1) << "the extremes cover every telegram ever recorded";

    // Read with 60 entries: the next telegram leaves itself followed by the first 49 read.
    std::string text = R"({"count":60,"recent":[)";
    // Produces [0],[-1] and so on up to [-59]. The comma goes in front of every entry but the
    // first, which keeps the array valid JSON.
    for (int i = 0; i < 60; ++i) text += (i ? ",[" : "[") + std::to_string(-i) + "]";
    text += "]}";
    HopStats read = read_stats(text);
    read.push_telegram(std::vector<std::int32_t>{-99}, 1);
    ASSERT_EQ(read.recent.size(), 50u);
    EXPECT_EQ(read.recent[0], std::vector<std::int32_t>{-99});
    EXPECT_EQ(read.recent[1], std::vector<std::int32_t>{0});
    // Entry k of the text holds -k and moves to position k + 1 behind the new telegram, so the
    // last kept position, 49, holds -48.
    EXPECT_EQ(read.recent[49], std::vector<std::int32_t>{-48});
}

TEST(HopStats, TimelineSampleAndLevelJson) {
    // Only count is required; the other keys fall back to their defaults. A null is not the same
    // as a missing key for recent, and a repeated key is an error instead of the last one winning.
    const JsonCase stats[] = {
        {R"({"count":3})", R"({"count":3,"subtel_count":0,"min_dbm":null,"max_dbm":null,"avg_dbm":null,"last_dbm":null,"recent":[]})"},
        {R"({"subtel_count":3})", "!missing field `count`"},
        {R"({"count":-1})", "!invalid value: integer `-1`, expected u32"},
        {R"({"count":1,"min_dbm":-5.5})", "!"},
        {R"({"count":1,"recent":null})", "!"},
        {R"({"count":1,"count":2})", "!duplicate field `count`"},
    };
    razad_test::expect_json_cases<HopStats>(stats);

    // A missing subtels is read as 1. Optional fields accept null, but manual is a plain flag and
    // refuses it. Writing leaves out an empty values list, unset texts and a false manual. The hop
    // is limited only by its 8-bit type when read: 7 passes although the levels recorded here give
    // 0 to 2, and 256 fails.
    const JsonCase samples[] = {
        {R"({"t":5,"hop":1,"dbm":-70})", R"({"t":5,"hop":1,"dbm":-70,"subtels":1})"},
        {R"({"t":5,"hop":7,"dbm":-70,"values":[],"text":null,"receiver":null,"by":null,"manual":false})",
         R"({"t":5,"hop":7,"dbm":-70,"subtels":1})"},
        {R"({"t":5,"hop":0,"dbm":-70,"subtels":3,"values":[-70,-71],"text":"x","receiver":"r","by":"b","manual":true})",
         R"({"t":5,"hop":0,"dbm":-70,"subtels":3,"values":[-70,-71],"text":"x","receiver":"r","by":"b","manual":true})"},
        {R"({"hop":1,"dbm":-70})", "!missing field `t`"},
        {R"({"t":5,"dbm":-70})", "!missing field `hop`"},
        {R"({"t":5,"hop":1})", "!missing field `dbm`"},
        {R"({"t":5,"hop":256,"dbm":-70})", "!invalid value: integer `256`, expected u8"},
        {R"({"t":5.5,"hop":1,"dbm":-70})", "!"},
        {R"({"t":5,"hop":1,"dbm":-70,"manual":null})", "!"},
    };
    razad_test::expect_json_cases<TimelineSample>(samples);

    // Level names are case-sensitive and numbers are refused. The object form with the name as key
    // and null as value is accepted as well, so a reader that takes only strings would break this
    // row.
    struct Level {
        std::string_view text;
        bool ok;
    } levels[] = {{R"("original")", true}, {R"("level1")", true}, {R"("level2")", true}, {R"("other")", true},
                  {R"({"level1":null})", true}, {R"("Level1")", false}, {R"("level3")", false}, {"1", false}};
    for (const auto& l : levels) EXPECT_EQ(json::from_text<RepeaterLevel>(l.text).ok(), l.ok) << l.text;
    EXPECT_EQ(json::from_text<RepeaterLevel>(R"("level1")").value(), L::Level1);
    EXPECT_EQ(json::compact(L::Level2), R"("level2")");
}

TEST(Measurement, JsonForm) {
    // Default fields are left out on writing, so a measurement with nothing in it becomes {}. A
    // level is left out by its count, not by comparison with the default: count 0 with min_dbm -50
    // still disappears. Keys come out in one fixed order whatever the input order, and manual must
    // have exactly three entries, one per level that can hold a value.
    const JsonCase cases[] = {
        {"{}", "{}"},
        {R"({"origin_id":null,"sender_id":null,"capture_mode":"continuous","ignored_other":0,"timeline":[],"manual":[null,null,null],"category":"unknown","eep":null,"receiver":null})",
         "{}"},
        {R"({"capture_mode":"single"})", R"({"capture_mode":"single"})"},
        {R"({"manual":[null,-70,null]})", R"({"manual":[null,-70,null]})"},
        {R"({"original":{"count":0,"min_dbm":-50}})", "{}"},
        {R"({"receiver":"GW","eep":"A5-02-05","category":"climate","level2":{"count":1},"origin_id":"o","sender_id":"0A"})",
         R"({"origin_id":"o","sender_id":"0A","level2":{"count":1,"subtel_count":0,"min_dbm":null,"max_dbm":null,"avg_dbm":null,"last_dbm":null,"recent":[]},"category":"climate","eep":"A5-02-05","receiver":"GW"})"},
        {R"({"category":{"hand":null}})", R"({"category":"hand"})"},
        {R"({"manual":[null,-70]})", "!invalid length 2, expected an array of length 3"},
        {R"({"manual":[null,-70,null,null]})", "!"},
        {R"({"capture_mode":"Single"})", "!unknown variant `Single`, expected one of `continuous`, `single`, `window5s`"},
        {R"({"category":"lamp"})", "!"},
        {R"({"capture_mode":null})", "!"},
        {R"({"timeline":[{"t":1,"hop":0,"dbm":-5},{"t":1,"hop":0}]})", "!missing field `dbm`"},
    };
    razad_test::expect_json_cases<Measurement>(cases);
}

// The timeline entry takes the highest value as dbm, so -71, -65, -80 gives -65, and the larger of
// reported and actual count as subtels, so 2 against 3 gives 3. The values list is added only when
// there is more than one value.
TEST(Measurement, RecordTelegram) {
    struct Case {
        RepeaterLevel level;
        std::vector<std::int32_t> values;
        // A reported 300 is capped at 255 in the timeline entry.
        std::uint32_t reported;
        // Time 0 still counts in the statistics but adds no timeline entry, as the last row shows.
        std::uint64_t t;
        // False for level "other" and for a telegram without values.
        bool recorded;
        std::string_view timeline;  // the timeline written afterwards
    } cases[] = {
        {L::Other, {-70}, 1, 9, false, "[]"},
        {L::Original, {}, 1, 9, false, "[]"},
        {L::Level1, {-71, -65, -80}, 2, 9, true, R"([{"t":9,"hop":1,"dbm":-65,"subtels":3,"values":[-71,-65,-80]}])"},
        {L::Level2, {-70}, 0, 9, true, R"([{"t":9,"hop":2,"dbm":-70,"subtels":1}])"},
        {L::Original, {-70}, 300, 9, true, R"([{"t":9,"hop":0,"dbm":-70,"subtels":255}])"},
        {L::Original, {-70}, 1, 0, true, "[]"},
    };
    for (const auto& c : cases) {
        Measurement m;
        EXPECT_EQ(m.record_telegram(c.level, c.values, c.reported, c.t), c.recorded);
        EXPECT_EQ(json::compact(m.timeline), c.timeline);
        // has_values depends on the statistics, not on the timeline: the row with time 0 has an
        // empty timeline and still counts as having values.
        EXPECT_EQ(m.has_values(), c.recorded);
        if (!c.recorded) {
            // Comparing the whole object proves that a refused telegram leaves no trace in any
            // compared field, not just in the timeline.
            EXPECT_EQ(m, Measurement{});
        }
    }

    Measurement m;
    // Time starts at 1 because time 0 would not be logged. The timeline keeps 1000 entries, so the
    // 1001st telegram removes the entry with time 1.
    for (std::uint64_t t = 1; t <= 1001; ++t) m.record_telegram(L::Original, std::vector<std::int32_t>{-70}, 1, t);
    ASSERT_EQ(m.timeline.size(), 1000u);
    // The oldest entry is at the front here, the reverse of recent in the statistics, where the
    // newest comes first.
    EXPECT_EQ(m.timeline.front().t, 2u);
    EXPECT_EQ(m.timeline.back().t, 1001u);
    // Dropping old timeline entries does not reduce the statistics.
    EXPECT_EQ(m.original.count, 1001u);
}

// An entered value counts as negative whichever sign was typed and is then limited to -95 to -40:
// 70 becomes -70, -30 becomes -40 and -120 becomes -95. The smallest 32-bit integer has no
// positive counterpart in that type, so a plain absolute value would overflow; the row for it
// expects -95.
TEST(Measurement, ManualValues) {
    struct Case {
        std::int32_t entered;
        std::int32_t stored;
    } cases[] = {{70, -70}, {-70, -70}, {-30, -40}, {-120, -95}, {0, -40},
                 {std::numeric_limits<std::int32_t>::min(), -95}, {std::numeric_limits<std::int32_t>::max(), -95}};
    for (const auto& c : cases) {
        Measurement m;
        m.set_manual(L::Level1, c.entered);
        EXPECT_EQ(m.manual[1], c.stored) << c.entered;
        // log_manual applies the same sign and limit rules as set_manual. It also writes an entry
        // for time 0, which record_telegram would not do.
        m.log_manual(L::Level1, c.entered, 0, "Anna");
        ASSERT_EQ(m.timeline.size(), 1u);
        EXPECT_EQ(json::compact(m.timeline[0]),
                  R"({"t":0,"hop":1,"dbm":)" + std::to_string(c.stored) + R"(,"subtels":0,"by":"Anna","manual":true})");
    }

    // The category becomes "hand" only without sender, receiver and category.
    Measurement plain, with_sender;
    with_sender.sender_id = "0A";
    // Both calls are the same; only the sender set above differs, which isolates it as the reason
    // that the category stays unknown.
    plain.log_manual(L::Original, -60, 1, std::nullopt);
    with_sender.log_manual(L::Original, -60, 1, std::nullopt);
    EXPECT_EQ(plain.category, DeviceCategory::Hand);
    EXPECT_EQ(with_sender.category, DeviceCategory::Unknown);

    // Level "other" changes nothing; set_manual without a value clears the level.
    Measurement m;
    // Both manual operations must ignore a level that has no slot among the three manual values,
    // so the comparison below expects an untouched object.
    m.log_manual(L::Other, -60, 1, "x");
    m.set_manual(L::Other, -60);
    EXPECT_EQ(m, Measurement{});
    m.set_manual(L::Level2, -60);
    m.set_manual(L::Level2, std::nullopt);
    // Setting and then clearing a level must leave all slots empty, so no zero or other
    // placeholder remains behind.
    EXPECT_TRUE(no_manual(m.manual));

    // annotate_last fills the newest entry; on an empty timeline it changes nothing.
    Measurement empty;
    empty.annotate_last("t", "r", "b");
    EXPECT_EQ(empty, Measurement{});
    // From here on m carries state forward: these two telegrams fill the timeline for the
    // annotation check and the statistics for the clear check below.
    m.record_telegram(L::Original, std::vector<std::int32_t>{-70}, 1, 5);
    m.record_telegram(L::Original, std::vector<std::int32_t>{-71}, 1, 6);
    // Only the entry with time 6 gets the texts. The missing third argument leaves its key out of
    // the written entry.
    m.annotate_last("Taste A0 gedrückt", "GW", std::nullopt);
    EXPECT_EQ(json::compact(m.timeline.back()),
              R"({"t":6,"hop":0,"dbm":-71,"subtels":1,"text":"Taste A0 gedrückt","receiver":"GW"})");
    EXPECT_FALSE(m.timeline.front().text);

    // clear keeps manual values, identity and category.
    m.set_manual(L::Level1, -72);
    m.origin_id = "O";
    // A non-zero count is set so that its absence from the JSON below proves that clear resets it.
    m.ignored_other = 4;
    m.clear();
    // The statistics are gone at this point, so the manual value alone is enough for has_values.
    EXPECT_TRUE(m.has_values());
    EXPECT_EQ(json::compact(m), R"({"origin_id":"O","manual":[null,-72,null]})");
}

TEST(Measurement, ValueSourceAndSender) {
    // Records one telegram per pair, then sets the manual values. All telegrams use time 1, which
    // plays no part in the values compared here.
    auto with = [](std::initializer_list<std::pair<RepeaterLevel, std::int32_t>> telegrams,
                   std::initializer_list<std::pair<RepeaterLevel, std::int32_t>> manual) {
        Measurement m;
        for (auto [level, v] : telegrams) m.record_telegram(level, std::vector<std::int32_t>{v}, 1, 1);
        for (auto [level, v] : manual) m.set_manual(level, v);
        return m;
    };
    struct Case {
        // Expected results for value_at without a level, which picks the highest value over all
        // levels. On a tie the earlier level wins, as level 1 does over level 2 at -60. A manual
        // value takes part only where its level has no telegrams: -65 at level 1 beats a received
        // -70, but a manual -50 at the same level as the -70 is ignored and does not add "Hand" to
        // the source either.
        Measurement m;
        std::optional<LevelValue> best;
        std::string source;
    } cases[] = {
        {with({}, {}), std::nullopt, ""},
        {with({{L::Level1, -60}, {L::Level2, -60}}, {}), LevelValue{L::Level1, -60}, "ZOD300"},
        {with({{L::Original, -70}}, {{L::Level1, -65}}), LevelValue{L::Level1, -65}, "ZOD300, Hand"},
        {with({{L::Original, -70}}, {{L::Original, -50}}), LevelValue{L::Original, -70}, "ZOD300"},
        {with({}, {{L::Level2, -80}}), LevelValue{L::Level2, -80}, "Hand"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.m.value_at(std::nullopt), c.best) << c.source;
        EXPECT_EQ(c.m.source(), c.source);
        // Level "other" yields no value, whatever the measurement contains.
        EXPECT_FALSE(c.m.value_at(L::Other));
    }
    Measurement m = with({{L::Original, -70}}, {{L::Original, -50}, {L::Level1, -66}});
    EXPECT_EQ(m.value_at(L::Original), (LevelValue{L::Original, -70})) << "a telegram value hides the manual value";
    EXPECT_EQ(m.value_at(L::Level1), (LevelValue{L::Level1, -66}));
    EXPECT_FALSE(m.value_at(L::Level2));
    // An empty name differs from an unset one: the default name appears only when receiver has no
    // value, so here the text starts directly with the separator.
    m.receiver = "";
    EXPECT_EQ(m.source(), ", Hand") << "an empty receiver name is kept";

    // sender_text: the sender, else none with a receiver, else "Hand" with manual values.
    Measurement s = with({}, {{L::Original, -60}});
    EXPECT_EQ(s.sender_text(), "Hand");
    s.receiver = "GW";
    // Setting a receiver is enough to suppress "Hand", although the manual value is still there.
    EXPECT_FALSE(s.sender_text());
    s.sender_id = "01A2B3C4";
    EXPECT_EQ(s.sender_text(), "01A2B3C4");
    EXPECT_FALSE(Measurement{}.sender_text());
}

// Older points keep measurement data directly on the point; reading turns it into entries of
// measurements. The stored best value stays as read, while its manual copy follows the limits for
// manual values: 70 stays 70 on the point and becomes -70 in manual. A level "other" has no manual
// slot, so that measurement stays empty.
TEST(MeasurementPoint, LegacyFormAndConversion) {
    const std::string head = R"({"id":"p","label":"P1","x":0.25,"y":0.5,)";
    // Completes the shared start of a point with the remaining keys; each argument must bring the
    // closing brace.
    auto point = [&](std::string_view rest) { return head + std::string(rest); };
    const std::string written_head = R"({"id":"p","label":"P1","x":0.25,"y":0.5,)";
    // Statistics in their full written form, so the same text can serve as input and as expected
    // output.
    const std::string stats3 =
        R"({"count":3,"subtel_count":3,"min_dbm":-60,"max_dbm":-70,"avg_dbm":-65,"last_dbm":-60,"recent":[]})";
    // Each row is the input followed by the expected output or error. Statistics, an origin or a
    // sender on the point are enough to create a measurement; a timeline, capture mode or ignored
    // count alone is not. Rows 0 and 10 are used again by index further down, so both must remain
    // rows that read successfully when the table changes.
    const std::string cases[][2] = {
        // A bare best value of a measuring point becomes a manual value at its level.
        {point(R"("best_rssi_dbm":-67,"repeater_level":"level1"})"),
         written_head + R"("best_rssi_dbm":-67,"repeater_level":"level1","note":null,"measurements":[{"manual":[null,-67,null]}]})"},
        {point(R"("best_rssi_dbm":-67})"),
         written_head + R"("best_rssi_dbm":-67,"repeater_level":null,"note":null,"measurements":[{"manual":[-67,null,null]}]})"},
        {point(R"("best_rssi_dbm":-67,"repeater_level":"other"})"),
         written_head + R"("best_rssi_dbm":-67,"repeater_level":"other","note":null,"measurements":[{}]})"},
        {point(R"("best_rssi_dbm":70})"),
         written_head + R"("best_rssi_dbm":70,"repeater_level":null,"note":null,"measurements":[{"manual":[-70,null,null]}]})"},
        {point(R"("best_rssi_dbm":-120})"),
         written_head + R"("best_rssi_dbm":-120,"repeater_level":null,"note":null,"measurements":[{"manual":[-95,null,null]}]})"},
        {point(R"("best_rssi_dbm":-20})"),
         written_head + R"("best_rssi_dbm":-20,"repeater_level":null,"note":null,"measurements":[{"manual":[-40,null,null]}]})"},
        {point(R"("best_rssi_dbm":-2147483648})"),
         written_head + R"("best_rssi_dbm":-2147483648,"repeater_level":null,"note":null,"measurements":[{"manual":[-95,null,null]}]})"},
        // Origins and notes get no measurement.
        {point(R"("best_rssi_dbm":-67,"kind":"origin"})"),
         written_head + R"("best_rssi_dbm":-67,"repeater_level":null,"note":null,"kind":"origin"})"},
        {point(R"("best_rssi_dbm":-67,"kind":"note","note":"Hinweis"})"),
         written_head + R"("best_rssi_dbm":-67,"repeater_level":null,"note":"Hinweis","kind":"note"})"},
        // Listed measurements win over flat keys.
        {point(R"("measurements":[{"sender_id":"A"}],"sender_id":"B","original":)" + stats3 + "}"),
         written_head + R"("best_rssi_dbm":null,"repeater_level":null,"note":null,"measurements":[{"sender_id":"A"}]})"},
        // Flat statistics and an origin make one measurement.
        {point(R"("origin_id":"O","original":)" + stats3 + R"(,"ignored_other":2,"capture_mode":"single"})"),
         written_head + R"("best_rssi_dbm":null,"repeater_level":null,"note":null,"measurements":[{"origin_id":"O","capture_mode":"single","original":)" +
             stats3 + R"(,"ignored_other":2}]})"},
        {point(R"("sender_id":"S"})"),
         written_head + R"("best_rssi_dbm":null,"repeater_level":null,"note":null,"measurements":[{"sender_id":"S"}]})"},
        // A flat timeline alone is dropped.
        {point(R"("timeline":[{"t":1,"hop":0,"dbm":-70}],"capture_mode":"window5s","ignored_other":4})"),
         written_head + R"("best_rssi_dbm":null,"repeater_level":null,"note":null})"},
        // Measurements without values take the manual value in the first of them.
        {point(R"("best_rssi_dbm":-66,"repeater_level":"level2","measurements":[{"origin_id":"A"},{"origin_id":"B"}]})"),
         written_head + R"("best_rssi_dbm":-66,"repeater_level":"level2","note":null,"measurements":[{"origin_id":"A","manual":[null,null,-66]},{"origin_id":"B"}]})"},
        {point(R"("best_rssi_dbm":-66,"measurements":[{"manual":[null,-50,null]}]})"),
         written_head + R"("best_rssi_dbm":-66,"repeater_level":null,"note":null,"measurements":[{"manual":[null,-50,null]}]})"},
        {point(R"("floor_id":"f-1","kind":"measurement"})"),
         written_head + R"("best_rssi_dbm":null,"repeater_level":null,"note":null,"floor_id":"f-1"})"},
        // Reading errors.
        {point(R"("kind":"Origin"})"), "!unknown variant `Origin`, expected one of `measurement`, `origin`, `note`"},
        {point(R"("best_rssi_dbm":-67.5})"), "!"},
        {point(R"("measurements":null})"), "!"},
        {point(R"("original":null})"), "!"},
        {point(R"("repeater_level":"level3"})"), "!"},
        {R"({"id":"p","label":"P1","x":0.25})", "!missing field `y`"},
        {R"({"id":"p","label":"P1","x":null,"y":0})", "!"},
    };
    for (const auto& c : cases) {
        auto r = json::from_text<MeasurementPoint>(c[0]);
        // The text after "!" must match the error exactly. A lone "!" only demands that reading
        // fails and leaves the wording open.
        if (c[1].starts_with('!')) {
            ASSERT_FALSE(r.ok()) << c[0];
            if (c[1].size() > 1) {
                EXPECT_EQ(r.error(), c[1].substr(1));
            }
            continue;
        }
        // Fatal on purpose: the lines below dereference the result, which needs a successful read.
        ASSERT_TRUE(r.ok()) << c[0] << ": " << r.error();
        std::string written = json::compact(*r);
        EXPECT_EQ(written, c[1]) << c[0];
        // Conversion must happen only once. Row 0 is written with both its best value and the
        // manual copy, and reading that again must not create a second measurement.
        EXPECT_EQ(json::compact(read_point(written)), written) << "reading the written point again changes nothing";
    }

    // Points inside an already parsed message read exactly as from text.
    std::string message = R"({"type":"points","points":[)" + cases[0][0] + "," + cases[10][0] + "]}";
    auto element = json::parse(message)["points"];
    // The element is unwrapped without a further check below, so the test has to stop here on an
    // error.
    ASSERT_FALSE(element.error());
    auto from_message = json::from_element<std::vector<MeasurementPoint>>(element.value_unsafe());
    ASSERT_TRUE(from_message.ok()) << from_message.error();
    EXPECT_EQ(json::compact(*from_message), "[" + cases[0][1] + "," + cases[10][1] + "]");

    // The flat measurement takes over the inline keys and nothing else.
    MeasurementPoint p = read_point(point(R"("origin_id":"O","original":{"count":3}})"));
    // Stops the test if there is no single measurement, since the checks below index it.
    ASSERT_EQ(p.measurements.size(), 1u);
    EXPECT_EQ(p.measurements[0].category, DeviceCategory::Unknown);
    EXPECT_FALSE(p.measurements[0].eep);
    EXPECT_FALSE(p.measurements[0].receiver);
    EXPECT_EQ(p.measurements[0].original.count, 3u);
}

TEST(MeasurementPoint, BestValue) {
    // Builds a measurement with an origin and one telegram per pair; it does not touch a point, so
    // the tests must call update_best themselves.
    auto measured = [](std::optional<std::string> origin,
                       std::initializer_list<std::pair<RepeaterLevel, std::int32_t>> telegrams) {
        Measurement m;
        m.origin_id = std::move(origin);
        for (auto [level, v] : telegrams) m.record_telegram(level, std::vector<std::int32_t>{v}, 1, 1);
        return m;
    };
    // The highest value wins across measurements, so -61 in the second beats -75 in the first. On
    // a tie the order of measurements comes before the level: -60 at level 1 in the first beats
    // -60 at the original level in the second. Within one measurement the earlier level wins.
    struct Case {
        std::vector<Measurement> measurements;
        std::optional<LevelValue> best;
    } cases[] = {
        {{measured("A", {{L::Level1, -60}}), measured("B", {{L::Original, -60}})}, LevelValue{L::Level1, -60}},
        {{measured("A", {{L::Original, -60}, {L::Level1, -60}})}, LevelValue{L::Original, -60}},
        {{measured("A", {{L::Level2, -75}}), measured("B", {{L::Original, -61}})}, LevelValue{L::Original, -61}},
        {{measured("A", {})}, std::nullopt},
    };
    for (const auto& c : cases) {
        MeasurementPoint p;
        p.measurements = c.measurements;
        // A stale value that no row expects, so the row without values proves that update_best
        // removes the old best instead of keeping it.
        p.best_rssi_dbm = -1;
        p.update_best();
        EXPECT_EQ(p.best_rssi_dbm, c.best ? std::optional(c.best->dbm) : std::nullopt);
        EXPECT_EQ(p.repeater_level, c.best ? std::optional(c.best->level) : std::nullopt);
    }

    // A level with statistics ignores its higher manual value; a level without uses its own.
    MeasurementPoint p;
    p.measurements = {measured(std::nullopt, {{L::Original, -80}})};
    p.measurements[0].set_manual(L::Original, -50);
    p.update_best();
    // The received -80 stands although -50 was entered by hand for the same level.
    EXPECT_EQ(p.best_rssi_dbm, -80);
    // Level 1 has no telegrams, so its manual -55 takes part and beats -80.
    p.measurements[0].set_manual(L::Level1, -55);
    p.update_best();
    EXPECT_EQ(p.best_rssi_dbm, -55);
    EXPECT_EQ(p.repeater_level, L::Level1);

    // Without measurements update_best keeps the values; clear_measurement clears them.
    MeasurementPoint bare;
    bare.best_rssi_dbm = -70;
    bare.repeater_level = L::Level2;
    bare.update_best();
    EXPECT_EQ(bare.best_rssi_dbm, -70);
    EXPECT_EQ(bare.repeater_level, L::Level2);
    // The index matches no measurement, yet the point's own best value and level are still
    // cleared.
    bare.clear_measurement(3);
    EXPECT_FALSE(bare.best_rssi_dbm);
    EXPECT_FALSE(bare.repeater_level);

    // Clearing the only measurement leaves its manual value as the best.
    MeasurementPoint one;
    one.measurements = {measured(std::nullopt, {{L::Original, -60}})};
    one.measurements[0].set_manual(L::Original, -72);
    one.update_best();
    EXPECT_EQ(one.best_rssi_dbm, -60);
    // Removes the received -60 but keeps the manual -72. The new best is checked without a call to
    // update_best, so clear_measurement has to refresh it itself.
    one.clear_measurement(0);
    EXPECT_EQ(one.best_rssi_dbm, -72);
    EXPECT_EQ(one.repeater_level, L::Original);
}

TEST(MeasurementPoint, Operations) {
    MeasurementPoint p;
    // Index 0 gets an origin and a sender below; index 1 stays without origin and serves as the
    // target for lookups by "no origin".
    p.measurements.resize(2);
    p.measurements[0].origin_id = "B";
    p.measurements[0].sender_id = "S1";

    // record_telegram out of range or at level "other" changes nothing.
    MeasurementPoint before = p;
    EXPECT_FALSE(p.record_telegram(5, L::Original, std::vector<std::int32_t>{-60}, 1, 1));
    EXPECT_FALSE(p.record_telegram(0, L::Other, std::vector<std::int32_t>{-60}, 1, 1));
    EXPECT_EQ(p, before);
    // A planted value: any recomputation would replace it, so its survival shows that the refused
    // telegram returned early.
    p.best_rssi_dbm = -1;
    EXPECT_FALSE(p.record_telegram(0, L::Other, std::vector<std::int32_t>{-60}, 1, 1));
    EXPECT_EQ(p.best_rssi_dbm, -1) << "no recomputation after a telegram that was not recorded";
    p.best_rssi_dbm.reset();

    // ensure_measurement: found by origin, by "no origin", or appended.
    EXPECT_EQ(p.measurement_for("B"), 0u);
    EXPECT_EQ(p.measurement_for(std::nullopt), 1u);
    EXPECT_FALSE(p.measurement_for("A"));
    // No measurement has this origin, so one is appended and its index, 2, is returned. That index
    // is used again for recording further down.
    EXPECT_EQ(p.ensure_measurement("A", std::nullopt, CaptureMode::Single), 2u);
    EXPECT_EQ(p.measurements.size(), 3u);
    // An existing match is reused, but its capture mode is overwritten with the one passed in.
    EXPECT_EQ(p.ensure_measurement(std::nullopt, std::nullopt, CaptureMode::Window5s), 1u);
    EXPECT_EQ(p.measurements.size(), 3u);
    EXPECT_EQ(p.measurements[1].capture_mode, CaptureMode::Window5s);
    EXPECT_EQ(p.ensure_measurement("B", std::nullopt, CaptureMode::Continuous), 0u);
    EXPECT_EQ(p.measurements[0].sender_id, "S1") << "a missing sender keeps the stored one";
    p.ensure_measurement("B", "S2", CaptureMode::Single);
    EXPECT_EQ(p.measurements[0].sender_id, "S2");
    EXPECT_EQ(p.measurements[0].capture_mode, CaptureMode::Single);
    // A point without measurements gives no index, even for the lookup by "no origin".
    EXPECT_EQ(MeasurementPoint{}.measurement_for(std::nullopt), std::nullopt);

    // Recording keeps the best value up to date.
    EXPECT_TRUE(p.record_telegram(2, L::Level1, std::vector<std::int32_t>{-64, -70}, 2, 1));
    EXPECT_EQ(p.best_rssi_dbm, -64);
    EXPECT_EQ(p.repeater_level, L::Level1);

    // origin_ids: each origin once, in order of first appearance.
    MeasurementPoint o;
    for (const char* id : {"A", "", "B", "A"}) {
        auto& m = o.measurements.emplace_back();
        // The empty string in the list stands for a measurement whose origin remains unset;
        // origin_ids must skip it.
        if (*id) m.origin_id = id;
    }
    EXPECT_EQ(o.origin_ids(), (std::vector<std::string_view>{"A", "B"}));
}

TEST(MeasurementPoint, ValuesRowsAndManualValue) {
    MeasurementPoint bare;
    bare.best_rssi_dbm = -70;
    bare.repeater_level = L::Level2;
    using V = std::vector<PointValue>;
    // A point without measurements offers its own best value, without an origin, and only at the
    // level stored with it.
    EXPECT_EQ(bare.values_at(L::Level2), (V{{std::nullopt, L::Level2, -70}}));
    EXPECT_EQ(bare.values_at(L::Original), V{});
    EXPECT_EQ(bare.values_at(std::nullopt), (V{{std::nullopt, L::Level2, -70}}));
    // With no level stored, the value counts as belonging to the original level.
    bare.repeater_level.reset();
    EXPECT_EQ(bare.values_at(std::nullopt), (V{{std::nullopt, L::Original, -70}}));
    EXPECT_EQ(bare.values_at(L::Original), (V{{std::nullopt, L::Original, -70}}));

    // Rows of a point without measurements: one row without measurement.
    auto rows = bare.rows();
    ASSERT_EQ(rows.size(), 1u);
    // The null row stands for the point itself, so row_source and row_best must accept it and
    // answer from the point's best value.
    EXPECT_EQ(rows[0], nullptr);
    EXPECT_EQ(bare.row_source(nullptr), "Hand");
    EXPECT_EQ(bare.row_best(nullptr), (LevelValue{L::Original, -70}));
    EXPECT_EQ(MeasurementPoint{}.row_source(nullptr), "");
    EXPECT_FALSE(MeasurementPoint{}.row_best(nullptr));

    // With measurements the point's own best value is not used.
    MeasurementPoint p;
    // Higher than every value in the measurements below, so it would show up in the results if the
    // point's own value were used.
    p.best_rssi_dbm = -50;
    p.measurements.resize(2);
    p.measurements[0].origin_id = "A";
    p.measurements[0].record_telegram(L::Original, std::vector<std::int32_t>{-61}, 1, 1);
    p.measurements[1].set_manual(L::Level1, -66);
    EXPECT_EQ(p.values_at(L::Level2), V{});
    // Without a level, each measurement contributes its own best, tagged with its origin and in
    // stored order. With a level, as in the next check, measurements lacking a value there are
    // skipped.
    EXPECT_EQ(p.values_at(std::nullopt), (V{{"A", L::Original, -61}, {std::nullopt, L::Level1, -66}}));
    EXPECT_EQ(p.values_at(L::Level1), (V{{std::nullopt, L::Level1, -66}}));
    rows = p.rows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows point at the stored measurements, not at copies, so adding or removing measurements can
    // leave earlier rows dangling.
    EXPECT_EQ(rows[1], &p.measurements[1]);
    EXPECT_EQ(p.row_source(rows[0]), "ZOD300");
    EXPECT_EQ(p.row_source(rows[1]), "Hand");
    EXPECT_EQ(p.row_best(rows[1]), (LevelValue{L::Level1, -66}));

    // manual_value: the point's best at its level while no measurement has telegrams.
    MeasurementPoint m;
    m.measurements.resize(1);
    m.measurements[0].set_manual(L::Level1, -66);
    // manual_value works from the point's best value, which set_manual on a measurement does not
    // refresh, so this call has to come first.
    m.update_best();
    EXPECT_EQ(m.manual_value(L::Level1), -66);
    EXPECT_FALSE(m.manual_value(L::Original));
    // A single weak telegram at another level is enough to end the manual value for level 1,
    // although the point's best value was not recomputed.
    m.measurements[0].record_telegram(L::Level2, std::vector<std::int32_t>{-90}, 1, 0);
    EXPECT_FALSE(m.manual_value(L::Level1));
}

TEST(FoundDeviceAndIgnoreZone, JsonForm) {
    // Only id is required; missing numbers become 0 and are written, while unset optional fields
    // and an unknown category are left out. The count accepts the largest 32-bit value and refuses
    // one more, and rorg stops at 255.
    const JsonCase devices[] = {
        {R"({"id":"01A2B3C4"})", R"({"id":"01A2B3C4","rorg":0,"count":0,"first_seen":0,"last_seen":0})"},
        {R"({"id":"X","category":"unknown","best_rssi":null,"eep":null,"last_text":null})",
         R"({"id":"X","rorg":0,"count":0,"first_seen":0,"last_seen":0})"},
        {R"({"last_text":"21.3 °C","last_seen":9,"first_seen":8,"best_rssi":-67,"count":4294967295,"category":"climate","eep":"A5-02-05","rorg":165,"id":"X"})",
         R"({"id":"X","rorg":165,"eep":"A5-02-05","category":"climate","count":4294967295,"best_rssi":-67,"first_seen":8,"last_seen":9,"last_text":"21.3 °C"})"},
        {R"({"rorg":1})", "!missing field `id`"},
        {R"({"id":"X","rorg":256})", "!"},
        {R"({"id":"X","count":4294967296})", "!"},
        {R"({"id":"X","first_seen":-1})", "!"},
        {R"({"id":"X","last_seen":1.5})", "!"},
        {R"({"id":"X","category":"Unknown"})", "!"},
        {R"({"id":"X","rorg":null})", "!"},
    };
    razad_test::expect_json_cases<FoundDevice>(devices);

    // Whole-number coordinates are accepted and come out as decimals, so 0 is written as 0.0. An
    // unset floor is left out.
    const JsonCase zones[] = {
        {R"({"id":"z","x1":0,"y1":0.1,"x2":1,"y2":0.5})", R"({"id":"z","x1":0.0,"y1":0.1,"x2":1.0,"y2":0.5})"},
        {R"({"id":"z","x1":0,"y1":0,"x2":1,"y2":1,"floor_id":null})", R"({"id":"z","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0})"},
        {R"({"floor_id":"f","y2":1,"x2":1,"y1":0,"x1":0,"id":"z"})",
         R"({"id":"z","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"floor_id":"f"})"},
        {R"({"id":"z","x1":0,"y1":0,"x2":1})", "!missing field `y2`"},
    };
    razad_test::expect_json_cases<IgnoreZone>(zones);
    // One incomplete zone makes the whole list fail; the complete zone before it is not returned
    // on its own.
    EXPECT_FALSE(json::from_text<std::vector<IgnoreZone>>(
                     R"([{"id":"a","x1":0,"y1":0,"x2":1,"y2":1},{"id":"b","x1":0,"y1":0,"x2":1}])")
                     .ok());
}

// The corners may come in any order and the border counts as inside, so a zone without width still
// contains the points on its line. With one x corner NaN and the other 0.5, the zone shrinks to x
// = 0.5: a point at 0.5 is inside, one at 0.4 is not. A NaN in the point itself is outside.
TEST(FoundDeviceAndIgnoreZone, Contains) {
    const double nan = std::nan("");
    struct Case {
        IgnoreZone zone;
        double x, y;
        bool inside;
    } cases[] = {
        {{"z", 0.2, 0.1, 0.8, 0.6, {}}, 0.5, 0.3, true},
        {{"z", 0.8, 0.6, 0.2, 0.1, {}}, 0.5, 0.3, true},
        {{"z", 0.8, 0.6, 0.2, 0.1, {}}, 0.9, 0.3, false},
        {{"z", 0.2, 0.1, 0.8, 0.6, {}}, 0.2, 0.4, true},   // on the border
        {{"z", 0.2, 0.1, 0.8, 0.6, {}}, 0.8, 0.6, true},   // corner
        {{"z", 0.5, 0.1, 0.5, 0.6, {}}, 0.5, 0.3, true},   // a vertical line
        {{"z", 0.5, 0.1, 0.5, 0.6, {}}, 0.5001, 0.3, false},
        {{"z", 0.5, 0.1, 0.5, 0.6, {}}, 0.5, 0.7, false},
        {{"z", nan, 0.1, 0.5, 0.6, {}}, 0.5, 0.3, true},   // NaN corner: the other serves as both
        {{"z", nan, 0.1, 0.5, 0.6, {}}, 0.4, 0.3, false},
        {{"z", nan, 0.1, nan, 0.6, {}}, 0.5, 0.3, false},  // both NaN: nothing
        {{"z", 0.2, 0.1, 0.8, 0.6, {}}, nan, 0.3, false},
        {{"z", 0.2, 0.1, 0.8, 0.6, {}}, 0.5, nan, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.zone.contains(c.x, c.y), c.inside) << c.zone.x1 << "," << c.zone.y1 << " " << c.x << "," << c.y;

    // Grid cell centres of a 4 × 2 grid inside the left half.
    IgnoreZone left{"z", 0, 0, 0.5, 1, {}};
    int cells = 0;
    // The centres lie at x = 0.125, 0.375, 0.625 and 0.875 in each of two rows. Two columns are
    // left of 0.5, and each hit adds 1, giving 2 × 2 = 4.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) cells += left.contains((j + 0.5) / 4, (i + 0.5) / 2);
    EXPECT_EQ(cells, 4);
}
