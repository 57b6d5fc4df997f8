/*
 * Pins down the exact JSON text, error messages and helper results of the project, floor, wall and
 * plan version types. Most tests feed a table of texts through json::from_text and compare the
 * json::compact output as a string, so key order and number format count as much as the values. In
 * the JsonCase tables the second column is the expected output, or, behind a leading "!", the
 * expected refusal, where a bare "!" names no message. The helpers at the top build the project
 * texts from one set of required keys, so a change there reaches many cases at once. The remaining
 * tests check values in memory: default thresholds, origin colours, crop rectangles, id rules and
 * input limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_cases.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/json_value.h"
#include "shared/model.h"

namespace json = razad_shared::json;
using namespace razad_shared::model;
using razad_test::JsonCase;

namespace {

// The keys a project can't be read without. The braces are left out so that project() can append
// further keys; repeating one of these keys in the appended part gives the duplicate field case.
const std::string required_keys =
    R"("id":"p1","name":"N","customer_name":"C","address":"A","inspector":"I","description":"D","created_at":"2024-01-02T03:04:05Z","updated_at":"2024-01-02T03:04:06Z")";

// Wraps the required keys in braces and appends `more`, which must be bare "key":value pairs. The
// comma is added only when there is something to append, because a trailing comma would make the
// text invalid JSON.
std::string project(std::string_view more = "") {
    return "{" + required_keys + (more.empty() ? "" : ",") + std::string(more) + "}";
}

// What a project with only the required keys is written as. Defaults are filled in (threshold -85,
// empty lists and strings), and the three lock keys appear as null, while logo, my_access,
// devices, zones and live_users are left out entirely when they are empty.
const std::string minimal_written =
    R"({"id":"p1","name":"N","customer_name":"C","address":"A","inspector":"I","description":"D","points":[],"walls":[],"has_plan":false,"created_at":"2024-01-02T03:04:05Z","updated_at":"2024-01-02T03:04:06Z","inspectors":[],"floors":[],"locked_by":null,"locked_by_name":null,"locked_at":null,"threshold_dbm":-85,"order_number":"","building":"","web_hidden":false})";

// `s` with the first `replace` replaced by `by`.
std::string replaced(std::string s, std::string_view replace, std::string_view by) {
    // A search text that is missing yields a "not found: ..." string instead of the unchanged
    // input. The comparison then fails and shows the cause, where an unchanged text could let a
    // mistyped case pass.
    auto at = s.find(replace);
    return at == std::string::npos ? "not found: " + std::string(replace) : s.replace(at, replace.size(), by);
}

// Derives an expected output from the minimal form, so a case states only its difference:
// replacing "-85" by "-40" gives the text for a stored threshold of -40.
std::string written_with(std::string_view replace, std::string_view by) { return replaced(minimal_written, replace, by); }

}  // namespace

TEST(Project, JsonForm) {
    // Pairs of input and expected output. The second pair shows that empty optional parts and the
    // unknown key "owner" vanish on writing. The logo case shows that an empty string is still a
    // value and is written, unlike null. In the last pair the inspector's keys come in the other
    // order and are put back into the written order.
    const std::string cases[][2] = {
        {project(), minimal_written},
        {project(R"("order_number":"","devices":[],"zones":[],"live_users":[],"my_access":null,"logo":null,"owner":"x")"),
         minimal_written},
        {project(R"("threshold_dbm":-40)"), written_with("-85", "-40")},
        {project(R"("logo":"")"), written_with(R"("web_hidden")", R"("logo":"","web_hidden")")},
        {project(R"("locked_by":"u1","locked_by_name":"Uli","locked_at":"t")"),
         written_with(R"("locked_by":null,"locked_by_name":null,"locked_at":null)",
                      R"("locked_by":"u1","locked_by_name":"Uli","locked_at":"t")")},
        {project(R"("my_access":{"level":"edit","export":true,"share":false,"web":true},"live_users":[{"user_id":"u","name":"U"}])"),
         written_with(R"("web_hidden":false})",
                      R"("web_hidden":false,"my_access":{"level":"edit","export":true,"share":false,"web":true,"share_max_days":null,"share_max_opens":null},"live_users":[{"user_id":"u","name":"U"}]})")},
        {project(R"("zones":[{"id":"z","x1":0,"y1":0,"x2":1,"y2":1}],"devices":[{"id":"d"}],"inspectors":[{"name":"I","user_id":"u"}])"),
         replaced(written_with(R"("inspectors":[])", R"("inspectors":[{"user_id":"u","name":"I"}])"), R"("web_hidden":false})",
                  R"("web_hidden":false,"devices":[{"id":"d","rorg":0,"count":0,"first_seen":0,"last_seen":0}],"zones":[{"id":"z","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0}]})")},
    };
    for (const auto& c : cases) {
        auto r = json::from_text<Project>(c[0]);
        // Stops the test on a failed read, since the next line dereferences the result.
        ASSERT_TRUE(r.ok()) << c[0] << ": " << r.error();
        EXPECT_EQ(json::compact(*r), c[1]) << c[0];
    }

    // Keys with a default may be absent but not null, as the null cases for threshold, walls,
    // devices, has_plan and order_number show. 2147483648 is one more than a 32-bit signed integer
    // holds. With several keys missing the error names `id`, the first in written order. One bad
    // element, such as the second wall with "Glas", refuses the whole project.
    const JsonCase failures[] = {
        {R"({"id":"p1","name":"N","customer_name":"C","address":"A","inspector":"I","description":"D","created_at":"c"})",
         "!missing field `updated_at`"},
        {R"({"updated_at":"u","created_at":"c"})", "!missing field `id`"},
        {project(R"("name":"again")"), "!duplicate field `name`"},
        {project(R"("threshold_dbm":-85.5)"), "!"},
        {project(R"("threshold_dbm":2147483648)"), "!"},
        {project(R"("threshold_dbm":null)"), "!"},
        {project(R"("points":"")"), "!"},
        {project(R"("walls":null)"), "!"},
        {project(R"("devices":null)"), "!"},
        {project(R"("has_plan":null)"), "!"},
        {project(R"("order_number":null)"), "!"},
        {project(R"("inspectors":[{"user_id":"u","name":null}])"), "!"},
        {project(R"("live_users":[{"user_id":"u"}])"), "!missing field `name`"},
        {project(R"("walls":[{"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"glass"},{"id":"w2","x1":0,"y1":0,"x2":1,"y2":1,"material":"Glas"}])"),
         "!"},
        {project(R"("my_access":{"level":"owner","export":true,"share":true,"web":true})"), "!"},
        {project(R"("my_access":{"level":"view","export":true,"share":true})"), "!missing field `web`"},
    };
    razad_test::expect_json_cases<Project>(failures);

    // Lists of projects and an optional project.
    EXPECT_EQ(json::from_text<std::vector<Project>>("[" + project() + "," + project() + "]")->size(), 2u);
    // One incomplete element makes the whole list fail; the good project before it is not returned
    // on its own.
    EXPECT_FALSE(json::from_text<std::vector<Project>>("[" + project() + R"(,{"id":"x"}])").ok());
    // Reading null succeeds here: value() hands out the optional, and the check is on that
    // optional being empty, not on the read having failed.
    EXPECT_FALSE(json::from_text<std::optional<Project>>("null").value());
    EXPECT_TRUE(json::from_text<std::optional<Project>>(project()).value());
}

TEST(Project, InMemoryValueAndAccess) {
    // share_max_opens is left out on purpose, to show that a missing limit reads as empty and is
    // later written as null.
    auto p = json::from_text<Project>(project(R"("my_access":{"level":"manage","export":false,"share":true,"web":false,"share_max_days":3})"));
    ASSERT_TRUE(p.ok()) << p.error();
    // Guards the dereferences of my_access below.
    ASSERT_TRUE(p->my_access);
    EXPECT_EQ(p->my_access->level, AccessLevel::Manage);
    EXPECT_EQ(p->my_access->share_max_days, 3u);
    EXPECT_FALSE(p->my_access->share_max_opens);

    json::Value v = json::to_value(*p);
    // The 20 keys of the minimal form plus my_access. The lock keys count although they are null;
    // logo doesn't, because it is absent.
    EXPECT_EQ(v.size(), 21u);
    EXPECT_FALSE(v.contains("logo"));
    EXPECT_TRUE(v["locked_by"].is_null());
    // Going through json::Value yields the keys in alphabetical order, whereas compacting the
    // struct directly keeps the order level, export, share, web. Texts from the two routes
    // therefore can't be compared as strings.
    EXPECT_EQ(json::compact(v["my_access"]),
              R"({"export":false,"level":"manage","share":true,"share_max_days":3,"share_max_opens":null,"web":false})");
    // The reordered text must still read back to an equal project, so reading can't depend on key
    // order.
    auto back = json::from_text<Project>(json::compact(v));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, *p);
}

TEST(Project, FloorThresholdAndOriginColour) {
    Project p;
    // Without floors the id falls back to "main".
    EXPECT_EQ(p.first_floor_id(), "main");
    p.floors.resize(2);
    p.floors[0].id = "f-a";
    p.floors[1].id = "f-b";
    EXPECT_EQ(p.first_floor_id(), "f-a");
    // Position in the list decides, not the id: after the swap "f-b" comes first and is returned.
    std::swap(p.floors[0], p.floors[1]);
    EXPECT_EQ(p.first_floor_id(), "f-b") << "elements without floor follow the new first floor";

    // Values from -100 to -50, both ends included, are used as stored. Outside that range the
    // default -85 applies instead of the nearest bound: -49 gives -85, not -50.
    struct Threshold {
        std::int32_t stored, effective;
    } thresholds[] = {{-100, -100}, {-50, -50}, {-99, -99}, {-49, -85}, {-101, -85}, {0, -85}, {-40, -85},
                      {std::numeric_limits<std::int32_t>::min(), -85}};
    for (auto t : thresholds) {
        p.threshold_dbm = t.stored;
        EXPECT_EQ(p.threshold(), t.effective) << t.stored;
        // The free function must agree with the member for the same stored value.
        EXPECT_EQ(effective_threshold(t.stored), t.effective);
    }

    auto pt = [](std::string id, PointKind kind) {
        MeasurementPoint m;
        m.id = std::move(id);
        m.kind = kind;
        return m;
    };
    // Origins are mixed with other kinds so that list index and origin index differ: "B" sits at
    // index 2 but is the second origin, and must get the second colour.
    std::vector<MeasurementPoint> points = {pt("A", PointKind::Origin), pt("M", PointKind::Measurement),
                                            pt("B", PointKind::Origin), pt("N", PointKind::Note),
                                            pt("C", PointKind::Origin)};
    // An unknown id, an empty id and the id of a point that is not an origin ("M") all give the
    // colour of the first origin.
    struct Colour {
        std::string_view id;
        razad_shared::rssi::Rgb rgb;
    } colours[] = {{"A", {37, 99, 235}}, {"B", {147, 51, 234}}, {"C", {219, 39, 119}}, {"X", {37, 99, 235}},
                   {"M", {37, 99, 235}}, {"", {37, 99, 235}}};
    for (const auto& c : colours) EXPECT_EQ(origin_rgb(points, c.id), c.rgb) << c.id;
    EXPECT_EQ(origin_rgb({}, "A"), (razad_shared::rssi::Rgb{37, 99, 235}));

    // "O7" is the eighth origin and still has a colour of its own; "O8", the ninth, gets the first
    // colour again, as index 8 wraps to 0 in a palette of eight.
    std::vector<MeasurementPoint> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(pt("O" + std::to_string(i), PointKind::Origin));
    EXPECT_EQ(origin_rgb(nine, "O7"), (razad_shared::rssi::Rgb{71, 85, 105}));
    EXPECT_EQ(origin_rgb(nine, "O8"), (razad_shared::rssi::Rgb{37, 99, 235}));
    nine.push_back(pt("O1", PointKind::Origin));
    EXPECT_EQ(origin_rgb(nine, "O1"), (razad_shared::rssi::Rgb{147, 51, 234})) << "the first of two equal ids decides";
}

TEST(ProjectInput, ToInputAndJson) {
    Project p;
    p.name = "  Haus  ";
    p.customer_name = "Kunde";
    // Below the accepted range, so to_input() must hand out the effective threshold -85 rather
    // than the stored number. The spaces around the name and order number are kept as they are.
    p.threshold_dbm = -120;
    p.order_number = " 42 ";
    p.building = "B";
    ProjectInput in = p.to_input();
    EXPECT_EQ(in.threshold_dbm, -85);
    EXPECT_EQ(in.name, "  Haus  ");
    EXPECT_EQ(json::compact(in),
              R"({"name":"  Haus  ","customer_name":"Kunde","address":"","inspector":"","description":"","threshold_dbm":-85,"order_number":" 42 ","building":"B"})");
    p.threshold_dbm = -60;
    // An empty logo differs from no logo: the key was missing from the text above and is now
    // written as "".
    p.logo = "";
    in = p.to_input();
    EXPECT_EQ(in.threshold_dbm, -60);
    EXPECT_EQ(in.logo, "");
    EXPECT_EQ(json::compact(in),
              R"({"name":"  Haus  ","customer_name":"Kunde","address":"","inspector":"","description":"","threshold_dbm":-60,"order_number":" 42 ","building":"B","logo":""})");
    EXPECT_EQ(in, p.to_input());
    // Changing the input leaves the project untouched, so a fresh to_input() differs from it.
    in.building = "C";
    EXPECT_NE(in, p.to_input());
}

TEST(ProjectInput, ValidateExtra) {
    // Repeats a whole string, not a byte: 100 times "ä" is 100 characters but 200 bytes in UTF-8.
    auto repeat = [](std::string_view s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string order = "Auftragsnummer: höchstens 100 Zeichen";
    const std::string building = "Gebäude: höchstens 200 Zeichen";
    const std::string logo = "Logo zu gross oder ungültig";
    // The limits count characters, since 100 "ä" pass and 101 fail. When order number and building
    // are both too long, the order number's message is reported. A logo may hold 400000 characters
    // from the Base64 alphabet with + and /; "-", "_", spaces and line breaks are refused. Only
    // characters and length matter, not the position of the padding: "====" passes, and so does an
    // empty logo.
    struct Case {
        std::string order_number;
        std::string building;
        std::optional<std::string> logo;
        std::string message;  // empty: passes
    } cases[] = {
        {repeat("x", 100), "", std::nullopt, ""},
        {repeat("x", 101), "", std::nullopt, order},
        {repeat("ä", 100), "", std::nullopt, ""},
        {repeat("ä", 101), "", std::nullopt, order},
        {repeat("x", 101), repeat("x", 201), std::nullopt, order},
        {"", repeat("ö", 200), std::nullopt, ""},
        {"", repeat("ö", 201), std::nullopt, building},
        {"", "", repeat("A", 400000), ""},
        {"", "", repeat("A", 400001), logo},
        {"", "", "ab-c", logo},
        {"", "", "ab_c", logo},
        {"", "", "ab c", logo},
        {"", "", "abc\n", logo},
        {"", "", "====", ""},
        {"", "", "aZ09+/=", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        ProjectInput in;
        in.order_number = c.order_number;
        in.building = c.building;
        in.logo = c.logo;
        // No error and an empty expected message compare as equal here. On failure only sizes are
        // printed, because a logo can be 400001 characters long.
        EXPECT_EQ(in.validate_extra().value_or(""), c.message)
            << c.order_number.size() << " " << c.building.size() << " " << (c.logo ? c.logo->size() : 0);
    }
}

TEST(Floor, JsonFormCropAndId) {
    // has_plan is written even when false, while the optional keys disappear when null. Whole
    // numbers come back as floating point, 12 as 12.0. The crop [2,-1,0,0] is returned unchanged:
    // reading checks that there are four numbers but neither sorts nor clamps them, which is left
    // to normalize_crop.
    const JsonCase cases[] = {
        {R"({"id":"f-1","name":"EG"})", R"({"id":"f-1","name":"EG","has_plan":false})"},
        {R"({"id":"f-1","name":"EG","plan_name":null,"crop":null,"width_m":null,"plan_hash":null})",
         R"({"id":"f-1","name":"EG","has_plan":false})"},
        {R"({"plan_hash":"h","width_m":12,"crop":[0,0.1,1,0.9],"plan_name":"p.png","has_plan":true,"name":"EG","id":"a b_c"})",
         R"({"id":"a b_c","name":"EG","has_plan":true,"plan_name":"p.png","crop":[0.0,0.1,1.0,0.9],"width_m":12.0,"plan_hash":"h"})"},
        {R"({"id":"f","name":"EG","crop":[2,-1,0,0]})", R"({"id":"f","name":"EG","has_plan":false,"crop":[2.0,-1.0,0.0,0.0]})"},
        {R"({"id":"f","name":"EG","crop":[0,0,1]})", "!invalid length 3, expected an array of length 4"},
        {R"({"id":"f","name":"EG","crop":[0,0,1,null]})", "!"},
        {R"({"id":"f","name":"EG","has_plan":"yes"})", "!"},
        {R"({"id":"f","name":"EG","width_m":"3"})", "!"},
        {R"({"id":"f"})", "!missing field `name`"},
        {R"({"id":"f","name":"EG","id":"g"})", "!duplicate field `id`"},
        {R"("EG")", "!invalid type: string \"EG\", expected struct Floor"},
    };
    razad_test::expect_json_cases<Floor>(cases);

    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // Corners are sorted and limited to 0..1, so -0.5 and 1.7 become 0 and 1. A value that is not
    // finite counts as 0: x values 0.2 and infinity give 0 to 0.2, not 0.2 to 1. Too thin a result
    // yields no crop: a width of 0.01 is refused and 0.02 accepted, and -infinity with NaN leaves
    // a height of 0.
    struct CropCase {
        double x1, y1, x2, y2;
        std::optional<Crop> crop;
    } crops[] = {
        {0.8, 0.9, 0.2, 0.1, Crop{0.2, 0.1, 0.8, 0.9}},
        {-0.5, 0.2, 1.7, 0.6, Crop{0.0, 0.2, 1.0, 0.6}},
        {0.5, 0.5, 0.51, 0.9, std::nullopt},
        {0.0, 0.0, 0.02, 0.5, Crop{0.0, 0.0, 0.02, 0.5}},
        {nan, 0.0, 1.0, 1.0, Crop{0.0, 0.0, 1.0, 1.0}},
        {0.2, 0.2, inf, 0.8, Crop{0.0, 0.2, 0.2, 0.8}},
        {0.2, -inf, 0.8, nan, std::nullopt},
    };
    for (const auto& c : crops) {
        auto crop = normalize_crop(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(crop, c.crop) << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2;
        for (double v : crop.value_or(Crop{})) EXPECT_TRUE(std::isfinite(v));
    }

    // Lengths 1 to 64 are fine, 65 is not. Hyphens and digits are allowed; underscore, space, dot,
    // slash and non-ASCII letters are not. The JSON reader doesn't apply this rule, as it takes
    // the id "a b_c" above, so callers have to check ids themselves.
    struct Id {
        std::string id;
        bool valid;
    } ids[] = {{"main", true},          {"f-0123456789ab", true}, {std::string(64, 'a'), true},
               {"", false},             {std::string(65, 'a'), false}, {"a_b", false},
               {"a b", false},          {"a.b", false},           {"fä", false},
               {"../x", false}};
    for (const auto& c : ids) EXPECT_EQ(valid_floor_id(c.id), c.valid) << c.id;
}

TEST(Wall, JsonForm) {
    // A wall can also be read from an array in written order: six required values, then floor_id,
    // group, filled, wall_type and thickness_m. Trailing optional values may be missing, but a
    // twelfth is an error. Reordering the fields would therefore change the meaning of such
    // arrays. `filled` is left out when false, yet null is refused for it. The material must match
    // exactly in lower case, and may also come as an object with that one key and null.
    const JsonCase cases[] = {
        {R"({"id":"w","x1":0,"y1":1,"x2":0.5,"y2":0.25,"material":"brick"})",
         R"({"id":"w","x1":0.0,"y1":1.0,"x2":0.5,"y2":0.25,"material":"brick"})"},
        {R"({"id":"w","x1":0,"y1":1,"x2":0.5,"y2":0.25,"material":"brick","filled":false,"floor_id":null,"group":null,"wall_type":null,"thickness_m":null})",
         R"({"id":"w","x1":0.0,"y1":1.0,"x2":0.5,"y2":0.25,"material":"brick"})"},
        {R"({"thickness_m":0.2,"wall_type":"sia-beton","filled":true,"group":"g","floor_id":"f","material":"concrete","y2":4,"x2":3,"y1":2,"x1":1,"id":"w"})",
         R"({"id":"w","x1":1.0,"y1":2.0,"x2":3.0,"y2":4.0,"material":"concrete","floor_id":"f","group":"g","filled":true,"wall_type":"sia-beton","thickness_m":0.2})"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"steel","filled":true,"wall_type":"t"})",
         R"({"id":"w","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"material":"steel","filled":true,"wall_type":"t"})"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"wood","typ":"x","thickness":3})",
         R"({"id":"w","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"material":"wood"})"},
        {R"(["w",0,0,1,1,"glass"])", R"({"id":"w","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"material":"glass"})"},
        {R"(["w",0,0,1,1,"glass",null,"g",true])",
         R"({"id":"w","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"material":"glass","group":"g","filled":true})"},
        {R"(["w",0,0,1,1,"glass",null,null,false,null,null,1])", "!invalid length 12, expected struct Wall"},
        {R"(["w",0,0,1,1])", "!missing field `material`"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"Glass"})",
         "!unknown variant `Glass`, expected one of `drywall`, `glass`, `wood`, `brick`, `concrete`, `steel`"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"Glas"})", "!"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"material":"glass"})", "!missing field `y2`"},
        {R"({"id":"w","x1":null,"y1":0,"x2":1,"y2":1,"material":"glass"})", "!invalid type: null, expected f64"},
        {R"({"id":"w","x1":"0","y1":0,"x2":1,"y2":1,"material":"glass"})", "!"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"glass","thickness_m":"0.2"})", "!"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"glass","group":5})", "!"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"glass","filled":null})", "!"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":null})", "!"},
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":"glass","x1":0})", "!duplicate field `x1`"},
        {R"({"id":"w","x1":1e400,"y1":0,"x2":1,"y2":1,"material":"glass"})", "!"},  // never a non-finite number
        {R"({"id":"w","x1":0,"y1":0,"x2":1,"y2":1,"material":{"steel":null}})",
         R"({"id":"w","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"material":"steel"})"},
    };
    razad_test::expect_json_cases<Wall>(cases);
    EXPECT_FALSE(json::from_text<std::vector<Wall>>(
                     R"([{"id":"a","x1":0,"y1":0,"x2":1,"y2":1,"material":"glass"},{"id":"b","x1":0,"y1":0,"x2":1,"y2":1,"material":"Glass"}])")
                     .ok());

    // A coordinate that is not finite is written as null, which no reader takes back.
    Wall w;
    w.id = "w";
    // Only x1 is set; the other coordinates show their default 0.0 in the expected text.
    w.x1 = std::nan("");
    w.material = WallMaterial::Concrete;
    std::string text = json::compact(w);
    EXPECT_EQ(text, R"({"id":"w","x1":null,"y1":0.0,"x2":0.0,"y2":0.0,"material":"concrete"})");
    EXPECT_FALSE(json::from_text<Wall>(text).ok());

    // Each material has two display texts besides its JSON name: JSON uses "glass", fmt gives
    // "Glass" and label the German "Glas". Neither display text is accepted as JSON input.
    struct Material {
        WallMaterial m;
        std::string_view fmt, label;
    } materials[] = {{WallMaterial::Drywall, "Drywall", "Trockenbau"}, {WallMaterial::Glass, "Glass", "Glas"},
                     {WallMaterial::Wood, "Wood", "Holz"},             {WallMaterial::Brick, "Brick", "Ziegel"},
                     {WallMaterial::Concrete, "Concrete", "Beton"},    {WallMaterial::Steel, "Steel", "Stahl"}};
    for (const auto& c : materials) {
        EXPECT_EQ(fmt(c.m), c.fmt);
        EXPECT_EQ(label(c.m), c.label);
    }
}

TEST(PlanVersion, Records) {
    // The numbers probe the integer ranges. An id of 9223372036854775808 is one above the signed
    // 64-bit maximum and fails, while walls accepts 18446744073709551615, the unsigned 64-bit
    // maximum. size is signed and may be -1; points may not. Unlike in a floor, a missing
    // plan_name is written as null here.
    const JsonCase versions[] = {
        {R"({"id":7,"floor_id":"f","created_at":"2024-05-06T07:08:09Z","created_by":"Uli"})",
         R"({"id":7,"floor_id":"f","created_at":"2024-05-06T07:08:09Z","created_by":"Uli","plan_name":null,"note":"","points":0,"walls":0,"size":0})"},
        {R"({"id":-7,"floor_id":"f","created_at":"c","created_by":"u","plan_name":"p","note":"n","points":3,"walls":18446744073709551615,"size":-1})",
         R"({"id":-7,"floor_id":"f","created_at":"c","created_by":"u","plan_name":"p","note":"n","points":3,"walls":18446744073709551615,"size":-1})"},
        {R"({"id":9223372036854775808,"floor_id":"f","created_at":"c","created_by":"u"})", "!"},
        {R"({"id":1,"floor_id":"f","created_at":"c","created_by":"u","points":-1})", "!"},
        {R"({"id":1.5,"floor_id":"f","created_at":"c","created_by":"u"})", "!"},
        {R"({"id":1,"floor_id":"f","created_at":"c","created_by":"u","size":0.5})", "!"},
        {R"({"id":1,"floor_id":"f","created_at":"c"})", "!missing field `created_by`"},
        {R"({"id":1,"floor_id":"f","created_at":"c","created_by":"u","note":null})", "!"},
    };
    razad_test::expect_json_cases<PlanVersion>(versions);
    EXPECT_FALSE(json::from_text<std::vector<PlanVersion>>(
                     R"([{"id":1,"floor_id":"f","created_at":"c","created_by":"u"},{"id":2,"floor_id":"f","created_at":"c","created_by":"u","points":-1}])")
                     .ok());

    const std::string version = R"({"id":1,"floor_id":"f","created_at":"c","created_by":"u"})";
    // Expected list sizes and floor presence for one snapshot text; the counts are not looked at
    // when ok is false. All four keys may be missing, but only floor may be null. A floor without
    // a name refuses the whole snapshot.
    struct Snapshot {
        std::string text;
        bool ok;
        std::size_t walls, points, zones;
        bool floor;
    } snapshots[] = {
        {"{}", true, 0, 0, 0, false},
        {R"({"floor":null})", true, 0, 0, 0, false},
        {R"({"floor":{"id":"f","name":"EG"},"walls":[["w",0,0,1,1,"wood"]],"points":[{"id":"p","label":"1","x":0,"y":0}],"zones":[{"id":"z","x1":0,"y1":0,"x2":1,"y2":1}]})",
         true, 1, 1, 1, true},
        {R"({"walls":null})", false, 0, 0, 0, false},
        {R"({"points":null})", false, 0, 0, 0, false},
        {R"({"zones":null})", false, 0, 0, 0, false},
        {R"({"floor":{"id":"f"}})", false, 0, 0, 0, false},
    };
    for (const auto& c : snapshots) {
        auto s = json::from_text<PlanSnapshot>(c.text);
        ASSERT_EQ(s.ok(), c.ok) << c.text;
        // A refused text has no value to look into, so the size checks are skipped.
        if (!s.ok()) continue;
        EXPECT_EQ(s->walls.size(), c.walls);
        EXPECT_EQ(s->points.size(), c.points);
        EXPECT_EQ(s->zones.size(), c.zones);
        EXPECT_EQ(s->floor.has_value(), c.floor);
    }
    // An empty snapshot object is enough, but the key itself is required, as the last check on
    // this type shows.
    auto detail = json::from_text<PlanVersionDetail>(R"({"version":)" + version + R"(,"snapshot":{}})");
    ASSERT_TRUE(detail.ok()) << detail.error();
    EXPECT_EQ(detail->version.id, 1);
    EXPECT_EQ(json::from_text<PlanVersionDetail>(R"({"version":)" + version + "}").error(), "missing field `snapshot`");

    // The note is written even when empty, so the request body has the key in either case.
    EXPECT_EQ(json::compact(CreatePlanVersion{}), R"({"note":""})");
    EXPECT_EQ(json::compact(RestorePlanVersion{true}), R"({"plan_only":true})");
    EXPECT_EQ(json::compact(RestorePlanVersion{false}), R"({"plan_only":false})");
}
