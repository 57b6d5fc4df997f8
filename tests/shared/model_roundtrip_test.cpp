// Written → read → written gives the same bytes for generated records of every kind: element
// hashes, caches and change detection depend on it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/model.h"
#include "shared/walltype.h"

namespace json = razad_shared::json;
using namespace razad_shared::model;
using razad_shared::walltype::WallType;

namespace {

// Pseudo-random source for the records. The same seed and the same sequence of calls give the same
// values, so the seed printed with a failure is enough to rebuild the record. A call added or
// moved in a maker shifts the values drawn after it.
class Gen {
public:
    // An xorshift state of zero would stay zero for ever. The + 1 gives seed 0 the state 1, and
    // the multiplication spreads neighbouring seeds over all 64 bits.
    explicit Gen(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Gives 0 to n - 1. n must not be zero, because the remainder would be undefined.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool coin() { return next() & 1; }
    template <class I>
    I integer() {
        // Keeps only the low bits that fit I, so signed types also come out negative: low bits
        // 0xFFFFFFFF become -1 as std::int32_t.
        return static_cast<I>(next());
    }

    // Finite doubles of every kind: plan fractions, whole numbers, tiny and huge values, signed zero.
    double number() {
        // Cases 4 and 5 both land in default, so about a third of the numbers are raw bit
        // patterns.
        switch (below(6)) {
            // Gives 0.0 to 1.0 with both ends possible and at most six decimals: 250000 becomes
            // 0.25.
            case 0: return static_cast<double>(next() % 1000001) / 1000000.0;
            case 1: return static_cast<double>(static_cast<std::int32_t>(next()));
            // -0.0 == 0.0 holds, so comparing records can't notice a lost sign; only the byte
            // comparison in expect_round_trip can.
            case 2: return coin() ? -0.0 : 0.0;
            case 3: {
                // Includes the ends of the double range: 5e-324 is the smallest subnormal,
                // 2.2250738585072014e-308 the smallest normal and 1.7976931348623157e308 the
                // largest finite value.
                double special[] = {1e15, 1e16, 1e-5, 1e-6, 5e-324, 0.1, 1.7976931348623157e308, 2.2250738585072014e-308};
                return special[below(std::size(special))] * (coin() ? 1 : -1);
            }
            default: {
                double v;
                // Draws again on infinity and NaN: JSON has no number for them, and NaN would not
                // even equal itself in the record comparison.
                do v = std::bit_cast<double>(next());
                while (!std::isfinite(v));
                return v;
            }
        }
    }

    std::string text() {
        // Quotes, backslash and control characters need escaping, and the others mix one to four
        // byte UTF-8. Pieces are appended whole, so the result stays valid UTF-8.
        static const char* pieces[] = {"a", "Z", "0", " ", "ä", "€", "😀", "\"", "\\", "\n", "\t", "\x01", "\x1f", "/", "„", "-"};
        std::string s;
        // The count is drawn once, before the loop: 0 to 9 pieces, so empty strings occur too.
        for (std::size_t n = below(10); n > 0; --n) s += pieces[below(std::size(pieces))];
        return s;
    }
    // Absent and present but empty are different values, and both are generated.
    std::optional<std::string> maybe_text() { return coin() ? std::optional(text()) : std::nullopt; }
    template <class E>
    E pick(std::size_t count) {
        // Casts 0 to count - 1 without a check. The callers pass count by hand, so an enumerator
        // added at the end is not generated until its count grows.
        return static_cast<E>(below(count));
    }

private:
    std::uint64_t state_;
};

// Builds the values through the record's own methods in a random order of up to 29 steps, so the
// tested states are ones those methods can produce.
Measurement make_measurement(Gen& g) {
    Measurement m;
    m.origin_id = g.maybe_text();
    m.sender_id = g.maybe_text();
    m.capture_mode = g.pick<CaptureMode>(3);
    m.category = g.pick<DeviceCategory>(10);
    m.eep = g.maybe_text();
    m.receiver = g.maybe_text();
    m.ignored_other = g.coin() ? g.integer<std::uint32_t>() : 0;
    for (std::size_t n = g.below(30); n > 0; --n) {
        auto level = g.pick<RepeaterLevel>(4);
        // Cases 2 and 3 share default, so about half of the steps are telegrams.
        switch (g.below(4)) {
            case 0: m.set_manual(level, g.coin() ? std::optional(g.integer<std::int32_t>()) : std::nullopt); break;
            case 1: m.log_manual(level, g.integer<std::int32_t>(), g.integer<std::uint64_t>(), g.maybe_text()); break;
            default: {
                // 0 to 3 values, so a telegram without values is tried as well.
                std::vector<std::int32_t> values(g.below(4));
                for (auto& v : values) v = g.integer<std::int32_t>();
                // The annotation follows only when record_telegram returned true; otherwise there
                // is no newly recorded entry for it to belong to.
                if (m.record_telegram(level, values, g.integer<std::uint32_t>() % 300, g.coin() ? 0 : g.integer<std::uint64_t>()))
                    m.annotate_last(g.maybe_text(), g.maybe_text(), g.maybe_text());
            }
        }
    }
    return m;
}

MeasurementPoint make_point(Gen& g) {
    MeasurementPoint p;
    p.id = g.text();
    p.label = g.text();
    p.x = g.number();
    p.y = g.number();
    p.note = g.maybe_text();
    p.floor_id = g.maybe_text();
    p.kind = g.pick<PointKind>(3);
    for (std::size_t n = g.below(3); n > 0; --n) p.measurements.push_back(make_measurement(g));
    p.best_rssi_dbm = g.coin() ? std::optional(g.integer<std::int32_t>()) : std::nullopt;
    p.repeater_level = g.coin() ? std::optional(g.pick<RepeaterLevel>(4)) : std::nullopt;
    // Runs after kind, measurements and the random best value are set, so it works on the finished
    // point.
    p.update_best();
    // A measuring point's bare best value reads as a manual value: the canonical form has one.
    bool values = std::any_of(p.measurements.begin(), p.measurements.end(), [](const auto& m) { return m.has_values(); });
    // any_of is false for an empty list, so a measuring point without measurements loses its bare
    // value too. Otherwise it would come back as a manual value and the record comparison would
    // fail. Other kinds keep theirs.
    if (p.kind == PointKind::Measurement && !values) p.best_rssi_dbm.reset();
    return p;
}

Wall make_wall(Gen& g) {
    Wall w;
    w.id = g.text();
    w.x1 = g.number();
    w.y1 = g.number();
    w.x2 = g.number();
    w.y2 = g.number();
    w.material = g.pick<WallMaterial>(6);
    w.floor_id = g.maybe_text();
    w.group = g.maybe_text();
    w.filled = g.coin();
    w.wall_type = g.maybe_text();
    w.thickness_m = g.coin() ? std::optional(g.number()) : std::nullopt;
    return w;
}

Floor make_floor(Gen& g) {
    Floor f;
    f.id = g.text();
    f.name = g.text();
    f.has_plan = g.coin();
    // Drawn independently of has_plan, so a plan name without a plan occurs and must survive as
    // well.
    f.plan_name = g.maybe_text();
    if (g.coin()) f.crop = Crop{g.number(), g.number(), g.number(), g.number()};
    if (g.coin()) f.width_m = g.number();
    f.plan_hash = g.maybe_text();
    return f;
}

// Values are matched to members by position, and braces evaluate them from left to right, which
// fixes the order of the draws.
IgnoreZone make_zone(Gen& g) { return IgnoreZone{g.text(), g.number(), g.number(), g.number(), g.number(), g.maybe_text()}; }

FoundDevice make_device(Gen& g) {
    return FoundDevice{g.text(),
                       g.integer<std::uint8_t>(),
                       g.maybe_text(),
                       g.pick<DeviceCategory>(10),
                       g.integer<std::uint32_t>(),
                       g.coin() ? std::optional(g.integer<std::int32_t>()) : std::nullopt,
                       g.integer<std::uint64_t>(),
                       g.integer<std::uint64_t>(),
                       g.maybe_text()};
}

// Gives 0 to max elements, max included. T can't be deduced from the arguments, so callers name
// it, and it must be default constructible.
template <class T, class F>
std::vector<T> list(Gen& g, std::size_t max, F make) {
    std::vector<T> v(g.below(max + 1));
    for (auto& e : v) e = make(g);
    return v;
}

Project make_project(Gen& g) {
    Project p;
    p.id = g.text();
    p.name = g.text();
    p.customer_name = g.text();
    p.address = g.text();
    p.inspector = g.text();
    p.description = g.text();
    p.points = list<MeasurementPoint>(g, 6, make_point);
    p.walls = list<Wall>(g, 6, make_wall);
    p.has_plan = g.coin();
    p.created_at = g.text();
    p.updated_at = g.text();
    p.inspectors = list<Inspector>(g, 2, [](Gen& gen) { return Inspector{gen.text(), gen.text()}; });
    p.floors = list<Floor>(g, 3, make_floor);
    p.locked_by = g.maybe_text();
    p.locked_by_name = g.maybe_text();
    p.locked_at = g.maybe_text();
    p.threshold_dbm = g.integer<std::int32_t>();
    p.order_number = g.text();
    p.building = g.text();
    p.logo = g.maybe_text();
    p.web_hidden = g.coin();
    p.devices = list<FoundDevice>(g, 3, make_device);
    p.zones = list<IgnoreZone>(g, 3, make_zone);
    if (g.coin()) {
        p.my_access = MyAccess{g.pick<AccessLevel>(3), g.coin(), g.coin(), g.coin(),
                               g.coin() ? std::optional(g.integer<std::uint32_t>()) : std::nullopt,
                               g.coin() ? std::optional(g.integer<std::uint32_t>()) : std::nullopt};
    }
    p.live_users = list<LivePresence>(g, 2, [](Gen& gen) { return LivePresence{gen.text(), gen.text()}; });
    return p;
}

WallType make_wall_type(Gen& g) {
    return WallType{g.text(),
                    g.text(),
                    {g.integer<std::uint8_t>(), g.integer<std::uint8_t>(), g.integer<std::uint8_t>()},
                    g.number(),
                    g.number(),
                    g.pick<razad_shared::walltype::Hatch>(13),
                    g.pick<WallMaterial>(6),
                    g.pick<razad_shared::walltype::Opening>(3),
                    g.coin()};
}

PlanVersionDetail make_version(Gen& g) {
    PlanVersionDetail d;
    d.version = PlanVersion{g.integer<std::int64_t>(), g.text(), g.text(), g.text(), g.maybe_text(), g.text(),
                            g.integer<std::uint64_t>(), g.integer<std::uint64_t>(), g.integer<std::int64_t>()};
    // Without this draw the snapshot has no floor, which must round-trip as well.
    if (g.coin()) d.snapshot.floor = make_floor(g);
    d.snapshot.walls = list<Wall>(g, 4, make_wall);
    d.snapshot.points = list<MeasurementPoint>(g, 4, make_point);
    d.snapshot.zones = list<IgnoreZone>(g, 3, make_zone);
    return d;
}

// Compact text reads back to an equal record that writes the same bytes; the pretty text reads
// back to the same record too.
template <class T>
void expect_round_trip(const T& record, std::uint64_t seed) {
    std::string text = json::compact(record);
    auto back = json::from_text<T>(text);
    // ASSERT leaves this helper before *back is used on a failed read. It does not end the calling
    // test, which is why the loop there asks HasFailure().
    ASSERT_TRUE(back.ok()) << "seed " << seed << ": " << back.error() << "\n" << text;
    // Bytes and records are both compared: the bytes catch a changed -0.0, the record catches a
    // member that the writer leaves out.
    EXPECT_EQ(json::compact(*back), text) << "seed " << seed;
    EXPECT_TRUE(*back == record) << "seed " << seed << "\n" << text;
    auto from_pretty = json::from_text<T>(json::pretty(record));
    ASSERT_TRUE(from_pretty.ok()) << "seed " << seed;
    EXPECT_EQ(json::compact(*from_pretty), text) << "seed " << seed;
}

}  // namespace

TEST(ModelRoundTrip, GeneratedRecordsGiveTheSameBytes) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        // One generator serves the whole seed, so a later record can only be rebuilt by making the
        // earlier ones first.
        Gen g(seed);
        expect_round_trip(make_project(g), seed);
        expect_round_trip(make_point(g), seed);
        expect_round_trip(list<Wall>(g, 5, make_wall), seed);
        expect_round_trip(list<IgnoreZone>(g, 5, make_zone), seed);
        expect_round_trip(list<FoundDevice>(g, 5, make_device), seed);
        expect_round_trip(list<Floor>(g, 5, make_floor), seed);
        expect_round_trip(make_version(g), seed);
        expect_round_trip(list<WallType>(g, 5, make_wall_type), seed);
        // Stops after the first failing seed, so 300 seeds don't flood the log with the same
        // fault.
        if (HasFailure()) return;
    }
}
