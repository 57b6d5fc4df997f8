// Element hashes (byte for byte, as the server computes them), the server's change set, applying
// one element value, and the merge of a change set into local lists with its marks.
#include "shared/delta.h"

#include <gtest/gtest.h>

#include "shared/hash.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "plan_elements.h"

// Change sets are written with designated initializers naming only the lists they carry.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace razad_shared::model;
using namespace razad_shared::delta;
using razad_shared::hash::fnv1a_hex;
using razad_shared::json::compact;
using razad_shared::json::from_text;
using namespace razad_test;

namespace {

// The hash a change set carries for a wall, point or zone: FNV-1a over its compact JSON text. The
// tests give it to a change so that it matches what elem_hashes finds for an equal element. It
// does not suit a floor list, whose plan flags elem_hashes leaves out.
template <class T>
std::string hash_of(const T& v) {
    return fnv1a_hex(compact(v));
}
// Builds one entry of a change set, with its time left empty. Deletions are given an empty hash in
// the tests, as there is no value left to hash.
ElemChange change(ElemKind kind, std::string id, std::uint64_t seq, std::string hash, bool deleted = false,
                  std::string by = {}) {
    return ElemChange{kind, std::move(id), seq, std::move(hash), deleted, std::move(by), {}};
}

}  // namespace

// The texts and hashes the server computes the same way: every byte counts, or its skip rule and
// resync stop working.
TEST(ElemHashes, GoldenBytes) {
    // The inputs hold what another JSON writer might spell differently: whole numbers as 0.0, null
    // members, an id outside ASCII, and a floor_id that is written for one wall and left out for
    // the other.
    Wall w = wall("w1", 0.25, "f-1");
    w.y2 = 0.5, w.material = WallMaterial::Concrete;
    MeasurementPoint p = point("p1", "M1");
    // Small enough to need the exponent form, which must read 1e-7 and not 1e-07.
    p.y = 1e-7;
    FoundDevice d;
    d.id = "0581F2C0", d.rorg = 246, d.count = 3, d.last_seen = 1700000000000;
    Floor eg = floor("main", "EG", true);
    eg.plan_name = "eg.png", eg.width_m = 42.5, eg.plan_hash = "abc";
    Wall umlaut = wall("wä", 0);
    umlaut.x2 = 0;

    struct Case {
        std::string text, expected_text, hash;
    };
    const Case cases[] = {
        {compact(w), R"({"id":"w1","x1":0.25,"y1":0.0,"x2":1.0,"y2":0.5,"material":"concrete","floor_id":"f-1"})",
         "349eacf2758ccd3f"},
        {compact(p), R"({"id":"p1","label":"M1","x":0.5,"y":1e-7,"best_rssi_dbm":null,"repeater_level":null,"note":null})",
         "8fa4749f0657b19b"},
        {compact(zone("z1")), R"({"id":"z1","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0})", "886d7a585fc737e1"},
        {compact(umlaut), "{\"id\":\"w\xc3\xa4\",\"x1\":0.0,\"y1\":0.0,\"x2\":0.0,\"y2\":0.0,\"material\":\"drywall\"}",
         "6f892dc8119b1742"},
        {compact(std::vector<FoundDevice>{d}), R"([{"id":"0581F2C0","rorg":246,"count":3,"first_seen":0,"last_seen":1700000000000}])",
         "399f3f1e66a036d3"},
        {compact(std::vector<FoundDevice>{}), "[]", "09612b07b5ecb5a5"},
    };
    // Text and hash are checked apart, so a failure shows whether the writing or the hashing has
    // changed.
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected_text);
        EXPECT_EQ(fnv1a_hex(c.text), c.hash) << c.text;
    }
    // With no byte to mix in, FNV-1a returns its 64-bit start value.
    EXPECT_EQ(fnv1a_hex(""), "cbf29ce484222325") << "the hash of a text that cannot be written";

    // The two walls named w1 share one entry; with the point, the zone and the two whole lists
    // that makes 5.
    auto hashes = elem_hashes({w, wall("w1", 0.25, "f-1")}, {p}, {zone("z1")}, {eg}, {d});
    EXPECT_EQ(hashes.size(), 5u);
    EXPECT_EQ(hashes.at({ElemKind::Point, "p1"}), "8fa4749f0657b19b");
    EXPECT_EQ(hashes.at({ElemKind::Wall, "w1"}), hash_of(wall("w1", 0.25, "f-1"))) << "the later wall wins";
    // The floor list without its plan flags; the other floor fields count.
    EXPECT_EQ(hashes.at({ElemKind::Floors, ""}), "423c01fdbb7fe3b6");
    // The same hash stands in the floors entry of the change set read in the next test.
    EXPECT_EQ(elem_hashes({}, {}, {}, {floor("main", "EG")}, {}).at({ElemKind::Floors, ""}), "069e9570bf6a968d");
    EXPECT_EQ(hashes.at({ElemKind::Devices, ""}), "399f3f1e66a036d3");
    // Floors and devices are hashed as one element each, under an empty id. They have an entry
    // even when empty, the hash of the text "[]", whereas walls, points and zones without elements
    // have none.
    auto empty = elem_hashes({}, {}, {}, {}, {});
    EXPECT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty.at({ElemKind::Floors, ""}), "09612b07b5ecb5a5");
    EXPECT_EQ(empty.at({ElemKind::Devices, ""}), "09612b07b5ecb5a5");
}

// The server's change set as it arrives, and the bodies that are refused as a whole.
TEST(ProjectDeltaReading, AcceptsTheServersFormAndRefusesBrokenBodies) {
    // The body also carries what the reader has to put up with: members it does not know (extra,
    // future), whole numbers as coordinates, a list that is null and lists that are missing.
    auto d = from_text<ProjectDelta>(
        R"({"seq":12,"changes":[{"kind":"wall","id":"w1","seq":11,"hash":"349eacf2758ccd3f","deleted":false,"by":"Anna","at":"2025-01-01T00:00:00Z","extra":1},)"
        R"({"kind":"floors","id":"","seq":12,"hash":"069e9570bf6a968d","deleted":false}],)"
        R"("walls":[{"id":"w1","x1":0.25,"y1":0,"x2":1,"y2":0.5,"material":"concrete","floor_id":"f-1"}],"floors":null,"future":[1]})");
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->seq, 12u);
    ASSERT_EQ(d->changes.size(), 2u);
    EXPECT_EQ(d->changes[0], (ElemChange{ElemKind::Wall, "w1", 11, "349eacf2758ccd3f", false, "Anna", "2025-01-01T00:00:00Z"}));
    EXPECT_EQ(d->changes[1].by, "") << "a missing author reads as empty";
    ASSERT_EQ(d->walls.size(), 1u);
    // The wall arrived with y1 as 0 and x2 as 1, yet it gives the hash of the text with 0.0 and
    // 1.0. The hash is taken from the value written anew, so the spelling of numbers on the way
    // here does not matter.
    EXPECT_EQ(hash_of(d->walls[0]), "349eacf2758ccd3f");
    EXPECT_FALSE(d->floors) << "null: no floor list sent";
    EXPECT_FALSE(d->devices);

    struct Bad {
        const char* body;
        const char* error;
    };
    // The error texts are compared whole. An empty object lacks both required members and reports
    // seq, the first of them. The author of a change may be missing but not null, unlike a list,
    // which may be either. One broken wall is enough to refuse the whole body.
    const Bad bad[] = {
        {R"({"changes":[]})", "missing field `seq`"},
        {R"({})", "missing field `seq`"},
        {R"({"seq":1})", "missing field `changes`"},
        {R"({"seq":1,"changes":[{"seq":1,"hash":"h","deleted":false}]})", "missing field `kind`"},
        {R"({"seq":1,"changes":[{"kind":"wall","id":"w","seq":1,"deleted":false}]})", "missing field `hash`"},
        {R"({"seq":1,"changes":[{"kind":"wall","id":"w","seq":1,"hash":"h"}]})", "missing field `deleted`"},
        {R"({"seq":1,"seq":2,"changes":[]})", "duplicate field `seq`"},
        {R"({"seq":1,"changes":[{"kind":"wall","id":"w","seq":1,"hash":"h","deleted":false,"by":null}]})",
         "invalid type: null, expected a string"},
        {R"({"seq":1,"changes":[{"kind":"wall","id":null,"seq":1,"hash":"h","deleted":false}]})",
         "invalid type: null, expected a string"},
        {R"({"seq":1,"changes":[{"kind":"door","id":"w","seq":1,"hash":"h","deleted":false}]})",
         "unknown variant `door`, expected one of `wall`, `point`, `zone`, `floors`, `devices`"},
        {R"({"seq":-1,"changes":[]})", "invalid value: integer `-1`, expected u64"},
        {R"({"seq":1,"changes":[],"walls":[{"id":"w"}]})", "missing field `x1`"},
    };
    for (const Bad& b : bad) {
        auto r = from_text<ProjectDelta>(b.body);
        ASSERT_FALSE(r) << b.body;
        EXPECT_EQ(r.error(), b.error) << b.body;
    }
}

// The kind and id given to set matter for a removal only. A value brings its own kind and id,
// which decide the list and the element, while Gone has neither and relies on the arguments.
TEST(ListsSet, ReplacesTheFirstAppendsOrRemovesEvery) {
    Lists l;
    // Two walls named a with b between them tell apart replacing the first, replacing both, and
    // removing one and appending it again.
    l.walls = {wall("a", 0), wall("b", 0), wall("a", 0.5)};
    l.zones = {zone("z")};
    l.floors = {floor("main", "EG")};

    l.set(ElemKind::Zone, "ignored", wall("a", 0.9));
    EXPECT_EQ(l.walls, (std::vector<Wall>{wall("a", 0.9), wall("b", 0), wall("a", 0.5)})) << "the value decides, the first one is hit";
    // No wall is named c yet, so it goes to the end, and the empty id passed along does no harm.
    l.set(ElemKind::Wall, "", wall("c", 0.1));
    EXPECT_EQ(l.walls.back(), wall("c", 0.1));
    l.set(ElemKind::Wall, "a", Gone{});
    EXPECT_EQ(l.walls, (std::vector<Wall>{wall("b", 0), wall("c", 0.1)})) << "every wall named a goes";
    l.set(ElemKind::Point, "p", point("p", "M1"));
    l.set(ElemKind::Point, "p", Gone{});
    EXPECT_TRUE(l.points.empty());
    // For floors the value is the whole list, so an empty one clears it.
    l.set(ElemKind::Floors, "", std::vector<Floor>{});
    EXPECT_TRUE(l.floors.empty());
    // Both lists are empty at this point; these two calls show only that Gone is accepted for a
    // whole list.
    l.set(ElemKind::Floors, "", Gone{});
    l.set(ElemKind::Devices, "", Gone{});
    l.set(ElemKind::Zone, "z", Gone{});
    EXPECT_TRUE(l.zones.empty());
}

// Each case: local lists, base taken from base lists, the delta; the merged lists and the marks.
TEST(Merge, OutcomesOfEveryKindOfChange) {
    // One wall in three states that differ in x1: 0 in the base, 0.7 on the server, 0.3 here.
    // Their three hashes differ, which is what a conflict needs.
    const Wall a0 = wall("a", 0), a_server = wall("a", 0.7), a_mine = wall("a", 0.3);
    const Wall b0 = wall("b", 0), new_wall = wall("n", 0.4);
    Lists base_lists;
    base_lists.walls = {a0, b0};
    base_lists.points = {point("p", "M1")};
    base_lists.zones = {zone("z")};
    base_lists.floors = {floor("main", "EG", true)};
    // Taken before any case edits its lists, so each such edit counts as a local change.
    const ElemHashes base = elem_hashes(base_lists);

    struct Case {
        const char* name;
        // Runs on a copy of the base lists and stands for the user's own edits since then.
        std::function<void(Lists&)> edit_local;
        // Some rows use hashes such as "h" or "x" that belong to no element. They work because the
        // merge compares them with the local hash and does not check them against the value sent
        // along.
        ProjectDelta delta;
        std::function<void(Lists&)> expect_lists;  // applied to the local lists
        // Expected in the order the changes are taken. The last member of a mark is the server's
        // value for a conflict, Gone if it deleted the element, and the former local value for an
        // accepted deletion. For New and Changed it is empty, as the value is already in the
        // lists.
        std::vector<Mark> marks;
    };
    // The list is captured by value because the returned function runs long after the parameter is
    // gone.
    auto walls = [](std::vector<Wall> w) { return [w](Lists& l) { l.walls = w; }; };
    auto nothing = [](Lists&) {};
    // The rule behind the rows: a change is skipped if its hash equals the local one, if it
    // deletes what is absent here, or if its value was not sent. Otherwise, if the local hash
    // still equals the base, or both are absent, the server's side is applied and marked. If not,
    // the local side stays and a conflict is marked. For wall a with base 0, mine 0.3 and server
    // 0.7, the lists keep 0.3 and the mark carries 0.7.
    const Case cases[] = {
        {"no changes", nothing, ProjectDelta{}, nothing, {}},
        {"server-only change is applied in place", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "a", 5, hash_of(a_server), false, "Ben")}, .walls = {a_server}},
         walls({a_server, b0}), {Mark{ElemKind::Wall, "a", Mark::Changed, "Ben", std::nullopt}}},
        {"both changed: mine stays, conflict carries the server's", walls({a_mine, b0}),
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "a", 5, hash_of(a_server))}, .walls = {a_server}}, nothing,
         {Mark{ElemKind::Wall, "a", Mark::Conflict, "", ElemValue(a_server)}}},
        {"new on the server is appended", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "n", 5, hash_of(new_wall))}, .walls = {new_wall}},
         walls({a0, b0, new_wall}), {Mark{ElemKind::Wall, "n", Mark::New, "", std::nullopt}}},
        {"server changed what I deleted: conflict", walls({b0}),
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "a", 5, hash_of(a_server))}, .walls = {a_server}}, nothing,
         {Mark{ElemKind::Wall, "a", Mark::Conflict, "", ElemValue(a_server)}}},
        {"created on both sides: conflict", [&](Lists& l) { l.walls.push_back(wall("n", 0.9)); },
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "n", 5, hash_of(new_wall))}, .walls = {new_wall}}, nothing,
         {Mark{ElemKind::Wall, "n", Mark::Conflict, "", ElemValue(new_wall)}}},
        {"created identically on both sides: nothing", [&](Lists& l) { l.walls.push_back(new_wall); },
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "n", 5, hash_of(new_wall))}, .walls = {new_wall}}, nothing, {}},
        {"deleted on both sides: nothing", walls({b0}),
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "a", 5, "", true)}}, nothing, {}},
        {"server deletes an unchanged element", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "a", 5, "", true, "Ben")}}, walls({b0}),
         {Mark{ElemKind::Wall, "a", Mark::Deleted, "Ben", ElemValue(a0)}}},
        {"server deletes what I changed: conflict with Gone", walls({a_mine, b0}),
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "a", 5, "", true)}}, nothing,
         {Mark{ElemKind::Wall, "a", Mark::Conflict, "", ElemValue(Gone{})}}},
        {"value missing from the delta, floors absent: nothing", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "x", 5, "h"), change(ElemKind::Floors, "", 6, "h")}}, nothing, {}},
        {"hash equals mine although the base differs: nothing", walls({a_server, b0}),
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Wall, "a", 5, hash_of(a_server))}, .walls = {a_server}}, nothing, {}},
        {"a point and a zone changed on the server", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Point, "p", 4, "x"), change(ElemKind::Zone, "z", 5, "y")},
                      .points = {point("p", "Küche")}, .zones = {zone("z", 0.5)}},
         [](Lists& l) { l.points = {point("p", "Küche")}, l.zones = {zone("z", 0.5)}; },
         {Mark{ElemKind::Point, "p", Mark::Changed, "", std::nullopt},
          Mark{ElemKind::Zone, "z", Mark::Changed, "", std::nullopt}}},
        {"an empty floor list from the server empties the floors", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Floors, "", 5, "h")}, .floors = std::vector<Floor>{}},
         [](Lists& l) { l.floors.clear(); }, {Mark{ElemKind::Floors, "", Mark::Changed, "", std::nullopt}}},
        {"floors that differ only in plan flags are unchanged: server's list applies",
         [](Lists& l) { l.floors[0].has_plan = false, l.floors[0].plan_hash = "x"; },
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Floors, "", 5, "h")}, .floors = std::vector<Floor>{floor("main", "Keller")}},
         [](Lists& l) { l.floors = {floor("main", "Keller")}; },
         {Mark{ElemKind::Floors, "", Mark::Changed, "", std::nullopt}}},
        {"a floors change under another id counts as new", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Floors, "x", 5, "h")}, .floors = std::vector<Floor>{floor("og", "OG")}},
         [](Lists& l) { l.floors = {floor("og", "OG")}; }, {Mark{ElemKind::Floors, "x", Mark::New, "", std::nullopt}}},
        {"an accepted deletion of the devices keeps them and marks the list", nothing,
         ProjectDelta{.seq = 5, .changes = {change(ElemKind::Devices, "", 5, "", true)}}, nothing,
         {Mark{ElemKind::Devices, "", Mark::Deleted, "", ElemValue(std::vector<FoundDevice>{})}}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so no case sees the edits of another.
        Lists local = base_lists;
        c.edit_local(local);
        // Starts from the edited lists and not from the base, so a case that expects nothing to
        // happen also checks that the user's edits survive.
        Lists expected = local;
        c.expect_lists(expected);
        Merged m = merge(base, local, c.delta);
        EXPECT_EQ(m.lists, expected) << c.name;
        EXPECT_EQ(m.marks, c.marks) << c.name;
    }
}

// Changes are taken by ascending "seq", equal numbers in delta order, each judged against the
// hashes from before the merge; repeated ids hash the later element, replace the first one and
// are all removed by an accepted deletion; an empty base makes every local element a conflict.
TEST(Merge, OrderRepeatedIdsAndEmptyBase) {
    Lists local;
    // Both walls are named a. The one hash kept for them is that of the second, at 0.5, while a
    // replacement hits the first, at 0.
    local.walls = {wall("a", 0), wall("a", 0.5)};
    const Wall v1 = wall("a", 0.1), v2 = wall("a", 0.2);
    const ElemHashes base = elem_hashes(local);

    // The change numbered 7 stands before the two numbered 3, so the list must be sorted, and
    // stably, to give early, early-2, late. Change 7 names the hash of v2, but only v1 is sent.
    ProjectDelta d{.seq = 9,
                   .changes = {change(ElemKind::Wall, "a", 7, hash_of(v2), false, "late"),
                               change(ElemKind::Wall, "a", 3, hash_of(v1), false, "early"),
                               change(ElemKind::Wall, "a", 3, hash_of(v1), false, "early-2")},
                   .walls = {v1}};
    // All three changes find v1 as the value for wall a, so the first wall ends at 0.1 and 0.2
    // appears nowhere.
    Merged m = merge(base, local, d);
    ASSERT_EQ(m.marks.size(), 3u);
    EXPECT_EQ(m.marks[0].by, "early");
    EXPECT_EQ(m.marks[1].by, "early-2");
    EXPECT_EQ(m.marks[2].by, "late");
    for (const Mark& mk : m.marks) EXPECT_EQ(mk.change, Mark::Changed) << "judged against the hashes from before";
    EXPECT_EQ(m.lists.walls, (std::vector<Wall>{v1, wall("a", 0.5)})) << "the delta's one value hits the first wall";

    // The local hash is that of the later wall: a change to its value is skipped.
    EXPECT_TRUE(merge(base, local, ProjectDelta{.seq = 9, .changes = {change(ElemKind::Wall, "a", 1, hash_of(wall("a", 0.5)))}, .walls = {v1}}).marks.empty());

    // One change removes both walls but leaves a single mark.
    Merged gone = merge(base, local, ProjectDelta{.seq = 9, .changes = {change(ElemKind::Wall, "a", 1, "", true)}});
    EXPECT_TRUE(gone.lists.walls.empty());
    ASSERT_EQ(gone.marks.size(), 1u);
    EXPECT_EQ(gone.marks[0].other, ElemValue(wall("a", 0))) << "the former value is the first local one";

    // A deletion after an applied change still reports the element as it was before the merge.
    Lists one;
    one.walls = {wall("a", 0)};
    // The first change sets wall a to 0.1 before the deletion is taken. Judged against that new
    // state, the deletion would be a conflict, since 0.1 no longer matches the base, and the
    // former value would be 0.1. Judged against the state before the merge, it is accepted and
    // reports 0.
    Merged both = merge(elem_hashes(one), one,
                        ProjectDelta{.seq = 9, .changes = {change(ElemKind::Wall, "a", 1, hash_of(v1)), change(ElemKind::Wall, "a", 2, "", true)}, .walls = {v1}});
    EXPECT_TRUE(both.lists.walls.empty());
    ASSERT_EQ(both.marks.size(), 2u);
    EXPECT_EQ(both.marks[1].other, ElemValue(wall("a", 0)));

    // Without a base every local element named by a change is a conflict; absent ones are new.
    Merged no_base = merge({}, one, ProjectDelta{.seq = 9, .changes = {change(ElemKind::Wall, "a", 1, hash_of(v1)), change(ElemKind::Wall, "n", 2, "x")},
                                                 .walls = {v1, wall("n", 0.3)}});
    // Wall a exists here but not in the base, so it cannot count as unchanged. Wall n is in
    // neither, so nothing local stands against it.
    ASSERT_EQ(no_base.marks.size(), 2u);
    EXPECT_EQ(no_base.marks[0].change, Mark::Conflict);
    EXPECT_EQ(no_base.marks[1].change, Mark::New);
    // The conflict keeps the local 0 instead of the server's 0.1, and the new wall is appended
    // even though its change carries a hash that is not its own.
    EXPECT_EQ(no_base.lists.walls, (std::vector<Wall>{wall("a", 0), wall("n", 0.3)}));
}
