/*
 * Checks how wall attenuations are learned from measurement residuals and how the learned records
 * read and write as JSON. The learn cases feed weighted wall crossings with residuals plus a list
 * of priors, then compare type, value and sample count in order. The expected numbers follow from
 * a least-squares fit in which 5 is added to each diagonal entry, which pulls every correction
 * towards 0. The linear solver is also tested alone, on small augmented systems.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_cases.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/walllearn.h"

namespace json = razad_shared::json;
using namespace razad_shared::walllearn;
using razad_test::JsonCase;

namespace {

// One sample is built and copied n times, so the sums of a case are simple multiples: 25 crossings
// of weight 1 with residual -4 give a weight sum of 25 and a right-hand side of 100.
std::vector<WallSample> repeated(std::size_t n, std::vector<std::pair<std::string, double>> crossings, double residual) {
    return std::vector<WallSample>(n, WallSample{std::move(crossings), residual});
}

std::vector<WallSample> joined(std::vector<WallSample> a, const std::vector<WallSample>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(WallLearn, Learn) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // With n equal samples of weight 1 the correction is n · (-residual) / (n + 5): 20 samples at
    // -4 dB give 80 / 25 = 3.2, so a prior of 12 becomes 15.2. A residual of -40 is first limited
    // to -15, which gives 375 / 30 = 12.5; the sum 24.5 is then cut to 1.5 × 12 = 18.
    struct Case {
        std::string_view what;
        std::vector<WallSample> samples;
        std::vector<Prior> priors;
        std::vector<WallLearned> learned;  // db compared to 1e-9
    } cases[] = {
        {"19 samples are too few", repeated(19, {{"sia-beton", 1}}, -4), {{"sia-beton", 12}}, {}},
        {"20 samples learn", repeated(20, {{"sia-beton", 1}}, -4), {{"sia-beton", 12}}, {{"sia-beton", 12 + 80.0 / 25, 20}}},
        {"worked example", repeated(25, {{"sia-beton", 1}}, -4), {{"sia-beton", 12}}, {{"sia-beton", 12 + 100.0 / 30, 25}}},
        {"residual limited to 15, value to 1.5 × prior", repeated(25, {{"sia-beton", 1}}, -40), {{"sia-beton", 12}},
         {{"sia-beton", 18, 25}}},
        {"lower limit 0.5 × prior, then at least 0.5", repeated(25, {{"x", 1}}, 40), {{"x", 0.6}}, {{"x", 0.5, 25}}},
        {"prior 0 gives 0.5", repeated(25, {{"x", 1}}, 1), {{"x", 0}}, {{"x", 0.5, 25}}},
        {"samples crossing no learnable type change nothing",
         joined(repeated(25, {{"sia-beton", 1}}, -4), repeated(30, {{"anders", 1}}, 10)),
         {{"sia-beton", 12}},
         {{"sia-beton", 12 + 100.0 / 30, 25}}},
        {"a zero weight does not count but enters the sums",
         joined(joined(repeated(20, {{"a", 1}}, -3), repeated(5, {{"a", 1}, {"b", 0}}, -3)), repeated(20, {{"b", 1}}, 0)),
         {{"b", 10}, {"a", 10}},
         {{"b", 10, 20}, {"a", 10 + 75.0 / 30, 25}}},
        {"output in prior order, only learnable types",
         joined(repeated(20, {{"a", 1}}, 0), repeated(20, {{"b", 1}}, 0)),
         {{"b", 5}, {"c", 7}, {"a", 6}},
         {{"b", 5, 20}, {"a", 6, 20}}},
        {"repeated ids add up", repeated(25, {{"a", 0.5}, {"a", 0.5}}, -4), {{"a", 12}}, {{"a", 12 + 100.0 / 30, 25}}},
        {"no samples", {}, {{"a", 12}}, {}},
        {"no priors", repeated(25, {{"a", 1}}, -4), {}, {}},
        {"negative and non-finite priors are skipped", repeated(25, {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}, 0),
         {{"a", -3}, {"b", nan}, {"c", inf}, {"d", 4}},
         {{"d", 4, 25}}},
        {"samples with a NaN residual or weight are left out",
         joined(repeated(25, {{"a", 1}}, -4), joined(repeated(3, {{"a", 1}}, nan), repeated(3, {{"a", nan}}, -4))),
         {{"a", 12}},
         {{"a", 12 + 100.0 / 30, 25}}},
        {"an infinite residual counts as 15", repeated(25, {{"a", 1}}, -inf), {{"a", 12}}, {{"a", 18, 25}}},
    };
    for (const auto& c : cases) {
        auto learned = learn(c.samples, c.priors);
        // The loop below indexes both lists with one counter, so a wrong size has to end the test
        // here; an EXPECT would carry on and read past the shorter list.
        ASSERT_EQ(learned.size(), c.learned.size()) << c.what;
        for (std::size_t i = 0; i < learned.size(); ++i) {
            EXPECT_EQ(learned[i].type_id, c.learned[i].type_id) << c.what;
            EXPECT_NEAR(learned[i].db, c.learned[i].db, 1e-9) << c.what;
            EXPECT_EQ(learned[i].samples, c.learned[i].samples) << c.what;
            EXPECT_TRUE(std::isfinite(learned[i].db)) << c.what;
        }
    }
}

TEST(WallLearn, TypesAlwaysCrossedTogetherSplitTheCorrection) {
    // The samples alone cannot tell a from b, since any split of the 6 dB fits them equally well.
    // The 5 on the diagonal makes the system solvable and shares the correction evenly.
    auto learned = learn(repeated(40, {{"a", 1}, {"b", 1}}, -6), std::vector<Prior>{{"a", 10}, {"b", 10}});
    ASSERT_EQ(learned.size(), 2u);
    // Normal equations (40+5)·ca + 40·cb = 240 and symmetrically: ca = cb = 240 / 85.
    EXPECT_NEAR(learned[0].db, 10 + 240.0 / 85, 1e-9);
    EXPECT_NEAR(learned[1].db, 10 + 240.0 / 85, 1e-9);
}

TEST(WallLearn, Solve) {
    // 2x + y = 5, x + 3y = 10 → x = 1, y = 3 (the quotient of right-hand and diagonal).
    auto r = solve({{2, 1, 5}, {1, 3, 10}});
    ASSERT_TRUE(r);
    EXPECT_NEAR((*r)[0], 1, 1e-12);
    EXPECT_NEAR((*r)[1], 3, 1e-12);
    EXPECT_FALSE(solve({{1, 2, 3}, {2, 4, 6}})) << "a singular system gives none";
    // One unknown with coefficient 0: the equation 0 · x = 0 holds for every x, so there is no
    // single solution to return.
    EXPECT_FALSE(solve({{0, 0}}));
}

TEST(WallLearn, Records) {
    // An expected text that starts with an exclamation mark stands for a failure and carries the
    // message after it. The first case also shows that an integer db is accepted and written back
    // as 14.0, while samples stays an integer.
    const JsonCase learned[] = {
        {R"({"type_id":"sia-beton","db":14,"samples":25})", R"({"type_id":"sia-beton","db":14.0,"samples":25})"},
        {R"({"type_id":"sia-beton","db":14})", "!missing field `samples`"},
        {R"({"type_id":"sia-beton","samples":25})", "!missing field `db`"},
        {R"({"db":1,"samples":25})", "!missing field `type_id`"},
        {R"({"type_id":"a","db":1,"samples":-1})", "!"},
        {R"({"type_id":"a","db":1,"samples":1,"db":2})", "!duplicate field `db`"},
    };
    razad_test::expect_json_cases<WallLearned>(learned);

    // 12 + 100 / 30 needs all 17 digits to read back as the same double, so a writer that rounded
    // would fail here.
    WallReport report{"f-1", {{"sia-beton", 15.333333333333334, 25}, {"eigen", 0.5, 20}}};
    EXPECT_EQ(json::compact(report),
              R"({"floor_id":"f-1","list":[{"type_id":"sia-beton","db":15.333333333333334,"samples":25},{"type_id":"eigen","db":0.5,"samples":20}]})");

    // start_db may be null or absent, and both read as an empty optional. The unknown key in the
    // third entry is skipped without an error.
    auto history = json::from_text<std::vector<LearnHistory>>(
        R"([{"type_id":"sia-beton","start_db":12,"points":[{"day":"2026-03-09","db":13.5,"samples":40}]},
            {"type_id":"_db_per_m","start_db":null,"points":[]},{"type_id":"x","points":[],"extra":1}])");
    ASSERT_TRUE(history.ok()) << history.error();
    ASSERT_EQ(history->size(), 3u);
    EXPECT_EQ((*history)[0].start_db, 12.0);
    EXPECT_EQ((*history)[0].points, (std::vector<LearnPoint>{{"2026-03-09", 13.5, 40}}));
    EXPECT_FALSE((*history)[1].start_db);
    EXPECT_FALSE((*history)[2].start_db);

    struct Failure {
        // Unlike start_db, these fields are required, and a null in place of the points list is
        // refused instead of being read as an empty list.
        std::string_view text, error;
    } failures[] = {
        {R"({"start_db":1,"points":[]})", "missing field `type_id`"},
        {R"({"type_id":"x"})", "missing field `points`"},
        {R"({"type_id":"x","points":[{"day":"2026-03","db":1}]})", "missing field `samples`"},
        {R"({"type_id":"x","points":[{"db":1,"samples":1}]})", "missing field `day`"},
        {R"({"type_id":"x","points":null})", "invalid type: null, expected a sequence"},
    };
    for (const auto& f : failures) EXPECT_EQ(json::from_text<LearnHistory>(f.text).error(), f.error) << f.text;
}
