// The benchmark set's layouts: flats made by splitting a rectangle into rooms, a cellar of equal
// compartments, and what real plans add to them, with the true walls, doors and windows.
#include "support/plan_bench.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace razad_test::plan_bench {

namespace {

constexpr double kEps = 1e-6;

// A deterministic generator of numbers (the same on every system).
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double uni(double a, double b) { return a + (b - a) * (next() % 1000000) / 1e6; }
    int pick(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    bool coin(double p = 0.5) { return uni(0, 1) < p; }

private:
    std::uint32_t state_;
};

double snap(double v, double step = 0.025) { return std::round(v / step) * step; }

// The width of the cellar's two-flight stair, its eye included, and a little room.
constexpr double kStairWidth = 2.26;

// What a layout has beyond a flat's rooms, doors and windows.
enum Extra : std::uint32_t {
    kDenseWindows = 1u << 0,       // windows on every free stretch of the façades, piers of 0.35–2.6 m
    kCornerDoors = 1u << 1,        // the entrance next to a corner, inner doors at a wall's end
    kTwinDoors = 1u << 2,          // two doors side by side across a T junction
    kCloset = 1u << 3,             // a closet of two short partitions whose door fills its front or ends at its corner
    kOpenPartition = 1u << 4,      // a partition ending in open floor
    kJambPartition = 1u << 5,      // a partition (or railing) along a door's hinge jamb, in its swing
    kRailing = 1u << 6,            // a railing along the stair's free side
    kCrossing = 1u << 7,           // inner walls crossing each other
    kFixtures = 1u << 8,           // built-in boxes reaching into the walls, one beside a doorway
    kAnnex = 1u << 9,              // a garage a few metres beside the house
    kLabelsAtDoors = 1u << 10,     // small rooms' names near their doorway
    kCellar = 1u << 11,            // a cellar: six equal compartments, a corridor, a two-flight stair
    kOpenCompartments = 1u << 12,  // the compartments have no front wall
    kTiledPair = 1u << 13,         // the kitchen beside the bathroom: a wall between two tiled floors
    kFreePartition = 1u << 14,     // a room divider about 2.5 m long in the largest room, touching no wall
};

// --- Generating a plan ---

struct Gap {
    double g0 = 0, g1 = 0;
    bool window = false;
    DoorKind kind = DoorKind::Single;
    bool hinge_at_end = false, other_side = false;
};

// A straight wall from junction to junction: centre at `c` across, the true centre line from s0
// to s1 along, the drawn body from b0 to b1, the places where other walls meet it and its gaps.
struct Run {
    bool horizontal = true;
    double c = 0, s0 = 0, s1 = 0, b0 = 0, b1 = 0, t = 0;
    bool outer = false;
    std::vector<std::pair<double, double>> blocked;
    std::vector<Gap> gaps;
    bool doors = true;  // gets a door of its own among the inner doors
    bool annex = false, railing = false, compartment = false, open_end = false, freestanding = false;
    int corner_start = -1, corner_end = -1;  // the run meeting its start (end) in an L corner
    double face(int sign) const { return c + sign * t / 2; }
};

Run run_of(bool horizontal, double c, double s0, double s1, double t) {
    Run r;
    r.horizontal = horizontal;
    r.c = c;
    r.s0 = r.b0 = s0;
    r.s1 = r.b1 = s1;
    r.t = t;
    return r;
}

// The door flag that swings a door in a run towards +across (sign 1) or −across (−1): the
// drawings swing a door to the left-hand normal of its gap (y down) when `other_side` is set.
bool swing_flag(bool horizontal, int sign) { return horizontal ? sign > 0 : sign < 0; }
int swing_sign(bool horizontal, bool other_side) { return (horizontal == other_side) ? 1 : -1; }

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
    double area() const { return w() * h(); }
    bool overlaps(const Rect& o, double margin = 0) const {
        return x0 < o.x1 + margin && o.x0 < x1 + margin && y0 < o.y1 + margin && o.y0 < y1 + margin;
    }
    bool inside(const Rect& o, double margin = 0) const {
        return x0 >= o.x0 + margin - kEps && y0 >= o.y0 + margin - kEps && x1 <= o.x1 - margin + kEps && y1 <= o.y1 - margin + kEps;
    }
};

Rect rect_of(double x0, double y0, double x1, double y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}
// A rectangle given along and across a run.
Rect span(bool horizontal, double a0, double a1, double c0, double c1) {
    return horizontal ? rect_of(a0, c0, a1, c1) : rect_of(c0, a0, c1, a1);
}
Rect room_rect(const Room& r) { return {r.x0, r.y0, r.x1, r.y1}; }

struct Config {
    const char* name = "";
    std::uint32_t seed = 0;
    double width = 0, depth = 0, outer_t = 0;
    std::array<double, 3> inner_t{};  // the bearing wall, then two others
    int spaces = 3;
    bool double_door = false, sliding_door = false, stair = false;
    CadLook cad;
    RasterLook raster;
    std::uint32_t extras = 0;
    bool tuning = true;
};

// The free stretches of a run for an opening of width w: (start, end) of possible starts.
std::vector<std::pair<double, double>> free_starts(const Run& r, double w, double clearance) {
    std::vector<std::pair<double, double>> taken = r.blocked;
    for (const Gap& g : r.gaps) taken.emplace_back(g.g0 - 0.3, g.g1 + 0.3);
    std::sort(taken.begin(), taken.end());
    std::vector<std::pair<double, double>> out;
    double at = r.b0 + clearance;
    for (const auto& [a, b] : taken) {
        if (a - clearance - w >= at) out.emplace_back(at, a - clearance - w);
        at = std::max(at, b + clearance);
    }
    if (r.b1 - clearance - w >= at) out.emplace_back(at, r.b1 - clearance - w);
    return out;
}

// The parts of a run between lo and hi that no opening and no joining wall takes, and whether
// each part's ends are lo or hi (a room's corner) rather than an opening.
struct Part {
    double a = 0, b = 0;
    bool a_corner = false, b_corner = false;
};
std::vector<Part> free_parts(const Run& r, double lo, double hi) {
    std::vector<std::pair<double, double>> taken = r.blocked;
    for (const Gap& g : r.gaps) taken.emplace_back(g.g0, g.g1);
    std::sort(taken.begin(), taken.end());
    std::vector<Part> out;
    double at = lo;
    bool corner = true;
    for (const auto& [a, b] : taken) {
        if (b <= at + kEps) continue;
        if (a >= hi - kEps) break;
        if (a > at + kEps) out.push_back({at, a, corner, false});
        at = std::max(at, b);
        corner = false;
    }
    if (hi > at + kEps) out.push_back({at, hi, corner, true});
    return out;
}

// Whether no opening comes nearer than `margin` to the run between a and b, and no joining wall
// nearer than `joint_margin` (negative: may touch).
bool clear_on(const Run& r, double a, double b, double margin, double joint_margin) {
    for (const auto& [x, y] : r.blocked)
        if (a < y + joint_margin && x - joint_margin < b) return false;
    for (const Gap& g : r.gaps)
        if (a < g.g1 + margin && g.g0 - margin < b) return false;
    return true;
}
bool clear_on(const Run& r, double a, double b, double margin) { return clear_on(r, a, b, margin, margin); }

bool small_room(const std::string& name) { return name == "Bad" || name == "WC" || name.starts_with("Abteil"); }
bool store_room(const std::string& name) {
    return name == "Reduit" || name == "Abstellraum" || name == "Garderobe" || name == "Entrée" || name == "Gang";
}

class Builder {
public:
    explicit Builder(const Config& c) : cfg_(c), dice_(c.seed) {}

    Layout build() {
        const double W = cfg_.width, D = cfg_.depth, t = cfg_.outer_t;
        outer_runs(0, 0, W, D, t, false);
        std::vector<Rect> spaces{{t, t, W - t, D - t}};
        if (has(kCellar)) {
            cellar();
        } else {
            split(spaces, cfg_.spaces, true);
            name_rooms(spaces);
            if (has(kTiledPair)) tiled_pair();
        }
        if (has(kTwinDoors)) twin_doors();
        if (has(kCloset)) closet();
        inner_doors();
        label_rooms();
        if (has(kJambPartition)) jamb_partition();
        if (has(kOpenPartition)) open_partition();
        entrance();
        windows();
        furnish();
        if (has(kFreePartition)) free_partition();
        if (has(kAnnex)) garage();
        return finish();
    }

private:
    bool has(std::uint32_t extra) const { return (cfg_.extras & extra) != 0; }

    // Four walls around a rectangle: top and bottom over the corners, left and right between them,
    // meeting in L corners.
    void outer_runs(double x0, double y0, double x1, double y1, double t, bool annex) {
        const int k = static_cast<int>(runs_.size());
        runs_.push_back(run_of(true, y0 + t / 2, x0 + t / 2, x1 - t / 2, t));
        runs_.push_back(run_of(true, y1 - t / 2, x0 + t / 2, x1 - t / 2, t));
        runs_.push_back(run_of(false, x0 + t / 2, y0 + t / 2, y1 - t / 2, t));
        runs_.push_back(run_of(false, x1 - t / 2, y0 + t / 2, y1 - t / 2, t));
        runs_[k].b0 = runs_[k + 1].b0 = x0;
        runs_[k].b1 = runs_[k + 1].b1 = x1;
        runs_[k + 2].b0 = runs_[k + 3].b0 = y0 + t;
        runs_[k + 2].b1 = runs_[k + 3].b1 = y1 - t;
        runs_[k].corner_start = runs_[k + 1].corner_start = k + 2;
        runs_[k].corner_end = runs_[k + 1].corner_end = k + 3;
        runs_[k + 2].corner_start = runs_[k + 3].corner_start = k;
        runs_[k + 2].corner_end = runs_[k + 3].corner_end = k + 1;
        for (int i = k; i < k + 4; ++i) {
            Run& r = runs_[static_cast<std::size_t>(i)];
            r.outer = true;
            r.annex = annex;
            // Outer walls take openings only between the inner faces of the walls at their corners.
            const double lo = r.horizontal ? x0 + t : r.b0, hi = r.horizontal ? x1 - t : r.b1;
            r.blocked = {{r.b0 - 1, lo}, {hi, r.b1 + 1}};
        }
    }

    // Marks where a new run ends on the runs it meets.
    void join(const Run& run) {
        for (Run& o : runs_) {
            if (o.horizontal == run.horizontal) continue;
            const bool at_start = std::abs(o.face(1) - run.s0) < kEps || std::abs(o.face(-1) - run.s0) < kEps;
            const bool at_end = std::abs(o.face(-1) - run.s1) < kEps || std::abs(o.face(1) - run.s1) < kEps;
            if ((at_start || at_end) && run.c > o.b0 - kEps && run.c < o.b1 + kEps) o.blocked.emplace_back(run.c - run.t / 2, run.c + run.t / 2);
        }
    }

    // With crossings wanted: an inner wall on the far side of the wall the new run starts (end 0)
    // or ends (end 1) on, near c and where the new run may lie, to continue across that wall.
    std::optional<std::pair<std::size_t, int>> across_from(const Run& run, double lo, double hi, double min_side) const {
        for (const Run& v : runs_) {
            if (v.horizontal == run.horizontal || v.outer) continue;
            for (const int end : {0, 1}) {
                const int sign = end == 0 ? 1 : -1;
                if (std::abs(v.face(sign) - (end == 0 ? run.s0 : run.s1)) > kEps) continue;
                for (std::size_t i = 0; i < runs_.size(); ++i) {
                    const Run& h = runs_[i];
                    if (h.horizontal != run.horizontal || h.outer || !h.doors) continue;
                    if (std::abs((end == 0 ? h.s1 : h.s0) - v.face(-sign)) > kEps) continue;
                    if (h.c < lo + min_side + h.t / 2 || h.c > hi - min_side - h.t / 2 || std::abs(h.c - run.c) > 1.2) continue;
                    return std::pair{i, end};
                }
            }
        }
        return std::nullopt;
    }

    // Splits the largest space in two by an inner wall until there are enough spaces.
    void split(std::vector<Rect>& spaces, int want, bool doors) {
        while (static_cast<int>(spaces.size()) < want) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < spaces.size(); ++i)
                if (spaces[i].area() > spaces[best].area()) best = i;
            const Rect r = spaces[best];
            const bool bearing = bearing_ < 0;
            double t = bearing ? cfg_.inner_t[0] : cfg_.inner_t[1 + dice_.pick(2)];
            const bool vertical_wall = r.w() > r.h() * (dice_.coin(0.3) ? 0.8 : 1.2) || r.h() < 4.6;
            const double lo = vertical_wall ? r.x0 : r.y0, hi = vertical_wall ? r.x1 : r.y1;
            const double min_side = 1.9;
            if (hi - lo < 2 * min_side + t) break;
            double c = snap(lo + (hi - lo) * dice_.uni(0.36, 0.64));
            c = std::clamp(c, lo + min_side + t / 2, hi - min_side - t / 2);
            Run run = run_of(!vertical_wall, c, vertical_wall ? r.y0 : r.x0, vertical_wall ? r.y1 : r.x1, t);
            run.doors = doors;
            if (has(kCrossing)) {
                if (const auto across = across_from(run, lo, hi, min_side)) {
                    const Run& h = runs_[across->first];
                    run.c = c = h.c;
                    run.t = t = h.t;
                    const std::size_t self = runs_.size();
                    crossings_.push_back(across->second == 0 ? std::pair{across->first, self} : std::pair{self, across->first});
                }
            }
            join(run);
            if (bearing) bearing_ = static_cast<int>(runs_.size());
            runs_.push_back(run);
            spaces.erase(spaces.begin() + static_cast<long>(best));
            if (vertical_wall) {
                spaces.push_back({r.x0, r.y0, c - t / 2, r.y1});
                spaces.push_back({c + t / 2, r.y0, r.x1, r.y1});
            } else {
                spaces.push_back({r.x0, r.y0, r.x1, c - t / 2});
                spaces.push_back({r.x0, c + t / 2, r.x1, r.y1});
            }
        }
    }

    void add_room(const std::string& name, const Rect& r) { rooms_.push_back({name, r.x0, r.y0, r.x1, r.y1, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}); }

    void name_rooms(std::vector<Rect>& spaces) {
        std::sort(spaces.begin(), spaces.end(), [](const Rect& a, const Rect& b) { return a.area() > b.area(); });
        static const std::vector<std::vector<const char*>> names{
            {"Wohnen", "Bad"},
            {"Wohnen", "Schlafen", "Bad"},
            {"Wohnen", "Schlafen", "Küche", "Bad"},
            {"Wohnen/Essen", "Schlafen", "Zimmer", "Küche", "Bad"},
            {"Wohnen/Essen", "Schlafen", "Zimmer", "Küche", "Bad", "Reduit"},
            {"Wohnen/Essen", "Schlafen", "Zimmer 1", "Zimmer 2", "Küche", "Bad", "Reduit"},
            {"Wohnen/Essen", "Schlafen", "Zimmer 1", "Zimmer 2", "Küche", "Bad", "Entrée", "Reduit"},
        };
        const auto& list = names[std::clamp<std::size_t>(spaces.size(), 2, 8) - 2];
        int rooms = 0;
        for (std::size_t i = 0; i < spaces.size(); ++i) {
            const std::string name = i < list.size() ? list[i] : "Abstellraum";
            add_room(name, spaces[i]);
            if (name.starts_with("Wohnen") || name.starts_with("Schlafen") || name.starts_with("Zimmer")) ++rooms;
        }
        apartment_ = std::to_string(rooms) + ".5 Zimmer";
    }

    // The kitchen beside the bathroom: where they share no wall, the kitchen's name goes to a room
    // beside the bathroom (other than the living room), and that room's name to the kitchen's.
    void tiled_pair() {
        auto named = [&](const char* name) {
            return std::find_if(rooms_.begin(), rooms_.end(), [&](const Room& r) { return r.name == name; });
        };
        const auto bath = named("Bad"), kitchen = named("Küche");
        if (bath == rooms_.end() || kitchen == rooms_.end()) return;
        // Two rooms side by side: one wall between them, along at least a metre.
        auto beside = [](const Room& a, const Room& b) {
            const bool across_x = std::abs(a.x1 - b.x0) < 0.4 || std::abs(b.x1 - a.x0) < 0.4;
            const bool across_y = std::abs(a.y1 - b.y0) < 0.4 || std::abs(b.y1 - a.y0) < 0.4;
            return (across_x && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) >= 1.0) ||
                   (across_y && std::min(a.x1, b.x1) - std::max(a.x0, b.x0) >= 1.0);
        };
        if (beside(*bath, *kitchen)) return;
        for (Room& r : rooms_)
            if (&r != &*bath && !r.name.starts_with("Wohnen") && beside(r, *bath)) {
                std::swap(r.name, kitchen->name);
                return;
            }
    }

    // A cellar: six compartments 1.5 m apart along the top wall, 3 m deep, a boiler room beside
    // them, a corridor in front and three rooms beyond it, one of them the stairwell.
    void cellar() {
        const double W = cfg_.width, D = cfg_.depth, t = cfg_.outer_t;
        const double tp = cfg_.inner_t[2], tc = cfg_.inner_t[0], pitch = 1.5, deep = 3.0;
        const bool open = has(kOpenCompartments);
        const double front = t + deep;  // the compartments' front: a wall's face, or open floor
        const double x6 = t + 6 * pitch;
        const int sixth = static_cast<int>(runs_.size()) + 5;
        for (int k = 1; k <= 6; ++k) {
            // The sixth partition is the boiler room's wall and reaches its front wall.
            const bool last = k == 6;
            Run p = run_of(false, t + k * pitch, t, front, tp);
            p.doors = false;
            p.compartment = true;
            p.open_end = open && !last;
            join(p);
            runs_.push_back(p);
            const double left = k == 1 ? t : t + (k - 1) * pitch + tp / 2;
            add_room("Abteil " + std::to_string(k), {left, t, t + k * pitch - tp / 2, front});
        }
        // The front wall: along all compartments with a door each, or only along the boiler room,
        // meeting the sixth partition in an L corner.
        Run f = run_of(true, front + tp / 2, open ? x6 : t, W - t, tp);
        f.doors = false;
        if (open) {
            Run& p6 = runs_[static_cast<std::size_t>(sixth)];
            f.b0 = x6 - tp / 2;
            f.corner_start = sixth;
            p6.s1 = front + tp / 2;
            p6.b1 = front + tp;
            p6.corner_end = static_cast<int>(runs_.size());
        } else {
            for (int k = 0; k < 6; ++k) f.blocked.emplace_back(t + (k + 1) * pitch - tp / 2, t + (k + 1) * pitch + tp / 2);
        }
        join(f);
        const std::size_t fi = runs_.size();
        runs_.push_back(f);
        add_room("Heizung", {x6 + tp / 2, t, W - t, front});
        if (!open)
            for (int k = 1; k <= 6; ++k) {
                const double a = (k == 1 ? t : t + (k - 1) * pitch + tp / 2) + 0.12, b = t + k * pitch - tp / 2 - 0.12;
                const double w = 0.8, g0 = snap(dice_.coin() ? a : b - w);
                door_in(fi, g0, w, -1, dice_.coin());
            }
        door_in(fi, snap(x6 + tp / 2 + 0.3), 0.9, 1, false);
        // The corridor and the rooms beyond it, each with a door from the corridor.
        const double corridor = 1.5, yc = front + tp + corridor + tc / 2;
        Run c = run_of(true, yc, t, W - t, tc);
        c.doors = false;
        join(c);
        const std::size_t ci = runs_.size();
        runs_.push_back(c);
        add_room("Gang", {t, front + tp, W - t, yc - tc / 2});
        std::vector<Rect> below{{t, yc + tc / 2, W - t, D - t}};
        split(below, 3, false);
        std::sort(below.begin(), below.end(), [](const Rect& a, const Rect& b) { return a.x0 < b.x0; });
        static const char* names[] = {"Treppenhaus", "Waschküche", "Technik"};
        for (std::size_t i = 0; i < below.size(); ++i) {
            add_room(names[std::min<std::size_t>(i, 2)], below[i]);
            if (i == 0) rooms_.back().label_x = below[i].x0 + kStairWidth + (below[i].w() - kStairWidth) / 2;  // beside the stair
            // The stairwell's door at its far end, clear of the stair.
            const double g0 = i == 0 ? below[i].x1 - 0.12 - 0.9 : below[i].x0 + 0.3;
            door_in(ci, snap(g0), 0.9, 1, i != 0);
        }
        apartment_ = "Kellerabteile";
    }

    // A door of width w into the run, swinging to the given side.
    void door_in(std::size_t run, double g0, double w, int sign, bool hinge_at_end) {
        Run& r = runs_[run];
        Gap g;
        g.g0 = g0;
        g.g1 = g0 + w;
        g.other_side = swing_flag(r.horizontal, sign);
        g.hinge_at_end = hinge_at_end;
        swings_.push_back(swing_of(r, g));
        r.gaps.push_back(g);
    }

    // Two doors side by side across a T junction in the middle of an inner wall, hinged at the
    // junction, so that their open leaves lie along the wall between the two rooms behind them.
    void twin_doors() {
        for (std::size_t i = 4; i < runs_.size(); ++i) {
            Run& r = runs_[i];
            if (r.outer || !r.doors || !r.gaps.empty()) continue;
            for (const auto& [a, b] : r.blocked) {
                if (a - r.b0 < 1.2 || r.b1 - b < 1.2) continue;
                // The side the joining wall stands on.
                int sign = 0;
                for (const Run& v : runs_)
                    if (v.horizontal != r.horizontal && std::abs(v.c - (a + b) / 2) < kEps)
                        sign = std::abs(v.s0 - r.face(1)) < kEps ? 1 : std::abs(v.s1 - r.face(-1)) < kEps ? -1 : sign;
                if (sign == 0) continue;
                const double w = snap(dice_.uni(0.8, 0.9), 0.05);
                const double g1 = snap(a - dice_.uni(0.08, 0.2)), g0 = snap(b + dice_.uni(0.08, 0.2));
                door_in(i, g1 - w, w, sign, true);
                door_in(i, g0, w, sign, false);
                return;
            }
        }
    }

    // A door in every inner wall that has none, near one of its ends (with corner doors, some
    // right at the end); the longest walls get the double and the sliding door when the flat has
    // them.
    void inner_doors() {
        std::vector<std::size_t> inner;
        for (std::size_t i = 0; i < runs_.size(); ++i)
            if (!runs_[i].outer && runs_[i].doors && runs_[i].gaps.empty()) inner.push_back(i);
        std::stable_sort(inner.begin(), inner.end(),
                         [&](std::size_t a, std::size_t b) { return runs_[a].s1 - runs_[a].s0 > runs_[b].s1 - runs_[b].s0; });
        bool dbl = cfg_.double_door, sliding = cfg_.sliding_door;
        for (const std::size_t i : inner) {
            Run& r = runs_[i];
            Gap g;
            double w = snap(dice_.uni(0.8, 0.95), 0.05);
            if (dbl) g.kind = DoorKind::Double, w = 1.6;
            else if (sliding) g.kind = DoorKind::Sliding, w = 1.2;
            const bool at_end = has(kCornerDoors) && g.kind == DoorKind::Single && dice_.coin(0.5);
            const auto starts = free_starts(r, w, at_end ? 0.0 : 0.12);
            if (starts.empty()) continue;
            if (g.kind == DoorKind::Double) dbl = false;
            if (g.kind == DoorKind::Sliding) sliding = false;
            // Near an end of a free stretch, where its swing meets no other door's.
            std::vector<double> tries;
            const std::size_t first = static_cast<std::size_t>(dice_.pick(static_cast<int>(starts.size())));
            for (std::size_t k = 0; k < starts.size(); ++k) {
                const auto& [a, b] = starts[(first + k) % starts.size()];
                const double slack = at_end ? 0 : 0.3;
                const double near_start = std::min(b, a + dice_.uni(0, slack)), near_end = std::max(a, b - dice_.uni(0, slack));
                if (dice_.coin()) tries.insert(tries.end(), {near_start, near_end, (a + b) / 2});
                else tries.insert(tries.end(), {near_end, near_start, (a + b) / 2});
            }
            g.g0 = at_end ? tries.front() : snap(tries.front());
            for (const double start : tries) {
                Gap t = g;
                t.g0 = at_end ? start : snap(start);
                t.g1 = t.g0 + w;
                const Rect sw = swing_of(r, t);
                if (std::none_of(swings_.begin(), swings_.end(), [&](const Rect& o) { return sw.overlaps(o, 0.05); })) {
                    g.g0 = t.g0;
                    break;
                }
            }
            g.g1 = g.g0 + w;
            g.hinge_at_end = dice_.coin();
            g.other_side = dice_.coin();
            swings_.push_back(swing_of(r, g));
            r.gaps.push_back(g);
        }
    }

    // The wall along a room's side (0 top, 1 right, 2 bottom, 3 left) that covers lo to hi.
    Run* wall_of(const Room& room, int side, double lo, double hi) {
        for (Run& r : runs_) {
            if (r.horizontal != (side == 0 || side == 2) || r.b0 > lo + kEps || r.b1 < hi - kEps) continue;
            if ((side == 0 && std::abs(r.face(1) - room.y0) < kEps) || (side == 2 && std::abs(r.face(-1) - room.y1) < kEps) ||
                (side == 3 && std::abs(r.face(1) - room.x0) < kEps) || (side == 1 && std::abs(r.face(-1) - room.x1) < kEps))
                return &r;
        }
        return nullptr;
    }
    Run* wall_of(const Room& room, int side) {
        const bool along_x = side == 0 || side == 2;
        return wall_of(room, side, along_x ? room.x0 : room.y0, along_x ? room.x1 : room.y1);
    }
    static int into_room(int side) { return side == 0 || side == 3 ? 1 : -1; }

    // A closet in a corner of a living room or bedroom: a front partition parallel to one wall and
    // a side partition meeting it in an L corner, both short; the door fills the whole front or
    // sits at the corner.
    void closet() {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < rooms_.size(); ++i)
            if (rooms_[i].name.starts_with("Schlafen") || rooms_[i].name.starts_with("Zimmer") || rooms_[i].name.starts_with("Wohnen") ||
                rooms_[i].name == "Entrée")
                order.push_back(i);
        const double tp = cfg_.inner_t[1], door = snap(dice_.uni(0.8, 0.9), 0.05);
        const bool fills = dice_.coin(0.6);
        const double a = fills ? door : snap(dice_.uni(1.25, 1.6)), b = snap(dice_.uni(0.65, 1.1));
        for (const std::size_t i : order) {
            const Room room = rooms_[i];
            const int first = dice_.pick(4);
            for (int k = 0; k < 4; ++k) {
                const int corner = (first + k) % 4;
                const int sx = corner == 0 || corner == 3 ? 1 : -1, sy = corner < 2 ? 1 : -1;
                const double cx = sx > 0 ? room.x0 : room.x1, cy = sy > 0 ? room.y0 : room.y1;
                Run* wh = wall_of(room, sy > 0 ? 0 : 2);
                Run* wv = wall_of(room, sx > 0 ? 3 : 1);
                if (!wh || !wv) continue;
                const double xs = cx + sx * (a + tp / 2), yf = cy + sy * (b + tp / 2);  // the partitions' centres
                const double xe = cx + sx * (a + tp), ye = cy + sy * (b + tp);         // the closet's outer faces
                const Rect box = rect_of(cx, cy, xe, ye);
                const Rect swing = rect_of(cx, ye, xe, ye + sy * (door + 0.15));
                // Nothing in the closet's walls; the walls at the room's corner may touch it.
                if (!clear_on(*wh, std::min(cx, xe), std::max(cx, xe), 0.15, -kEps) || !clear_on(*wv, std::min(cy, ye), std::max(cy, ye), 0.15, -kEps))
                    continue;
                if (room_rect(room).w() < a + tp + 1.8 || room_rect(room).h() < b + tp + door + 1.5) continue;
                if (std::any_of(swings_.begin(), swings_.end(), [&](const Rect& s) { return s.overlaps(box, 0.05) || s.overlaps(swing); })) continue;
                // The front from the wall to the side partition's centre, the side from the other
                // wall to the front's centre; both bodies reach over the corner square.
                Run front = run_of(true, yf, std::min(cx, xs), std::max(cx, xs), tp);
                front.b0 = std::min(cx, xs - tp / 2);
                front.b1 = std::max(cx, xs + tp / 2);
                Run side = run_of(false, xs, std::min(cy, yf), std::max(cy, yf), tp);
                side.b0 = std::min(cy, yf - tp / 2);
                side.b1 = std::max(cy, yf + tp / 2);
                front.doors = side.doors = false;
                const int fi = static_cast<int>(runs_.size()), si = fi + 1;
                (sx > 0 ? front.corner_end : front.corner_start) = si;
                (sy > 0 ? side.corner_end : side.corner_start) = fi;
                wh->blocked.emplace_back(std::min(cx, xe), std::max(cx, xe));
                wv->blocked.emplace_back(std::min(cy, ye), std::max(cy, ye));
                runs_.push_back(front);
                runs_.push_back(side);
                // The door from the wall to the side partition, or beside the side partition.
                const double near_side = xs - sx * tp / 2;
                const double g0 = fills ? std::min(cx, near_side) : (sx > 0 ? near_side - door : near_side);
                door_in(static_cast<std::size_t>(fi), g0, door, sy, dice_.coin());
                occupied_.push_back(box);
                swings_.push_back(box);  // the other doors keep clear of it
                static const char* names[] = {"Abstellraum", "Garderobe", "Reduit"};
                add_room(names[dice_.pick(3)], rect_of(cx, cy, cx + sx * a, cy + sy * b));
                return;
            }
        }
    }

    // Room names in the middle of their rooms; with labels at doors, small rooms' and halls'
    // names beside their doorway.
    void label_rooms() {
        for (Room& room : rooms_) {
            if (has(kLabelsAtDoors) && (room_rect(room).area() < 8 || store_room(room.name))) label_at_door(room);
            occupied_.push_back({room.label_x - 0.9, room.label_y - 0.45, room.label_x + 0.9, room.label_y + 0.45});
        }
    }
    void label_at_door(Room& room) {
        for (int side = 0; side < 4; ++side) {
            const Run* r = wall_of(room, side);
            if (!r) continue;
            const double lo = r->horizontal ? room.x0 : room.y0, hi = r->horizontal ? room.x1 : room.y1;
            const double depth = r->horizontal ? room_rect(room).h() : room_rect(room).w();
            for (const Gap& g : r->gaps) {
                const double mid = (g.g0 + g.g1) / 2;
                if (g.window || mid < lo || mid > hi) continue;
                const double across = r->face(into_room(side)) + into_room(side) * std::min(0.6, depth / 2);
                room.label_x = r->horizontal ? mid : across;
                room.label_y = r->horizontal ? across : mid;
                return;
            }
        }
    }

    // The room a rectangle lies in, if it lies in one.
    const Room* room_around(const Rect& r) const {
        for (const Room& room : rooms_)
            if (r.inside(room_rect(room))) return &room;
        return nullptr;
    }
    bool free_spot(const Rect& r, const Rect* own_swing = nullptr) const {
        if (!room_around(r)) return false;
        for (const Rect& s : swings_)
            if (s.overlaps(r) && (!own_swing || s.x0 != own_swing->x0 || s.y0 != own_swing->y0)) return false;
        return std::none_of(occupied_.begin(), occupied_.end(), [&](const Rect& o) { return o.overlaps(r, 0.05); });
    }

    // A partition standing on a run at along a0..a1, reaching `length` into the side `sign`,
    // ending in open floor.
    void stand_on(Run& host, double a0, double a1, int sign, double length, bool railing) {
        const double f = host.face(sign);
        Run p = run_of(!host.horizontal, (a0 + a1) / 2, std::min(f, f + sign * length), std::max(f, f + sign * length), a1 - a0);
        p.doors = false;
        p.open_end = true;
        p.railing = railing;
        host.blocked.emplace_back(a0, a1);
        occupied_.push_back(span(host.horizontal, a0, a1, f, f + sign * length));
        runs_.push_back(p);
    }

    // A partition (or, with railings, a railing) at the hinge jamb of a door, reaching as far
    // into the swing's side as the open leaf, which comes to rest along it.
    void jamb_partition() {
        const bool railing = has(kRailing) && dice_.coin();
        const double tp = railing ? 0.06 : cfg_.inner_t[1];
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const Run r = runs_[i];
            if (r.outer) continue;
            for (const Gap& g : r.gaps) {
                if (g.window || g.kind != DoorKind::Single) continue;
                const int sign = swing_sign(r.horizontal, g.other_side), dir = g.hinge_at_end ? 1 : -1;
                const double off = snap(dice_.uni(0, 0.06), 0.01), w = g.g1 - g.g0;
                const double a0 = g.hinge_at_end ? g.g1 + off : g.g0 - off - tp, a1 = a0 + tp;
                const double length = snap(std::max(w + 0.1, dice_.uni(0.9, 1.6)));
                if (a0 < r.b0 + 0.05 || a1 > r.b1 - 0.05) continue;
                // The wall goes on under the partition: no other opening and no joint there.
                Run others = r;
                others.gaps.erase(std::remove_if(others.gaps.begin(), others.gaps.end(), [&](const Gap& o) { return o.g0 == g.g0; }),
                                  others.gaps.end());
                if (!clear_on(others, std::min(a0, a0 - dir * off), std::max(a1, a1 - dir * off), 0.05)) continue;
                const Rect body = span(r.horizontal, a0, a1, r.face(sign), r.face(sign) + sign * (length + 0.6));
                const Rect swing = swing_of(r, g);
                if (!free_spot(body, &swing)) continue;
                stand_on(runs_[i], a0, a1, sign, length, railing);
                return;
            }
        }
    }

    // A partition from a wall of the largest room into it, ending in open floor halfway across.
    void open_partition() {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < rooms_.size(); ++i) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return room_rect(rooms_[a]).area() > room_rect(rooms_[b]).area();
        });
        const double tp = cfg_.inner_t[2];
        for (const std::size_t i : order) {
            const Room room = rooms_[i];
            const int first = dice_.pick(4);
            for (int k = 0; k < 4; ++k) {
                const int side = (first + k) % 4;
                const bool along_x = side == 0 || side == 2;
                const double lo = along_x ? room.x0 : room.y0, hi = along_x ? room.x1 : room.y1;
                const double depth = along_x ? room_rect(room).h() : room_rect(room).w();
                const double length = snap(std::max(1.0, depth * dice_.uni(0.35, 0.55)));
                if (depth - length < 1.2 || hi - lo < 3.0) continue;
                // Off the middle, where the room's name is.
                const double at = dice_.coin() ? dice_.uni(0.2, 0.33) : dice_.uni(0.67, 0.8);
                const double a0 = snap(lo + (hi - lo) * at), a1 = a0 + tp;
                Run* host = wall_of(room, side, lo, hi);
                if (!host || !clear_on(*host, a0, a1, 0.4)) continue;
                const int sign = into_room(side);
                if (!free_spot(span(along_x, a0, a1, host->face(sign), host->face(sign) + sign * (length + 0.3)))) continue;
                stand_on(*host, a0, a1, sign, length, false);
                return;
            }
        }
    }

    // A room divider in the largest room where it fits: a partition about 2.5 m long standing in
    // open floor, at least 0.9 m from the room's walls and 30 cm clear of doors' swings, windows,
    // room names and furniture.
    void free_partition() {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < rooms_.size(); ++i) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return room_rect(rooms_[a]).area() > room_rect(rooms_[b]).area();
        });
        const double tp = cfg_.inner_t[1], length = snap(dice_.uni(2.3, 2.7)), clear = 0.9;
        for (const std::size_t i : order) {
            const Rect r = room_rect(rooms_[i]);
            for (int k = 0; k < 40; ++k) {
                const bool along_x = dice_.coin();
                const double a_lo = (along_x ? r.x0 : r.y0) + clear, a_hi = (along_x ? r.x1 : r.y1) - clear - length;
                const double c_lo = (along_x ? r.y0 : r.x0) + clear, c_hi = (along_x ? r.y1 : r.x1) - clear;
                if (a_hi < a_lo || c_hi < c_lo) continue;
                const double a0 = snap(dice_.uni(a_lo, a_hi)), c = snap(dice_.uni(c_lo, c_hi));
                const Rect around = span(along_x, a0 - 0.3, a0 + length + 0.3, c - tp / 2 - 0.3, c + tp / 2 + 0.3);
                if (std::any_of(keep_out_.begin(), keep_out_.end(), [&](const Rect& o) { return o.overlaps(around); })) continue;
                Run p = run_of(along_x, c, a0, a0 + length, tp);
                p.doors = false;
                p.open_end = p.freestanding = true;
                keep_out_.push_back(around);
                runs_.push_back(p);
                return;
            }
        }
    }

    // The entrance door: in the outer wall of the hall, the kitchen or the living room.
    void entrance() {
        for (const char* want : {"Gang", "Entrée", "Reduit", "Küche", "Wohnen"})
            for (const Room& room : rooms_) {
                if (!room.name.starts_with(want)) continue;
                for (int side : {2, 0, 3, 1}) {
                    Run* r = wall_of(room, side);
                    if (!r || !r->outer) continue;
                    const double lo = r->horizontal ? room.x0 : room.y0, hi = r->horizontal ? room.x1 : room.y1;
                    if (hi - lo < 1.5) continue;
                    // Next to the room's corner: right at it, or a short pier from it.
                    const double off = has(kCornerDoors) ? (dice_.coin(0.4) ? 0.0 : snap(dice_.uni(0.1, 0.45))) : 0.2;
                    for (const Part& p : free_parts(*r, lo, hi)) {
                        const double g0 = snap(p.a + (p.a_corner ? off : 0.35));
                        if (g0 + 1.0 > p.b - (p.b_corner ? 0 : 0.3)) continue;
                        Gap g;
                        g.g0 = g0;
                        g.g1 = g0 + 1.0;
                        g.other_side = swing_flag(r->horizontal, into_room(side));  // into the flat
                        g.hinge_at_end = dice_.coin();
                        r->gaps.push_back(g);
                        return;
                    }
                }
            }
    }

    void windows() {
        const bool wide = cfg_.width >= cfg_.depth;
        for (const Room& room : rooms_) {
            if (store_room(room.name) || room.name == "Treppenhaus") continue;
            for (int side = 0; side < 4; ++side) {
                Run* r = wall_of(room, side);
                if (!r || !r->outer) continue;
                const double lo = r->horizontal ? room.x0 : room.y0, hi = r->horizontal ? room.x1 : room.y1;
                if (has(kDenseWindows) && r->horizontal == wide) dense_windows(*r, room, lo, hi);
                else few_windows(*r, room, lo, hi);
            }
        }
    }

    void add_window(Run& r, double g0, double g1) {
        Gap g;
        g.window = true;
        g.g0 = g0;
        g.g1 = g1;
        r.gaps.push_back(g);
    }

    // One or two windows in a room's stretch of a wall, as a plain plan has them.
    void few_windows(Run& r, const Room& room, double lo, double hi) {
        const double e0 = lo + 0.25, e1 = hi - 0.25, width = e1 - e0;
        const bool small = small_room(room.name);
        if (width < (small ? 0.7 : 1.0)) return;
        const int count = !small && width > 6.5 ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            const double part = width / count, p0 = e0 + k * part;
            const double w = small ? (room.name.starts_with("Abteil") ? 0.6 : 0.7) : snap(std::clamp(part * dice_.uni(0.35, 0.6), 0.9, 2.6), 0.05);
            if (w > part - 0.1) continue;
            const double start = snap(p0 + (part - w) * dice_.uni(0.3, 0.7));
            if (clear_on(r, start, start + w, 0.3)) add_window(r, start, start + w);
        }
    }

    // Windows on every free stretch of a room's façade, leaving piers of 0.1–0.75 m at its corners,
    // 0.35–0.9 m beside doors and 0.35–2.6 m between windows: the façade falls into short pieces.
    void dense_windows(Run& r, const Room& room, double lo, double hi) {
        for (const Part& p : free_parts(r, lo, hi)) {
            const double from = snap(p.a + (p.a_corner ? dice_.uni(0.1, 0.75) : dice_.uni(0.35, 0.9)));
            const double to = snap(p.b - (p.b_corner ? dice_.uni(0.1, 0.75) : dice_.uni(0.35, 0.9)));
            const double room_for = to - from;
            if (room_for < 0.6) continue;
            if (small_room(room.name)) {
                const double w = std::min(0.8, room_for), start = snap(from + (room_for - w) * dice_.uni(0, 1));
                add_window(r, start, start + w);
                continue;
            }
            int n = std::max(1, static_cast<int>(std::round(room_for / dice_.uni(2.0, 3.2))));
            std::vector<double> piers;
            double w = 0;
            for (int tries = 0; tries < 6; ++tries) {
                piers.clear();
                double sum = 0;
                for (int k = 1; k < n; ++k) {
                    piers.push_back(snap(dice_.coin(0.55) ? dice_.uni(0.35, 1.2) : dice_.uni(1.5, 2.6)));
                    sum += piers.back();
                }
                w = (room_for - sum) / n;
                if (w < 0.6 && n > 1) --n;
                else if (w > 2.4) ++n;
                else break;
            }
            if (w < 0.6 || w > 3.0) continue;
            double at = from;
            for (int k = 0; k < n; ++k) {
                const double end = k + 1 == n ? to : snap(at + w);
                add_window(r, at, end);
                if (k + 1 < n) at = end + piers[static_cast<std::size_t>(k)];
            }
        }
    }

    // What furniture may not cover: the swing of every door, the stretch before every window.
    Rect swing_of(const Run& r, const Gap& g) const {
        const double w = g.kind == DoorKind::Double ? (g.g1 - g.g0) / 2 : g.g1 - g.g0;
        const double reach = g.kind == DoorKind::Sliding ? 0.3 : w + 0.1;
        const double a = r.c - r.t / 2 - reach, b = r.c + r.t / 2 + reach;
        return r.horizontal ? Rect{g.g0, a, g.g1, b} : Rect{a, g.g0, b, g.g1};
    }

    // Places an item of w × d against a side of the room, at its start, end or middle.
    std::optional<Rect> against(const Room& room, double w, double d, std::vector<int> sides, bool corner_first = true) {
        for (const int side : sides) {
            const bool along_x = side == 0 || side == 2;
            const double lo = along_x ? room.x0 : room.y0, hi = along_x ? room.x1 : room.y1;
            if (hi - lo < w + 0.05) continue;
            std::vector<double> starts = corner_first ? std::vector<double>{lo + 0.02, hi - w - 0.02, (lo + hi - w) / 2}
                                                      : std::vector<double>{(lo + hi - w) / 2, lo + 0.02, hi - w - 0.02};
            for (const double s : starts) {
                Rect r;
                if (side == 0) r = {s, room.y0 + 0.02, s + w, room.y0 + 0.02 + d};
                if (side == 2) r = {s, room.y1 - 0.02 - d, s + w, room.y1 - 0.02};
                if (side == 3) r = {room.x0 + 0.02, s, room.x0 + 0.02 + d, s + w};
                if (side == 1) r = {room.x1 - 0.02 - d, s, room.x1 - 0.02, s + w};
                if (r.x1 > room.x1 + kEps || r.y1 > room.y1 + kEps || r.x0 < room.x0 - kEps || r.y0 < room.y0 - kEps) continue;
                if (std::any_of(keep_out_.begin(), keep_out_.end(), [&](const Rect& k) { return r.overlaps(k); })) continue;
                keep_out_.push_back(r);
                last_side_ = side;
                return r;
            }
        }
        return std::nullopt;
    }

    void add(Item::Kind kind, const std::optional<Rect>& r) {
        if (r) items_.push_back({kind, r->x0, r->y0, r->x1, r->y1, last_side_});
    }

    // A built-in box against a wall whose back reaches `into` metres into that wall.
    void fixture(const Room& room, double w, double d, std::vector<int> sides, double into) {
        auto r = against(room, w, d, std::move(sides));
        if (!r) return;
        const double back = 0.02 + into;
        if (last_side_ == 0) r->y0 -= back;
        if (last_side_ == 2) r->y1 += back;
        if (last_side_ == 3) r->x0 -= back;
        if (last_side_ == 1) r->x1 += back;
        add(Item::Kind::Fixture, r);
    }

    // A built-in cupboard beside a doorway, on the side of the wall the door does not swing to,
    // its back in the wall.
    void fixture_at_door() {
        for (const Run& r : runs_) {
            if (r.outer) continue;
            for (const Gap& g : r.gaps) {
                if (g.window) continue;
                const int sign = -swing_sign(r.horizontal, g.other_side);
                const double into = snap(dice_.uni(0.03, 0.06), 0.01), len = snap(dice_.uni(0.6, 1.0)), d = 0.6;
                for (const double a0 : {g.g1 + 0.05, g.g0 - 0.05 - len}) {
                    const Rect box = span(r.horizontal, a0, a0 + len, r.face(sign) - sign * into, r.face(sign) + sign * d);
                    const Rect room_part = span(r.horizontal, a0, a0 + len, r.face(sign) + sign * 0.01, r.face(sign) + sign * d);
                    if (!clear_on(r, a0, a0 + len, 0.02) || !room_around(room_part)) continue;
                    if (std::any_of(keep_out_.begin(), keep_out_.end(), [&](const Rect& k) { return room_part.overlaps(k); })) continue;
                    keep_out_.push_back(room_part);
                    const int side = r.horizontal ? (sign > 0 ? 0 : 2) : (sign > 0 ? 3 : 1);
                    items_.push_back({Item::Kind::Fixture, box.x0, box.y0, box.x1, box.y1, side});
                    return;
                }
            }
        }
    }

    // A railing along the free long side of a stair, from the wall at its end (if it stands in a
    // corner) into the room.
    void railing(const Room& room, const Rect& stair, int wall) {
        const bool along_x = stair.w() >= stair.h();
        const double t = 0.06, length = snap(dice_.uni(1.2, 1.8));
        const double c = along_x ? (wall == 0 ? stair.y1 + t / 2 : stair.y0 - t / 2) : (wall == 3 ? stair.x1 + t / 2 : stair.x0 - t / 2);
        const double lo = along_x ? room.x0 : room.y0, hi = along_x ? room.x1 : room.y1;
        const double s0 = along_x ? stair.x0 : stair.y0, s1 = along_x ? stair.x1 : stair.y1;
        Run* host = nullptr;
        int host_side = -1;
        double a = s0;
        if (s0 - lo < 0.05) host_side = along_x ? 3 : 0, a = lo;
        else if (hi - s1 < 0.05) host_side = along_x ? 1 : 2, a = hi - length;
        if (host_side >= 0) host = wall_of(room, host_side, c - t / 2, c + t / 2);
        const Rect body = span(along_x, a, a + length, c - t / 2, c + t / 2);
        if (std::any_of(swings_.begin(), swings_.end(), [&](const Rect& s) { return s.overlaps(body); })) return;
        Run p = run_of(along_x, c, a, a + length, t);
        p.doors = false;
        p.railing = p.open_end = true;
        if (host) host->blocked.emplace_back(c - t / 2, c + t / 2);
        keep_out_.push_back(span(along_x, a, a + length, c - t / 2 - 0.1, c + t / 2 + 0.1));
        runs_.push_back(p);
    }

    // A stair of two flights of six treads with a landing against the far wall and a railing in the
    // eye between the flights, in the stairwell's left part.
    void two_flight_stair(const Room& room) {
        const double flight = 6 * 0.27, landing = 1.0, w = 1.05, eye = kStairWidth - 2 * w - 0.04;
        const double x0 = room.x0 + 0.02, yl = room.y1 - 0.02 - landing, ys = yl - flight;
        items_.push_back({Item::Kind::Stair, x0, ys, x0 + w, yl, 3, false});
        items_.push_back({Item::Kind::Landing, x0, yl, x0 + 2 * w + eye, room.y1 - 0.02, 2});
        items_.push_back({Item::Kind::Stair, x0 + w + eye, ys, x0 + 2 * w + eye, yl, -1, true});
        keep_out_.push_back({x0, ys, x0 + 2 * w + eye, room.y1});
        Run p = run_of(false, x0 + w + eye / 2, ys, yl, 0.06);
        p.doors = false;
        p.railing = p.open_end = true;
        runs_.push_back(p);
    }

    void furnish() {
        for (const Run& r : runs_)
            for (const Gap& g : r.gaps) {
                Rect s = swing_of(r, g);
                if (g.window) s = r.horizontal ? Rect{g.g0, r.c - 0.6, g.g1, r.c + 0.6} : Rect{r.c - 0.6, g.g0, r.c + 0.6, g.g1};
                keep_out_.push_back(s);
            }
        for (const Rect& o : occupied_) keep_out_.push_back({o.x0 - 0.05, o.y0 - 0.05, o.x1 + 0.05, o.y1 + 0.05});
        if (has(kFixtures)) fixture_at_door();
        const bool kitchen = std::any_of(rooms_.begin(), rooms_.end(), [](const Room& r) { return r.name == "Küche"; });
        for (const Room& room : rooms_) {
            const std::vector<int> long_first = room.x1 - room.x0 >= room.y1 - room.y0 ? std::vector<int>{0, 2, 3, 1}
                                                                                         : std::vector<int>{3, 1, 0, 2};
            if (room.name.starts_with("Wohnen")) {
                if (cfg_.stair) {
                    // A stair run of 11 treads, 1 m wide, along the room's wall.
                    auto r = against(room, 3.0, 1.0, long_first);
                    if (!r) r = against(room, 2.6, 0.9, {0, 1, 2, 3});
                    add(Item::Kind::Stair, r);
                    if (r && has(kRailing)) railing(room, *r, last_side_);
                }
                add(Item::Kind::Sofa, against(room, 2.2, 0.9, long_first, false));
                const double cx = (room.x0 + room.x1) / 2, cy = (room.y0 + room.y1) / 2;
                const bool wide = room.x1 - room.x0 >= room.y1 - room.y0;
                Rect table = wide ? Rect{cx + 0.9, cy - 0.45, cx + 2.5, cy + 0.45} : Rect{cx - 0.45, cy + 0.7, cx + 0.45, cy + 2.3};
                const Rect chairs = {table.x0 - 0.5, table.y0 - 0.5, table.x1 + 0.5, table.y1 + 0.5};
                const Rect inside{room.x0 + 0.1, room.y0 + 0.1, room.x1 - 0.1, room.y1 - 0.1};
                if (chairs.x0 > inside.x0 && chairs.y0 > inside.y0 && chairs.x1 < inside.x1 && chairs.y1 < inside.y1 &&
                    std::none_of(keep_out_.begin(), keep_out_.end(), [&](const Rect& k) { return chairs.overlaps(k); })) {
                    keep_out_.push_back(chairs);
                    items_.push_back({Item::Kind::Table, table.x0, table.y0, table.x1, table.y1, -1});
                }
                // A kitchen along the living room's wall.
                if (!cfg_.stair && !kitchen) add(Item::Kind::Counter, against(room, 2.6, 0.62, {2, 0, 1, 3}));
            } else if (room.name.starts_with("Schlafen")) {
                add(Item::Kind::Bed, against(room, 1.6, 2.05, {0, 3, 1, 2}, false));
                add(Item::Kind::Wardrobe, against(room, 1.8, 0.6, long_first));
            } else if (room.name.starts_with("Zimmer")) {
                add(Item::Kind::Bed, against(room, 0.9, 2.0, {3, 1, 0, 2}));
                add(Item::Kind::Wardrobe, against(room, 1.2, 0.6, long_first));
            } else if (room.name == "Küche") {
                const double len = std::min(std::max(room.x1 - room.x0, room.y1 - room.y0) - 0.1, 3.2);
                auto r = against(room, len, 0.62, long_first);
                if (!r) r = against(room, std::min(len, 2.0), 0.62, {0, 1, 2, 3});
                add(Item::Kind::Counter, r);
                if (has(kFixtures)) fixture(room, 0.6, 0.6, long_first, snap(dice_.uni(0.02, 0.05), 0.01));
            } else if (room.name == "Bad") {
                if (has(kFixtures)) fixture(room, 0.6, 0.35, {0, 1, 2, 3}, snap(dice_.uni(0.03, 0.08), 0.01));
                add(Item::Kind::Bath, against(room, 1.7, 0.75, long_first));
                add(Item::Kind::Toilet, against(room, 0.4, 0.65, {0, 1, 2, 3}, false));
                add(Item::Kind::Basin, against(room, 0.6, 0.45, {0, 1, 2, 3}, false));
            } else if (room.name == "Treppenhaus") {
                two_flight_stair(room);
            }
        }
    }

    // A garage a few metres right of the house, level with its top or bottom, with its gate in
    // its front, a door towards the house and a window at the back.
    void garage() {
        const double W = cfg_.width, D = cfg_.depth, t = snap(dice_.uni(0.2, 0.25), 0.05);
        const double gap = snap(dice_.uni(3.2, 4.4) + (cfg_.cad.chain_sides >= 4 ? 1.0 : 0.0)), gw = snap(dice_.uni(3.3, 3.8));
        const double gd = snap(std::min(dice_.uni(5.6, 6.4), D - 0.4));
        const bool top = dice_.coin();
        const double x0 = W + gap, y0 = top ? 0 : D - gd;
        const std::size_t k = runs_.size();
        outer_runs(x0, y0, x0 + gw, y0 + gd, t, true);
        const Room garage{"Garage", x0 + t, y0 + t, x0 + gw - t, y0 + gd - t, x0 + gw / 2, y0 + gd / 2};
        rooms_.push_back(garage);
        // The gate in the side away from the house's level line, sliding panels across its width.
        Run& front = runs_[k + (top ? 1 : 0)];
        Gap gate;
        gate.kind = DoorKind::Sliding;
        gate.g0 = snap(x0 + (gw - 2.5) / 2);
        gate.g1 = gate.g0 + 2.5;
        front.gaps.push_back(gate);
        Run& left = runs_[k + 2];
        const double g0 = top ? y0 + gd - t - 0.35 - 0.9 : y0 + t + 0.35;
        Gap door;
        door.g0 = snap(g0);
        door.g1 = door.g0 + 0.9;
        door.other_side = swing_flag(false, 1);
        left.gaps.push_back(door);
        Run& back = runs_[k + 3];
        const double mid = y0 + gd / 2;
        add_window(back, snap(mid - 0.5), snap(mid - 0.5) + 1.0);
        site_width_ = x0 + gw;
    }

    // The end of a piece's outline at a run's end: where its two faces end along the run.
    struct End {
        double lo = 0, hi = 0;  // along the face c − t/2 and the face c + t/2
    };

    // Whether the run's piece at the given end reaches beyond the corner square it shares there.
    bool reaches_past_corner(const Run& q, bool at_start, const Run& r) const {
        const double sq0 = r.c - r.t / 2, sq1 = r.c + r.t / 2;
        std::vector<Gap> gaps = q.gaps;
        std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.g0 < b.g0; });
        if (at_start) return (gaps.empty() ? q.b1 : gaps.front().g0) > sq1 + kEps;
        return (gaps.empty() ? q.b0 : gaps.back().g1) < sq0 - kEps;
    }

    // A piece's end at its run's start (or end): cut square at an opening or a joint, mitred in an
    // L corner, or over the whole corner square when the other wall leaves it.
    End end_of(std::size_t ri, double p, bool start) const {
        const Run& r = runs_[ri];
        const int ci = start ? r.corner_start : r.corner_end;
        if (ci < 0 || std::abs(p - (start ? r.b0 : r.b1)) > kEps) return {p, p};
        const Run& q = runs_[static_cast<std::size_t>(ci)];
        const double outer_edge = start ? q.c - q.t / 2 : q.c + q.t / 2, inner_edge = start ? q.c + q.t / 2 : q.c - q.t / 2;
        const bool q_at_start = q.corner_start == static_cast<int>(ri);
        if (!reaches_past_corner(q, q_at_start, r)) return {outer_edge, outer_edge};
        // The other wall runs away from this one towards +across: the mitre's outer point lies on
        // this wall's face at −across.
        const bool q_goes_plus = (q.s0 + q.s1) / 2 > r.c;
        return q_goes_plus ? End{outer_edge, inner_edge} : End{inner_edge, outer_edge};
    }

    // Whether a piece from a to b that starts at the run's start (`first`) or ends at its end
    // (`last`) lies within the corner square there, which then is the other wall's.
    bool inside_corner(const Run& r, double a, double b, double first, double last) const {
        if (r.corner_start >= 0 && std::abs(a - first) < kEps) {
            const Run& q = runs_[static_cast<std::size_t>(r.corner_start)];
            if (b <= q.c + q.t / 2 + kEps) return true;
        }
        if (r.corner_end >= 0 && std::abs(b - last) < kEps) {
            const Run& q = runs_[static_cast<std::size_t>(r.corner_end)];
            if (a >= q.c - q.t / 2 - kEps) return true;
        }
        return false;
    }

    struct PieceSpec {
        std::size_t run = 0;
        double p0 = 0, p1 = 0;
        End start, end;
    };

    std::vector<Piece> pieces(const std::vector<PieceSpec>& specs_in) const {
        std::vector<PieceSpec> specs = specs_in;
        // Walls continuing across a crossing: one polygon over both pieces.
        for (const auto& crossing : crossings_) {
            const auto i = crossing.first, j = crossing.second;
            auto a = std::find_if(specs.begin(), specs.end(), [&](const PieceSpec& s) { return s.run == i && std::abs(s.p1 - runs_[i].b1) < kEps; });
            auto b = std::find_if(specs.begin(), specs.end(), [&](const PieceSpec& s) { return s.run == j && std::abs(s.p0 - runs_[j].b0) < kEps; });
            if (a == specs.end() || b == specs.end()) continue;
            a->p1 = b->p1;
            a->end = b->end;
            specs.erase(b);
        }
        std::vector<Piece> out;
        for (const PieceSpec& s : specs) {
            const Run& r = runs_[s.run];
            const double lo = r.c - r.t / 2, hi = r.c + r.t / 2;
            auto pt = [&](double along, double across) {
                return r.horizontal ? std::array<double, 2>{along, across} : std::array<double, 2>{across, along};
            };
            Piece p;
            p.corners = {pt(s.start.lo, lo), pt(s.end.lo, lo), pt(s.end.hi, hi), pt(s.start.hi, hi)};
            p.outer = r.outer;
            p.partition = !r.outer && r.t <= 0.125 + kEps;
            p.freestanding = r.freestanding;
            out.push_back(std::move(p));
        }
        return out;
    }

    Layout finish() {
        Layout l;
        l.name = cfg_.name;
        l.width = cfg_.width;
        l.depth = cfg_.depth;
        l.site_width = std::max(cfg_.width, site_width_);
        l.site_depth = cfg_.depth;
        l.tuning = cfg_.tuning;
        l.cad = cfg_.cad;
        l.raster = cfg_.raster;
        l.apartment = apartment_;
        l.rooms = rooms_;
        // Bathrooms, WCs, kitchens and the laundry have tiled floors.
        for (Room& room : l.rooms)
            room.tiled = room.name == "Bad" || room.name == "WC" || room.name == "Küche" || room.name == "Waschküche";
        l.items = items_;
        std::vector<PieceSpec> specs;
        for (std::size_t ri = 0; ri < runs_.size(); ++ri) {
            Run& r = runs_[ri];
            std::sort(r.gaps.begin(), r.gaps.end(), [](const Gap& a, const Gap& b) { return a.g0 < b.g0; });
            auto seg = [&](double a, double b) { return r.horizontal ? Seg{a, r.c, b, r.c} : Seg{r.c, a, r.c, b}; };
            const bool partition = !r.outer && r.t <= 0.125 + kEps;
            auto band = [&](double a, double b) {
                const Rect k = span(r.horizontal, a, b, r.c - r.t / 2, r.c + r.t / 2);
                return Band{k.x0, k.y0, k.x1, k.y1, r.outer, partition, r.freestanding};
            };
            auto wall = [&](double a, double b) {
                if (b - a <= kEps || inside_corner(r, a, b, r.s0, r.s1)) return;
                TrueWall w{seg(a, b), r.t, r.outer};
                w.annex = r.annex;
                w.railing = r.railing;
                w.compartment = r.compartment;
                w.open_end = r.open_end;
                w.freestanding = r.freestanding;
                l.walls.push_back(w);
            };
            auto body = [&](double a, double b) {
                if (b - a <= kEps) return;
                l.bands.push_back(band(a, b));
                // A piece within the corner square it shares is drawn by the other wall.
                if (!inside_corner(r, a, b, r.b0, r.b1)) specs.push_back({ri, a, b, end_of(ri, a, true), end_of(ri, b, false)});
            };
            double s = r.s0, b = r.b0;
            for (const Gap& g : r.gaps) {
                wall(s, g.g0);
                body(b, g.g0);
                s = b = g.g1;
                l.openings.push_back({seg(g.g0, g.g1), r.t, g.window, g.kind, g.hinge_at_end, g.other_side});
                const Rect gap = span(r.horizontal, g.g0, g.g1, r.c - r.t / 2 - 0.05, r.c + r.t / 2 + 0.05);
                const char* what = g.window ? "Fenster" : g.kind == DoorKind::Sliding ? "Schiebetür" : g.kind == DoorKind::Double ? "Doppeltür" : "Tür";
                l.clutter.push_back({what, gap.x0, gap.y0, gap.x1, gap.y1});
                if (!g.window && g.kind != DoorKind::Sliding) {
                    const Rect k = swing_of(r, g);
                    l.clutter.push_back({"Türbogen", k.x0, k.y0, k.x1, k.y1});
                }
            }
            wall(s, r.s1);
            body(b, r.b1);
        }
        l.pieces = pieces(specs);
        // Inner pieces that end on a thick outer wall's face.
        const double t = cfg_.outer_t;
        for (TrueWall& w : l.walls) {
            if (w.outer || w.annex || t < 0.3 - kEps) continue;
            for (const double v : {w.line.x1, w.line.x2, w.line.y1, w.line.y2})
                if (std::abs(v - t) < kEps || std::abs(v - (cfg_.width - t)) < kEps || std::abs(v - (cfg_.depth - t)) < kEps)
                    w.tee_on_thick = true;
        }
        for (const Item& it : items_) {
            static const char* names[] = {"Treppe", "Küchenzeile", "Bett", "Tisch", "Sofa", "Badewanne", "WC", "Lavabo", "Schrank", "Einbaukasten", "Treppe"};
            l.clutter.push_back({names[static_cast<int>(it.kind)], it.x0, it.y0, it.x1, it.y1});
        }
        // The structural axes: the outer walls' and the bearing wall's centre lines.
        l.axes_x = {t / 2, cfg_.width - t / 2};
        l.axes_y = {t / 2, cfg_.depth - t / 2};
        if (bearing_ >= 0) {
            const Run& b = runs_[static_cast<std::size_t>(bearing_)];
            (b.horizontal ? l.axes_y : l.axes_x).push_back(b.c);
        }
        std::sort(l.axes_x.begin(), l.axes_x.end());
        std::sort(l.axes_y.begin(), l.axes_y.end());
        return l;
    }

    const Config& cfg_;
    Dice dice_;
    std::vector<Run> runs_;
    std::vector<Room> rooms_;
    std::vector<Item> items_;
    std::vector<Rect> keep_out_;  // what furniture keeps clear of
    std::vector<Rect> swings_;    // the doors' swings
    std::vector<Rect> occupied_;  // closets, partitions and room names
    std::vector<std::pair<std::size_t, std::size_t>> crossings_;  // (run ending, run starting) across a wall
    int bearing_ = -1;
    int last_side_ = -1;
    double site_width_ = 0;
    std::string apartment_;
};

}  // namespace

bool TrueWall::partition() const { return !outer && thickness <= 0.125 + kEps; }

std::string_view fill_name(Fill fill) {
    switch (fill) {
        case Fill::Solid: return "schwarz";
        case Fill::DarkGrey: return "dunkelgrau";
        case Fill::LightGrey: return "hellgrau";
        case Fill::HatchStrokes: return "Schraffur einzeln";
        case Fill::HatchPath: return "Schraffur ein Pfad";
        case Fill::Outline: return "Umriss";
    }
    return "?";
}

std::string_view door_style_name(DoorStyle style) {
    switch (style) {
        case DoorStyle::LeafAndArc: return "Blatt und Bogen";
        case DoorStyle::ArcAlone: return "nur Bogen";
        case DoorStyle::LeafAlone: return "nur Blatt";
    }
    return "?";
}

double Seg::length() const { return std::hypot(x2 - x1, y2 - y1); }

std::vector<Layout> layouts() {
    using F = Fill;
    // Tuning layouts first (A…), then the held-out ones (H…), made the same way with other seeds
    // and looks. Old-style CAD pages draw walls as bands inside one outline; exported ones draw
    // each piece as one polygon.
    static const std::vector<Config> configs{
        {.name = "A01-Studio", .seed = 11, .width = 8.4, .depth = 6.2, .outer_t = 0.30, .inner_t = {0.15, 0.10, 0.12}, .spaces = 3,
         .cad = {.a3 = false, .scale = 50},
         .raster = {.px_per_m = 210},
         .extras = kCornerDoors | kCloset | kLabelsAtDoors | kFixtures},
        {.name = "A02-Zweieinhalb", .seed = 12, .width = 10.6, .depth = 7.4, .outer_t = 0.30, .inner_t = {0.175, 0.09, 0.09}, .spaces = 4,
         .sliding_door = true,
         .cad = {.outer = F::HatchStrokes, .inner = F::LightGrey, .chain_sides = 4, .tiers = 3, .pieces = true, .fill_outline = false,
                 .hatch_mm = 2.0, .partition_pen = 0.25, .window_faces = true, .arc_polylines = true},
         .raster = {.px_per_m = 170, .outer = F::HatchStrokes, .inner = F::LightGrey, .noisy = true, .title = true, .grey_partitions = true},
         .extras = kDenseWindows | kTwinDoors | kFixtures},
        {.name = "A03-Altbau", .seed = 13, .width = 12.8, .depth = 9.6, .outer_t = 0.365, .inner_t = {0.25, 0.12, 0.15}, .spaces = 5,
         .double_door = true,
         .cad = {.outer = F::DarkGrey, .inner = F::DarkGrey, .chain_sides = 3, .line_names = true, .pieces = true, .window_faces = true,
                 .axis_chains = true, .axis_grid = true, .label_mm = 3.5},
         .raster = {.px_per_m = 150, .title = true},
         .extras = kDenseWindows | kCornerDoors | kCrossing | kOpenPartition},
        {.name = "A04-Reihe", .seed = 14, .width = 9.2, .depth = 11.5, .outer_t = 0.25, .inner_t = {0.18, 0.10, 0.125}, .spaces = 5,
         .stair = true,
         .cad = {.a3 = false, .landscape = false, .scale = 100, .outer = F::HatchPath, .inner = F::Outline, .pieces = true, .hatch_mm = 1.8,
                 .hatch_falling = true, .window_faces = true, .window_jambs = true},
         .raster = {.px_per_m = 180, .outer = F::HatchStrokes, .inner = F::Outline, .hatch_falling = true},
         .extras = kDenseWindows | kRailing | kJambPartition},
        {.name = "A05-Attika", .seed = 15, .width = 16.5, .depth = 8.8, .outer_t = 0.36, .inner_t = {0.20, 0.10, 0.15}, .spaces = 6,
         .double_door = true, .sliding_door = true,
         .cad = {.inner = F::LightGrey, .chain_sides = 4, .tiers = 3, .line_figures = true, .pieces = true, .fill_outline = false,
                 .partition_pen = 0.25, .window_faces = true, .window_jambs = true},
         .raster = {.px_per_m = 110, .inner = F::DarkGrey, .noisy = true, .title = true},
         .extras = kDenseWindows | kCloset | kFixtures | kLabelsAtDoors},
        {.name = "A06-Gartenwohnung", .seed = 16, .width = 14.2, .depth = 10.4, .outer_t = 0.30, .inner_t = {0.20, 0.08, 0.12}, .spaces = 6,
         .sliding_door = true, .stair = true,
         .cad = {.scale = 100, .outer = F::HatchStrokes, .inner = F::HatchStrokes},
         .raster = {.px_per_m = 120, .colour = true},
         .extras = kDenseWindows | kAnnex | kRailing | kOpenPartition},
        {.name = "A07-Loft", .seed = 17, .width = 19.6, .depth = 11.8, .outer_t = 0.365, .inner_t = {0.25, 0.15, 0.12}, .spaces = 5,
         .double_door = true, .stair = true,
         .cad = {.scale = 100, .chain_sides = 4, .tiers = 3, .pieces = true, .arc_polylines = true, .axis_chains = true, .axis_grid = true,
                 .dashed_axes = false},
         .raster = {.px_per_m = 105},
         .extras = kDenseWindows | kCrossing | kJambPartition | kFixtures},
        {.name = "A08-Familie", .seed = 18, .width = 15.4, .depth = 12.6, .outer_t = 0.30, .inner_t = {0.20, 0.11, 0.125}, .spaces = 7,
         .sliding_door = true,
         .cad = {.landscape = false, .scale = 100, .outer = F::LightGrey, .inner = F::LightGrey, .chain_sides = 3, .tiers = 3, .line_names = true,
                 .line_figures = true, .pieces = true, .fill_outline = false, .partition_pen = 0.25, .label_mm = 4},
         .raster = {.px_per_m = 160, .outer = F::HatchStrokes, .inner = F::HatchStrokes, .title = true, .grey_partitions = true},
         .extras = kDenseWindows | kTwinDoors | kCloset | kLabelsAtDoors},
        {.name = "A09-Kleinwohnung", .seed = 19, .width = 8.0, .depth = 7.8, .outer_t = 0.25, .inner_t = {0.125, 0.10, 0.08}, .spaces = 4,
         .cad = {.a3 = false, .outer = F::Outline, .inner = F::Outline, .tiers = 1, .frame = false},
         .raster = {.px_per_m = 210, .outer = F::Outline, .inner = F::Outline, .colour = true, .terrace = true},
         .extras = kCornerDoors | kOpenPartition},
        {.name = "A10-Eckwohnung", .seed = 20, .width = 13.6, .depth = 13.2, .outer_t = 0.365, .inner_t = {0.20, 0.125, 0.15}, .spaces = 6,
         .double_door = true, .stair = true,
         .cad = {.landscape = false, .outer = F::HatchPath, .inner = F::HatchPath, .chain_sides = 3, .pieces = true, .hatch_mm = 2.5,
                 .cross_outer = true, .window_faces = true, .axis_chains = true},
         .raster = {.px_per_m = 130, .inner = F::LightGrey, .noisy = true},
         .extras = kDenseWindows | kRailing | kCornerDoors | kTwinDoors},
        {.name = "A11-Maisonette", .seed = 21, .width = 11.2, .depth = 9.4, .outer_t = 0.32, .inner_t = {0.175, 0.12, 0.10}, .spaces = 5,
         .sliding_door = true, .stair = true,
         .cad = {.outer = F::DarkGrey, .inner = F::HatchStrokes, .chain_sides = 4, .line_figures = true},
         .raster = {.px_per_m = 190, .outer = F::DarkGrey, .inner = F::HatchStrokes, .title = true},
         .extras = kDenseWindows | kRailing | kFixtures},
        {.name = "A12-Neubau", .seed = 22, .width = 17.8, .depth = 9.8, .outer_t = 0.30, .inner_t = {0.20, 0.10, 0.10}, .spaces = 7,
         .double_door = true, .sliding_door = true,
         .cad = {.scale = 100, .inner = F::DarkGrey, .tiers = 3, .pieces = true, .fill_outline = false, .partition_pen = 0.25,
                 .window_jambs = true, .arc_polylines = true, .axis_grid = true},
         .raster = {.px_per_m = 120, .outer = F::HatchStrokes, .colour = true},
         .extras = kDenseWindows | kCrossing | kCloset | kOpenPartition | kFixtures},
        {.name = "A13-Gross", .seed = 23, .width = 20.0, .depth = 12.4, .outer_t = 0.365, .inner_t = {0.25, 0.15, 0.10}, .spaces = 8,
         .double_door = true, .sliding_door = true,
         .cad = {.scale = 100, .outer = F::HatchStrokes, .inner = F::LightGrey, .chain_sides = 4, .tiers = 3, .line_names = true, .pieces = true,
                 .hatch_mm = 1.6, .hatch_falling = true, .window_faces = true, .label_mm = 4},
         .raster = {.px_per_m = 104, .title = true, .terrace = true},
         .extras = kDenseWindows | kTwinDoors | kJambPartition | kCornerDoors},
        {.name = "A14-Dachwohnung", .seed = 24, .width = 12.2, .depth = 8.2, .outer_t = 0.28, .inner_t = {0.15, 0.08, 0.125}, .spaces = 5,
         .sliding_door = true,
         .cad = {.a3 = false, .outer = F::LightGrey, .inner = F::Outline, .chain_sides = 3, .line_figures = true},
         .raster = {.px_per_m = 175, .outer = F::LightGrey, .inner = F::Outline, .colour = true},
         .extras = kCornerDoors | kCloset | kLabelsAtDoors},
        {.name = "A15-Keller", .seed = 25, .width = 13.0, .depth = 9.0, .outer_t = 0.30, .inner_t = {0.15, 0.10, 0.10}, .spaces = 3,
         .cad = {.scale = 100, .pieces = true, .partition_pen = 0.25, .window_faces = true, .axis_grid = true},
         .raster = {.px_per_m = 160, .grey_partitions = true},
         .extras = kCellar | kCornerDoors},
        {.name = "A16-Doppelhaus", .seed = 26, .width = 11.6, .depth = 9.0, .outer_t = 0.30, .inner_t = {0.175, 0.10, 0.125}, .spaces = 5,
         .sliding_door = true,
         .cad = {.scale = 100, .outer = F::DarkGrey, .inner = F::LightGrey, .chain_sides = 3, .pieces = true, .window_faces = true,
                 .window_jambs = true, .arc_polylines = true, .axis_chains = true, .axis_grid = true, .label_mm = 3.5},
         .raster = {.px_per_m = 125},
         .extras = kDenseWindows | kAnnex | kCornerDoors | kCloset | kJambPartition},
        {.name = "A17-Stadtwohnung", .seed = 27, .width = 14.8, .depth = 10.2, .outer_t = 0.365, .inner_t = {0.20, 0.10, 0.12}, .spaces = 7,
         .double_door = true,
         .cad = {.outer = F::HatchStrokes, .chain_sides = 4, .tiers = 3, .pieces = true, .fill_outline = false, .hatch_mm = 2.2,
                 .cross_outer = true, .partition_pen = 0.25, .window_faces = true, .axis_chains = true, .label_mm = 4.5},
         .raster = {.px_per_m = 150, .grey_partitions = true},
         .extras = kDenseWindows | kTwinDoors | kCrossing | kOpenPartition | kFixtures | kLabelsAtDoors},
        {.name = "A18-Gartensiedlung", .seed = 28, .width = 12.6, .depth = 9.2, .outer_t = 0.30, .inner_t = {0.175, 0.10, 0.12}, .spaces = 6,
         .sliding_door = true,
         .cad = {.scale = 100, .outer = F::HatchStrokes, .inner = F::LightGrey, .chain_sides = 3, .pieces = true, .hatch_mm = 2.0,
                 .window_faces = true, .scale_bar = ScaleBar::Metres, .tile_pen = 0.13},
         .raster = {.px_per_m = 160, .scale_bar = ScaleBar::Metres, .tile_line = 0.02},
         .extras = kDenseWindows | kTiledPair | kCornerDoors | kFixtures},
        {.name = "A19-Etagenwohnung", .seed = 29, .width = 14.0, .depth = 10.0, .outer_t = 0.365, .inner_t = {0.20, 0.10, 0.125}, .spaces = 6,
         .double_door = true,
         .cad = {.inner = F::Outline, .chain_sides = 3, .tiers = 3, .pieces = true, .partition_pen = 0.25, .window_jambs = true,
                 .scale_bar = ScaleBar::Halves},
         .raster = {.px_per_m = 150, .inner = F::DarkGrey, .scale_bar = ScaleBar::Halves, .tile_line = 0.02},
         .extras = kDenseWindows | kFreePartition | kLabelsAtDoors | kCloset},
        {.name = "A20-Reihenendhaus", .seed = 30, .width = 11.8, .depth = 9.6, .outer_t = 0.30, .inner_t = {0.15, 0.10, 0.125}, .spaces = 5,
         .stair = true,
         .cad = {.scale = 100, .chain_sides = 4, .pieces = true, .fill_outline = false, .arc_polylines = true, .tile_pen = 0.18,
                 .free_outline = true},
         .raster = {.px_per_m = 195, .outer = F::HatchStrokes, .tile_line = 0.01},
         .extras = kDenseWindows | kFreePartition | kTiledPair | kRailing},

        // Held out.
        {.name = "H01-Keller", .seed = 101, .width = 12.4, .depth = 9.0, .outer_t = 0.25, .inner_t = {0.15, 0.08, 0.10}, .spaces = 3,
         .cad = {.a3 = false, .scale = 100, .inner = F::LightGrey, .pieces = true, .fill_outline = false, .window_faces = true,
                 .axis_grid = true, .dashed_axes = false},
         .raster = {.px_per_m = 170},
         .extras = kCellar | kOpenCompartments, .tuning = false},
        {.name = "H02-Ferienhaus", .seed = 102, .width = 10.2, .depth = 8.4, .outer_t = 0.30, .inner_t = {0.15, 0.10, 0.12}, .spaces = 4,
         .stair = true,
         .cad = {.scale = 100, .outer = F::HatchStrokes, .inner = F::Solid, .pieces = true, .hatch_mm = 2.4, .hatch_falling = true,
                 .partition_pen = 0.25, .window_faces = true, .arc_polylines = true, .axis_chains = true},
         .raster = {.px_per_m = 135, .outer = F::HatchStrokes},
         .extras = kDenseWindows | kAnnex | kRailing | kCloset, .tuning = false},
        {.name = "H03-Altstadt", .seed = 103, .width = 13.4, .depth = 10.8, .outer_t = 0.365, .inner_t = {0.25, 0.10, 0.15}, .spaces = 6,
         .double_door = true,
         .cad = {.outer = F::HatchStrokes, .inner = F::DarkGrey, .chain_sides = 3, .tiers = 3, .pieces = true, .hatch_mm = 2.4,
                 .window_faces = true, .window_jambs = true, .label_mm = 3.5},
         .raster = {.px_per_m = 150, .outer = F::HatchStrokes, .noisy = true, .hatch_falling = true, .grey_partitions = true},
         .extras = kDenseWindows | kCornerDoors | kTwinDoors | kJambPartition | kFixtures | kCrossing, .tuning = false},
        {.name = "H04-Loft", .seed = 104, .width = 18.2, .depth = 10.6, .outer_t = 0.365, .inner_t = {0.20, 0.125, 0.10}, .spaces = 6,
         .double_door = true, .sliding_door = true,
         .cad = {.scale = 100, .inner = F::LightGrey, .chain_sides = 4, .tiers = 3, .pieces = true, .fill_outline = false,
                 .arc_polylines = true, .axis_chains = true, .axis_grid = true, .label_mm = 4},
         .raster = {.px_per_m = 115, .inner = F::LightGrey},
         .extras = kDenseWindows | kCrossing | kOpenPartition | kLabelsAtDoors | kFixtures, .tuning = false},
        {.name = "H05-Reihenhaus", .seed = 105, .width = 8.8, .depth = 11.0, .outer_t = 0.30, .inner_t = {0.175, 0.10, 0.08}, .spaces = 5,
         .stair = true,
         .cad = {.a3 = false, .landscape = false, .scale = 100, .outer = F::Solid, .inner = F::Outline, .tiers = 2},
         .raster = {.px_per_m = 190, .inner = F::Outline, .terrace = true},
         .extras = kRailing | kCloset | kCornerDoors | kFixtures, .tuning = false},
        {.name = "H06-Terrassenwohnung", .seed = 106, .width = 15.8, .depth = 9.6, .outer_t = 0.32, .inner_t = {0.20, 0.12, 0.12}, .spaces = 7,
         .sliding_door = true,
         .cad = {.outer = F::DarkGrey, .inner = F::DarkGrey, .chain_sides = 4, .tiers = 3, .pieces = true, .partition_pen = 0.25,
                 .window_jambs = true, .label_mm = 4},
         .raster = {.px_per_m = 125, .colour = true, .grey_partitions = true},
         .extras = kDenseWindows | kTwinDoors | kOpenPartition | kJambPartition | kCloset | kCrossing, .tuning = false},
        {.name = "H07-Stadthaus", .seed = 107, .width = 13.2, .depth = 9.8, .outer_t = 0.32, .inner_t = {0.20, 0.10, 0.12}, .spaces = 6,
         .sliding_door = true,
         .cad = {.scale = 100, .outer = F::DarkGrey, .inner = F::DarkGrey, .chain_sides = 3, .pieces = true, .fill_outline = false,
                 .window_faces = true, .scale_bar = ScaleBar::Halves, .tile_pen = 0.18, .free_outline = true},
         .raster = {.px_per_m = 195, .outer = F::HatchStrokes, .scale_bar = ScaleBar::Halves, .tile_line = 0.01},
         .extras = kDenseWindows | kTiledPair | kFreePartition | kCornerDoors, .tuning = false},
        {.name = "H08-Etagenwohnung", .seed = 108, .width = 15.2, .depth = 10.4, .outer_t = 0.365, .inner_t = {0.175, 0.10, 0.125}, .spaces = 6,
         .double_door = true,
         .cad = {.scale = 100, .outer = F::HatchStrokes, .inner = F::Outline, .chain_sides = 4, .tiers = 3, .pieces = true, .hatch_mm = 2.2,
                 .partition_pen = 0.25, .window_jambs = true, .scale_bar = ScaleBar::Metres, .tile_pen = 0.13},
         .raster = {.px_per_m = 140, .scale_bar = ScaleBar::Metres, .tile_line = 0.02},
         .extras = kDenseWindows | kFreePartition | kTiledPair | kLabelsAtDoors, .tuning = false},
    };
    std::vector<Layout> out;
    for (const Config& c : configs) out.push_back(Builder(c).build());
    return out;
}

}  // namespace razad_test::plan_bench
