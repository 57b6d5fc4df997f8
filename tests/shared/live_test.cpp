// Live collaboration: the texts of client messages byte for byte, the reading rules of server
// messages and plan operations, and the functions over a plan state (apply, diff, hash) on which
// the server and every member must agree.
#include "shared/live.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/hash.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "plan_elements.h"

using namespace razad_shared::model;
using namespace razad_shared::live;
using razad_shared::hash::fnv1a_hex;
using razad_shared::json::compact;
using razad_shared::json::from_text;
using namespace razad_test;

namespace {

// Records from their JSON text, as the server sends them.
template <class T>
T read(std::string_view text) {
    auto r = from_text<T>(text);
    EXPECT_TRUE(r.ok()) << text << ": " << r.error();
    // The check above records a failure but does not stop the test, so a default record is
    // returned instead of reading a value that isn't there.
    return r.ok() ? std::move(*r) : T{};
}
// A server message as the tag and the compact text of its fields, e.g. cursor_gone{"from":"c2"}.
std::string describe(const LiveServerMsg& msg) {
    // compact writes the fields without the tag, so the tag is put in front to tell messages with
    // equal fields apart. The lambda is generic and asks the same of every alternative: a `tag`
    // and a form that compact can write.
    return std::visit([](const auto& m) { return std::string(m.tag) + compact(m); }, msg.v);
}

// "id:x1" of every wall (zones: "id:x2"), in list order.
template <class List>
std::string ids(const List& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += list[i].id;
        // Walls and zones have an x2 and get a coordinate after the id. Points, floors and devices
        // have none, so their text is the bare id.
        if constexpr (requires { list[i].x2; }) {
            out += ':';
            // Picks the coordinate that the element builders vary: wall("a", 0.9) sets x1 and
            // zone("z1", 0.5) sets x2. That tells a replaced element from the old one with the
            // same id. append_double gives "1.0" for 1, so the expected texts carry the decimal.
            razad_shared::json::append_double(out, std::is_same_v<std::decay_t<decltype(list[i])>, Wall> ? list[i].x1
                                                                                                         : list[i].x2);
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Client messages

TEST(LiveClientText, EveryKeyWrittenInOrderWithTheProgramsNumberAndStringForms) {
    // JSON has no number for NaN or the infinities, so a coordinate with such a value is expected
    // as null while the message keeps all its keys.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Wall w = wall("w1", 0.25);
    w.material = WallMaterial::Brick;
    // With a floor set, the wall's text ends in "floor_id"; a wall without one leaves the key out,
    // as the operation texts further down show.
    w.floor_id = "f-1";
    struct Case {
        LiveClientMsg msg;
        std::string text;
    };
    // The tag "t" comes first and the fields follow in a fixed order. Nothing is skipped for being
    // empty or zero: an empty list, an empty floor and an empty hash are all written. Numbers
    // follow the writer's general form, so 0 becomes 0.0, 1e16 gets an exponent and -0.0 keeps its
    // sign. In strings, quotes, backslashes and control characters are escaped, while the slash
    // and the umlaut stay as they are.
    const Case cases[] = {
        {{LiveClientMsg::Ops{}}, R"({"t":"ops","ops":[]})"},
        {{LiveClientMsg::Ops{{{LiveOp::Wall{w}}, {LiveOp::WallGone{"w2"}}}}},
         R"({"t":"ops","ops":[{"op":"wall","wall":{"id":"w1","x1":0.25,"y1":0.0,"x2":1.0,"y2":0.0,)"
         R"("material":"brick","floor_id":"f-1"}},{"op":"wall_gone","id":"w2"}]})"},
        {{LiveClientMsg::Cursor{"f-0a1b2c3d4e5f", 0.25, 0.5}},
         R"({"t":"cursor","floor":"f-0a1b2c3d4e5f","x":0.25,"y":0.5})"},
        {{LiveClientMsg::Cursor{"", 0, 1}}, R"({"t":"cursor","floor":"","x":0.0,"y":1.0})"},
        {{LiveClientMsg::Cursor{"f", nan, 0.5}}, R"({"t":"cursor","floor":"f","x":null,"y":0.5})"},
        {{LiveClientMsg::Cursor{"f", -inf, inf}}, R"({"t":"cursor","floor":"f","x":null,"y":null})"},
        {{LiveClientMsg::Cursor{"f", 1e16, 1.5e-7}}, R"({"t":"cursor","floor":"f","x":1e+16,"y":1.5e-7})"},
        {{LiveClientMsg::Cursor{"f", -0.0, 0.00001}}, R"({"t":"cursor","floor":"f","x":-0.0,"y":0.00001})"},
        {{LiveClientMsg::Cursor{"a\"b\\c/\n\x01ä", 0.1, 0.2}},
         R"({"t":"cursor","floor":"a\"b\\c/\n\u0001ä","x":0.1,"y":0.2})"},
        {{LiveClientMsg::CursorGone{}}, R"({"t":"cursor_gone"})"},
        {{LiveClientMsg::Check{"101c536c048b17b5"}}, R"({"t":"check","hash":"101c536c048b17b5"})"},
        {{LiveClientMsg::Check{""}}, R"({"t":"check","hash":""})"},
    };
    // Compares the complete text, so a change in key order, spacing or number form fails here even
    // if the result is still equivalent JSON.
    for (const Case& c : cases) EXPECT_EQ(write_client(c.msg), c.text);
}

// ---------------------------------------------------------------------------------------------
// Plan operations on the wire

TEST(LiveOpText, TwoKeysWithThePayloadByteForByteAsItsRecordWritesIt) {
    Floor eg = floor("main", "EG");
    // On the wire a floor keeps its plan flag and plan hash. The state hash tested at the end
    // drops both, so the two texts of the same floor differ.
    eg.has_plan = true;
    eg.plan_hash = "ab12";
    MeasurementPoint p = point("p1", "M1");
    // The tab must come out as \t and the umlaut as plain UTF-8, also when the string lies inside
    // a nested record.
    p.note = "Tür\tzu";
    struct Case {
        LiveOp op;
        std::string text;
    };
    // An operation is written with "op" first and one payload key after it. Removals carry the id
    // alone, upserts carry the whole element under its kind, and the floor and device operations
    // carry a full list, which may be empty. An empty id is written too and not left out.
    const Case cases[] = {
        {{LiveOp::Wall{wall("w1", 0.5)}},
         R"({"op":"wall","wall":{"id":"w1","x1":0.5,"y1":0.0,"x2":1.0,"y2":0.0,"material":"drywall"}})"},
        {{LiveOp::WallGone{"w1"}}, R"({"op":"wall_gone","id":"w1"})"},
        {{LiveOp::Point{p}},
         R"({"op":"point","point":{"id":"p1","label":"M1","x":0.5,"y":0.0,"best_rssi_dbm":null,)"
         R"("repeater_level":null,"note":"Tür\tzu"}})"},
        {{LiveOp::PointGone{"p1"}}, R"({"op":"point_gone","id":"p1"})"},
        {{LiveOp::Zone{zone("z1", 0.75)}}, R"({"op":"zone","zone":{"id":"z1","x1":0.0,"y1":0.0,"x2":0.75,"y2":1.0}})"},
        {{LiveOp::ZoneGone{""}}, R"({"op":"zone_gone","id":""})"},
        {{LiveOp::Floors{{eg, floor("og", "OG")}}},
         R"({"op":"floors","floors":[{"id":"main","name":"EG","has_plan":true,"plan_hash":"ab12"},)"
         R"({"id":"og","name":"OG","has_plan":false}]})"},
        {{LiveOp::Floors{}}, R"({"op":"floors","floors":[]})"},
        {{LiveOp::Devices{{device("0581F2C0", 3)}}},
         R"({"op":"devices","devices":[{"id":"0581F2C0","rorg":246,"count":3,"first_seen":0,"last_seen":0}]})"},
        {{LiveOp::Devices{}}, R"({"op":"devices","devices":[]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compact(c.op), c.text);
        // The payload is exactly the text the element's own writer gives.
        std::visit(
            [&](const auto& alt) {
                // Finds the payload without a branch for each kind: the first entry of the
                // alternative's field list holds a member pointer, which is applied to the
                // alternative. This relies on the payload being that first field.
                const auto& payload = alt.*(std::get<0>(std::decay_t<decltype(alt)>::json_fields()).member);
                // A substring search is enough here, because the whole text was compared above.
                // For a removal the payload is the id with its quotes, such as "w1".
                EXPECT_NE(c.text.find(compact(payload)), std::string::npos) << c.text;
            },
            c.op.v);
    }
}

TEST(LiveOpText, ReadingRules) {
    // Already in the exact form the writer gives, so a readable case can expect the same text
    // back.
    const std::string w = R"({"id":"w1","x1":0.5,"y1":0.0,"x2":1.0,"y2":0.0,"material":"drywall"})";
    const std::string wall_op = R"({"op":"wall","wall":)" + w + "}";
    struct Case {
        std::string text;
        std::string written;  // "!" when unreadable
    };
    // The name may stand behind the payload, and keys that belong to other kinds are ignored, even
    // with a value of the wrong type. A number selects the kind by position: 0 is wall, 1
    // wall_gone, 5 zone_gone and 7 devices, but the string "1" is not a position. A repeated "op"
    // fails even if both values agree. Missing optional members of an element are filled in, so
    // {"id":"A"} comes back with rorg, count and both times at 0.
    const Case cases[] = {
        {wall_op, wall_op},
        {R"({"wall":)" + w + R"(,"op":"wall"})", wall_op},
        {R"({"op":"wall","extra":[1,{"a":2}],"wall":)" + w + R"(,"id":"other payload","zone":7})", wall_op},
        {R"({"op":0,"wall":)" + w + "}", wall_op},
        {R"(["wall",)" + w + "]", wall_op},
        {R"({"op":1,"id":"w1"})", R"({"op":"wall_gone","id":"w1"})"},
        {R"(["wall_gone","w1"])", R"({"op":"wall_gone","id":"w1"})"},
        {R"([5,"z1"])", R"({"op":"zone_gone","id":"z1"})"},
        {R"({"op":7,"devices":[{"id":"A"}]})", R"({"op":"devices","devices":[{"id":"A","rorg":0,"count":0,)"
                                               R"("first_seen":0,"last_seen":0}]})"},
        {R"({"op":"floors","floors":[]})", R"({"op":"floors","floors":[]})"},
        {R"({"op":"floors","floors":[{"id":"main","name":"EG","has_plan":true,"plan_hash":"x"}]})",
         R"({"op":"floors","floors":[{"id":"main","name":"EG","has_plan":true,"plan_hash":"x"}]})"},
        {R"({"op":"zone","zone":{"id":"z1","x1":0,"y1":0,"x2":1,"y2":1,"floor_id":"og"}})",
         R"({"op":"zone","zone":{"id":"z1","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"floor_id":"og"}})"},
        // The name: exactly one of the eight, or its position 0–7.
        {R"({"op":"Wall","wall":)" + w + "}", "!"},
        {R"({"op":"ping","id":"w1"})", "!"},
        {R"({"op":8,"id":"w1"})", "!"},
        {R"({"op":-1,"id":"w1"})", "!"},
        {R"({"op":1.5,"id":"w1"})", "!"},
        {R"({"op":"1","id":"w1"})", "!"},
        {R"({"op":null,"id":"w1"})", "!"},
        {R"({"id":"w1"})", "!"},
        {R"({"op":"wall_gone","op":"wall_gone","id":"w1"})", "!"},
        // The payload: present once, of its kind.
        {R"({"op":"wall_gone"})", "!"},
        {R"({"op":"wall_gone","wall":)" + w + "}", "!"},
        {R"({"op":"wall_gone","id":"w1","id":"w2"})", "!"},
        {R"({"op":"wall_gone","id":null})", "!"},
        {R"({"op":"wall_gone","id":5})", "!"},
        {R"({"op":"wall","wall":{"id":"w1","x1":0,"y1":0,"x2":1,"y2":1}})", "!"},  // a wall needs its material
        {R"({"op":"floors","floors":{}})", "!"},
        {R"({"op":"floors","floors":[{"id":"main","name":"EG"},{"name":"no id"}]})", "!"},
        {R"({"op":"devices","devices":null})", "!"},
        // Other forms.
        {R"(["wall_gone"])", "!"},
        {R"(["wall_gone","w1","w2"])", "!"},
        {R"([])", "!"},
        {R"("wall_gone")", "!"},
        {R"(1)", "!"},
        {R"(null)", "!"},
        {R"(true)", "!"},
    };
    for (const Case& c : cases) {
        // Whatever form came in, by name, by number or as an array, the result is written back in
        // the object form with the name. That makes the written text a full check of what was
        // read.
        auto r = from_text<LiveOp>(c.text);
        if (c.written == "!") {
            EXPECT_FALSE(r.ok()) << c.text;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(compact(*r), c.written) << c.text;
    }
}

// A point operation reads its payload with the point's own reader: the older flat form with one
// inline measurement comes out as the current point.
TEST(LiveOpText, PointPayloadInTheFlatOlderFormIsConverted) {
    // Here the signal values lie directly in the point: one sender and one "original" block
    // instead of a list of measurements.
    const std::string flat = R"({"id":"p1","label":"M1","x":0.5,"y":0.25,"best_rssi_dbm":-61,)"
                             R"("sender_id":"0581F2C0","original":{"count":2,"min_dbm":-61,"max_dbm":-70}})";
    auto op = from_text<LiveOp>(R"({"op":"point","point":)" + flat + "}");
    ASSERT_TRUE(op.ok()) << op.error();
    // get_if gives null if the operation holds another kind, and the check below then ends the
    // test before the pointer is used.
    const auto* p = std::get_if<LiveOp::Point>(&op->v);
    ASSERT_NE(p, nullptr);
    // Reading the same text as a bare point must give an equal record. The checks after it make
    // sure that this shared result really holds the converted measurement, since two equally empty
    // points would pass as well.
    EXPECT_EQ(p->point, read<MeasurementPoint>(flat));
    ASSERT_EQ(p->point.measurements.size(), 1u);
    EXPECT_EQ(p->point.measurements[0].sender_id, "0581F2C0");
    EXPECT_EQ(p->point.measurements[0].original.count, 2u);
}

// ---------------------------------------------------------------------------------------------
// Server messages

TEST(LiveServerText, ReadingRules) {
    const std::string member = R"({"conn":"c1","user_id":"u1","name":"Anna","color":[255,128,0],"can_edit":true})";
    const std::string member_out = member;
    // The state has six keys and all are required, the timestamp included, though it may be empty.
    // The text is in written form, so it can serve as input and as expected output.
    const std::string empty_state = R"({"walls":[],"points":[],"zones":[],"floors":[],"devices":[],"updated_at":""})";
    // Puts the member under test behind a valid one. A bad entry must fail the whole message; it
    // must not be dropped while the valid member is kept.
    auto members_with = [&](const std::string& other) {
        return R"({"t":"members","members":[)" + member + "," + other + "]}";
    };
    struct Case {
        std::string text;
        std::string read;  // describe() of the message; "!" when unreadable
    };
    // Unlike an operation, a message is chosen by its tag string alone: {"t":2} and [4,"c2"] fail,
    // although an operation inside "ops" may still use a number, as in [4,{"id":"z1",...}].
    // Unknown keys are ignored even when repeated, and a key of another message, such as "floor"
    // in cursor_gone, counts as unknown. Known keys may appear once. The array forms must have the
    // exact length: a state as an array takes six values, so five or seven fail. Text behind the
    // first JSON value also fails, except for white space.
    const Case cases[] = {
        // The tag: anywhere, once, a string naming one of the seven exactly.
        {R"({"t":"cursor_gone","from":"c2"})", R"(cursor_gone{"from":"c2"})"},
        {R"({"from":"c2","t":"cursor_gone"})", R"(cursor_gone{"from":"c2"})"},
        {R"({"t":"cursor_gone","from":"c2","floor":"f-1","extra":[1,2],"extra":null})", R"(cursor_gone{"from":"c2"})"},
        {" \n\t{\"t\":\"error\",\"message\":\"Keine Berechtigung \\u00e4\"} \r\n", R"(error{"message":"Keine Berechtigung ä"})"},
        {R"({"from":"c2"})", "!"},
        {R"({"t":2,"from":"c2"})", "!"},
        {R"({"t":"Cursor_gone","from":"c2"})", "!"},
        {R"({"t":"ping"})", "!"},
        {R"({"t":null,"message":"a"})", "!"},
        {R"({"t":"error","t":"error","message":"a"})", "!"},
        // Every field required, of its type, given once.
        {R"({"t":"cursor_gone"})", "!"},
        {R"({"t":"error","message":"a","message":"b"})", "!"},
        {R"({"t":"cursor","from":"c2","floor":"f-1","x":1,"y":0})", R"(cursor{"from":"c2","floor":"f-1","x":1.0,"y":0.0})"},
        {R"({"t":"cursor","from":"c2","floor":"f-1","x":-2.5e-3,"y":1E2})",
         R"(cursor{"from":"c2","floor":"f-1","x":-0.0025,"y":100.0})"},
        {R"({"t":"cursor","from":"c2","floor":null,"x":0.1,"y":0.2})", "!"},
        {R"({"t":"cursor","from":"c2","x":0.1,"y":0.2})", "!"},
        {R"({"t":"cursor","from":"c2","floor":"f-1","x":"0.1","y":0.2})", "!"},
        {R"({"t":"error","message":null})", "!"},
        {R"({"t":"ops","from":"c1","ops":[]})", R"(ops{"from":"c1","ops":[]})"},
        {R"({"t":"ops","from":"c1","ops":[{"op":"wall_gone","id":"w1"},[4,{"id":"z1","x1":0,"y1":0,"x2":1,"y2":1}]]})",
         R"(ops{"from":"c1","ops":[{"op":"wall_gone","id":"w1"},)"
         R"({"op":"zone","zone":{"id":"z1","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0}}]})"},
        {R"({"t":"ops","from":"c1","ops":[{"op":"wall_gone","id":"w1"},{"op":"wall_gone"}]})", "!"},
        {R"({"t":"ops","from":"c1","ops":{}})", "!"},
        {R"({"t":"ops","ops":[]})", "!"},
        // Members: five keys, the colour exactly three integers 0–255.
        {R"({"t":"members","members":[]})", R"(members{"members":[]})"},
        {R"({"t":"members","members":[)" + member + "]}", R"(members{"members":[)" + member_out + "]}"},
        {R"({"t":"members","members":[{"can_edit":false,"color":[0,0,255],"name":"","user_id":"u","conn":"c","x":1}]})",
         R"(members{"members":[{"conn":"c","user_id":"u","name":"","color":[0,0,255],"can_edit":false}]})"},
        {R"({"t":"members","members":[["c9","u9","Ben",[1,2,3],false]]})",
         R"(members{"members":[{"conn":"c9","user_id":"u9","name":"Ben","color":[1,2,3],"can_edit":false}]})"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":[255,128],"can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":[255,128,0,0],"can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":[256,0,0],"can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":[-1,0,0],"can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":[1.5,0,0],"can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":["1",0,0],"can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":"ff8000","can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":[1,2,3],"can_edit":1})"), "!"},
        {members_with(R"({"conn":"c2","user_id":"u2","name":"B","color":[1,2,3]})"), "!"},
        {members_with(R"({"conn":"c2","conn":"c3","user_id":"u2","name":"B","color":[1,2,3],"can_edit":true})"), "!"},
        {members_with(R"({"conn":"c2","user_id":null,"name":"B","color":[1,2,3],"can_edit":true})"), "!"},
        {members_with(R"(["c2","u2","B",[1,2,3]])"), "!"},
        {members_with(R"(["c2","u2","B",[1,2,3],true,"x"])"), "!"},
        // Welcome and resync: the whole state, every key required.
        {R"({"t":"welcome","you":"c1","can_edit":true,"state":)" + empty_state + R"(,"members":[]})",
         R"(welcome{"you":"c1","can_edit":true,"state":)" + empty_state + R"(,"members":[]})"},
        {R"({"t":"welcome","you":"c1","can_edit":false,"state":{"walls":[],"points":[],"zones":[],"floors":[],)"
         R"("devices":[],"updated_at":"2024-03-02T17:45:12Z","extra":{"a":[]}},"members":[)" + member + "]}",
         R"(welcome{"you":"c1","can_edit":false,"state":{"walls":[],"points":[],"zones":[],"floors":[],)"
         R"("devices":[],"updated_at":"2024-03-02T17:45:12Z"},"members":[)" + member_out + "]}"},
        {R"({"t":"welcome","you":"c1","can_edit":true,"state":{"walls":[],"points":[],"zones":[],"floors":[],)"
         R"("devices":[]},"members":[]})", "!"},
        {R"({"t":"welcome","you":"c1","can_edit":true,"state":{"walls":[],"points":[],"zones":[],"floors":[],)"
         R"("devices":[],"updated_at":null},"members":[]})", "!"},
        {R"({"t":"welcome","you":"c1","can_edit":true,"state":{"walls":[],"walls":[],"points":[],"zones":[],)"
         R"("floors":[],"devices":[],"updated_at":""},"members":[]})", "!"},
        {R"({"t":"welcome","you":"c1","can_edit":true,"state":)" + empty_state + "}", "!"},
        {R"({"t":"welcome","you":"c1","state":)" + empty_state + R"(,"members":[]})", "!"},
        {R"({"t":"welcome","you":"c1","can_edit":true,"state":null,"members":[]})", "!"},
        {R"({"t":"resync","state":)" + empty_state + "}", R"(resync{"state":)" + empty_state + "}"},
        {R"({"t":"resync","state":[[],[],[],[],[],"s"]})",
         R"(resync{"state":{"walls":[],"points":[],"zones":[],"floors":[],"devices":[],"updated_at":"s"}})"},
        {R"({"t":"resync","state":[[],[],[],[],[]]})", "!"},
        {R"({"t":"resync","state":[[],[],[],[],[],"s",1]})", "!"},
        {R"({"t":"resync","state":{"walls":[{"id":"w1","x1":0,"y1":0,"x2":1,"y2":1,"material":"steel"}],)"
         R"("points":[],"zones":[{"id":"z1","x1":0,"y1":0,"x2":1,"y2":1}],)"
         R"("floors":[{"id":"main","name":"EG"}],"devices":[{"id":"A"}],"updated_at":"s"}})",
         R"(resync{"state":{"walls":[{"id":"w1","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0,"material":"steel"}],)"
         R"("points":[],"zones":[{"id":"z1","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0}],)"
         R"("floors":[{"id":"main","name":"EG","has_plan":false}],)"
         R"("devices":[{"id":"A","rorg":0,"count":0,"first_seen":0,"last_seen":0}],"updated_at":"s"}})"},
        {R"({"t":"resync","state":{"walls":[{"id":"w1","x1":0,"y1":0,"x2":1,"y2":1}],)"
         R"("points":[],"zones":[],"floors":[],"devices":[],"updated_at":"s"}})", "!"},
        {R"({"t":"resync","state":{"walls":[],"points":[{"label":"no id","x":0,"y":0}],)"
         R"("zones":[],"floors":[],"devices":[],"updated_at":"s"}})", "!"},
        // The array form: the tag, then every field in order.
        {R"(["cursor_gone","c2"])", R"(cursor_gone{"from":"c2"})"},
        {R"(["cursor","c2","f-1",0.5,1])", R"(cursor{"from":"c2","floor":"f-1","x":0.5,"y":1.0})"},
        {R"(["welcome","c1",true,[[],[],[],[],[],""],[["c1","u1","Anna",[255,128,0],true]]])",
         R"(welcome{"you":"c1","can_edit":true,"state":)" + empty_state + R"(,"members":[)" + member_out + "]}"},
        {R"(["cursor_gone"])", "!"},
        {R"(["cursor_gone","c2","c3"])", "!"},
        {R"([])", "!"},
        {R"([4,"c2"])", "!"},
        {R"(["Cursor_gone","c2"])", "!"},
        // One JSON object per frame, nothing else.
        {R"({"t":"cursor_gone","from":"c2"}{"t":"cursor_gone","from":"c3"})", "!"},
        {R"({"t":"cursor_gone","from":"c2"} {"t":"cursor_gone","from":"c3"})", "!"},
        {R"({"t":"cursor_gone","from":"c2"} x)", "!"},
        {R"({"t":"cursor_gone","from":"c2")", "!"},
        {R"("cursor_gone")", "!"},
        {R"(42)", "!"},
        {R"(null)", "!"},
        {R"(false)", "!"},
        {"", "!"},
        {"   ", "!"},
    };
    for (const Case& c : cases) {
        auto msg = read_server(c.text);
        if (c.read == "!") {
            // The message is built only when the check fails, which is when `msg` holds a value,
            // so the dereference does not touch an empty result.
            EXPECT_FALSE(msg.has_value()) << c.text << " read as " << describe(*msg);
            continue;
        }
        ASSERT_TRUE(msg.has_value()) << c.text;
        // The tag is compared along with the fields, so a message read as the wrong kind fails
        // even if its fields look alike.
        EXPECT_EQ(describe(*msg), c.read) << c.text;
    }
}

TEST(LiveServerText, ResyncTakesAPointInTheFlatOlderForm) {
    const std::string flat = R"({"id":"p1","label":"M1","x":0.5,"y":0.25,"best_rssi_dbm":-61,)"
                             R"("sender_id":"0581F2C0","original":{"count":2,"min_dbm":-61,"max_dbm":-70}})";
    // The state is spelled out around the point, because all its other keys must be present for
    // the message to be read at all.
    auto msg = read_server(R"({"t":"resync","state":{"walls":[],"points":[)" + flat +
                           R"(],"zones":[],"floors":[],"devices":[],"updated_at":"2024-03-02T17:45:12Z"}})");
    ASSERT_TRUE(msg.has_value());
    const auto* resync = std::get_if<LiveServerMsg::Resync>(&msg->v);
    ASSERT_NE(resync, nullptr);
    // The state sits behind a pointer, so it is checked before the lines below use it.
    ASSERT_NE(resync->state, nullptr);
    ASSERT_EQ(resync->state->points.size(), 1u);
    // The conversion must also take effect three levels down, in the list of a state inside a
    // message, and give the same point as reading the text alone.
    EXPECT_EQ(resync->state->points[0], read<MeasurementPoint>(flat));
    EXPECT_EQ(resync->state->points[0].measurements.at(0).sender_id, "0581F2C0");
    EXPECT_EQ(resync->state->updated_at, "2024-03-02T17:45:12Z");
}

// ---------------------------------------------------------------------------------------------
// Applying operations

TEST(LiveApply, EachOperationOnTheFiveLists) {
    // Every case states all five lists, so an operation that also changes a list it should leave
    // alone is caught. The walls hold the id "a" twice, which separates the two rules: an upsert
    // of "a" with 0.9 changes the first one and gives a:0.9 b:0.2 a:0.3, while a removal of "a"
    // takes both and leaves b:0.2. Ids match byte for byte, so "A" is a new wall and "a " with a
    // trailing blank removes nothing.
    struct Case {
        const char* name;
        LiveOp op;
        std::string walls, points, zones, floors, devices;  // afterwards: ids (walls "id:x1", zones "id:x2")
    };
    // Before: walls a:0.1 b:0.2 a:0.3, points p1 p2, zones z1:1.0, floors main og, devices D1.
    const Case cases[] = {
        {"upsert of an existing id replaces the first in place", {LiveOp::Wall{wall("a", 0.9)}},
         "a:0.9 b:0.2 a:0.3", "p1 p2", "z1:1.0", "main og", "D1"},
        {"upsert of a new id appends", {LiveOp::Wall{wall("c", 0.5)}}, "a:0.1 b:0.2 a:0.3 c:0.5", "p1 p2", "z1:1.0",
         "main og", "D1"},
        {"ids are exact bytes", {LiveOp::Wall{wall("A", 0.5)}}, "a:0.1 b:0.2 a:0.3 A:0.5", "p1 p2", "z1:1.0",
         "main og", "D1"},
        {"removal takes every element with the id", {LiveOp::WallGone{"a"}}, "b:0.2", "p1 p2", "z1:1.0", "main og",
         "D1"},
        {"removal of an unknown id changes nothing", {LiveOp::WallGone{"a "}}, "a:0.1 b:0.2 a:0.3", "p1 p2",
         "z1:1.0", "main og", "D1"},
        {"point upsert", {LiveOp::Point{point("p0", "M0")}}, "a:0.1 b:0.2 a:0.3", "p1 p2 p0", "z1:1.0", "main og",
         "D1"},
        {"point removal", {LiveOp::PointGone{"p1"}}, "a:0.1 b:0.2 a:0.3", "p2", "z1:1.0", "main og", "D1"},
        {"zone upsert", {LiveOp::Zone{zone("z1", 0.5)}}, "a:0.1 b:0.2 a:0.3", "p1 p2", "z1:0.5", "main og", "D1"},
        {"zone removal", {LiveOp::ZoneGone{"z1"}}, "a:0.1 b:0.2 a:0.3", "p1 p2", "", "main og", "D1"},
        {"floor list replaced", {LiveOp::Floors{{floor("ug", "UG")}}}, "a:0.1 b:0.2 a:0.3", "p1 p2", "z1:1.0", "ug",
         "D1"},
        {"empty floor list empties it", {LiveOp::Floors{}}, "a:0.1 b:0.2 a:0.3", "p1 p2", "z1:1.0", "", "D1"},
        {"device list replaced", {LiveOp::Devices{{device("D2", 1), device("D3", 1)}}}, "a:0.1 b:0.2 a:0.3",
         "p1 p2", "z1:1.0", "main og", "D2 D3"},
        {"empty device list empties it", {LiveOp::Devices{}}, "a:0.1 b:0.2 a:0.3", "p1 p2", "z1:1.0", "main og", ""},
    };
    for (const Case& c : cases) {
        // The lists are built anew for each case, because apply_op changes them in place and the
        // cases must not depend on each other.
        std::vector<Wall> walls{wall("a", 0.1), wall("b", 0.2), wall("a", 0.3)};
        std::vector<MeasurementPoint> points{point("p1", "M1"), point("p2", "M2")};
        std::vector<IgnoreZone> zones{zone("z1", 1)};
        std::vector<Floor> floors{floor("main", "EG"), floor("og", "OG")};
        std::vector<FoundDevice> devices{device("D1", 1)};
        apply_op(c.op, walls, points, zones, floors, devices);
        EXPECT_EQ(ids(walls), c.walls) << c.name;
        EXPECT_EQ(ids(points), c.points) << c.name;
        EXPECT_EQ(ids(zones), c.zones) << c.name;
        EXPECT_EQ(ids(floors), c.floors) << c.name;
        EXPECT_EQ(ids(devices), c.devices) << c.name;
    }
}

// The whole element arrives, not only its id: a replaced point carries its measurements.
TEST(LiveApply, UpsertCarriesTheWholeElement) {
    MeasurementPoint measured = point("p1", "M1");
    // The number returned here tells record_telegram which measurement gets the telegram, so this
    // call has to come first.
    std::size_t m = measured.ensure_measurement("origin-0", "0581F2C0", CaptureMode::Continuous);
    const std::int32_t values[] = {-62};
    ASSERT_TRUE(measured.record_telegram(m, RepeaterLevel::Original, values, 1, 1700000000000));
    std::vector<Wall> walls;
    // The point to be replaced stands second and has another label. The result must still hold two
    // points, with the new one at index 1, so neither an append nor a move to the front would
    // pass.
    std::vector<MeasurementPoint> points{point("p0", "M0"), point("p1", "old")};
    std::vector<IgnoreZone> zones;
    std::vector<Floor> floors;
    std::vector<FoundDevice> devices;
    apply_op(LiveOp{LiveOp::Point{measured}}, walls, points, zones, floors, devices);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], measured);
    // Compares the texts as well, since the differences and the state hash work on the text of an
    // element and not on its members.
    EXPECT_EQ(compact(points[1]), compact(measured));
}

// ---------------------------------------------------------------------------------------------
// Differences

TEST(LiveDiff, UpsertsInEntryOrderThenRemovalsSortedBytewise) {
    // diff_ops knows nothing of walls: the caller passes one function that makes an operation from
    // a changed element and one that makes it from the id of a vanished element. The same code can
    // then serve points, as the next test does.
    auto upsert = [](const Wall& w) { return LiveOp{LiveOp::Wall{w}}; };
    auto remove = [](std::string_view id) { return LiveOp{LiveOp::WallGone{std::string(id)}}; };
    // A short form of an operation: "+id" for an upsert, "-id" for a removal.
    auto brief = [](const std::vector<LiveOp>& ops) {
        std::string out;
        for (const LiveOp& op : ops) {
            if (!out.empty()) out += ' ';
            // An operation holds one alternative at a time, so at most one of these two lines adds
            // to the text.
            if (const auto* u = std::get_if<LiveOp::Wall>(&op.v)) out += "+" + u->wall.id;
            if (const auto* r = std::get_if<LiveOp::WallGone>(&op.v)) out += "-" + r->id;
        }
        return out;
    };
    // Deliberately out of id order: the first case expects +w2 +w1 +w3, which shows that upserts
    // follow the list and are not sorted.
    const std::vector<Wall> current{wall("w2", 0.2), wall("w1", 0.1), wall("w3", 0.3)};
    SentMap as_current;
    // A SentMap holds, for each id, the text last sent. An element counts as unchanged when its
    // current text equals that entry.
    for (const Wall& w : current) as_current[w.id] = compact(w);
    SentMap changed_w1 = as_current;
    // The last text sent had 0.15 and the list now has 0.1, so w1 differs and has to be sent
    // again.
    changed_w1["w1"] = compact(wall("w1", 0.15));
    SentMap with_vanished = as_current;
    // The text stored for a vanished id plays no part, so "{}" will do; its removal depends on the
    // id being absent from the list. Compared by bytes, capitals sort before small letters, "w"
    // before "w10", and "w10" before "w9" because '1' is less than '9'.
    for (const char* id : {"w9", "w10", "a", "B", "w", "W1"}) with_vanished[id] = "{}";
    SentMap empty_text = as_current;
    // An empty text equals no element's text, so an entry of this kind causes a new upsert. The id
    // is still in the list, so no removal is made for it.
    empty_text["w3"] = "";

    struct Case {
        const char* name;
        SentMap sent;
        std::vector<Wall> list;
        bool with_removals;
        std::string ops;
    };
    // The last case shows both parts at once: w5 is new and w1 differs from its sent text, so both
    // are upserted in list order. w2 and w3 were sent but are gone, so their removals follow in
    // sorted order. With removals switched off, a vanished element yields nothing.
    const Case cases[] = {
        {"nothing sent yet: every element, no removal", {}, current, true, "+w2 +w1 +w3"},
        {"unchanged: nothing", as_current, current, true, ""},
        {"other list order: nothing", as_current, {current[2], current[0], current[1]}, true, ""},
        {"changed text: that element", changed_w1, current, true, "+w1"},
        {"sent text empty: sent again", empty_text, current, true, "+w3"},
        {"new element", as_current, {current[0], current[1], current[2], wall("w4", 0.4)}, true, "+w4"},
        {"deleted element", as_current, {current[0], current[2]}, true, "-w1"},
        {"deleted element, no removals wanted", as_current, {current[0], current[2]}, false, ""},
        {"no entries: every sent id removed", as_current, {}, true, "-w1 -w2 -w3"},
        {"vanished ids bytewise: capitals first, prefixes first, digits as text", with_vanished, current, true,
         "-B -W1 -a -w -w10 -w9"},
        {"changes and removals together", changed_w1, {wall("w5", 0.5), current[1]}, true, "+w5 +w1 -w2 -w3"},
    };
    for (const Case& c : cases) {
        // The entries refer to the elements of c.list, so that list has to stay alive and
        // unchanged until diff_ops has returned.
        const auto entries = diff_entries(c.list);
        EXPECT_EQ(brief(diff_ops(c.sent, entries, c.with_removals, upsert, remove)), c.ops) << c.name;
    }
}

TEST(LiveDiff, EntriesCarryTheElementTextsOfTheRecordWriters) {
    MeasurementPoint p = point("p1", "M1");
    const std::vector<MeasurementPoint> points{p};
    const auto entries = diff_entries(points);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, "p1");
    EXPECT_EQ(entries[0].json, R"({"id":"p1","label":"M1","x":0.5,"y":0.0,"best_rssi_dbm":null,)"
                               R"("repeater_level":null,"note":null})");
    // The addresses are equal: an entry points at the element in the list and holds no copy.
    // Changing or moving the list while its entries are in use would therefore break them.
    EXPECT_EQ(&entries[0].element, &points[0]);

    // A new telegram in a point's timeline changes its text, so the point is sent again.
    SentMap sent{{"p1", entries[0].json}};
    // Works on a copy, so that `sent` keeps the text from before the telegram and the two states
    // can be compared.
    std::vector<MeasurementPoint> measured = points;
    std::size_t m = measured[0].ensure_measurement("origin-0", "0581F2C0", CaptureMode::Continuous);
    const std::int32_t values[] = {-62};
    ASSERT_TRUE(measured[0].record_telegram(m, RepeaterLevel::Original, values, 1, 1700000000000));
    // The id is already known and still present, so the changed text must give a single upsert and
    // no removal, even with removals switched on.
    auto ops = diff_ops(sent, diff_entries(measured), true,
                        [](const MeasurementPoint& e) { return LiveOp{LiveOp::Point{e}}; },
                        [](std::string_view id) { return LiveOp{LiveOp::PointGone{std::string(id)}}; });
    ASSERT_EQ(ops.size(), 1u);
    // The operation carries the point with its new measurement, not the version sent before.
    EXPECT_EQ(ops[0], (LiveOp{LiveOp::Point{measured[0]}}));
}

// ---------------------------------------------------------------------------------------------
// State hash

TEST(LiveHash, TheEmptyStateAndTheByteStream) {
    // The constant fixes the result itself. The check below calls the same fnv1a_hex on both
    // sides, so it would not notice a change in that function, whereas this one would. Server and
    // members compare these values, so a different result would make equal states look different.
    EXPECT_EQ(state_hash(std::vector<Wall>{}, std::vector<MeasurementPoint>{}, std::vector<IgnoreZone>{},
                         std::vector<Floor>{}, std::vector<FoundDevice>{}),
              "101c536c048b17b5");

    // One element of each kind: the stream is every text followed by a zero byte, walls sorted by id.
    Floor eg = floor("main", "EG");
    // Both values are set, yet the expected stream has "has_plan":false and no plan hash, because
    // the floors are stripped of them before they are hashed.
    eg.has_plan = true;
    eg.plan_hash = "ab12";
    // Walls come first without a marker; "|p", "|z", "|f" and "|d" introduce the other lists.
    // Walls, points and zones add one text for each element, floors and devices one text for the
    // whole list. The expression has to begin with a std::string: adding '\0' to a plain literal
    // would move a pointer by zero and lose the byte.
    const std::string stream = std::string(R"({"id":"a","x1":0.2,"y1":0.0,"x2":1.0,"y2":0.0,"material":"drywall"})") +
                               '\0' + R"({"id":"b","x1":0.1,"y1":0.0,"x2":1.0,"y2":0.0,"material":"drywall"})" + '\0' +
                               "|p" + '\0' +
                               R"({"id":"p1","label":"M1","x":0.5,"y":0.0,"best_rssi_dbm":null,"repeater_level":null,"note":null})" +
                               '\0' + "|z" + '\0' + R"({"id":"z1","x1":0.0,"y1":0.0,"x2":0.5,"y2":1.0})" + '\0' + "|f" +
                               '\0' + R"([{"id":"main","name":"EG","has_plan":false}])" + '\0' + "|d" + '\0' +
                               R"([{"id":"D1","rorg":246,"count":2,"first_seen":0,"last_seen":0}])" + '\0';
    // The walls are passed as b, a while the stream above has a before b, so the sorting is
    // checked along with the bytes.
    EXPECT_EQ(state_hash(std::vector<Wall>{wall("b", 0.1), wall("a", 0.2)}, std::vector<MeasurementPoint>{point("p1", "M1")},
                         std::vector<IgnoreZone>{zone("z1", 0.5)}, std::vector<Floor>{eg},
                         std::vector<FoundDevice>{device("D1", 2)}),
              fnv1a_hex(stream));
}

TEST(LiveHash, WhatCountsAndWhatDoesNot) {
    // Bundles the five lists that state_hash takes, so that a case can change one of them and
    // leave the rest equal.
    struct State {
        std::vector<Wall> walls;
        std::vector<MeasurementPoint> points;
        std::vector<IgnoreZone> zones;
        std::vector<Floor> floors;
        std::vector<FoundDevice> devices;
        std::string hash() const { return state_hash(walls, points, zones, floors, devices); }
    };
    MeasurementPoint measured = point("p2", "M2");
    std::size_t m = measured.ensure_measurement("origin-0", "0581F2C0", CaptureMode::Continuous);
    const std::int32_t values[] = {-62};
    ASSERT_TRUE(measured.record_telegram(m, RepeaterLevel::Original, values, 1, 1700000000000));
    // Two walls share the id w1 but differ in x1. Sorting by id alone would leave their order to
    // the input, and the swap case below would then give another hash.
    const State base{{wall("w1", 0.1), wall("w2", 0.2), wall("w1", 0.3)},
                     {point("p1", "M1"), measured},
                     {zone("z1", 0.5), zone("z2", 0.6)},
                     {floor("main", "EG"), floor("og", "OG")},
                     {device("D1", 1), device("D2", 2)}};

    // Each case starts from its own copy of `base`, so the changes do not add up and the reference
    // hash stays valid.
    auto with = [&](auto change) {
        State s = base;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        State state;
        bool same;
    };
    // Walls, points and zones are sorted before hashing, so their order in the list does not
    // count. Floors and devices are hashed in list order, so swapping two of them does. Everything
    // that shows in an element's text counts, down to a single telegram in a point's timeline.
    const Case cases[] = {
        {"walls in another order", with([](State& s) { std::swap(s.walls[0], s.walls[1]); }), true},
        {"two walls with one id swapped", with([](State& s) { std::swap(s.walls[0], s.walls[2]); }), true},
        {"points in another order", with([](State& s) { std::swap(s.points[0], s.points[1]); }), true},
        {"zones in another order", with([](State& s) { std::swap(s.zones[0], s.zones[1]); }), true},
        {"a floor's plan image flags", with([](State& s) {
             // The flag and the plan hash may differ between members without the states counting
             // as different. The plan's name is not among these exceptions, as a case further down
             // shows.
             s.floors[0].has_plan = true;
             s.floors[0].plan_hash = "ab12";
         }),
         true},
        {"floors in another order", with([](State& s) { std::swap(s.floors[0], s.floors[1]); }), false},
        {"devices in another order", with([](State& s) { std::swap(s.devices[0], s.devices[1]); }), false},
        {"a floor's name", with([](State& s) { s.floors[1].name = "1. OG"; }), false},
        {"a floor's plan name", with([](State& s) { s.floors[1].plan_name = "og.png"; }), false},
        {"a wall moved", with([](State& s) { s.walls[1].y2 = 0.5; }), false},
        {"one of two walls with one id", with([](State& s) { s.walls[2].x1 = 0.35; }), false},
        {"a point's note", with([](State& s) { s.points[0].note = "Tür"; }), false},
        {"a telegram more in a point's timeline", with([&](State& s) {
             const std::int32_t more[] = {-70};
             // points[1] is a copy of `measured`, so the number `m` obtained there is valid here
             // too. ASSERT_TRUE returns from the enclosing function on failure, which is possible
             // because this lambda returns nothing; it leaves the lambda and not the test.
             ASSERT_TRUE(s.points[1].record_telegram(m, RepeaterLevel::Level1, more, 1, 1700000001000));
         }),
         false},
        {"a zone's floor", with([](State& s) { s.zones[0].floor_id = "og"; }), false},
        {"a device count", with([](State& s) { s.devices[0].count = 5; }), false},
        {"a wall removed", with([](State& s) { s.walls.pop_back(); }), false},
        {"a wall taken as a zone", with([](State& s) { s.zones.push_back(zone("w2", 1)); }), false},
    };
    const std::string h = base.hash();
    // Sixteen hex digits stand for a 64-bit value, with leading zeros kept.
    ASSERT_EQ(h.size(), 16u);
    for (const Case& c : cases) {
        // Both directions are needed: a hash that ignored too much would pass the equal cases, and
        // one that took in too much would pass the unequal ones.
        if (c.same)
            EXPECT_EQ(c.state.hash(), h) << c.name;
        else
            EXPECT_NE(c.state.hash(), h) << c.name;
    }
}

TEST(LiveHash, SortedTextsByIdThenByText) {
    const std::vector<Wall> walls{wall("b", 0.5), wall("a", 0.3), wall("B", 0.0), wall("a", 0.1), wall("ab", 0.0)};
    // The order is B, a with 0.1, a with 0.3, ab, b. The capital comes first by its byte value,
    // the two walls named "a" are ordered by their texts, and "ab" follows "a" because a prefix
    // sorts first.
    const std::vector<std::string> expected{compact(walls[2]), compact(walls[3]), compact(walls[1]), compact(walls[4]),
                                            compact(walls[0])};
    EXPECT_EQ(sorted(walls), expected);
    // An empty list gives no texts at all, so it adds nothing of its own to the stream.
    EXPECT_TRUE(sorted(std::vector<IgnoreZone>{}).empty());
}

TEST(LiveHash, StrippedFloorsKeepEverythingButThePlanImageFlags) {
    Floor full = floor("main", "EG");
    // Together with plan_hash this is what has to vanish. The name, crop and width set beside them
    // must survive, so a function that cleared all plan data would fail.
    full.has_plan = true;
    full.plan_name = "eg.png";
    full.crop = Crop{0.05, 0.1, 0.95, 0.9};
    full.width_m = 42.5;
    full.plan_hash = "ab12cd34";
    struct Case {
        std::vector<Floor> floors;
        std::string text;
    };
    // has_plan stays in the text as false, while the key plan_hash is gone altogether. The crop is
    // written as an array of its four numbers. The second floor had no plan data to begin with,
    // and its text is the same as without stripping.
    const Case cases[] = {
        {{}, "[]"},
        {{full, floor("og", "OG")},
         R"([{"id":"main","name":"EG","has_plan":false,"plan_name":"eg.png","crop":[0.05,0.1,0.95,0.9],"width_m":42.5},)"
         R"({"id":"og","name":"OG","has_plan":false}])"},
    };
    for (const Case& c : cases) EXPECT_EQ(compact(strip_plan_flags(c.floors)), c.text);
}
