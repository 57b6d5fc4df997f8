#include "support/plan_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "shared/model_plan.h"
#include "shared/walltype.h"
#include "support/cad_plan.h"
#include "support/images.h"
#include "support/plan_drawing.h"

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

std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// --- Generating a flat ---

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
    double face(int sign) const { return c + sign * t / 2; }
};

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
    double area() const { return w() * h(); }
    bool overlaps(const Rect& o, double margin = 0) const {
        return x0 < o.x1 + margin && o.x0 < x1 + margin && y0 < o.y1 + margin && o.y0 < y1 + margin;
    }
};

struct Config {
    const char* name;
    std::uint32_t seed;
    double width, depth, outer_t;
    std::array<double, 3> inner_t;
    int spaces;
    bool double_door, sliding_door, stair;
    CadLook cad;
    RasterLook raster;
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

class Flat {
public:
    explicit Flat(const Config& c) : cfg_(c), dice_(c.seed) {}

    Layout build() {
        const double W = cfg_.width, D = cfg_.depth, t = cfg_.outer_t;
        outer_runs(W, D, t);
        std::vector<Rect> spaces{{t, t, W - t, D - t}};
        split(spaces);
        name_rooms(spaces);
        inner_doors();
        entrance_and_windows();
        furnish();
        return finish();
    }

private:
    void outer_runs(double W, double D, double t) {
        // Top and bottom run over the corners, left and right between them.
        runs_.push_back({true, t / 2, t / 2, W - t / 2, 0, W, t, true, {}, {}});
        runs_.push_back({true, D - t / 2, t / 2, W - t / 2, 0, W, t, true, {}, {}});
        runs_.push_back({false, t / 2, t / 2, D - t / 2, t, D - t, t, true, {}, {}});
        runs_.push_back({false, W - t / 2, t / 2, D - t / 2, t, D - t, t, true, {}, {}});
        // Outer walls take openings only between the inner faces of the walls at their corners.
        for (Run& r : runs_) r.blocked = {{r.b0 - 1, r.horizontal ? t : r.b0}, {r.horizontal ? cfg_.width - t : r.b1, r.b1 + 1}};
    }

    // Splits the largest space in two by an inner wall until there are enough spaces.
    void split(std::vector<Rect>& spaces) {
        int made = 0;
        while (static_cast<int>(spaces.size()) < cfg_.spaces) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < spaces.size(); ++i)
                if (spaces[i].area() > spaces[best].area()) best = i;
            const Rect r = spaces[best];
            const double t = made == 0 ? cfg_.inner_t[0] : cfg_.inner_t[1 + dice_.pick(2)];
            const bool vertical_wall = r.w() > r.h() * (dice_.coin(0.3) ? 0.8 : 1.2) || r.h() < 4.6;
            const double lo = vertical_wall ? r.x0 : r.y0, hi = vertical_wall ? r.x1 : r.y1;
            const double min_side = 1.9;
            if (hi - lo < 2 * min_side + t) break;
            double c = snap(lo + (hi - lo) * dice_.uni(0.36, 0.64));
            c = std::clamp(c, lo + min_side + t / 2, hi - min_side - t / 2);
            Run run;
            run.horizontal = !vertical_wall;
            run.c = c;
            run.s0 = run.b0 = vertical_wall ? r.y0 : r.x0;
            run.s1 = run.b1 = vertical_wall ? r.y1 : r.x1;
            run.t = t;
            // Block where it meets the runs at its ends.
            for (Run& o : runs_) {
                if (o.horizontal == run.horizontal) continue;
                const bool at_start = std::abs(o.face(1) - run.s0) < kEps, at_end = std::abs(o.face(-1) - run.s1) < kEps;
                if ((at_start || at_end) && c > o.b0 - kEps && c < o.b1 + kEps) o.blocked.emplace_back(c - t / 2, c + t / 2);
            }
            runs_.push_back(run);
            spaces.erase(spaces.begin() + static_cast<long>(best));
            if (vertical_wall) {
                spaces.push_back({r.x0, r.y0, c - t / 2, r.y1});
                spaces.push_back({c + t / 2, r.y0, r.x1, r.y1});
            } else {
                spaces.push_back({r.x0, r.y0, r.x1, c - t / 2});
                spaces.push_back({r.x0, c + t / 2, r.x1, r.y1});
            }
            ++made;
        }
    }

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
            rooms_.push_back({name, spaces[i].x0, spaces[i].y0, spaces[i].x1, spaces[i].y1});
            if (name.starts_with("Wohnen") || name.starts_with("Schlafen") || name.starts_with("Zimmer")) ++rooms;
        }
        apartment_ = std::to_string(rooms) + ".5 Zimmer";
    }

    // A door in every inner wall, near one of its ends; the longest walls get the double and the
    // sliding door when the flat has them.
    void inner_doors() {
        std::vector<std::size_t> inner;
        for (std::size_t i = 4; i < runs_.size(); ++i) inner.push_back(i);
        std::stable_sort(inner.begin(), inner.end(),
                         [&](std::size_t a, std::size_t b) { return runs_[a].s1 - runs_[a].s0 > runs_[b].s1 - runs_[b].s0; });
        bool dbl = cfg_.double_door, sliding = cfg_.sliding_door;
        for (const std::size_t i : inner) {
            Run& r = runs_[i];
            Gap g;
            double w = snap(dice_.uni(0.8, 0.95), 0.05);
            if (dbl) g.kind = DoorKind::Double, w = 1.6;
            else if (sliding) g.kind = DoorKind::Sliding, w = 1.2;
            const auto starts = free_starts(r, w, 0.12);
            if (starts.empty()) continue;
            if (g.kind == DoorKind::Double) dbl = false;
            if (g.kind == DoorKind::Sliding) sliding = false;
            // Near an end of a free stretch, where its swing meets no other door's.
            std::vector<double> tries;
            const std::size_t first = static_cast<std::size_t>(dice_.pick(static_cast<int>(starts.size())));
            for (std::size_t k = 0; k < starts.size(); ++k) {
                const auto& [a, b] = starts[(first + k) % starts.size()];
                const double near_start = std::min(b, a + dice_.uni(0, 0.3)), near_end = std::max(a, b - dice_.uni(0, 0.3));
                if (dice_.coin()) tries.insert(tries.end(), {near_start, near_end, (a + b) / 2});
                else tries.insert(tries.end(), {near_end, near_start, (a + b) / 2});
            }
            g.g0 = snap(tries.front());
            for (const double start : tries) {
                Gap t = g;
                t.g0 = snap(start);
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

    // The outer run along a room's side, if the side lies on the flat's outer wall.
    Run* outer_on(const Room& room, int side) {
        for (Run& r : runs_) {
            if (!r.outer) continue;
            if (side == 0 && r.horizontal && std::abs(r.face(1) - room.y0) < kEps) return &r;
            if (side == 2 && r.horizontal && std::abs(r.face(-1) - room.y1) < kEps) return &r;
            if (side == 3 && !r.horizontal && std::abs(r.face(1) - room.x0) < kEps) return &r;
            if (side == 1 && !r.horizontal && std::abs(r.face(-1) - room.x1) < kEps) return &r;
        }
        return nullptr;
    }

    void entrance_and_windows() {
        // The entrance door: in the outer wall of the entrance, the kitchen or the living room.
        bool entrance = false;
        for (const char* want : {"Entrée", "Reduit", "Küche", "Wohnen"}) {
            for (const Room& room : rooms_) {
                if (entrance || !room.name.starts_with(want)) continue;
                for (int side : {2, 0, 3, 1}) {
                    Run* r = outer_on(room, side);
                    if (!r) continue;
                    const double e0 = r->horizontal ? room.x0 : room.y0, e1 = r->horizontal ? room.x1 : room.y1;
                    if (e1 - e0 < 1.5) continue;
                    Gap g;
                    g.g0 = snap(e0 + 0.2);
                    g.g1 = g.g0 + 1.0;
                    g.other_side = side == 0 || side == 3;  // into the flat
                    g.hinge_at_end = dice_.coin();
                    r->gaps.push_back(g);
                    entrance = true;
                    break;
                }
            }
        }
        for (const Room& room : rooms_) {
            if (room.name == "Reduit" || room.name == "Entrée") continue;
            for (int side = 0; side < 4; ++side) {
                Run* r = outer_on(room, side);
                if (!r) continue;
                const double e0 = (r->horizontal ? room.x0 : room.y0) + 0.25, e1 = (r->horizontal ? room.x1 : room.y1) - 0.25;
                const double span = e1 - e0;
                if (span < 1.0) continue;
                const bool small = room.name == "Bad";
                const int count = !small && span > 6.5 ? 2 : 1;
                for (int k = 0; k < count; ++k) {
                    const double part = span / count, p0 = e0 + k * part;
                    const double w = small ? 0.7 : snap(std::clamp(part * dice_.uni(0.35, 0.6), 0.9, 2.6), 0.05);
                    if (w > part - 0.1) continue;
                    const double start = snap(p0 + (part - w) * dice_.uni(0.3, 0.7));
                    bool clash = false;
                    for (const Gap& g : r->gaps)
                        if (start < g.g1 + 0.3 && g.g0 - 0.3 < start + w) clash = true;
                    if (clash) continue;
                    Gap g;
                    g.window = true;
                    g.g0 = start;
                    g.g1 = start + w;
                    r->gaps.push_back(g);
                }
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

    void furnish() {
        for (const Run& r : runs_)
            for (const Gap& g : r.gaps) {
                Rect s = swing_of(r, g);
                if (g.window) s = r.horizontal ? Rect{g.g0, r.c - 0.6, g.g1, r.c + 0.6} : Rect{r.c - 0.6, g.g0, r.c + 0.6, g.g1};
                keep_out_.push_back(s);
            }
        // The room names keep their place in the middle.
        for (const Room& room : rooms_) {
            const double cx = (room.x0 + room.x1) / 2, cy = (room.y0 + room.y1) / 2;
            keep_out_.push_back({cx - 0.9, cy - 0.45, cx + 0.9, cy + 0.45});
        }
        for (const Room& room : rooms_) {
            const std::vector<int> long_first = room.x1 - room.x0 >= room.y1 - room.y0 ? std::vector<int>{0, 2, 3, 1}
                                                                                         : std::vector<int>{3, 1, 0, 2};
            if (room.name.starts_with("Wohnen")) {
                if (cfg_.stair) {
                    // A stair run of 11 treads, 1 m wide, along the room's wall.
                    auto r = against(room, 3.0, 1.0, long_first);
                    if (!r) r = against(room, 2.6, 0.9, {0, 1, 2, 3});
                    add(Item::Kind::Stair, r);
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
            } else if (room.name == "Bad") {
                add(Item::Kind::Bath, against(room, 1.7, 0.75, long_first));
                add(Item::Kind::Toilet, against(room, 0.4, 0.65, {0, 1, 2, 3}, false));
                add(Item::Kind::Basin, against(room, 0.6, 0.45, {0, 1, 2, 3}, false));
            }
            if (room.name.starts_with("Wohnen") && !cfg_.stair && std::none_of(rooms_.begin(), rooms_.end(), [](const Room& r) {
                    return r.name == "Küche";
                })) {
                // A kitchen along the living room's wall.
                add(Item::Kind::Counter, against(room, 2.6, 0.62, {2, 0, 1, 3}));
            }
        }
    }

    Layout finish() {
        Layout l;
        l.name = cfg_.name;
        l.width = cfg_.width;
        l.depth = cfg_.depth;
        l.cad = cfg_.cad;
        l.raster = cfg_.raster;
        l.apartment = apartment_;
        l.rooms = rooms_;
        l.items = items_;
        for (Run& r : runs_) {
            std::sort(r.gaps.begin(), r.gaps.end(), [](const Gap& a, const Gap& b) { return a.g0 < b.g0; });
            auto seg = [&](double a, double b) {
                return r.horizontal ? Seg{a, r.c, b, r.c} : Seg{r.c, a, r.c, b};
            };
            auto band = [&](double a, double b) {
                const double lo = r.c - r.t / 2, hi = r.c + r.t / 2;
                return r.horizontal ? Band{a, lo, b, hi, r.outer} : Band{lo, a, hi, b, r.outer};
            };
            double s = r.s0, b = r.b0;
            for (const Gap& g : r.gaps) {
                if (g.g0 - s > kEps) l.walls.push_back({seg(s, g.g0), r.t, r.outer});
                if (g.g0 - b > kEps) l.bands.push_back(band(b, g.g0));
                s = b = g.g1;
                l.openings.push_back({seg(g.g0, g.g1), r.t, g.window, g.kind, g.hinge_at_end, g.other_side});
                const Rect k = g.window ? (r.horizontal ? Rect{g.g0, r.c - r.t / 2 - 0.2, g.g1, r.c + r.t / 2 + 0.2}
                                                        : Rect{r.c - r.t / 2 - 0.2, g.g0, r.c + r.t / 2 + 0.2, g.g1})
                                        : swing_of(r, g);
                l.clutter.push_back({g.window ? "Fenster" : g.kind == DoorKind::Sliding ? "Schiebetür" : g.kind == DoorKind::Double ? "Doppeltür" : "Tür",
                                     k.x0, k.y0, k.x1, k.y1});
            }
            if (r.s1 - s > kEps) l.walls.push_back({seg(s, r.s1), r.t, r.outer});
            if (r.b1 - b > kEps) l.bands.push_back(band(b, r.b1));
        }
        // Inner pieces that end on a thick outer wall's face.
        const double t = cfg_.outer_t;
        for (TrueWall& w : l.walls) {
            if (w.outer || t < 0.3 - kEps) continue;
            for (const double v : {w.line.x1, w.line.x2, w.line.y1, w.line.y2})
                if (std::abs(v - t) < kEps || std::abs(v - (cfg_.width - t)) < kEps || std::abs(v - (cfg_.depth - t)) < kEps)
                    w.tee_on_thick = true;
        }
        for (const Item& it : items_) {
            static const char* names[] = {"Treppe", "Küchenzeile", "Bett", "Tisch", "Sofa", "Badewanne", "WC", "Lavabo", "Schrank"};
            l.clutter.push_back({names[static_cast<int>(it.kind)], it.x0, it.y0, it.x1, it.y1});
        }
        for (const Room& room : rooms_) {
            const double cx = (room.x0 + room.x1) / 2, cy = (room.y0 + room.y1) / 2;
            l.clutter.push_back({"Raumname", cx - 0.9, cy - 0.45, cx + 0.9, cy + 0.45});
        }
        return l;
    }

    const Config& cfg_;
    Dice dice_;
    std::vector<Run> runs_;
    std::vector<Room> rooms_;
    std::vector<Item> items_;
    std::vector<Rect> keep_out_;
    std::vector<Rect> swings_;
    int last_side_ = -1;
    std::string apartment_;
};

// --- Drawing, shared by both media ---

// Line work in metres: lines (x1, y1, x2, y2) and circles (x, y, r).
struct Lines {
    std::vector<std::array<double, 4>> lines;
    std::vector<std::array<double, 3>> circles;
    void rect(double x0, double y0, double x1, double y1) {
        lines.push_back({x0, y0, x1, y0});
        lines.push_back({x1, y0, x1, y1});
        lines.push_back({x1, y1, x0, y1});
        lines.push_back({x0, y1, x0, y0});
    }
};

// The furniture as line work, with the stairs' handrails (their outline, treads and walking line are
// drawn by each medium).
Lines furniture(const Layout& l) {
    Lines out;
    for (const Item& it : l.items) {
        const double x0 = it.x0, y0 = it.y0, x1 = it.x1, y1 = it.y1, w = x1 - x0, h = y1 - y0;
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        switch (it.kind) {
            case Item::Kind::Stair: {
                // The outline, treads and walking line are drawn by each medium; the handrail runs
                // 5 cm inside the free long side.
                const bool along_x = w >= h;
                if (along_x) {
                    const double y = it.wall == 0 ? y1 - 0.05 : y0 + 0.05;
                    out.lines.push_back({x0, y, x1, y});
                } else {
                    const double x = it.wall == 3 ? x1 - 0.05 : x0 + 0.05;
                    out.lines.push_back({x, y0, x, y1});
                }
                break;
            }
            case Item::Kind::Counter: {
                out.rect(x0, y0, x1, y1);
                // The cabinet fronts 4 cm behind the worktop's front edge.
                if (it.wall == 0) out.lines.push_back({x0, y1 - 0.04, x1, y1 - 0.04});
                if (it.wall == 2) out.lines.push_back({x0, y0 + 0.04, x1, y0 + 0.04});
                if (it.wall == 3) out.lines.push_back({x1 - 0.04, y0, x1 - 0.04, y1});
                if (it.wall == 1) out.lines.push_back({x0 + 0.04, y0, x0 + 0.04, y1});
                // A sink and a hob of four plates along the counter.
                const bool along_x = w >= h;
                const double len = along_x ? w : h, d = along_x ? h : w;
                auto at = [&](double s, double off) { return along_x ? std::array<double, 2>{x0 + s, y0 + off} : std::array<double, 2>{x0 + off, y0 + s}; };
                const auto s0 = at(len * 0.18, d * 0.15), s1 = at(len * 0.18 + 0.5, d * 0.85);
                out.rect(std::min(s0[0], s1[0]), std::min(s0[1], s1[1]), std::max(s0[0], s1[0]), std::max(s0[1], s1[1]));
                const auto drain = at(len * 0.18 + 0.25, d * 0.5);
                out.circles.push_back({drain[0], drain[1], 0.03});
                for (const double ds : {0.0, 0.3})
                    for (const double dd : {0.3, 0.7}) {
                        const auto p = at(len * 0.62 + ds, d * dd);
                        out.circles.push_back({p[0], p[1], 0.1});
                    }
                break;
            }
            case Item::Kind::Bed: {
                out.rect(x0, y0, x1, y1);
                // Pillows at the head, against the wall, and the fold of the blanket.
                const int side = it.wall;
                const bool head_top = side == 0 || side < 0, head_left = side == 3;
                if (side == 1 || side == 3) {
                    const double hx = head_left ? x0 + 0.08 : x1 - 0.48;
                    out.rect(hx, y0 + 0.08, hx + 0.4, y1 - 0.08);
                    const double fx = head_left ? x0 + 0.75 : x1 - 0.75;
                    out.lines.push_back({fx, y0, fx, y1});
                } else {
                    const double hy = head_top ? y0 + 0.08 : y1 - 0.48;
                    const int n = w > 1.2 ? 2 : 1;
                    for (int k = 0; k < n; ++k) out.rect(x0 + 0.08 + k * w / n, hy, x0 + (k + 1) * w / n - 0.08, hy + 0.4);
                    const double fy = head_top ? y0 + 0.75 : y1 - 0.75;
                    out.lines.push_back({x0, fy, x1, fy});
                }
                break;
            }
            case Item::Kind::Table: {
                out.rect(x0, y0, x1, y1);
                const bool along_x = w >= h;
                for (int k = 0; k < 3; ++k) {
                    const double f = (k + 0.5) / 3;
                    if (along_x) {
                        const double x = x0 + w * f;
                        out.rect(x - 0.22, y0 - 0.5, x + 0.22, y0 - 0.08);
                        out.rect(x - 0.22, y1 + 0.08, x + 0.22, y1 + 0.5);
                    } else {
                        const double y = y0 + h * f;
                        out.rect(x0 - 0.5, y - 0.22, x0 - 0.08, y + 0.22);
                        out.rect(x1 + 0.08, y - 0.22, x1 + 0.5, y + 0.22);
                    }
                }
                break;
            }
            case Item::Kind::Sofa: {
                out.rect(x0, y0, x1, y1);
                const bool along_x = w >= h;
                if (along_x) {
                    const double by = it.wall == 2 ? y1 - 0.2 : y0 + 0.2;
                    out.lines.push_back({x0, by, x1, by});
                    out.lines.push_back({x0 + 0.2, y0, x0 + 0.2, y1});
                    out.lines.push_back({x1 - 0.2, y0, x1 - 0.2, y1});
                } else {
                    const double bx = it.wall == 1 ? x1 - 0.2 : x0 + 0.2;
                    out.lines.push_back({bx, y0, bx, y1});
                    out.lines.push_back({x0, y0 + 0.2, x1, y0 + 0.2});
                    out.lines.push_back({x0, y1 - 0.2, x1, y1 - 0.2});
                }
                break;
            }
            case Item::Kind::Bath:
                out.rect(x0, y0, x1, y1);
                out.rect(x0 + 0.07, y0 + 0.07, x1 - 0.07, y1 - 0.07);
                out.circles.push_back({w >= h ? x0 + 0.25 : cx, w >= h ? cy : y0 + 0.25, 0.03});
                break;
            case Item::Kind::Toilet: {
                // The tank against the wall and the bowl.
                const double tank = 0.18;
                if (it.wall == 0 || it.wall == 2) {
                    const double ty = it.wall == 0 ? y0 : y1 - tank;
                    out.rect(x0, ty, x1, ty + tank);
                    out.circles.push_back({cx, it.wall == 0 ? y0 + tank + 0.22 : y1 - tank - 0.22, 0.18});
                } else {
                    const double tx = it.wall == 3 ? x0 : x1 - tank;
                    out.rect(tx, y0, tx + tank, y1);
                    out.circles.push_back({it.wall == 3 ? x0 + tank + 0.22 : x1 - tank - 0.22, cy, 0.18});
                }
                break;
            }
            case Item::Kind::Basin:
                out.rect(x0, y0, x1, y1);
                out.circles.push_back({cx, cy, std::min(w, h) * 0.35});
                break;
            case Item::Kind::Wardrobe:
                out.rect(x0, y0, x1, y1);
                if (w >= h) out.lines.push_back({x0, cy, x1, cy});
                else out.lines.push_back({cx, y0, cx, y1});
                break;
        }
    }
    return out;
}

// The outline of the walls' bodies: the boundary of the union of the bands, as long straight
// lines (faces and jambs).
std::vector<std::array<double, 4>> outline_of(const std::vector<Band>& bands) {
    std::vector<double> xs, ys;
    for (const Band& b : bands) xs.insert(xs.end(), {b.x0, b.x1}), ys.insert(ys.end(), {b.y0, b.y1});
    auto uniq = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::abs(a - b) < 1e-7; }), v.end());
    };
    uniq(xs), uniq(ys);
    const std::size_t nx = xs.size(), ny = ys.size();
    if (nx < 2 || ny < 2) return {};
    std::vector<char> in((nx - 1) * (ny - 1), 0);
    for (std::size_t j = 0; j + 1 < ny; ++j)
        for (std::size_t i = 0; i + 1 < nx; ++i) {
            const double cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
            for (const Band& b : bands)
                if (cx > b.x0 && cx < b.x1 && cy > b.y0 && cy < b.y1) {
                    in[j * (nx - 1) + i] = 1;
                    break;
                }
        }
    auto inside = [&](long i, long j) {
        if (i < 0 || j < 0 || i >= static_cast<long>(nx - 1) || j >= static_cast<long>(ny - 1)) return false;
        return in[static_cast<std::size_t>(j) * (nx - 1) + static_cast<std::size_t>(i)] != 0;
    };
    std::vector<std::array<double, 4>> out;
    // Vertical edges at xs[i], merged along y; horizontal edges at ys[j], merged along x.
    for (std::size_t i = 0; i < nx; ++i) {
        long start = -1;
        for (std::size_t j = 0; j <= ny - 1; ++j) {
            const bool edge = j + 1 < ny && inside(static_cast<long>(i) - 1, static_cast<long>(j)) != inside(static_cast<long>(i), static_cast<long>(j));
            if (edge && start < 0) start = static_cast<long>(j);
            if (!edge && start >= 0) {
                out.push_back({xs[i], ys[static_cast<std::size_t>(start)], xs[i], ys[j]});
                start = -1;
            }
        }
    }
    for (std::size_t j = 0; j < ny; ++j) {
        long start = -1;
        for (std::size_t i = 0; i <= nx - 1; ++i) {
            const bool edge = i + 1 < nx && inside(static_cast<long>(i), static_cast<long>(j) - 1) != inside(static_cast<long>(i), static_cast<long>(j));
            if (edge && start < 0) start = static_cast<long>(i);
            if (!edge && start >= 0) {
                out.push_back({xs[static_cast<std::size_t>(start)], ys[j], xs[i], ys[j]});
                start = -1;
            }
        }
    }
    return out;
}

// A dimension chain in metres: along x (or y) at `at`, extension lines from `from`.
struct Chain {
    bool horizontal = true;
    double at = 0, from = 0;
    std::vector<double> stops;
};

// The chains on the first `sides` sides (below, left, above, right), `tiers` deep, the nearest
// `first` metres off the outer face and the others `step` apart.
std::vector<Chain> chains(const Layout& l, int sides, int tiers, double first, double step) {
    std::vector<Chain> out;
    static const int order[] = {2, 3, 0, 1};  // below, left, above, right
    const double t = l.walls.empty() ? 0.3 : l.walls.front().thickness;
    for (int k = 0; k < std::min(sides, 4); ++k) {
        const int side = order[k];
        const bool horizontal = side == 0 || side == 2;
        const double face = side == 0 ? 0 : side == 2 ? l.depth : side == 3 ? 0 : l.width;
        const double out_dir = side == 0 || side == 3 ? -1 : 1;
        const double len = horizontal ? l.width : l.depth;
        // Outer wall's line, and the walls meeting it from inside.
        const double wall_c = face - out_dir * t / 2;
        std::vector<double> axes{0, len}, faces{0, len}, openings{0, len};
        for (const TrueWall& w : l.walls) {
            const bool w_horizontal = std::abs(w.line.y1 - w.line.y2) < kEps;
            if (w_horizontal == horizontal || w.outer) continue;
            // A wall across: does it reach the outer wall's inner face?
            const double a = horizontal ? std::min(w.line.y1, w.line.y2) : std::min(w.line.x1, w.line.x2);
            const double b = horizontal ? std::max(w.line.y1, w.line.y2) : std::max(w.line.x1, w.line.x2);
            const double inner_face = wall_c - out_dir * t / 2;
            if (std::abs(a - inner_face) > 1e-4 && std::abs(b - inner_face) > 1e-4) continue;
            const double c = horizontal ? w.line.x1 : w.line.y1;
            axes.push_back(c);
            faces.insert(faces.end(), {c - w.thickness / 2, c + w.thickness / 2});
        }
        for (const TrueOpening& o : l.openings) {
            const bool o_horizontal = std::abs(o.line.y1 - o.line.y2) < kEps;
            if (o_horizontal != horizontal) continue;
            const double across = horizontal ? o.line.y1 : o.line.x1;
            if (std::abs(across - wall_c) > 1e-4) continue;
            openings.push_back(horizontal ? o.line.x1 : o.line.y1);
            openings.push_back(horizontal ? o.line.x2 : o.line.y2);
        }
        openings.insert(openings.end(), faces.begin(), faces.end());
        std::vector<std::vector<double>> tier_stops{{0, len}, axes, openings};
        for (int tier = 0; tier < std::min(tiers, 3); ++tier) {
            // The overall chain lies outermost; finer ones nearer the wall.
            auto stops = tier_stops[static_cast<std::size_t>(tier == 0 ? 0 : tier)];
            std::sort(stops.begin(), stops.end());
            stops.erase(std::unique(stops.begin(), stops.end(), [](double a, double b) { return std::abs(a - b) < 0.01; }),
                        stops.end());
            const int ring = std::min(tiers, 3) - 1 - tier;
            Chain c;
            c.horizontal = horizontal;
            c.at = face + out_dir * (first + ring * step);
            c.from = face + out_dir * 0.15;
            c.stops = stops;
            out.push_back(std::move(c));
        }
    }
    return out;
}

std::string figure(double metres) { return metres < 1 ? fixed(metres * 100, 0) : fixed(metres, 2); }

// --- The CAD page ---

struct Page {
    double width = 0, height = 0;
};

CadWall::Style cad_style(Fill f) {
    switch (f) {
        case Fill::Solid: return CadWall::Style::Solid;
        case Fill::DarkGrey: return CadWall::Style::DarkGrey;
        case Fill::LightGrey: return CadWall::Style::LightGrey;
        case Fill::HatchStrokes: return CadWall::Style::HatchStrokes;
        case Fill::HatchPath: return CadWall::Style::HatchPath;
        case Fill::Outline: return CadWall::Style::Outline;
    }
    return CadWall::Style::Outline;
}

constexpr double kPtPerMm = 72 / 25.4;

// --- Scoring geometry ---

struct Dir {
    double ux = 1, uy = 0, len = 0;
};
Dir dir_of(const Seg& s) {
    const double l = s.length();
    if (l < 1e-12) return {1, 0, 0};
    return {(s.x2 - s.x1) / l, (s.y2 - s.y1) / l, l};
}
// Folded angle between two directions, in degrees.
double angle_between(const Dir& a, const Dir& b) {
    const double c = std::clamp(std::abs(a.ux * b.ux + a.uy * b.uy), 0.0, 1.0);
    return std::acos(c) * 180 / std::numbers::pi;
}

using Interval = std::pair<double, double>;

// The parameters u in [0, len_f] of segment f where f lies within `across` of the line of t and
// between `lo` and `hi` along it.
std::optional<Interval> along_band(const Seg& f, const Seg& t, double across, double lo, double hi) {
    const Dir df = dir_of(f), dt = dir_of(t);
    // Along and across coordinates of f(u) = f.a + u·df relative to t.
    const double ax = f.x1 - t.x1, ay = f.y1 - t.y1;
    const double a0 = ax * dt.ux + ay * dt.uy, a1 = df.ux * dt.ux + df.uy * dt.uy;
    const double c0 = -ax * dt.uy + ay * dt.ux, c1 = -df.ux * dt.uy + df.uy * dt.ux;
    double u0 = 0, u1 = df.len;
    auto limit = [&](double k0, double k1, double lower, double upper) {
        // lower <= k0 + k1 u <= upper
        if (std::abs(k1) < 1e-12) {
            if (k0 < lower || k0 > upper) u1 = u0 - 1;
            return;
        }
        double p = (lower - k0) / k1, q = (upper - k0) / k1;
        if (p > q) std::swap(p, q);
        u0 = std::max(u0, p);
        u1 = std::min(u1, q);
    };
    limit(a0, a1, lo, hi);
    limit(c0, c1, -across, across);
    if (u1 - u0 <= 1e-9) return std::nullopt;
    return Interval{u0, u1};
}

std::vector<Interval> merged(std::vector<Interval> v) {
    std::sort(v.begin(), v.end());
    std::vector<Interval> out;
    for (const Interval& i : v) {
        if (!out.empty() && i.first <= out.back().second) out.back().second = std::max(out.back().second, i.second);
        else out.push_back(i);
    }
    return out;
}
double measure(const std::vector<Interval>& v) {
    double s = 0;
    for (const Interval& i : v) s += i.second - i.first;
    return s;
}
// a minus b, both merged.
std::vector<Interval> minus(const std::vector<Interval>& a, const std::vector<Interval>& b) {
    std::vector<Interval> out;
    for (Interval i : a) {
        for (const Interval& c : b) {
            if (c.second <= i.first || c.first >= i.second) continue;
            if (c.first > i.first) out.emplace_back(i.first, c.first);
            i.first = c.second;
            if (i.first >= i.second) break;
        }
        if (i.second > i.first) out.push_back(i);
    }
    return out;
}

double tolerance(double thickness) { return std::max(thickness / 2 + 0.10, 0.15); }

Seg to_metres(const Seg& s, const Placing& p) {
    return {(s.x1 - p.ox) / p.sx, (s.y1 - p.oy) / p.sy, (s.x2 - p.ox) / p.sx, (s.y2 - p.oy) / p.sy};
}
Seg to_plan(const Seg& s, const Placing& p) {
    return {s.x1 * p.sx + p.ox, s.y1 * p.sy + p.oy, s.x2 * p.sx + p.ox, s.y2 * p.sy + p.oy};
}

// Whether an opening entry of the given kind matches the true opening.
bool matches(const Seg& found, const TrueOpening& o) {
    if (angle_between(dir_of(found), dir_of(o.line)) > 10) return false;
    const double d = tolerance(o.thickness);
    const auto on = along_band(found, o.line, d, 0, o.line.length());
    if (!on) return false;
    return on->second - on->first >= 0.25 * o.line.length();
}

// The kind of a true wall for the recall by kind: outer (36 cm and more apart) or inner (those
// ending on a thick outer wall apart), with the drawing's look.
std::string wall_class(const TrueWall& w, const Placing& p) {
    if (w.outer) return std::string(w.thickness >= 0.36 - kEps ? "aussen ≥36 cm " : "aussen <36 cm ") + p.outer_look;
    return "innen " + p.inner_look + (w.tee_on_thick ? " T-Stoss an dicker Wand" : "");
}

}  // namespace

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

double Seg::length() const { return std::hypot(x2 - x1, y2 - y1); }

std::vector<Layout> layouts() {
    using F = Fill;
    // name, seed, width, depth, outer thickness, inner thicknesses (bearing, two others), spaces,
    // double door, sliding door, stair; CAD look; bitmap look.
    static const std::vector<Config> configs{
        {"A01-Studio", 11, 8.4, 6.2, 0.30, {0.15, 0.10, 0.12}, 3, false, false, false,
         {false, true, 50, F::Solid, F::Solid, 2, 2, true, false, false}, {210, F::Solid, F::Solid, false, false, false}},
        {"A02-Zweieinhalb", 12, 10.6, 7.4, 0.30, {0.175, 0.10, 0.125}, 4, false, true, false,
         {true, true, 50, F::HatchStrokes, F::LightGrey, 4, 3, true, false, false},
         {170, F::HatchStrokes, F::LightGrey, false, true, true}},
        {"A03-Altbau", 13, 12.8, 9.6, 0.365, {0.25, 0.12, 0.15}, 5, true, false, false,
         {true, true, 50, F::DarkGrey, F::DarkGrey, 3, 2, true, true, false}, {150, F::Solid, F::Solid, false, false, true}},
        {"A04-Reihe", 14, 9.2, 11.5, 0.25, {0.18, 0.10, 0.125}, 5, false, false, true,
         {false, false, 100, F::HatchPath, F::Outline, 2, 2, true, false, false},
         {180, F::HatchStrokes, F::Outline, false, false, false}},
        {"A05-Attika", 15, 16.5, 8.8, 0.36, {0.20, 0.10, 0.15}, 6, true, true, false,
         {true, true, 50, F::Solid, F::LightGrey, 4, 3, true, false, true}, {110, F::Solid, F::DarkGrey, false, true, true}},
        {"A06-Gartenwohnung", 16, 14.2, 10.4, 0.30, {0.20, 0.08, 0.12}, 6, false, true, true,
         {true, true, 100, F::HatchStrokes, F::HatchStrokes, 2, 2, true, false, false},
         {150, F::Solid, F::Solid, true, false, false}},
        {"A07-Loft", 17, 19.6, 11.8, 0.365, {0.25, 0.15, 0.12}, 5, true, false, true,
         {true, true, 100, F::Solid, F::Solid, 4, 3, true, false, false}, {105, F::Solid, F::Solid, false, false, false}},
        {"A08-Familie", 18, 15.4, 12.6, 0.30, {0.20, 0.10, 0.125}, 7, false, true, false,
         {true, false, 100, F::LightGrey, F::LightGrey, 3, 3, true, true, true},
         {160, F::HatchStrokes, F::HatchStrokes, false, false, true}},
        {"A09-Kleinwohnung", 19, 8.0, 7.8, 0.25, {0.125, 0.10, 0.08}, 4, false, false, false,
         {false, true, 50, F::Outline, F::Outline, 2, 1, false, false, false},
         {210, F::Outline, F::Outline, true, false, false}},
        {"A10-Eckwohnung", 20, 13.6, 13.2, 0.365, {0.20, 0.125, 0.15}, 6, true, false, true,
         {true, false, 50, F::HatchPath, F::HatchPath, 3, 2, true, false, false},
         {130, F::Solid, F::LightGrey, false, true, false}},
        {"A11-Maisonette", 21, 11.2, 9.4, 0.32, {0.175, 0.12, 0.10}, 5, false, true, true,
         {true, true, 50, F::DarkGrey, F::HatchStrokes, 4, 2, true, false, true},
         {190, F::DarkGrey, F::HatchStrokes, false, false, true}},
        {"A12-Neubau", 22, 17.8, 9.8, 0.30, {0.20, 0.10, 0.10}, 7, true, true, false,
         {true, true, 100, F::Solid, F::DarkGrey, 2, 3, true, false, false},
         {120, F::HatchStrokes, F::Solid, true, false, false}},
        {"A13-Gross", 23, 20.0, 12.4, 0.365, {0.25, 0.15, 0.10}, 8, true, true, false,
         {true, true, 100, F::HatchStrokes, F::LightGrey, 4, 3, true, true, false},
         {104, F::Solid, F::Solid, false, false, true}},
        {"A14-Dachwohnung", 24, 12.2, 8.2, 0.28, {0.15, 0.08, 0.125}, 5, false, true, false,
         {false, true, 50, F::LightGrey, F::Outline, 3, 2, true, false, true}, {175, F::LightGrey, F::Outline, true, false, false}},
    };
    std::vector<Layout> out;
    for (const Config& c : configs) out.push_back(Flat(c).build());
    return out;
}

CadSheet draw_cad(const Layout& l) {
    const CadLook& look = l.cad;
    Page page = look.a3 ? Page{1190.55, 841.89} : Page{841.89, 595.28};
    if (!look.landscape) std::swap(page.width, page.height);
    const double frame = 10 * kPtPerMm;
    std::vector<std::array<std::string, 2>> rows{{"Projekt", "Wohn\xFC" "berbauung Rosenweg"},
                                                 {"Plan", "Grundriss " + l.name.substr(4)},
                                                 {"Wohnung", l.apartment},
                                                 {"Gezeichnet", "AB  12.03.2024"},
                                                 {"Plan-Nr.", "A-" + l.name.substr(1, 2) + "1"}};
    const double title_h = 14.0 * (rows.size() + 1);
    // The flat with its chains must fit above the title block, inside the frame.
    const double chain_first_mm = 8, chain_step_mm = 6;
    const double ring_mm = chain_first_mm + chain_step_mm * (look.tiers - 1) + 6;
    int scale = look.scale;
    double k = 0;
    double need_w = 0, need_h = 0;
    const double avail_w = page.width - 2 * frame - 20, avail_h = page.height - 2 * frame - title_h - 20;
    for (;; scale *= 2) {
        k = 1000.0 / scale * kPtPerMm;  // points per metre
        const double ring = ring_mm * kPtPerMm, bare = 8 * kPtPerMm;
        const double left = look.chain_sides >= 2 ? ring : bare, below = ring, above = look.chain_sides >= 3 ? ring : bare,
                     right = look.chain_sides >= 4 ? ring : bare;
        need_w = l.width * k + left + right;
        need_h = l.depth * k + above + below;
        if ((need_w <= avail_w && need_h <= avail_h) || scale >= 400) {
            const double ox = frame + 10 + (avail_w - need_w) / 2 + left, oy = frame + 10 + (avail_h - need_h) / 2 + above;
            CadSheet sheet;
            sheet.scale = scale;
            sheet.placing = {k / page.width, k / page.height, ox / page.width, oy / page.height, {},
                             std::string(fill_name(look.outer)), std::string(fill_name(look.inner))};
            auto X = [&](double m) { return ox + m * k; };
            auto Y = [&](double m) { return oy + m * k; };
            CadPlan p;
            p.width = page.width;
            p.height = page.height;
            for (const Band& b : l.bands) {
                const bool along_x = b.x1 - b.x0 >= b.y1 - b.y0;
                CadWall w;
                if (along_x) w = {X(b.x0), Y((b.y0 + b.y1) / 2), X(b.x1), Y((b.y0 + b.y1) / 2), (b.y1 - b.y0) * k};
                else w = {X((b.x0 + b.x1) / 2), Y(b.y0), X((b.x0 + b.x1) / 2), Y(b.y1), (b.x1 - b.x0) * k};
                w.style = cad_style(b.outer ? look.outer : look.inner);
                w.faces = false;
                w.hatch_gap = 1.3 * kPtPerMm;
                p.walls.push_back(w);
            }
            for (const auto& e : outline_of(l.bands)) p.outline.push_back({X(e[0]), Y(e[1]), X(e[2]), Y(e[3])});
            for (const TrueOpening& o : l.openings) {
                CadOpening c{X(o.line.x1), Y(o.line.y1), X(o.line.x2), Y(o.line.y2), o.thickness * k};
                c.kind = o.window ? CadOpening::Kind::WindowThree
                         : o.kind == DoorKind::Double ? CadOpening::Kind::DoubleDoor
                         : o.kind == DoorKind::Sliding ? CadOpening::Kind::SlidingDoor
                                                        : CadOpening::Kind::Door;
                c.hinge_at_end = o.hinge_at_end;
                c.other_side = o.other_side;
                p.openings.push_back(c);
            }
            const Lines f = furniture(l);
            for (const auto& s : f.lines) p.thin.push_back({X(s[0]), Y(s[1]), X(s[2]), Y(s[3])});
            for (const auto& c : f.circles) p.circles.push_back({X(c[0]), Y(c[1]), c[2] * k});
            for (const Item& it : l.items)
                if (it.kind == Item::Kind::Stair) {
                    const bool along_x = it.x1 - it.x0 >= it.y1 - it.y0;
                    const double len = along_x ? it.x1 - it.x0 : it.y1 - it.y0;
                    p.stairs.push_back({X(it.x0), Y(it.y0), X(it.x1), Y(it.y1), static_cast<int>(std::round(len / 0.27))});
                }
            // Room names with their areas.
            const double name_size = 3 * kPtPerMm, area_size = 2.3 * kPtPerMm;
            for (const Room& r : l.rooms) {
                const double cx = X((r.x0 + r.x1) / 2), cy = Y((r.y0 + r.y1) / 2);
                const std::string area = fixed((r.x1 - r.x0) * (r.y1 - r.y0), 1) + " m\xB2";
                const std::string name = r.name == "Küche" ? "K\xFC" "che" : r.name == "Entrée" ? "Entr\xE9" "e" : r.name;
                const CadText t{cx - name.size() * name_size * 0.27, cy, name, name_size};
                if (look.line_names) p.line_texts.push_back({cx - r.name.size() * name_size * 0.37, cy, r.name, name_size * 0.9});
                else p.texts.push_back(t);
                p.texts.push_back({cx - area.size() * area_size * 0.25, cy + area_size * 1.6, area, area_size});
            }
            // Dimension chains.
            const double size = 2.2 * kPtPerMm;
            for (const Chain& c : chains(l, look.chain_sides, look.tiers, chain_first_mm * kPtPerMm / k, chain_step_mm * kPtPerMm / k)) {
                CadDimension d;
                d.horizontal = c.horizontal;
                d.at = c.horizontal ? Y(c.at) : X(c.at);
                d.from = c.horizontal ? Y(c.from) : X(c.from);
                for (const double s : c.stops) d.stops.push_back(c.horizontal ? X(s) : Y(s));
                d.size = size;
                for (std::size_t i = 0; i + 1 < c.stops.size(); ++i) {
                    const std::string fig = figure(c.stops[i + 1] - c.stops[i]);
                    if (!look.line_figures) {
                        d.figures.push_back(fig);
                        continue;
                    }
                    // Figures in line work, written over the line like the text ones.
                    const double mid = (d.stops[i] + d.stops[i + 1]) / 2, w = fig.size() * size * 0.75;
                    if (c.horizontal) p.line_texts.push_back({mid - w / 2, d.at - 1.5, fig, size});
                    else p.line_texts.push_back({d.at - 1.5, mid + w / 2, fig, size, true});
                }
                p.dimensions.push_back(std::move(d));
                const double lo = std::min(c.at, c.from) - 0.05, hi = std::max(c.at, c.from) + 0.05 + size * 1.4 / k;
                const double a = std::min(c.stops.front(), c.stops.back()) - 0.1, b = std::max(c.stops.front(), c.stops.back()) + 0.1;
                sheet.placing.clutter.push_back(c.horizontal ? Clutter{"Masskette", a, lo - size * 1.4 / k, b, hi}
                                                             : Clutter{"Masskette", lo - size * 1.4 / k, a, hi, b});
            }
            if (look.frame) p.frame = frame;
            p.title_rows = rows;
            p.title_scale = "M 1:" + std::to_string(scale);
            // Frame and title block in metres, for telling what lies under a wrong wall.
            auto mx = [&](double pt) { return (pt - ox) / k; };
            auto my = [&](double pt) { return (pt - oy) / k; };
            const double fin = frame + 4 + 2;
            for (const auto& [x0, y0, x1, y1] : std::vector<std::array<double, 4>>{
                     {frame - 2, frame - 2, page.width - frame + 2, fin},
                     {frame - 2, page.height - fin, page.width - frame + 2, page.height - frame + 2},
                     {frame - 2, frame - 2, fin, page.height - frame + 2},
                     {page.width - fin, frame - 2, page.width - frame + 2, page.height - frame + 2}})
                if (look.frame) sheet.placing.clutter.push_back({"Rahmen", mx(x0), my(y0), mx(x1), my(y1)});
            const double inset = look.frame ? frame + 4 : 20;  // where the title block's corner lies
            sheet.placing.clutter.push_back({"Plankopf", mx(page.width - inset - 262), my(page.height - inset - title_h - 2),
                                             mx(page.width - inset + 2), my(page.height - inset + 2)});
            sheet.pdf.pages.push_back(cad_page(p));
            return sheet;
        }
    }
}

namespace {

// The bitmap's margins around the flat in metres (room for one chain less and one tier less than
// the PDF page has, and for the title block) and its size in pixels.
struct RasterFrame {
    int tiers = 1, sides = 2;
    double left = 0, right = 0, above = 0, below = 0;
    std::uint32_t width = 0, height = 0;
};

RasterFrame raster_frame(const Layout& l) {
    RasterFrame f;
    f.tiers = std::max(1, l.cad.tiers - 1);
    f.sides = std::max(2, l.cad.chain_sides - 1);
    const double ring = 0.7 + 0.45 * (f.tiers - 1) + 0.5, bare = 0.8;
    f.left = f.sides >= 2 ? ring : bare, f.below = ring, f.above = f.sides >= 3 ? ring : bare, f.right = f.sides >= 4 ? ring : bare;
    const double title_h = l.raster.title ? 1.6 : 0;
    f.width = static_cast<std::uint32_t>(std::ceil((l.width + f.left + f.right) * l.raster.px_per_m));
    f.height = static_cast<std::uint32_t>(std::ceil((l.depth + f.above + f.below + title_h) * l.raster.px_per_m));
    return f;
}

}  // namespace

std::array<std::uint32_t, 2> raster_size(const Layout& layout) {
    const RasterFrame f = raster_frame(layout);
    return {f.width, f.height};
}

Bitmap draw_raster(const Layout& l, bool noisy) {
    const RasterLook& look = l.raster;
    const double ppm = look.px_per_m;
    const RasterFrame frame = raster_frame(l);
    const int tiers = frame.tiers, sides = frame.sides;
    const double left = frame.left, above = frame.above;
    const std::uint32_t width = frame.width, height = frame.height;
    plan_drawing::Sheet ink(width, height);
    std::vector<std::uint8_t> tint(std::size_t{width} * height, 0);
    auto X = [&](double m) { return (left + m) * ppm; };
    auto Y = [&](double m) { return (above + m) * ppm; };
    auto px = [](double v) { return std::lround(v); };

    Bitmap out;
    out.name = l.name + (noisy ? "-Scan" : "");
    out.width_m = width / ppm;
    auto look_of = [&](Fill f) {
        if (look.colour && f != Fill::HatchStrokes && f != Fill::HatchPath) return std::string("farbig");
        return std::string(f == Fill::HatchStrokes || f == Fill::HatchPath ? "Schraffur" : fill_name(f));
    };
    out.placing = {ppm / width, ppm / height, left * ppm / width, above * ppm / height, {}, look_of(look.outer), look_of(look.inner)};

    // Wall bodies.
    // Pens of a plan printed at 1:100 and scanned: 0.18 mm for hatches, furniture and chains, 0.25 mm
    // for doors and stairs, 0.35 mm for the wall outline.
    const double hatch_gap = 0.13 * ppm, hatch_w = std::max(1.5, 0.018 * ppm);
    for (const Band& b : l.bands) {
        const Fill fill = b.outer ? look.outer : look.inner;
        const long x0 = px(X(b.x0)), y0 = px(Y(b.y0)), x1 = px(X(b.x1)), y1 = px(Y(b.y1));
        if (look.colour && fill != Fill::HatchStrokes && fill != Fill::HatchPath) {
            const std::uint8_t colour = b.outer ? 1 : 2;
            for (long y = std::max(0L, y0); y < std::min<long>(height, y1); ++y)
                for (long x = std::max(0L, x0); x < std::min<long>(width, x1); ++x) tint[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = colour;
            continue;
        }
        switch (fill) {
            case Fill::Solid: ink.rect(x0, y0, x1, y1, 0); break;
            case Fill::DarkGrey: ink.rect(x0, y0, x1, y1, 90); break;
            case Fill::LightGrey: ink.rect(x0, y0, x1, y1, 175); break;
            case Fill::HatchStrokes:
            case Fill::HatchPath: ink.stripes(x0, y0, x1, y1, 1, -1, hatch_gap, hatch_w, 0); break;
            case Fill::Outline: break;
        }
    }
    const double face_w = std::max(2.0, 0.035 * ppm), thin = std::max(1.5, 0.018 * ppm), pen = std::max(2.0, 0.025 * ppm);
    for (const auto& e : outline_of(l.bands)) ink.line(X(e[0]), Y(e[1]), X(e[2]), Y(e[3]), face_w, 0);
    // Doors and windows.
    for (const TrueOpening& o : l.openings) {
        const Dir d = dir_of(o.line);
        const double nx = -d.uy, ny = d.ux;
        auto at = [&](double s, double off) { return std::array<double, 2>{X(o.line.x1 + d.ux * s + nx * off), Y(o.line.y1 + d.uy * s + ny * off)}; };
        if (o.window) {
            for (const double off : {-o.thickness / 3, 0.0, o.thickness / 3}) {
                const auto a = at(0, off), b = at(d.len, off);
                ink.line(a[0], a[1], b[0], b[1], thin, 0);
            }
            continue;
        }
        if (o.kind == DoorKind::Sliding) {
            const double p = o.thickness / 3, l55 = d.len * 0.55;
            for (const auto& [s0, s1, o0, o1] : {std::array<double, 4>{0, l55, -p, 0}, std::array<double, 4>{d.len - l55, d.len, 0, p}}) {
                const auto a = at(s0, o0), b = at(s1, o1);
                ink.outline(std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1]), thin, 0);
            }
            continue;
        }
        const double side = o.other_side ? 1 : -1, face = side * o.thickness / 2;
        auto leaf = [&](double hinge, double dir, double r) {
            const auto h = at(hinge, face), open = at(hinge, face + side * r);
            ink.line(h[0], h[1], open[0], open[1], pen, 0);
            // The arc from the open leaf's tip to the far jamb, around the hinge.
            const double a_open = std::atan2(open[1] - h[1], open[0] - h[0]);
            const auto shut = at(hinge + dir * r, face);
            const double a_shut = std::atan2(shut[1] - h[1], shut[0] - h[0]);
            double delta = a_shut - a_open;
            while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
            while (delta < -std::numbers::pi) delta += 2 * std::numbers::pi;
            ink.arc(h[0], h[1], r * ppm, a_open, a_open + delta, thin * 0.8, 40);
        };
        if (o.kind == DoorKind::Double) {
            leaf(0, 1, d.len / 2);
            leaf(d.len, -1, d.len / 2);
        } else if (o.hinge_at_end) {
            leaf(d.len, -1, d.len);
        } else {
            leaf(0, 1, d.len);
        }
    }
    // Furniture and stairs.
    const Lines f = furniture(l);
    for (const auto& s : f.lines) ink.line(X(s[0]), Y(s[1]), X(s[2]), Y(s[3]), thin, 50);
    for (const auto& c : f.circles) ink.arc(X(c[0]), Y(c[1]), c[2] * ppm, 0, 2 * std::numbers::pi, thin, 50);
    for (const Item& it : l.items) {
        if (it.kind != Item::Kind::Stair) continue;
        ink.outline(X(it.x0), Y(it.y0), X(it.x1), Y(it.y1), pen, 0);
        const bool along_x = it.x1 - it.x0 >= it.y1 - it.y0;
        const double len = along_x ? it.x1 - it.x0 : it.y1 - it.y0;
        const int treads = static_cast<int>(std::round(len / 0.27));
        for (int i = 1; i < treads; ++i) {
            const double t = static_cast<double>(i) / treads;
            if (along_x) ink.line(X(it.x0 + (it.x1 - it.x0) * t), Y(it.y0), X(it.x0 + (it.x1 - it.x0) * t), Y(it.y1), pen, 0);
            else ink.line(X(it.x0), Y(it.y0 + (it.y1 - it.y0) * t), X(it.x1), Y(it.y0 + (it.y1 - it.y0) * t), pen, 0);
        }
        const double cx = (it.x0 + it.x1) / 2, cy = (it.y0 + it.y1) / 2;
        if (along_x) ink.line(X(it.x0), Y(cy), X(it.x1), Y(cy), thin * 0.8, 0);
        else ink.line(X(cx), Y(it.y0), X(cx), Y(it.y1), thin * 0.8, 0);
    }
    // Room names and areas.
    for (const Room& r : l.rooms) {
        const double cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2, size = 0.26 * ppm;
        const int letters = static_cast<int>(r.name.size());
        ink.text(X(cx) - letters * size * 0.35, Y(cy) - size, letters, size, 20);
        ink.text(X(cx) - 4 * size * 0.25, Y(cy) + size * 0.4, 7, size * 0.7, 20);
    }
    // Dimension chains: lines, extension lines, ticks and figures.
    for (const Chain& c : chains(l, sides, tiers, 0.7, 0.45)) {
        auto P = [&](double along, double across) {
            return c.horizontal ? std::array<double, 2>{X(along), Y(across)} : std::array<double, 2>{X(across), Y(along)};
        };
        const double dirn = c.at >= c.from ? 1 : -1;
        const auto a = P(c.stops.front() - 0.1, c.at), b = P(c.stops.back() + 0.1, c.at);
        ink.line(a[0], a[1], b[0], b[1], thin, 0);
        for (std::size_t i = 0; i < c.stops.size(); ++i) {
            const double s = c.stops[i];
            const auto e0 = P(s, c.from), e1 = P(s, c.at + dirn * 0.1);
            ink.line(e0[0], e0[1], e1[0], e1[1], thin, 0);
            const auto t = P(s, c.at);
            ink.line(t[0] - 0.06 * ppm, t[1] + 0.06 * ppm, t[0] + 0.06 * ppm, t[1] - 0.06 * ppm, face_w * 0.8, 0);
            if (i + 1 < c.stops.size()) {
                const double mid = (s + c.stops[i + 1]) / 2, size = 0.16 * ppm;
                const int letters = static_cast<int>(figure(c.stops[i + 1] - s).size());
                const auto m = P(mid, c.at);
                if (c.horizontal) ink.text(m[0] - letters * size * 0.35, m[1] - size * 1.3, letters, size, 0);
                else ink.text(m[0] - size * 0.4 - letters * size * 0.7, m[1] - size * 1.2, letters, size, 0);
            }
        }
        const double lo = std::min(c.at, c.from) - 0.3, hi = std::max(c.at, c.from) + 0.3;
        const double s0 = c.stops.front() - 0.2, s1 = c.stops.back() + 0.2;
        out.placing.clutter.push_back(c.horizontal ? Clutter{"Masskette", s0, lo, s1, hi} : Clutter{"Masskette", lo, s0, hi, s1});
    }
    if (look.title) {
        // A small title block of four rows in the lower right corner.
        const double x1 = width - 0.2 * ppm, x0 = x1 - 5.0 * ppm, y1 = height - 0.15 * ppm, y0 = y1 - 1.3 * ppm;
        ink.outline(x0, y0, x1, y1, face_w * 0.7, 0);
        for (int i = 1; i < 4; ++i) ink.line(x0, y0 + (y1 - y0) * i / 4, x1, y0 + (y1 - y0) * i / 4, 1.2, 0);
        ink.line(x0 + 1.3 * ppm, y0, x0 + 1.3 * ppm, y1, 1.2, 0);
        for (int i = 0; i < 4; ++i) {
            ink.text(x0 + 0.1 * ppm, y0 + (y1 - y0) * i / 4 + 0.08 * ppm, 6, 0.15 * ppm, 0);
            ink.text(x0 + 1.4 * ppm, y0 + (y1 - y0) * i / 4 + 0.08 * ppm, 14, 0.17 * ppm, 0);
        }
        out.placing.clutter.push_back({"Plankopf", (x0 / ppm) - left, (y0 / ppm) - above, (x1 / ppm) - left, (y1 / ppm) - above});
    }
    if (noisy) {
        ink.blur(1);
        ink.noise(7, 5);
    }
    razad_basis::image::RgbaImage img = ink.rgba();
    static const std::array<std::array<std::uint8_t, 3>, 3> colours{{{255, 255, 255}, {222, 64, 40}, {240, 190, 70}}};
    for (std::size_t i = 0; i < tint.size(); ++i) {
        if (!tint[i] || ink.gray[i] < 250) continue;
        for (int c = 0; c < 3; ++c) img.pixels[i * 4 + static_cast<std::size_t>(c)] = colours[tint[i]][static_cast<std::size_t>(c)];
    }
    out.file = noisy ? jpeg_file(img, 30) : png_file(img);
    out.ext = noisy ? ".jpg" : ".png";
    return out;
}

Found found_of(const razad_shared::model::Wall& wall) {
    Found f;
    f.line = {wall.x1, wall.y1, wall.x2, wall.y2};
    static const std::vector<razad_shared::walltype::WallType> types = razad_shared::walltype::builtin_wall_types();
    f.type = wall.wall_type.value_or("");
    for (const auto& t : types)
        if (wall.wall_type && t.id == *wall.wall_type) {
            f.type = t.name;
            if (t.opening == razad_shared::walltype::Opening::Door) f.kind = Found::Kind::Door;
            if (t.opening == razad_shared::walltype::Opening::Window) f.kind = Found::Kind::Window;
        }
    if (f.type.empty()) f.type = "ohne Typ";
    return f;
}

std::vector<Found> truth_as_found(const Layout& layout, const Placing& placing) {
    std::vector<Found> out;
    for (const TrueWall& w : layout.walls) out.push_back({to_plan(w.line, placing), Found::Kind::Wall, "Wand"});
    for (const TrueOpening& o : layout.openings)
        out.push_back({to_plan(o.line, placing), o.window ? Found::Kind::Window : Found::Kind::Door, o.window ? "Fenster" : "Tür"});
    return out;
}

double Score::precision() const { return found > 0 ? correct / found : 0; }
double Score::recall() const { return truth > 0 ? covered / truth : 0; }

Score& Score::operator+=(const Score& o) {
    found += o.found, correct += o.correct, truth += o.truth, covered += o.covered;
    doors += o.doors, doors_found += o.doors_found, wrong_doors += o.wrong_doors;
    windows += o.windows, windows_found += o.windows_found, wrong_windows += o.wrong_windows;
    for (const auto& [k, v] : o.wrong_on) wrong_on[k] += v;
    for (const auto& [k, v] : o.wrong_type) wrong_type[k] += v;
    for (const auto& [k, v] : o.truth_by) truth_by[k] += v;
    for (const auto& [k, v] : o.covered_by) covered_by[k] += v;
    for (const auto& [k, v] : o.wrong_entries) wrong_entries[k] += v;
    return *this;
}

Score score(const Layout& layout, const Placing& placing, const std::vector<Found>& found_in_plan) {
    Score s;
    std::vector<Found> found;
    for (const Found& f : found_in_plan) found.push_back({to_metres(f.line, placing), f.kind, f.type});
    std::vector<Clutter> clutter = layout.clutter;
    clutter.insert(clutter.end(), placing.clutter.begin(), placing.clutter.end());
    auto beneath = [&](double x, double y) -> std::string {
        for (const Clutter& c : clutter)
            if (x >= c.x0 - 0.05 && x <= c.x1 + 0.05 && y >= c.y0 - 0.05 && y <= c.y1 + 0.05) return c.what;
        return "sonst";
    };

    // Precision: the parts of found walls along true walls, outside every opening.
    for (const Found& f : found) {
        if (f.kind != Found::Kind::Wall) continue;
        const Dir df = dir_of(f.line);
        if (df.len < 1e-9) continue;
        std::vector<Interval> along, gaps;
        for (const TrueWall& t : layout.walls) {
            if (angle_between(df, dir_of(t.line)) > 5) continue;
            const double d = tolerance(t.thickness);
            if (auto i = along_band(f.line, t.line, d, -d, t.line.length() + d)) along.push_back(*i);
        }
        for (const TrueOpening& o : layout.openings) {
            if (angle_between(df, dir_of(o.line)) > 5) continue;
            if (auto i = along_band(f.line, o.line, tolerance(o.thickness), 0.02, o.line.length() - 0.02)) gaps.push_back(*i);
        }
        const auto correct = minus(merged(along), merged(gaps));
        const double ok = measure(correct);
        s.found += df.len;
        s.correct += ok;
        if (df.len - ok < 1e-6) continue;
        s.wrong_type[f.type] += df.len - ok;
        // What lies beneath the wrong parts, in steps of 2 cm.
        const double step = 0.02;
        for (double u = step / 2; u < df.len; u += step) {
            const bool good = std::any_of(correct.begin(), correct.end(), [&](const Interval& i) { return u >= i.first && u <= i.second; });
            if (good) continue;
            const double len = std::min(step, df.len - (u - step / 2));
            s.wrong_on[beneath(f.line.x1 + df.ux * u, f.line.y1 + df.uy * u) + " als " + f.type] += len;
        }
    }
    // Recall: the parts of true walls along found walls.
    for (const TrueWall& t : layout.walls) {
        const Dir dt = dir_of(t.line);
        const double d = tolerance(t.thickness);
        std::vector<Interval> covered;
        for (const Found& f : found) {
            if (f.kind != Found::Kind::Wall || angle_between(dir_of(f.line), dt) > 5) continue;
            if (auto i = along_band(t.line, f.line, d, -1e9, 1e9)) {
                // Only where the found piece reaches: project its ends onto the true wall.
                const double a = (f.line.x1 - t.line.x1) * dt.ux + (f.line.y1 - t.line.y1) * dt.uy;
                const double b = (f.line.x2 - t.line.x1) * dt.ux + (f.line.y2 - t.line.y1) * dt.uy;
                const double lo = std::max(i->first, std::min(a, b)), hi = std::min(i->second, std::max(a, b));
                if (hi > lo) covered.emplace_back(lo, hi);
            }
        }
        const double c = measure(merged(covered));
        s.truth += dt.len;
        s.covered += c;
        s.truth_by[wall_class(t, placing)] += dt.len;
        s.covered_by[wall_class(t, placing)] += c;
    }
    // Doors and windows.
    for (const bool window : {false, true}) {
        const Found::Kind kind = window ? Found::Kind::Window : Found::Kind::Door;
        int total = 0, hit = 0, wrong = 0;
        for (const TrueOpening& o : layout.openings) {
            if (o.window != window) continue;
            ++total;
            if (std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.kind == kind && matches(f.line, o); })) ++hit;
        }
        for (const Found& f : found) {
            if (f.kind != kind) continue;
            const bool right = std::any_of(layout.openings.begin(), layout.openings.end(),
                                           [&](const TrueOpening& o) { return o.window == window && matches(f.line, o); });
            if (!right) {
                ++wrong;
                const double x = (f.line.x1 + f.line.x2) / 2, y = (f.line.y1 + f.line.y2) / 2;
                const bool on_wall = std::any_of(layout.walls.begin(), layout.walls.end(), [&](const TrueWall& t) {
                    const double d = tolerance(t.thickness);
                    return along_band(Seg{x - 1e-3, y, x + 1e-3, y}, t.line, d, -d, t.line.length() + d).has_value() ||
                           along_band(Seg{x, y - 1e-3, x, y + 1e-3}, t.line, d, -d, t.line.length() + d).has_value();
                });
                ++s.wrong_entries[std::string(window ? "Fenster auf " : "Tür auf ") + (on_wall ? std::string("Wand") : beneath(x, y))];
            }
        }
        (window ? s.windows : s.doors) = total;
        (window ? s.windows_found : s.doors_found) = hit;
        (window ? s.wrong_windows : s.wrong_doors) = wrong;
    }
    return s;
}

}  // namespace razad_test::plan_bench
