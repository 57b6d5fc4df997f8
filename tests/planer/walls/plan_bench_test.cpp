// The measuring instrument for the wall recognisers: the benchmark set holds what it promises (in
// its tuning and in its held-out layouts), the truth scores full marks on every drawing, walls in
// the wrong place score nothing, and clean drawings hold only walls, doors and windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "app/report/pdf_vector.h"
#include "basis/image.h"
#include "support/pdf_maker.h"
#include "support/plan_bench.h"
#include "support/support.h"

namespace pb = razad_test::plan_bench;

namespace {

constexpr double kEps = 1e-6;

bool horizontal(const pb::Seg& s) { return std::abs(s.y1 - s.y2) < kEps; }
double lo_of(const pb::Seg& s) { return horizontal(s) ? std::min(s.x1, s.x2) : std::min(s.y1, s.y2); }
double hi_of(const pb::Seg& s) { return horizontal(s) ? std::max(s.x1, s.x2) : std::max(s.y1, s.y2); }
double across_of(const pb::Seg& s) { return horizontal(s) ? s.y1 : s.x1; }

// The wall piece in line with an opening that ends at `at` along it, if any.
const pb::TrueWall* piece_at(const pb::Layout& l, const pb::TrueOpening& o, double at) {
    for (const pb::TrueWall& w : l.walls)
        if (horizontal(w.line) == horizontal(o.line) && std::abs(across_of(w.line) - across_of(o.line)) < kEps &&
            (std::abs(lo_of(w.line) - at) < kEps || std::abs(hi_of(w.line) - at) < kEps))
            return &w;
    return nullptr;
}

bool any_door(const pb::Layout& l, const std::function<bool(const pb::TrueOpening&)>& want) {
    return std::any_of(l.openings.begin(), l.openings.end(), [&](const pb::TrueOpening& o) { return !o.window && want(o); });
}
bool any_wall(const pb::Layout& l, const std::function<bool(const pb::TrueWall&)>& want) {
    return std::any_of(l.walls.begin(), l.walls.end(), want);
}

// A door with a wall piece at neither end fills its whole wall line; with none at one end it
// stands at a wall's end (an L corner or a passing wall's face).
int jamb_pieces(const pb::Layout& l, const pb::TrueOpening& o) {
    return (piece_at(l, o, lo_of(o.line)) ? 1 : 0) + (piece_at(l, o, hi_of(o.line)) ? 1 : 0);
}

// A door beside an L corner: at one end no jamb piece but the end of a wall across that meets the
// door's wall there (its centre line ends on the door's line).
bool door_at_l_corner(const pb::Layout& l) {
    return any_door(l, [&](const pb::TrueOpening& o) {
        for (const double at : {lo_of(o.line), hi_of(o.line)}) {
            if (piece_at(l, o, at)) continue;
            const bool corner = any_wall(l, [&](const pb::TrueWall& w) {
                return horizontal(w.line) != horizontal(o.line) && std::abs(std::abs(across_of(w.line) - at) - w.thickness / 2) < kEps &&
                       (std::abs(lo_of(w.line) - across_of(o.line)) < kEps || std::abs(hi_of(w.line) - across_of(o.line)) < kEps);
            });
            if (corner) return true;
        }
        return false;
    });
}

// Two doors in one line with a piece between them shorter than `under`.
bool twin_doors(const pb::Layout& l, double under) {
    return any_door(l, [&](const pb::TrueOpening& o) {
        const pb::TrueWall* w = piece_at(l, o, hi_of(o.line));
        return w && w->line.length() < under && any_door(l, [&](const pb::TrueOpening& p) {
                   return &p != &o && horizontal(p.line) == horizontal(o.line) && std::abs(across_of(p.line) - across_of(o.line)) < kEps &&
                          std::abs(lo_of(p.line) - hi_of(w->line)) < kEps;
               });
    });
}

// A piece of outer wall from 0.35 to 1.4 m (or shorter than `under`) beside a door.
bool outer_jamb_piece(const pb::Layout& l, double under) {
    return any_door(l, [&](const pb::TrueOpening& o) {
        for (const double at : {lo_of(o.line), hi_of(o.line)})
            if (const pb::TrueWall* w = piece_at(l, o, at); w && w->outer && w->line.length() >= 0.35 && w->line.length() <= std::min(1.4, under))
                return true;
        return false;
    });
}

// A wall across a door's line that starts at the face of the door's wall beside its jamb, on the
// door's swing side: the open leaf comes to rest along it.
bool jamb_partition(const pb::Layout& l) {
    return any_door(l, [&](const pb::TrueOpening& o) {
        return any_wall(l, [&](const pb::TrueWall& w) {
            if (horizontal(w.line) == horizontal(o.line)) return false;
            const double at = across_of(w.line);
            const bool beside = (at > hi_of(o.line) && at - w.thickness / 2 - hi_of(o.line) < 0.1) ||
                                (at < lo_of(o.line) && lo_of(o.line) - at - w.thickness / 2 < 0.1);
            const double face = across_of(o.line) + (lo_of(w.line) > across_of(o.line) ? 1 : -1) * o.thickness / 2;
            return beside && (std::abs(lo_of(w.line) - face) < kEps || std::abs(hi_of(w.line) - face) < kEps);
        });
    });
}

bool overlaps(const pb::Item& it, const pb::Band& b, double by) {
    return std::min(it.x1, b.x1) - std::max(it.x0, b.x0) >= by - kEps && std::min(it.y1, b.y1) - std::max(it.y0, b.y0) >= by - kEps;
}

// A room whose label (name and area) on the CAD page is wider than the room.
bool label_wider_than_room(const pb::Layout& l) {
    const pb::CadSheet sheet = pb::draw_cad(l);
    return std::any_of(l.rooms.begin(), l.rooms.end(), [&](const pb::Room& r) {
        return std::any_of(sheet.placing.clutter.begin(), sheet.placing.clutter.end(), [&](const pb::Clutter& c) {
            return c.what == "Raumbeschriftung" && std::abs((c.x0 + c.x1) / 2 - r.label_x) < 0.01 &&
                   std::abs((c.y0 + c.y1) / 2 - r.label_y) < 0.5 && c.x1 - c.x0 > r.x1 - r.x0;
        });
    });
}

bool mitred(const pb::Piece& p) {
    for (std::size_t i = 0; i < p.corners.size(); ++i) {
        const auto& a = p.corners[i];
        const auto& b = p.corners[(i + 1) % p.corners.size()];
        if (std::abs(a[0] - b[0]) > kEps && std::abs(a[1] - b[1]) > kEps) return true;
    }
    return false;
}

// Two walls in one line and of one thickness, their ends on both faces of a wall between them.
bool crossing(const pb::Layout& l) {
    return any_wall(l, [&](const pb::TrueWall& a) {
        return !a.outer && any_wall(l, [&](const pb::TrueWall& b) {
                   if (&a == &b || b.outer || horizontal(a.line) != horizontal(b.line) || std::abs(a.thickness - b.thickness) > kEps ||
                       std::abs(across_of(a.line) - across_of(b.line)) > kEps)
                       return false;
                   const double gap = lo_of(b.line) - hi_of(a.line);
                   return gap > 0.05 && any_wall(l, [&](const pb::TrueWall& v) {
                              return horizontal(v.line) != horizontal(a.line) && std::abs(v.thickness - gap) < kEps &&
                                     std::abs(across_of(v.line) - (hi_of(a.line) + lo_of(b.line)) / 2) < kEps;
                          });
               });
    });
}

bool tread_of_a_real_stair(const pb::Item& it) {
    if (it.kind != pb::Item::Kind::Stair) return false;
    const double len = std::max(it.x1 - it.x0, it.y1 - it.y0), tread = len / std::round(len / 0.27);
    return tread >= 0.25 && tread <= 0.30;
}

bool items(const pb::Layout& l, const std::function<bool(const pb::Item&)>& want) {
    return std::any_of(l.items.begin(), l.items.end(), want);
}

bool hatched(pb::Fill f) { return f == pb::Fill::HatchStrokes || f == pb::Fill::HatchPath; }

// A wall piece shorter than 0.6 m between a door and a wall's corner or junction (not another
// opening).
bool short_jamb_piece(const pb::Layout& l) {
    return any_door(l, [&](const pb::TrueOpening& o) {
        for (const double at : {lo_of(o.line), hi_of(o.line)}) {
            const pb::TrueWall* w = piece_at(l, o, at);
            if (!w || w->line.length() >= 0.6) continue;
            const double other = std::abs(lo_of(w->line) - at) < kEps ? hi_of(w->line) : lo_of(w->line);
            const bool opening_there = std::any_of(l.openings.begin(), l.openings.end(), [&](const pb::TrueOpening& p) {
                return horizontal(p.line) == horizontal(o.line) && std::abs(across_of(p.line) - across_of(o.line)) < kEps &&
                       (std::abs(lo_of(p.line) - other) < kEps || std::abs(hi_of(p.line) - other) < kEps);
            });
            if (!opening_there) return true;
        }
        return false;
    });
}

// Light-grey partitions 8 to 10 pixels thick in the image the walls are detected on (the bitmap
// reduced to at most 1,400 pixels on its longer side).
bool grey_partitions_of_detection_size(const pb::Layout& l) {
    if (!l.raster.grey_partitions) return false;
    const auto size = pb::raster_size(l);
    const double shrink = std::min(1.0, pb::kDetectionSide / std::max(size[0], size[1]));
    bool any = false;
    for (const pb::TrueWall& w : l.walls) {
        if (!w.partition() || w.railing) continue;
        const double px = w.thickness * l.raster.px_per_m * shrink;
        if (px < 8 || px > 10) return false;
        any = true;
    }
    return any;
}
bool filled(pb::Fill f) { return f == pb::Fill::Solid || f == pb::Fill::DarkGrey || f == pb::Fill::LightGrey; }

// A wall's band: its centre line widened by its thickness.
std::array<double, 4> band_of(const pb::TrueWall& w) {
    const double h = w.thickness / 2;
    return {std::min(w.line.x1, w.line.x2) - h, std::min(w.line.y1, w.line.y2) - h, std::max(w.line.x1, w.line.x2) + h,
            std::max(w.line.y1, w.line.y2) + h};
}
// Whether two boxes (x0, y0, x1, y1) lie at least `by` apart.
bool apart(const std::array<double, 4>& a, const std::array<double, 4>& b, double by) {
    return a[2] + by <= b[0] || b[2] + by <= a[0] || a[3] + by <= b[1] || b[3] + by <= a[1];
}

// A freestanding wall about 2.5 m long, half a metre or more from every other wall.
bool freestanding_wall(const pb::Layout& l, bool partition) {
    return any_wall(l, [&](const pb::TrueWall& w) {
        return w.freestanding && w.partition() == partition && w.line.length() >= 2.2 && w.line.length() <= 2.8 &&
               std::all_of(l.walls.begin(), l.walls.end(), [&](const pb::TrueWall& o) { return &o == &w || apart(band_of(o), band_of(w), 0.5); });
    });
}

// A wall with a tiled floor on each side, where the drawing draws tile grids.
bool between_tiled_floors(const pb::Layout& l) {
    pb::Placing tiled;
    tiled.tiles = true;
    return any_wall(l, [&](const pb::TrueWall& w) {
        const auto causes = pb::causes_of(l, w, tiled);
        return std::find(causes.begin(), causes.end(), "zwischen Fliesenböden") != causes.end();
    });
}

// The share of a tile grid's ink on the floor: lines of this width every 20 cm.
double tile_ink(double line) { return 1 - (1 - line / 0.2) * (1 - line / 0.2); }

// The share of the houses' outer wall length in pieces shorter than four thicknesses.
double short_outer_share(const std::vector<pb::Layout>& set, bool tuning) {
    double all = 0, short_ones = 0;
    for (const pb::Layout& l : set) {
        if (l.tuning != tuning) continue;
        for (const pb::TrueWall& w : l.walls) {
            if (!w.outer || w.annex) continue;
            all += w.line.length();
            if (w.line.length() < 4 * w.thickness) short_ones += w.line.length();
        }
    }
    return all > 0 ? short_ones / all : 0;
}

}  // namespace

TEST(PlanBench, TheSetHoldsVariedPlausibleFlats) {
    const std::vector<pb::Layout> set = pb::layouts();
    ASSERT_GE(set.size(), 12u);
    std::set<std::string> names;
    std::set<pb::DoorKind> kinds;
    std::set<pb::Fill> fills;
    bool thick_at_100 = false;
    for (const pb::Layout& l : set) {
        names.insert(l.name);
        EXPECT_GE(l.width, 8.0) << l.name;
        EXPECT_LE(l.width, 20.0) << l.name;
        // Flats have two to five rooms; the cellar has compartments instead.
        if (l.apartment.find("Zimmer") != std::string::npos) {
            const int rooms = l.apartment[0] - '0';
            EXPECT_GE(rooms, 2) << l.name;
            EXPECT_LE(rooms, 5) << l.name;
        }
        bool inner = false, door = false, window = false;
        for (const pb::TrueWall& w : l.walls) {
            // Railings are thinner than any wall.
            EXPECT_GE(w.thickness, (w.railing ? 0.05 : 0.08) - 1e-9) << l.name;
            EXPECT_LE(w.thickness, 0.365 + 1e-9) << l.name;
            // Axis-parallel, inside the site (the house and a second building beside it).
            EXPECT_TRUE(w.line.x1 == w.line.x2 || w.line.y1 == w.line.y2) << l.name;
            EXPECT_TRUE(w.line.x1 >= 0 && w.line.x2 <= l.site_width && w.line.y1 >= 0 && w.line.y2 <= l.site_depth) << l.name;
            EXPECT_TRUE(w.annex || (w.line.x2 <= l.width && w.line.y2 <= l.depth)) << l.name;
            inner = inner || !w.outer;
        }
        for (const pb::TrueOpening& o : l.openings) {
            window = window || o.window;
            door = door || !o.window;
            if (!o.window) kinds.insert(o.kind);
        }
        EXPECT_TRUE(inner && door && window) << l.name;
        fills.insert(l.cad.outer);
        fills.insert(l.cad.inner);
        const double outer = std::max_element(l.walls.begin(), l.walls.end(), [](const auto& a, const auto& b) {
                                 return a.thickness < b.thickness;
                             })->thickness;
        thick_at_100 = thick_at_100 || (outer > 0.36 && l.raster.px_per_m <= 110);
        // The bitmap is 2,000 to 3,000 pixels wide.
        EXPECT_GE(pb::raster_size(l)[0], 2000u) << l.name;
        EXPECT_LE(pb::raster_size(l)[0], 3000u) << l.name;
    }
    EXPECT_EQ(names.size(), set.size());
    EXPECT_EQ(kinds.size(), 3u);
    EXPECT_EQ(fills.size(), 6u);
    EXPECT_TRUE(thick_at_100);
    // The same set on every call.
    EXPECT_EQ(pb::layouts()[3].walls.size(), set[3].walls.size());
    EXPECT_EQ(pb::layouts()[3].openings.size(), set[3].openings.size());
}

TEST(PlanBench, TuningLayoutsComeFirstAndFiveOrMoreAreHeldOut) {
    const std::vector<pb::Layout> set = pb::layouts();
    const auto first_held_out = std::find_if(set.begin(), set.end(), [](const pb::Layout& l) { return !l.tuning; });
    EXPECT_TRUE(std::all_of(first_held_out, set.end(), [](const pb::Layout& l) { return !l.tuning && l.name.starts_with("H"); }));
    EXPECT_TRUE(std::all_of(set.begin(), first_held_out, [](const pb::Layout& l) { return l.name.starts_with("A"); }));
    EXPECT_GE(set.end() - first_held_out, 5);
}

// What real plans have and the recognisers miss, each in a tuning and in a held-out layout.
TEST(PlanBench, EveryFeatureOfRealPlansIsInTuningAndHeldOutLayouts) {
    using L = const pb::Layout&;
    const std::vector<std::pair<const char*, std::function<bool(L)>>> features{
        {"a door at a wall's end (no jamb piece on one side)", [](L l) { return any_door(l, [&](const auto& o) { return jamb_pieces(l, o) == 1; }); }},
        {"a door beside an L corner whose other wall ends there", door_at_l_corner},
        {"a door filling its whole wall line", [](L l) { return any_door(l, [&](const auto& o) { return jamb_pieces(l, o) == 0; }); }},
        {"an outer jamb piece of 0.35-1.4 m beside a door", [](L l) { return outer_jamb_piece(l, 1.4); }},
        {"two doors with a piece under 0.6 m between them", [](L l) { return twin_doors(l, 0.6); }},
        {"a piece under 0.6 m between a corner and a door", short_jamb_piece},
        {"a partition under 2 m", [](L l) { return any_wall(l, [](const auto& w) { return !w.outer && !w.railing && w.line.length() < 2; }); }},
        {"a railing", [](L l) { return any_wall(l, [](const auto& w) { return w.railing; }); }},
        {"a partition ending in open floor",
         [](L l) { return any_wall(l, [](const auto& w) { return w.open_end && !w.railing && !w.compartment; }); }},
        {"a partition at a door's jamb, in its swing", [](L l) { return jamb_partition(l); }},
        {"a row of six compartments", [](L l) { return std::count_if(l.walls.begin(), l.walls.end(), [](const auto& w) { return w.compartment; }) >= 6; }},
        {"a stair of treads 25-30 cm", [](L l) { return items(l, tread_of_a_real_stair); }},
        {"a stair of two flights", [](L l) { return items(l, [](const auto& it) { return it.kind == pb::Item::Kind::Landing; }); }},
        {"a second building", [](L l) { return any_wall(l, [](const auto& w) { return w.annex; }); }},
        {"walls crossing", [](L l) { return crossing(l); }},
        {"a built-in box reaching into a wall",
         [](L l) {
             return items(l, [&](const auto& it) {
                 return it.kind == pb::Item::Kind::Fixture &&
                        std::any_of(l.bands.begin(), l.bands.end(), [&](const pb::Band& b) { return overlaps(it, b, 0.02); });
             });
         }},
        {"a room name near its doorway",
         [](L l) {
             return std::any_of(l.rooms.begin(), l.rooms.end(), [](const pb::Room& r) {
                 return std::abs(r.label_x - (r.x0 + r.x1) / 2) > 0.1 || std::abs(r.label_y - (r.y0 + r.y1) / 2) > 0.1;
             });
         }},
        {"a room label wider than its room", label_wider_than_room},
        {"CAD: pieces as mitred polygons", [](L l) { return l.cad.pieces && std::any_of(l.pieces.begin(), l.pieces.end(), mitred); }},
        {"CAD: walls as bands in one outline (the older export)", [](L l) { return !l.cad.pieces; }},
        {"CAD: filled pieces without outline", [](L l) { return l.cad.pieces && !l.cad.fill_outline && (filled(l.cad.outer) || filled(l.cad.inner)); }},
        {"CAD: filled and outlined pieces", [](L l) { return l.cad.pieces && l.cad.fill_outline && (filled(l.cad.outer) || filled(l.cad.inner)); }},
        {"CAD: 45° hatch", [](L l) { return l.cad.pieces && hatched(l.cad.outer) && !l.cad.hatch_falling; }},
        {"CAD: 135° hatch", [](L l) { return l.cad.pieces && (hatched(l.cad.outer) || hatched(l.cad.inner)) && l.cad.hatch_falling; }},
        {"CAD: hatch 1.6-2.5 mm apart", [](L l) { return l.cad.pieces && hatched(l.cad.outer) && l.cad.hatch_mm >= 1.6 && l.cad.hatch_mm <= 2.5; }},
        {"CAD: partitions with pen 0.25", [](L l) { return l.cad.pieces && l.cad.partition_pen == 0.25; }},
        {"CAD: windows on the faces", [](L l) { return l.cad.window_faces; }},
        {"CAD: windows with jamb lines", [](L l) { return l.cad.window_jambs; }},
        {"CAD: door arcs as polylines", [](L l) { return l.cad.arc_polylines; }},
        {"CAD: door arcs as curves", [](L l) { return !l.cad.arc_polylines; }},
        {"CAD: chains measuring the outer walls' axes", [](L l) { return l.cad.axis_chains; }},
        {"CAD: chains measuring faces only", [](L l) { return !l.cad.axis_chains; }},
        {"CAD: an axis grid", [](L l) { return l.cad.axis_grid && l.axes_x.size() >= 2 && l.axes_y.size() >= 2; }},
        {"bitmap: light-grey partitions 8-10 px at the detection scale", grey_partitions_of_detection_size},
        {"bitmap: 45° hatch rising", [](L l) { return (hatched(l.raster.outer) || hatched(l.raster.inner)) && !l.raster.hatch_falling; }},
        {"bitmap: 45° hatch falling", [](L l) { return (hatched(l.raster.outer) || hatched(l.raster.inner)) && l.raster.hatch_falling; }},
        {"bitmap: a hatched area of vertical strokes around a dark band", [](L l) { return l.raster.terrace; }},
        {"a freestanding partition about 2.5 m long, touching no wall", [](L l) { return freestanding_wall(l, true); }},
        {"CAD: a freestanding partition with pen 0.25 beside outer walls at 0.5",
         [](L l) { return l.cad.pieces && l.cad.partition_pen == 0.25 && !l.cad.free_outline && freestanding_wall(l, true); }},
        {"CAD: a freestanding outlined wall among filled walls",
         [](L l) { return l.cad.free_outline && filled(l.cad.outer) && filled(l.cad.inner) && freestanding_wall(l, true); }},
        {"CAD: a scale bar of metre blocks", [](L l) { return l.cad.scale_bar == pb::ScaleBar::Metres; }},
        {"CAD: a scale bar with half-metre blocks at its start", [](L l) { return l.cad.scale_bar == pb::ScaleBar::Halves; }},
        {"bitmap: a scale bar of metre blocks", [](L l) { return l.raster.scale_bar == pb::ScaleBar::Metres; }},
        {"bitmap: a scale bar with half-metre blocks at its start", [](L l) { return l.raster.scale_bar == pb::ScaleBar::Halves; }},
        {"CAD: tile grids drawn with pen 0.13-0.18", [](L l) { return l.cad.tile_pen >= 0.13 && l.cad.tile_pen <= 0.18; }},
        {"CAD: a wall between two tiled floors", [](L l) { return l.cad.tile_pen > 0 && between_tiled_floors(l); }},
        {"bitmap: tile grids of 2 px lines every 20 px at 100 px/m", [](L l) { return l.raster.tile_line == 0.02; }},
        {"bitmap: a tile grid of about 10 % ink", [](L l) { return std::abs(tile_ink(l.raster.tile_line) - 0.1) < 0.01; }},
        {"bitmap: a wall between two tiled floors", [](L l) { return l.raster.tile_line > 0 && between_tiled_floors(l); }},
    };
    const std::vector<pb::Layout> set = pb::layouts();
    for (const auto& feature : features) {
        const char* what = feature.first;
        const bool tuning = std::any_of(set.begin(), set.end(), [&](const pb::Layout& l) { return l.tuning && feature.second(l); });
        const bool held_out = std::any_of(set.begin(), set.end(), [&](const pb::Layout& l) { return !l.tuning && feature.second(l); });
        EXPECT_TRUE(tuning) << "no tuning layout has " << what;
        EXPECT_TRUE(held_out) << "no held-out layout has " << what;
    }
}

TEST(PlanBench, OuterWallsFallIntoShortPiecesAsOnRealPlans) {
    // On real plans about a quarter of the outer wall length lies in pieces shorter than four
    // thicknesses (windows on every free stretch, doors near corners).
    const std::vector<pb::Layout> set = pb::layouts();
    for (const bool tuning : {true, false}) {
        const double share = short_outer_share(set, tuning);
        EXPECT_GE(share, 0.18) << (tuning ? "tuning" : "held out");
        EXPECT_LE(share, 0.30) << (tuning ? "tuning" : "held out");
    }
}

TEST(PlanBench, TheTruthScoresFullMarksOnEveryPage) {
    for (const pb::Layout& l : pb::layouts())
        for (const pb::Drawing drawing : {pb::Drawing::Full, pb::Drawing::Clean}) {
            const pb::Placing placing = pb::draw_cad(l, drawing).placing;
            const pb::Score s = pb::score(l, placing, pb::truth_as_found(l, placing));
            EXPECT_NEAR(s.precision(), 1, 1e-9) << l.name;
            EXPECT_NEAR(s.recall(), 1, 1e-9) << l.name;
            EXPECT_EQ(s.doors_found, s.doors) << l.name;
            EXPECT_EQ(s.windows_found, s.windows) << l.name;
            EXPECT_EQ(s.wrong_doors + s.wrong_windows, 0) << l.name;
            // Each wall found once, in T, L and X junctions, beside openings and in short pieces,
            // and all of it in the buildings.
            EXPECT_NEAR(s.doubled, 0, 1e-9) << l.name;
            EXPECT_NEAR(s.outside, 0, 1e-9) << l.name;
        }
}

TEST(PlanBench, WallsFoundTwiceAndOutsideTheBuildingsAreMeasured) {
    // A house with a garage beside it, its truth as found and, in each case, what a recogniser
    // finds in addition or instead.
    const std::vector<pb::Layout> set = pb::layouts();
    const pb::Layout& l = *std::find_if(set.begin(), set.end(), [](const pb::Layout& x) { return x.name.starts_with("A16"); });
    const pb::Placing placing = pb::draw_cad(l).placing;
    // The longest piece of the house's top wall, its thickness and its middle; and its shortest
    // piece between two windows, a pier.
    const pb::TrueWall *top = nullptr, *pier = nullptr;
    for (const pb::TrueWall& w : l.walls) {
        if (!w.outer || w.annex || !horizontal(w.line) || across_of(w.line) > 1) continue;
        if (!top || w.line.length() > top->line.length()) top = &w;
        if (lo_of(w.line) > w.thickness && hi_of(w.line) < l.width - w.thickness && (!pier || w.line.length() < pier->line.length())) pier = &w;
    }
    ASSERT_TRUE(top && pier);
    const double pier_mid = (pier->line.x1 + pier->line.x2) / 2;
    const pb::Seg w = top->line;
    const double t = top->thickness, len = w.length(), mid = (w.x1 + w.x2) / 2;
    double garage = l.site_width;
    for (const pb::TrueWall& a : l.walls)
        if (a.annex) garage = std::min(garage, std::min(a.line.x1, a.line.x2) - a.thickness / 2);
    auto off = [&](double by) { return pb::Seg{w.x1, w.y1 + by, w.x2, w.y2 + by}; };

    struct Case {
        const char* what;
        std::vector<std::pair<pb::Seg, double>> more;  // found walls in metres, with their thickness
        bool split = false;                            // the top wall found as two halves instead
        double twice = 0, outside = 0;
    };
    const std::vector<Case> cases{
        {"the top wall found again a third of its thickness off", {{off(t / 3), t}}, false, len, 0},
        {"found three times across its band", {{off(t / 3), t}, {off(-t / 3), t}}, false, 2 * len, 0},
        {"a thinner find inside its band", {{off(t / 4), t / 2}}, false, len, 0},
        {"a thin find beside its band", {{off(t / 2 + 0.05), 0.1}}, false, 0, 0},
        {"found as two halves end to end", {}, true, 0, 0},
        {"a partition's end poking through it", {{{mid, t, mid, 0}, 0.1}}, false, t, 0},
        {"a pier found across as well, as thick as it is long", {{{pier_mid, 0, pier_mid, t}, pier->line.length()}}, false,
         pier->line.length(), 0},
        {"a partition running into it to its outer face", {{{mid, 1.0, mid, 0}, 0.1}}, false, 0, 0},
        {"a 5 m wall a metre below the house", {{{1, l.depth + 1, 6, l.depth + 1}, 0.2}}, false, 0, 5},
        {"a wall along the house's face, 5 cm beyond it", {{off(-t / 2 - 0.05), 0.1}}, false, 0, 0},
        {"a wall from inside to 2 m beyond the face", {{{mid, 1.0, mid, -2.0}, 0.2}}, false, 0, 1.9},
        {"a wall between the house and the garage", {{{(l.width + garage) / 2, 1, (l.width + garage) / 2, 3}, 0.2}}, false, 0, 2},
    };
    for (const Case& c : cases) {
        std::vector<pb::Found> found = pb::truth_as_found(l, placing);
        auto in_plan = [&](const pb::Seg& s) {
            return pb::Seg{s.x1 * placing.sx + placing.ox, s.y1 * placing.sy + placing.oy, s.x2 * placing.sx + placing.ox, s.y2 * placing.sy + placing.oy};
        };
        if (c.split) {
            auto it = std::find_if(found.begin(), found.end(), [&](const pb::Found& f) { return f.line.x1 == in_plan(w).x1 && f.line.y1 == in_plan(w).y1; });
            ASSERT_NE(it, found.end());
            it->line = in_plan({w.x1, w.y1, mid, w.y2});
            found.push_back({in_plan({mid, w.y1, w.x2, w.y2}), pb::Found::Kind::Wall, "Wand", t});
        }
        for (const auto& [seg, thickness] : c.more) found.push_back({in_plan(seg), pb::Found::Kind::Wall, "Wand", thickness});
        const pb::Score s = pb::score(l, placing, found);
        EXPECT_NEAR(s.doubled, c.twice, 1e-6) << c.what;
        EXPECT_NEAR(s.outside, c.outside, 1e-6) << c.what;
    }
}

TEST(PlanBench, TheTruthScoresFullMarksAndMisplacedWallsNothing) {
    const std::vector<pb::Layout> set = pb::layouts();
    for (const pb::Layout& l : {set.front(), set[6], set.back()}) {
        for (const pb::Placing& placing : {pb::draw_cad(l).placing, pb::draw_raster(l).placing}) {
            std::vector<pb::Found> truth = pb::truth_as_found(l, placing);
            const pb::Score s = pb::score(l, placing, truth);
            EXPECT_NEAR(s.precision(), 1, 1e-9) << l.name;
            EXPECT_NEAR(s.recall(), 1, 1e-9) << l.name;
            EXPECT_EQ(s.doors_found, s.doors) << l.name;
            EXPECT_EQ(s.windows_found, s.windows) << l.name;
            EXPECT_EQ(s.wrong_doors + s.wrong_windows, 0) << l.name;
            EXPECT_GT(s.doors, 0);
            for (const auto& [kind, length] : s.truth_by) EXPECT_NEAR(s.covered_by.at(kind), length, 1e-6) << kind;
            for (const auto& [cause, length] : s.truth_cause) EXPECT_NEAR(s.covered_cause.at(cause), length, 1e-6) << cause;
            // The openings' own entries lie on no wall and on no open floor, but for the 2 cm at
            // each jamb that count to the wall beside it.
            for (const auto& [where, length] : s.entered_as) EXPECT_LE(length, 0.04 * static_cast<double>(s.doors + s.windows) + 1e-6) << where;

            // The first outer wall (at the top) moved a metre outwards: nothing of it is right, and
            // the true wall it stood for counts as missed.
            std::vector<pb::Found> moved = truth;
            const double shift = placing.sy;  // a metre in plan fractions
            const double length = l.walls.front().line.length();
            moved.front().line.y1 -= shift;
            moved.front().line.y2 -= shift;
            const pb::Score m = pb::score(l, placing, moved);
            EXPECT_NEAR(m.correct, s.correct - length, 1e-6) << l.name;
            EXPECT_NEAR(m.covered, s.covered - length, 1e-6) << l.name;
            EXPECT_NEAR(m.found, s.found, 1e-6) << l.name;

            // A door with a wall piece at both jambs entered as a wall is a wrong wall and no door;
            // a door entered a metre beside its gap, across the room, is a door over open floor.
            std::vector<pb::Found> as_wall = truth;
            auto door = std::find_if(as_wall.begin(), as_wall.end(), [&](const pb::Found& f) {
                if (f.kind != pb::Found::Kind::Door) return false;
                const auto i = static_cast<std::size_t>(&f - &as_wall.front()) - l.walls.size();
                return jamb_pieces(l, l.openings[i]) == 2;
            });
            ASSERT_NE(door, as_wall.end());
            door->kind = pb::Found::Kind::Wall;
            const double width = std::hypot((door->line.x2 - door->line.x1) / placing.sx, (door->line.y2 - door->line.y1) / placing.sy);
            const pb::Score w = pb::score(l, placing, as_wall);
            EXPECT_NEAR(w.found - w.correct, width - 0.04, 1e-6) << l.name;  // 2 cm at each jamb count to the wall
            EXPECT_EQ(w.doors_found, s.doors - 1) << l.name;
        }
    }
}

TEST(PlanBench, EntriesAreTold) {
    // A wall entered with a door's type counts as wall length entered as a door; a door entered
    // where neither a wall nor an opening is counts as a door over open floor.
    const pb::Layout l = pb::layouts().front();
    const pb::Placing placing = pb::draw_cad(l).placing;
    const pb::TrueWall& top = l.walls.front();
    const pb::Room& room = l.rooms.front();
    auto plan = [&](const pb::Seg& s) {
        return pb::Seg{s.x1 * placing.sx + placing.ox, s.y1 * placing.sy + placing.oy, s.x2 * placing.sx + placing.ox, s.y2 * placing.sy + placing.oy};
    };
    const double cy = (room.y0 + room.y1) / 2, cx = (room.x0 + room.x1) / 2;
    const std::vector<pb::Found> found{{plan(top.line), pb::Found::Kind::Door, "Tür"},
                                       {plan({cx - 0.45, cy, cx + 0.45, cy}), pb::Found::Kind::Door, "Tür"}};
    const pb::Score s = pb::score(l, placing, found);
    EXPECT_NEAR(s.entered_as.at("Wand als Tür"), top.line.length(), 1e-6);
    EXPECT_NEAR(s.entered_as.at("Tür über freiem Boden"), 0.9, 1e-6);
    EXPECT_EQ(s.wrong_doors, 2);
}

TEST(PlanBench, WrongWallsAreToldByWhatLiesBeneath) {
    // A short wrong wall on a tiled floor, in a door's swing on a tiled floor, on a bathtub standing
    // on the tiles and on the scale bar: its length counts under what lies beneath it.
    const std::vector<pb::Layout> set = pb::layouts();
    const pb::Layout& l = *std::find_if(set.begin(), set.end(), [](const pb::Layout& x) { return x.name.starts_with("A18"); });
    const pb::Placing placing = pb::draw_cad(l).placing;
    auto middle = [](const auto& c) { return std::array<double, 2>{(c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2}; };
    const pb::Room& bath = *std::find_if(l.rooms.begin(), l.rooms.end(), [](const pb::Room& r) { return r.name == "Bad"; });
    const pb::Item& tub = *std::find_if(l.items.begin(), l.items.end(), [](const pb::Item& it) { return it.kind == pb::Item::Kind::Bath; });
    std::vector<std::pair<std::string, std::array<double, 2>>> cases{{"Badewanne", middle(tub)}};
    for (const pb::Clutter& c : placing.clutter)
        if (c.what == "Massstabsbalken") cases.push_back({"Massstabsbalken", middle(c)});
    // The floor halfway between the tub and the room's far side, and the middle of a door's swing
    // where it lies on a tiled floor.
    cases.push_back({"Fliesenraster", {(bath.x0 + bath.x1) / 2, tub.y0 - bath.y0 > bath.y1 - tub.y1 ? (bath.y0 + tub.y0) / 2 : (tub.y1 + bath.y1) / 2}});
    for (const pb::Clutter& c : l.clutter) {
        if (c.what != "Türbogen") continue;
        for (const pb::Room& r : l.rooms) {
            const pb::Clutter floor{"", std::max(c.x0, r.x0), std::max(c.y0, r.y0), std::min(c.x1, r.x1), std::min(c.y1, r.y1)};
            if (r.tiled && floor.x1 - floor.x0 > 0.5 && floor.y1 - floor.y0 > 0.5 && cases.size() < 4) cases.push_back({"Fliesenraster", middle(floor)});
        }
    }
    ASSERT_EQ(cases.size(), 4u);
    for (const auto& [what, at] : cases) {
        std::vector<pb::Found> found = pb::truth_as_found(l, placing);
        const pb::Seg wrong{at[0] - 0.1, at[1], at[0] + 0.1, at[1]};
        found.push_back({{wrong.x1 * placing.sx + placing.ox, wrong.y1 * placing.sy + placing.oy, wrong.x2 * placing.sx + placing.ox,
                          wrong.y2 * placing.sy + placing.oy},
                         pb::Found::Kind::Wall, "Wand", 0.1});
        const pb::Score s = pb::score(l, placing, found);
        ASSERT_EQ(s.wrong_on.size(), 1u) << what;
        EXPECT_EQ(s.wrong_on.begin()->first, what + " als Wand");
        EXPECT_NEAR(s.wrong_on.begin()->second, 0.2, 1e-6) << what;
    }
}

TEST(PlanBench, CleanDrawingsHoldOnlyWallsDoorsAndWindows) {
    const std::vector<pb::Layout> set = pb::layouts();
    for (const pb::Layout& l : {set[2], set[15]}) {
        // The same place on the page, no lettering, no chains, no axis grid, no frame.
        const pb::CadSheet full = pb::draw_cad(l), clean = pb::draw_cad(l, pb::Drawing::Clean);
        EXPECT_EQ(clean.placing.ox, full.placing.ox) << l.name;
        EXPECT_EQ(clean.placing.sx, full.placing.sx) << l.name;
        EXPECT_TRUE(clean.placing.clutter.empty()) << l.name;
        const std::string& page = clean.pdf.pages.front().content;
        EXPECT_EQ(page.find("BT"), std::string::npos) << l.name;
        EXPECT_EQ(page.find(" d "), std::string::npos) << l.name;
        EXPECT_NE(full.pdf.pages.front().content.find("BT"), std::string::npos) << l.name;

        // The clean bitmap has no ink beyond the site's walls and door swings.
        const pb::Bitmap bitmap = pb::draw_raster(l, false, pb::Drawing::Clean);
        const auto image = razad_basis::image::decode(bitmap.file);
        ASSERT_TRUE(image) << l.name;
        const pb::Placing& p = bitmap.placing;
        std::size_t stray = 0;
        for (std::uint32_t y = 0; y < image->height; ++y)
            for (std::uint32_t x = 0; x < image->width; ++x) {
                const double mx = ((x + 0.5) / image->width - p.ox) / p.sx, my = ((y + 0.5) / image->height - p.oy) / p.sy;
                const bool inside = mx > -0.1 && my > -0.1 && mx < l.site_width + 0.1 && my < l.site_depth + 0.1;
                if (!inside && image->pixels[(static_cast<std::size_t>(y) * image->width + x) * 4] < 128) ++stray;
            }
        EXPECT_EQ(stray, 0u) << l.name;
    }
}

TEST(PlanBench, DoorsAreDrawnWithLeafAndArcOrEitherAlone) {
    // A flat with single, double and sliding doors and no partition along a door's leaf, drawn
    // clean. A leaf is drawn where the page has a stroke from the hinge to the open leaf's tip and
    // the bitmap ink at the leaf's middle; an arc where the page has a stroke around the hinge at
    // the leaf's length (a curve reads as its control points) and the bitmap ink 45° from the
    // hinge. Each style draws exactly its parts; a sliding door is the same in every style.
    const std::vector<pb::Layout> set = pb::layouts();
    const pb::Layout& l = *std::find_if(set.begin(), set.end(), [](const pb::Layout& x) { return x.name.starts_with("A05"); });
    razad_test::TempDir dir;
    razad_test::ScopedEnv local_appdata{"LOCALAPPDATA", dir.path().string()};
    using S = pb::DoorStyle;
    using Pt = std::array<double, 2>;
    const std::vector<S> styles{S::LeafAndArc, S::ArcAlone, S::LeafAlone};

    struct Drawn {
        std::function<bool(Pt, Pt)> leaf;            // hinge, open leaf's tip (metres)
        std::function<bool(Pt, Pt, Pt, double)> arc;  // hinge, the leaf's direction, the way it shuts, radius
        std::function<bool(Pt)> ink;
    };
    std::vector<std::array<Drawn, 2>> drawn;  // per style: CAD page and bitmap
    std::vector<razad_basis::image::RgbaImage> images;
    for (const S style : styles) {
        const pb::CadSheet sheet = pb::draw_cad(l, pb::Drawing::Clean, style);
        EXPECT_EQ(sheet.placing.doors, style);
        auto page = veriroz_razad::pdf_vector::read(razad_test::write_pdf((dir.path() / "doors.pdf").string(), sheet.pdf), 1);
        ASSERT_TRUE(page) << page.error();
        const pb::Placing p = sheet.placing;
        auto on_page = [page = *page, p](Pt m) { return Pt{(m[0] * p.sx + p.ox) * page.width, (m[1] * p.sy + p.oy) * page.height}; };
        const double unit = p.sx * page->width;  // page units per metre
        Drawn cad;
        cad.leaf = [page = *page, on_page](Pt hinge, Pt open) {
            const Pt a = on_page(hinge), b = on_page(open);
            return std::any_of(page.segs.begin(), page.segs.end(), [&](const auto& s) {
                auto near = [](const auto& q, Pt t) { return std::hypot(q.x - t[0], q.y - t[1]) < 0.5; };
                return (near(s.a, a) && near(s.b, b)) || (near(s.a, b) && near(s.b, a));
            });
        };
        cad.arc = [page = *page, on_page, unit](Pt hinge, Pt out, Pt shut, double r) {
            const Pt h = on_page(hinge);
            return std::any_of(page.segs.begin(), page.segs.end(), [&](const auto& s) {
                bool off_face = false;
                for (const auto& q : {s.a, s.b}) {
                    const double dx = q.x - h[0], dy = q.y - h[1], d = std::hypot(dx, dy) / unit;
                    const double across = (dx * out[0] + dy * out[1]) / unit, along = (dx * shut[0] + dy * shut[1]) / unit;
                    if (d < 0.97 * r || d > 1.2 * r || across < -0.01 || along < -0.01) return false;
                    off_face = off_face || across > 0.02;
                }
                return off_face;
            });
        };
        const pb::Bitmap bitmap = pb::draw_raster(l, false, pb::Drawing::Clean, style);
        EXPECT_EQ(bitmap.placing.doors, style);
        auto image = razad_basis::image::decode(bitmap.file);
        ASSERT_TRUE(image);
        images.push_back(*image);
        Drawn raster;
        raster.ink = [img = *image, p = bitmap.placing](Pt m) {
            const auto x = static_cast<std::size_t>((m[0] * p.sx + p.ox) * img.width), y = static_cast<std::size_t>((m[1] * p.sy + p.oy) * img.height);
            return img.pixels[(y * img.width + x) * 4] < 128;
        };
        raster.leaf = [ink = raster.ink](Pt hinge, Pt open) { return ink({(hinge[0] + open[0]) / 2, (hinge[1] + open[1]) / 2}); };
        raster.arc = [ink = raster.ink](Pt hinge, Pt out, Pt shut, double r) {
            const double c = r * std::sqrt(0.5);
            return ink({hinge[0] + out[0] * c + shut[0] * c, hinge[1] + out[1] * c + shut[1] * c});
        };
        drawn.push_back({cad, raster});
    }
    int hinged = 0, sliding = 0;
    for (const pb::TrueOpening& o : l.openings) {
        if (o.window) continue;
        SCOPED_TRACE("door at " + std::to_string(o.line.x1) + ", " + std::to_string(o.line.y1));
        const double len = o.line.length();
        const Pt u{(o.line.x2 - o.line.x1) / len, (o.line.y2 - o.line.y1) / len}, n{-u[1], u[0]};
        auto at = [&](double along, double across) { return Pt{o.line.x1 + u[0] * along + n[0] * across, o.line.y1 + u[1] * along + n[1] * across}; };
        if (o.kind == pb::DoorKind::Sliding) {
            ++sliding;
            // The panels' middles, a sixth of the wall's thickness off the gap's centre line.
            for (const double along : {0.25 * len, 0.75 * len})
                for (std::size_t k = 1; k < styles.size(); ++k)
                    EXPECT_EQ(drawn[k][1].ink(at(along, (along < len / 2 ? -1 : 1) * o.thickness / 6)),
                              drawn[0][1].ink(at(along, (along < len / 2 ? -1 : 1) * o.thickness / 6)));
            continue;
        }
        const double side = o.other_side ? 1 : -1, face = side * o.thickness / 2;
        std::vector<std::pair<double, double>> hinges;  // along the gap, and the way the leaf shuts
        if (o.kind == pb::DoorKind::Double) hinges = {{0, 1}, {len, -1}};
        else hinges = {{o.hinge_at_end ? len : 0, o.hinge_at_end ? -1 : 1}};
        const double r = o.kind == pb::DoorKind::Double ? len / 2 : len;
        for (const auto& [hinge, shut] : hinges) {
            ++hinged;
            const Pt h = at(hinge, face), open = at(hinge, face + side * r), out{n[0] * side, n[1] * side}, back{u[0] * shut, u[1] * shut};
            for (std::size_t k = 0; k < styles.size(); ++k) {
                SCOPED_TRACE(std::string(pb::door_style_name(styles[k])));
                for (std::size_t m = 0; m < 2; ++m) {
                    SCOPED_TRACE(m == 0 ? "CAD" : "Bitmap");
                    EXPECT_EQ(drawn[k][m].leaf(h, open), styles[k] != S::ArcAlone);
                    EXPECT_EQ(drawn[k][m].arc(h, out, back, r), styles[k] != S::LeafAlone);
                }
            }
        }
    }
    EXPECT_GE(hinged, 4);
    EXPECT_GE(sliding, 1);
    // Nothing else differs: the bitmap with leaf and arc is the other two laid over each other.
    const auto& both = images[0].pixels;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < both.size(); ++i) differ += both[i] != std::min(images[1].pixels[i], images[2].pixels[i]);
    EXPECT_EQ(differ, 0u);
}

TEST(PlanBench, ScaleBarsStandApartAndShowTheirBlocks) {
    // Every scale bar is registered once, under the plan apart from the house and from everything
    // else drawn, and shows its blocks: the page's filled rectangles in it are its black blocks, a
    // metre long (the first half a metre with halves); the bitmap alternates black and white along
    // the bar's middle, per half metre.
    razad_test::TempDir dir;
    razad_test::ScopedEnv local_appdata{"LOCALAPPDATA", dir.path().string()};
    auto the_bar = [](const pb::Layout& l, const pb::Placing& p) {
        std::vector<std::array<double, 4>> bars, others;
        for (const pb::Clutter& c : p.clutter) (c.what == "Massstabsbalken" ? bars : others).push_back({c.x0, c.y0, c.x1, c.y1});
        EXPECT_EQ(bars.size(), 1u) << l.name;
        if (bars.empty()) return std::array<double, 4>{};
        EXPECT_TRUE(apart(bars[0], {0, 0, l.width, l.depth}, 0.5)) << l.name;
        for (const auto& o : others) EXPECT_TRUE(apart(bars[0], o, 0)) << l.name << " " << o[0] << ", " << o[1];
        return bars[0];
    };
    // The first layout with each kind of bar, for each medium.
    std::set<pb::ScaleBar> cad, raster;
    for (const pb::Layout& l : pb::layouts()) {
        if (l.cad.scale_bar != pb::ScaleBar::None && cad.insert(l.cad.scale_bar).second) {
            const pb::CadSheet sheet = pb::draw_cad(l);
            const auto bar = the_bar(l, sheet.placing);
            auto page = veriroz_razad::pdf_vector::read(razad_test::write_pdf((dir.path() / "bar.pdf").string(), sheet.pdf), 1);
            ASSERT_TRUE(page) << page.error();
            const pb::Placing& p = sheet.placing;
            std::vector<double> blocks;
            for (const auto& f : page->fills) {
                double x0 = 1e9, x1 = -1e9;
                bool inside = true;
                for (const auto& q : f.pts) {
                    const double mx = (q.x / page->width - p.ox) / p.sx, my = (q.y / page->height - p.oy) / p.sy;
                    inside = inside && mx >= bar[0] && mx <= bar[2] && my >= bar[1] && my <= bar[3];
                    x0 = std::min(x0, mx), x1 = std::max(x1, mx);
                }
                if (inside) blocks.push_back(std::round((x1 - x0) * 100) / 100);
            }
            std::sort(blocks.begin(), blocks.end());
            EXPECT_EQ(blocks, (l.cad.scale_bar == pb::ScaleBar::Halves ? std::vector<double>{0.5, 1, 1} : std::vector<double>{1, 1, 1})) << l.name;
        }
        if (l.raster.scale_bar != pb::ScaleBar::None && raster.insert(l.raster.scale_bar).second) {
            const pb::Bitmap bitmap = pb::draw_raster(l);
            const auto bar = the_bar(l, bitmap.placing);
            const auto image = razad_basis::image::decode(bitmap.file);
            ASSERT_TRUE(image);
            const pb::Placing& p = bitmap.placing;
            // Each half metre's middle, 15 cm above the registered bottom edge (the bar is 20 cm
            // high and registered with 5 cm around it).
            std::string cells;
            for (int i = 0; i < 10; ++i) {
                const auto x = static_cast<std::size_t>(((i + 0.5) / 2 * p.sx + p.ox) * image->width);
                const auto y = static_cast<std::size_t>(((bar[3] - 0.15) * p.sy + p.oy) * image->height);
                cells += image->pixels[(y * image->width + x) * 4] < 128 ? 'B' : 'W';
            }
            EXPECT_EQ(cells, l.raster.scale_bar == pb::ScaleBar::Halves ? "BWBBWWBBWW" : "BBWWBBWWBB") << l.name;
        }
    }
    EXPECT_EQ(cad.size(), 2u);
    EXPECT_EQ(raster.size(), 2u);
}

TEST(PlanBench, TileGridsCoverTiledFloorsAsTheLookSays) {
    // On the bitmap, the floor a tiled room leaves free of other ink (its furniture taken away) is
    // inked by the grid as much as lines of the look's width every 20 cm ink it (about 19 % for
    // 2 cm lines, 10 % for 1 cm) at any pixels per metre; on the page, each tiled room has strokes
    // of the tile pen across it from face to face every 20 cm both ways, and other rooms none.
    razad_test::TempDir dir;
    razad_test::ScopedEnv local_appdata{"LOCALAPPDATA", dir.path().string()};
    // The first layout with each line width and each pen.
    std::set<double> bitmaps, pages;
    for (const pb::Layout& l : pb::layouts()) {
        if (l.raster.tile_line > 0 && bitmaps.insert(l.raster.tile_line).second) {
            pb::Layout bare = l;
            bare.items.clear();
            const pb::Bitmap tiled = pb::draw_raster(bare);
            bare.raster.tile_line = 0;
            const pb::Bitmap plain = pb::draw_raster(bare);
            EXPECT_TRUE(tiled.placing.tiles && !plain.placing.tiles) << l.name;
            const auto a = razad_basis::image::decode(tiled.file), b = razad_basis::image::decode(plain.file);
            ASSERT_TRUE(a && b);
            const pb::Placing& p = tiled.placing;
            for (const pb::Room& r : l.rooms) {
                if (!r.tiled) continue;
                std::size_t free = 0, inked = 0;
                const auto x0 = static_cast<std::size_t>(((r.x0 + 0.05) * p.sx + p.ox) * a->width), x1 = static_cast<std::size_t>(((r.x1 - 0.05) * p.sx + p.ox) * a->width);
                const auto y0 = static_cast<std::size_t>(((r.y0 + 0.05) * p.sy + p.oy) * a->height), y1 = static_cast<std::size_t>(((r.y1 - 0.05) * p.sy + p.oy) * a->height);
                for (std::size_t y = y0; y < y1; ++y)
                    for (std::size_t x = x0; x < x1; ++x) {
                        const std::size_t i = (y * a->width + x) * 4;
                        if (b->pixels[i] < 128) continue;
                        ++free;
                        inked += a->pixels[i] < 128;
                    }
                ASSERT_GT(free, 0u) << l.name << " " << r.name;
                EXPECT_NEAR(static_cast<double>(inked) / free, tile_ink(l.raster.tile_line), 0.02) << l.name << " " << r.name;
            }
        }
        if (l.cad.tile_pen > 0 && pages.insert(l.cad.tile_pen).second) {
            const pb::CadSheet sheet = pb::draw_cad(l);
            EXPECT_TRUE(sheet.placing.tiles) << l.name;
            auto page = veriroz_razad::pdf_vector::read(razad_test::write_pdf((dir.path() / "tiles.pdf").string(), sheet.pdf), 1);
            ASSERT_TRUE(page) << page.error();
            const pb::Placing& p = sheet.placing;
            std::vector<pb::Seg> strokes;  // in metres
            for (const auto& s : page->segs)
                if (std::abs(s.width - l.cad.tile_pen) < 1e-3)
                    strokes.push_back({(s.a.x / page->width - p.ox) / p.sx, (s.a.y / page->height - p.oy) / p.sy, (s.b.x / page->width - p.ox) / p.sx,
                                       (s.b.y / page->height - p.oy) / p.sy});
            for (const pb::Room& r : l.rooms) {
                for (const bool vertical : {true, false}) {
                    std::vector<double> at;  // where the strokes across the room lie
                    for (const pb::Seg& s : strokes) {
                        const double lo = vertical ? std::min(s.y1, s.y2) : std::min(s.x1, s.x2), hi = vertical ? std::max(s.y1, s.y2) : std::max(s.x1, s.x2);
                        const double c = vertical ? s.x1 : s.y1;
                        if (horizontal(s) == vertical || c < (vertical ? r.x0 : r.y0) || c > (vertical ? r.x1 : r.y1)) continue;
                        if (std::abs(lo - (vertical ? r.y0 : r.x0)) > 0.01 || std::abs(hi - (vertical ? r.y1 : r.x1)) > 0.01) continue;
                        at.push_back(c);
                    }
                    std::sort(at.begin(), at.end());
                    if (!r.tiled) {
                        EXPECT_EQ(at.size(), 0u) << l.name << " " << r.name;
                        continue;
                    }
                    const double across = vertical ? r.x1 - r.x0 : r.y1 - r.y0;
                    EXPECT_GE(static_cast<double>(at.size()), across / 0.2 - 2) << l.name << " " << r.name;
                    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 0.2, 1e-3) << l.name << " " << r.name;
                }
            }

        }
    }
    EXPECT_EQ(bitmaps, (std::set<double>{0.01, 0.02}));
    EXPECT_EQ(pages, (std::set<double>{0.13, 0.18}));
}
