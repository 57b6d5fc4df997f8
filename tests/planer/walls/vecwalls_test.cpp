#include "planer/walls/vecwalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "support/plan_drawing.h"

using razad_planer::vecwalls::parse_scales;

TEST(ParseScales, FindsTheScaleTextsOfTheDrawing) {
    struct Case {
        const char* text;
        std::vector<std::uint32_t> found;
    } cases[] = {
        {"M 1:100", {100}},
        {"1 : 50", {50}},
        {"Massstab 1:200,", {200}},
        {"11:100", {}},
        {"0.1:50", {}},
        {"1:100.5", {}},
        {"1:100,5", {}},
        {"1:33", {}},
        {"1:5", {}},
        {"1:", {}},
        {"1 :  1000 und 1:25; 1:75", {1000, 25, 75}},
        {"1:100.", {100}},
        {"1:99999999999999999999", {}},
        {"Grundriss EG", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_scales(c.text), c.found) << c.text;
}

namespace {

namespace vw = razad_planer::vecwalls;
using razad_shared::walltype::Hatch;
using vw::Candidate;
using vw::Point;
using vw::VecPage;

// A page being drawn: every stroke and fill is its own path object unless a key is given.
struct Page {
    VecPage page;
    std::uint32_t next = 0;
    explicit Page(double w = 842, double h = 595) { page.width = w, page.height = h; }
    Page& line(double x1, double y1, double x2, double y2, double width = 0.5, vw::Rgb rgb = {0, 0, 0}) {
        page.segs.push_back({{x1, y1}, {x2, y2}, width, next++, rgb});
        return *this;
    }
    Page& fill(std::vector<Point> pts, vw::Rgb rgb = {0, 0, 0}) {
        page.fills.push_back({std::move(pts), next++, rgb});
        return *this;
    }
    Page& rect(double x0, double y0, double x1, double y1, vw::Rgb rgb) {
        return fill({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, rgb);
    }
    // The same rectangle drawn point by point: `points` points spread evenly along its sides.
    Page& traced(double x0, double y0, double x1, double y1, vw::Rgb rgb, int points) {
        const double w = x1 - x0, h = y1 - y0, around = 2 * (w + h);
        std::vector<Point> pts;
        for (int k = 0; k < points; ++k) {
            const double d = around * k / points;
            if (d < w) pts.push_back({x0 + d, y0});
            else if (d < w + h) pts.push_back({x1, y0 + d - w});
            else if (d < 2 * w + h) pts.push_back({x1 - (d - w - h), y1});
            else pts.push_back({x0, y1 - (d - 2 * w - h)});
        }
        return fill(std::move(pts), rgb);
    }
    // Two parallel horizontal strokes `gap` apart from x0 to x1, centred on y.
    // Five tiny strokes of width 0.25, far from everything: they set the median line width.
    Page& thin_noise() {
        for (int k = 0; k < 5; ++k) line(800, 500 + 10 * k, 801, 500 + 10 * k, 0.25);
        return *this;
    }
    Page& pair(double x0, double x1, double y, double gap, double width = 0.5) {
        return line(x0, y - gap / 2, x1, y - gap / 2, width).line(x0, y + gap / 2, x1, y + gap / 2, width);
    }
};

std::vector<Candidate> of_source(const std::vector<Candidate>& list, std::uint8_t source) {
    std::vector<Candidate> out;
    for (const Candidate& c : list)
        if (c.feature.source == source) out.push_back(c);
    return out;
}

const vw::Rgb kGrey{90, 90, 90};  // luma below 110

// A page turned by 90°: (x, y) goes to (height - y, x), so that lines once in the order of their
// offsets come in the other order.
Page turned(Page p) {
    for (vw::VecSeg& s : p.page.segs)
        for (Point* q : {&s.a, &s.b}) *q = {p.page.height - q->y, q->x};
    for (vw::VecFill& f : p.page.fills)
        for (Point& q : f.pts) q = {p.page.height - q.y, q.x};
    std::swap(p.page.width, p.page.height);
    return p;
}

// The walls, doors and windows found, each as the box of its centre line and its type, sorted.
std::vector<std::string> rows(const std::vector<Candidate>& walls) {
    std::vector<std::string> out;
    for (const Candidate& c : walls) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f,%.0f-%.0f,%.0f %s", std::min(c.a.x, c.b.x), std::min(c.a.y, c.b.y),
                      std::max(c.a.x, c.b.x), std::max(c.a.y, c.b.y), c.wall_type.value_or("-").c_str());
        out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(VecCandidates, StrokePairsNeedTheirPartnerWithinReach) {
    struct Case {
        const char* name;
        Page page;
        std::size_t pairs;
        bool solid;
    } cases[] = {
        {"two strokes 10 apart", Page().pair(100, 300, 200, 10), 1, false},
        {"a grey fill between them", Page().pair(100, 300, 200, 10).rect(100, 195, 300, 205, kGrey), 1, true},
        {"a dark fill outside one of them only", Page().pair(100, 300, 200, 10).rect(100, 206, 300, 215, kGrey), 0,
         false},
        {"a grey fill between them traced with 1,000 points",
         Page().pair(100, 300, 200, 10).traced(100, 195, 300, 205, kGrey, 1000), 1, true},
        {"a dark fill traced with 1,000 points outside one of them only",
         Page().pair(100, 300, 200, 10).traced(100, 206, 300, 215, kGrey, 1000), 0, false},
        {"a grey fill traced with 1,000 points around both and beyond them, a floor's and not the wall's",
         Page().pair(100, 300, 200, 10).traced(50, 150, 350, 250, kGrey, 1000), 1, false},
        {"30 apart", Page().pair(100, 300, 200, 30), 0, false},
        {"1.2 apart", Page().pair(100, 300, 200, 1.2), 0, false},
        {"widths too different", Page().line(100, 195, 300, 195, 0.5).line(100, 205, 300, 205, 1.3), 0, false},
        {"colours too different",
         Page().line(100, 195, 300, 195, 0.5).line(100, 205, 300, 205, 0.5, {200, 0, 0}), 0, false},
        {"overlapping too little", Page().line(100, 195, 300, 195).line(250, 205, 450, 205), 0, false},
        {"the edge of a fixture much thinner reaching into the band",
         Page().pair(100, 300, 200, 10).line(120, 198, 280, 198, 0.18), 1, false},
    };
    for (const Case& c : cases) {
        const auto pairs = of_source(vw::candidates(c.page.page), 1);
        ASSERT_EQ(pairs.size(), c.pairs) << c.name;
        if (c.pairs == 0) continue;
        EXPECT_DOUBLE_EQ(pairs[0].feature.thickness, 10) << c.name;
        EXPECT_EQ(pairs[0].feature.solid, c.solid) << c.name;
        EXPECT_NEAR(pairs[0].a.y, 200, 1e-9) << c.name;
        EXPECT_NEAR(std::abs(pairs[0].b.x - pairs[0].a.x), 200, 1e-9) << c.name;
        EXPECT_EQ(pairs[0].material, razad_shared::model::WallMaterial::Brick) << c.name;
    }
    // A thin line on the pair's centre, too short to be a partner, is no candidate of its own.
    EXPECT_TRUE(of_source(vw::candidates(Page().pair(100, 300, 200, 10).line(150, 200, 165, 200).page), 3).empty());
}

TEST(VecCandidates, AFaceBrokenWhereAWallJoinsIsOneFace) {
    // A wall 10 thick along y = 200 from 100 to 300: its upper face whole, its lower face broken
    // from 180 to 186 where a wall 6 thick joins from below (and a short piece of 20 between two
    // such joins from 186 to 206 and 212 on); or both faces broken from 180 to 200 by a door.
    struct Case {
        const char* name;
        Page page;
        std::vector<std::array<double, 2>> walls;  // x from, x to at y = 200
    } cases[] = {
        {"one join", Page().line(100, 195, 300, 195).line(100, 205, 180, 205).line(186, 205, 300, 205), {{100, 300}}},
        {"two joins",
         Page().line(100, 195, 300, 195).line(100, 205, 180, 205).line(186, 205, 206, 205).line(212, 205, 300, 205),
         {{100, 300}}},
        {"a door",
         Page().line(100, 195, 180, 195).line(200, 195, 300, 195).line(100, 205, 180, 205).line(200, 205, 300, 205),
         {{100, 180}, {200, 300}}},
    };
    for (const Case& c : cases) {
        std::vector<std::array<double, 2>> walls;
        for (const Candidate& k : of_source(vw::candidates(c.page.page), 1)) {
            EXPECT_NEAR(k.a.y, 200, 1e-9) << c.name;
            walls.push_back({std::min(k.a.x, k.b.x), std::max(k.a.x, k.b.x)});
        }
        std::sort(walls.begin(), walls.end());
        EXPECT_EQ(walls, c.walls) << c.name;
    }
}

TEST(VecCandidates, ThickStrokesFillsAndNearWhiteLineWork) {
    struct Case {
        const char* name;
        Page page;
        std::vector<std::uint8_t> sources;
    } cases[] = {
        {"width 2, length 7", Page(100, 100).line(10, 10, 17, 10, 2), {}},
        {"width 2, length 8", Page(100, 100).line(10, 10, 18, 10, 2), {0}},
        {"near-white strokes", Page().line(10, 10, 300, 10, 2, {240, 240, 240}), {}},
        {"near-white fill", Page().rect(10, 10, 300, 20, {250, 250, 250}), {}},
        {"fill 1.4 thick", Page().rect(10, 10, 300, 11.4, kGrey), {2}},
        {"fill 25 thick", Page().rect(10, 10, 300, 35, kGrey), {2}},
        {"fill 1.39 thick", Page().rect(10, 10, 300, 11.39, kGrey), {}},
        {"fill 25.01 thick", Page().rect(10, 10, 300, 35.01, kGrey), {}},
        {"fill not elongated", Page().rect(10, 10, 30, 30, kGrey), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> sources;
        for (const Candidate& k : vw::candidates(c.page.page)) sources.push_back(k.feature.source);
        EXPECT_EQ(sources, c.sources) << c.name;
    }
}

// A filled shape's axis is that of its sides: a short corner piece mitred at one end, its corner
// points spread aslant, runs along its faces.
TEST(VecCandidates, AFilledShapeRunsAlongItsSides) {
    for (const bool turned : {false, true}) {
        std::vector<Point> piece{{100, 100}, {145, 100}, {135, 110}, {100, 110}};
        if (turned)
            for (Point& p : piece) p = {300 - p.y, p.x};
        const auto shapes = vw::candidates(Page().fill(piece, kGrey).page);
        ASSERT_EQ(shapes.size(), 1u) << turned;
        EXPECT_NEAR(vw::angle(shapes[0].a, shapes[0].b), turned ? 90 : 0, 1e-9) << turned;
        EXPECT_NEAR(shapes[0].feature.thickness, 10, 1e-9) << turned;
        EXPECT_NEAR(vw::angle(shapes[0].a, shapes[0].b) == 0 ? shapes[0].a.y : shapes[0].a.x, turned ? 195 : 105, 1e-9);
    }
}

TEST(VecCandidates, HatchInsideAWallGivesItsPatternAndType) {
    // A pair 10 thick along y = 200 with short strokes across its band, drawn as one path object.
    auto hatched = [](int at45, int at135, vw::Rgb rgb) {
        Page p;
        p.pair(100, 300, 200, 10);
        for (int k = 0; k < at45; ++k) p.line(120 + 10 * k, 197, 126 + 10 * k, 203, 0.25, rgb);
        for (int k = 0; k < at135; ++k) p.line(125 + 10 * k, 203, 131 + 10 * k, 197, 0.25, rgb);
        for (std::size_t k = 2; k < p.page.segs.size(); ++k) p.page.segs[k].path = 2;
        return p;
    };
    struct Case {
        const char* name;
        Page page;
        Hatch hatch;
        std::optional<std::string> type;
    } cases[] = {
        {"five strokes at 45 degrees", hatched(5, 0, {0, 0, 0}), Hatch::DiagonalLeft, std::nullopt},
        {"three at 45 and three at 135", hatched(3, 3, {0, 0, 0}), Hatch::Cross, "sia-beton"},
        {"two strokes", hatched(2, 0, {0, 0, 0}), Hatch::None, std::nullopt},
        {"red strokes at 135", hatched(0, 5, {222, 64, 40}), Hatch::DiagonalRight, "sia-mauerwerk"},
        {"a black fill inside", Page().pair(100, 300, 200, 10).rect(100, 196, 300, 204, {10, 10, 10}), Hatch::Solid,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto pairs = of_source(vw::candidates(c.page.page), 1);
        ASSERT_EQ(pairs.size(), 1u) << c.name;
        EXPECT_EQ(pairs[0].feature.hatch, c.hatch) << c.name;
        EXPECT_EQ(pairs[0].wall_type, c.type) << c.name;
    }
    // A piece drawn as one closed outline has its caps across its band; with one more short stroke
    // along it inside (a window's jamb line, the edge of a fixture) the strokes make a grid, the
    // hatch of a steel door, but a wall is never given a door's or window's type.
    Page capped;
    const std::uint32_t key = capped.next++;
    for (const auto& [a, b] : std::vector<std::pair<Point, Point>>{
             {{100, 195}, {140, 195}}, {{140, 195}, {140, 205}}, {{140, 205}, {100, 205}}, {{100, 205}, {100, 195}}})
        capped.page.segs.push_back({a, b, 0.5, key, {0, 0, 0}});
    capped.line(115, 200, 122, 200, 0.25);
    const auto piece = of_source(vw::candidates(capped.page), 1);
    ASSERT_EQ(piece.size(), 1u);
    EXPECT_EQ(piece[0].feature.hatch, Hatch::Grid);
    EXPECT_EQ(piece[0].wall_type, std::nullopt);
    // A black filled shape without hatch is solid and gets no type by its hatch.
    const auto shape = vw::candidates(Page().rect(10, 10, 300, 20, {0, 0, 0}).page);
    ASSERT_EQ(shape.size(), 1u);
    EXPECT_EQ(shape[0].feature.hatch, Hatch::Solid);
    EXPECT_FALSE(shape[0].wall_type);
}

TEST(VecCandidates, LetteringTextAndDuplicatesAreLeftOut) {
    // Letters 8 high and 4 wide, 2 apart, each a closed path of its own.
    auto letters = [](int n) {
        Page p;
        for (int k = 0; k < n; ++k) {
            const double x = 100 + 6 * k;
            const std::uint32_t key = p.next++;
            for (auto [a, b] : std::vector<std::pair<Point, Point>>{
                     {{x, 100}, {x + 4, 100}}, {{x + 4, 100}, {x + 4, 108}}, {{x + 4, 108}, {x, 108}}, {{x, 108}, {x, 100}}})
                p.page.segs.push_back({a, b, 0.5, key, {0, 0, 0}});
        }
        return p.page;
    };
    EXPECT_TRUE(vw::strip_text(letters(3)).segs.empty());
    EXPECT_EQ(vw::strip_text(letters(3)).texts.size(), 3u);
    EXPECT_EQ(vw::strip_text(letters(2)).segs.size(), 8u);

    Candidate c;
    c.a = {0, 0}, c.b = {100, 0};
    const std::vector<std::array<double, 4>> six{{-1, -1, 51, 1}}, five{{-1, -1, 41, 1}};
    EXPECT_TRUE(vw::in_text(six, c));
    EXPECT_FALSE(vw::in_text(five, c));
    EXPECT_FALSE(vw::in_text({}, c));

    Candidate twin = c;
    std::swap(twin.a, twin.b);
    EXPECT_EQ(vw::dedup({c, c, twin}).size(), 1u);
}

// A filled wall drawn with lines along it is one candidate: the fill and its own outline, mitred at
// both ends so that its faces pair only along the shorter one, or the sides of two boxes standing a
// pen's width off its faces. A box filled and outlined gives its pair, as duplicates do.
TEST(VecCandidates, AFilledWallAndTheLinesAlongItAreOneCandidate) {
    auto bodies = [](const VecPage& page) {
        std::vector<std::string> out;
        for (const Candidate& c : vw::candidates(page)) {
            if (c.feature.source != 1 && c.feature.source != 2) continue;
            char text[48];
            std::snprintf(text, sizeof text, "%s %g %.0f-%.0f", c.feature.source == 1 ? "pair" : "fill",
                          c.feature.thickness, std::min(c.a.x, c.b.x), std::max(c.a.x, c.b.x));
            out.push_back(text);
        }
        return out;
    };
    // A wall 10 thick along y = 200 from 100 to 300, its body filled grey and outlined.
    auto outlined = [](const std::vector<Point>& body) {
        Page p;
        p.fill(body, kGrey);
        for (std::size_t k = 0; k < body.size(); ++k) {
            const Point a = body[k], b = body[(k + 1) % body.size()];
            p.line(a.x, a.y, b.x, b.y);
        }
        return p;
    };
    // A wall 8 thick filled grey from 100 to 300, two boxes of furniture 100 wide against it, 1 off
    // its faces.
    Page boxes;
    boxes.rect(100, 196, 300, 204, kGrey);
    for (const auto& [near, far] : {std::pair{195.0, 165.0}, {205.0, 235.0}})
        boxes.line(150, near, 250, near, 0.25).line(250, near, 250, far, 0.25).line(250, far, 150, far, 0.25).line(150, far, 150, near, 0.25);
    struct Case {
        const char* name;
        Page page;
        std::vector<std::string> candidates;
    } cases[] = {
        {"a box filled and outlined", outlined({{100, 195}, {300, 195}, {300, 205}, {100, 205}}), {"pair 10 100-300"}},
        {"a wall mitred at both ends, filled and outlined",
         outlined({{100, 195}, {300, 195}, {290, 205}, {110, 205}}), {"fill 10 100-300"}},
        {"boxes of furniture against a filled wall's faces", boxes, {"fill 8 100-300"}},
    };
    for (const Case& c : cases) EXPECT_EQ(bodies(c.page.page), c.candidates) << c.name;
}

TEST(VecCandidates, AHatchDrawnStrokeByStrokeIsNoLettering) {
    // Walls 8 thick between two faces, hatched at 135 degrees every 3 units in red, each hatch
    // stroke a path of its own: a row of glyph-sized boxes, each with glyph-sized neighbours.
    auto hatched = [](bool vertical) {
        Page p;
        auto at = [&](double along, double across) {
            return vertical ? Point{200 + across, 100 + along} : Point{100 + along, 200 + across};
        };
        auto line = [&](Point a, Point b, double width, vw::Rgb rgb) {
            p.line(a.x, a.y, b.x, b.y, width, rgb);
        };
        line(at(0, -4), at(200, -4), 0.5, {0, 0, 0});
        line(at(0, 4), at(200, 4), 0.5, {0, 0, 0});
        for (double s = 1; s + 8 <= 199; s += 3) line(at(s, 4), at(s + 8, -4), 0.25, {222, 64, 40});
        return p.page;
    };
    for (const bool vertical : {false, true}) {
        const VecPage page = hatched(vertical);
        EXPECT_EQ(vw::strip_text(page).segs.size(), page.segs.size()) << vertical;
        const auto pairs = of_source(vw::candidates(page), 1);
        ASSERT_EQ(pairs.size(), 1u) << vertical;
        EXPECT_NEAR(vw::angle(pairs[0].a, pairs[0].b), vertical ? 90 : 0, 1e-9);
        EXPECT_NE(pairs[0].feature.hatch, Hatch::None) << vertical;
        EXPECT_EQ(pairs[0].wall_type, std::optional<std::string>("sia-mauerwerk")) << vertical;
        EXPECT_EQ(vw::detect(page).size(), 1u) << vertical;
    }
    // Letters beside the wall are lettering still.
    VecPage lettered = hatched(false);
    for (int k = 0; k < 3; ++k) {
        const double x = 150 + 6 * k;
        const auto key = static_cast<std::uint32_t>(1000 + k);
        lettered.segs.push_back({{x, 220}, {x + 4, 228}, 0.5, key, {0, 0, 0}});
        lettered.segs.push_back({{x, 228}, {x + 4, 220}, 0.5, key, {0, 0, 0}});
    }
    const VecPage stripped = vw::strip_text(lettered);
    EXPECT_EQ(stripped.segs.size(), lettered.segs.size() - 6);
    EXPECT_EQ(stripped.texts.size(), 3u);
}

// Edge cases of the stages that the rules for what lies between a pair's faces and for text over a
// wall touch, each with its outcome: what the page's candidates are (how drawn, how thick).
TEST(VecCandidates, EdgeCasesOfTheStages) {
    static const char* const kSource[] = {"stroke", "pair", "fill", "thin"};
    auto found = [](const VecPage& page) {
        std::vector<std::string> out;
        for (const Candidate& c : vw::candidates(page)) {
            char text[32];
            std::snprintf(text, sizeof text, "%s %g", kSource[c.feature.source], c.feature.thickness);
            out.push_back(text);
        }
        return out;
    };
    // A pair 10 thick along y = 200 from 100 to 300: its eleven points lie at x = 100, 120 … 300.
    auto texted = [](double x0, double x1) {
        Page p;
        p.pair(100, 300, 200, 10);
        p.page.texts.push_back({x0, 190, x1, 210});
        return p;
    };
    // A flat of 8 by 6 m with walls 30 cm thick at 1:`scale` on an A4 sheet, every wall drawn as its
    // two faces with the 0.5 pen, and down its middle a double wall: two shells `shell` cm thick with
    // a joint of `joint` cm between them, each shell drawn as its own two faces, the flat's inner
    // faces broken where it joins them.
    auto double_wall = [](double scale, double shell, double joint) {
        Page p;
        const double cm = 72 / 2.54 / scale, t = 30 * cm, x0 = 150, y0 = 120, x1 = x0 + 800 * cm, y1 = y0 + 600 * cm;
        const double xm = (x0 + x1) / 2, half = (2 * shell + joint) * cm / 2;
        const double a = x0 - t / 2, b = x1 + t / 2, c = y0 - t / 2, d = y1 + t / 2;
        p.line(a, c, b, c).line(b, c, b, d).line(b, d, a, d).line(a, d, a, c);
        const double e = x0 + t / 2, f = x1 - t / 2, g = y0 + t / 2, h = y1 - t / 2;
        p.line(e, g, xm - half, g).line(xm + half, g, f, g).line(f, g, f, h);
        p.line(f, h, xm + half, h).line(xm - half, h, e, h).line(e, h, e, g);
        for (const double x : {xm - half, xm - joint * cm / 2, xm + joint * cm / 2, xm + half}) p.line(x, g, x, h);
        return p;
    };
    // The same flat with unbroken faces, and in its middle two walls 5 m long side by side, a west
    // one `west` cm thick, a gap of `gap` cm and an east one `east` cm thick, each drawn as its two
    // faces with the walls' pen. A gap of 0 is a layer drawn against a wall, their shared face drawn
    // twice.
    auto side_by_side = [](double scale, double west, double gap, double east) {
        Page p;
        const double cm = 72 / 2.54 / scale, t = 30 * cm, x0 = 150, y0 = 120, x1 = x0 + 800 * cm, y1 = y0 + 600 * cm;
        for (const double k : {-0.5, 0.5}) {
            const double a = x0 + k * t, b = x1 - k * t, c = y0 + k * t, d = y1 - k * t;
            p.line(a, c, b, c).line(b, c, b, d).line(b, d, a, d).line(a, d, a, c);
        }
        const double x = (x0 + x1 - (west + gap + east) * cm) / 2, g = (y0 + y1) / 2 - 250 * cm, h = g + 500 * cm;
        for (const double at : {0.0, west, west + gap, west + gap + east}) p.line(x + at * cm, g, x + at * cm, h);
        return p;
    };
    // A flat of 8 by 6 m at 1:50 on an A4 sheet, its walls 24 cm thick drawn as their two faces with
    // the 0.5 pen, and a line of that pen 10 cm outside its west wall, or its south wall, as the outer
    // face of an insulation layer: there the wall's inner face is the first of the three lines.
    auto lined = [](bool south) {
        Page p;
        const double cm = 72 / 2.54 / 50, t = 24 * cm, x0 = 150, y0 = 120, x1 = x0 + 800 * cm, y1 = y0 + 600 * cm;
        for (const double k : {-0.5, 0.5}) {
            const double a = x0 + k * t, b = x1 - k * t, c = y0 + k * t, d = y1 - k * t;
            p.line(a, c, b, c).line(b, c, b, d).line(b, d, a, d).line(a, d, a, c);
        }
        const double out = 10 * cm;
        if (south) p.line(x0 - t / 2, y1 + t / 2 + out, x1 + t / 2, y1 + t / 2 + out);
        else p.line(x0 - t / 2 - out, y0 - t / 2, x0 - t / 2 - out, y1 + t / 2);
        return p;
    };
    // The same flat without the line outside, and in it line work of the walls' pen along a wall:
    // a door leaf 1 m long (or `cm`) drawn `off` cm inside the inner face of its south wall; a
    // partition 12 cm thick across its middle with such a leaf 12 cm below it; a window 1.5 m wide
    // in its east wall (the faces broken at jambs, three lines of the 0.25 pen between them) with a
    // line of the walls' pen 10 cm outside the wall all along it.
    constexpr double kCm = 72 / 2.54 / 50;
    auto flat24 = [] {
        Page p;
        const double t = 24 * kCm, x0 = 150, y0 = 120, x1 = x0 + 800 * kCm, y1 = y0 + 600 * kCm;
        for (const double k : {-0.5, 0.5}) {
            const double a = x0 + k * t, b = x1 - k * t, c = y0 + k * t, d = y1 - k * t;
            p.line(a, c, b, c).line(b, c, b, d).line(b, d, a, d).line(a, d, a, c);
        }
        return p;
    };
    auto leaf_along = [&](double off, double cm = 100) {
        Page p = flat24();
        const double y = 120 + 600 * kCm - 12 * kCm - off * kCm;
        return p.line(150 + 300 * kCm, y, 150 + (300 + cm) * kCm, y);
    };
    auto leaf_below_partition = [&] {
        Page p = flat24();
        const double y = 120 + 300 * kCm, x0 = 150 + 12 * kCm, x1 = 150 + 788 * kCm;
        p.line(x0, y - 6 * kCm, x1, y - 6 * kCm).line(x0, y + 6 * kCm, x1, y + 6 * kCm);
        // 12 cm below, but for a hundredth of a point: nearer than the partition's other face.
        const double leaf = y + 18 * kCm - 0.005;
        return p.line(150 + 300 * kCm, leaf, 150 + 400 * kCm, leaf);
    };
    // The flat with the window in its east wall, drawn after the line work already on `p`.
    auto window_flat = [](Page p) {
        const double t = 24 * kCm, x0 = 150, y0 = 120, x1 = x0 + 800 * kCm, y1 = y0 + 600 * kCm;
        const double w0 = y0 + 225 * kCm, w1 = y0 + 375 * kCm;
        for (const double k : {-0.5, 0.5}) {
            const double a = x0 + k * t, b = x1 - k * t, c = y0 + k * t, d = y1 - k * t;
            p.line(a, c, b, c).line(b, c, b, w0).line(b, w1, b, d).line(b, d, a, d).line(a, d, a, c);
        }
        p.line(x1 - t / 2, w0, x1 + t / 2, w0).line(x1 - t / 2, w1, x1 + t / 2, w1);
        for (const double k : {-0.5, 0.0, 0.5}) p.line(x1 + k * t, w0, x1 + k * t, w1, 0.25);
        return p;
    };
    auto window_east = [&] {
        const double t = 24 * kCm, x1 = 150 + 800 * kCm, y0 = 120, y1 = y0 + 600 * kCm;
        return window_flat(Page().line(x1 + t / 2 + 10 * kCm, y0 - t / 2, x1 + t / 2 + 10 * kCm, y1 + t / 2));
    };
    // The same flat with the window and no line outside, and a layer `thick` cm thick drawn first,
    // against the inner face of its east wall from corner to corner, closed at its ends: the layer's
    // face runs on across the window over the wall's face, which breaks there.
    auto layer_by_window = [&](double thick) {
        const double t = 24 * kCm, x1 = 150 + 800 * kCm, y0 = 120, y1 = y0 + 600 * kCm;
        const double face = x1 - t / 2, layer = face - thick * kCm;
        Page p;
        p.line(face, y0 + t / 2, face, y1 - t / 2).line(layer, y0 + t / 2, layer, y1 - t / 2);
        p.line(layer, y0 + t / 2, face, y0 + t / 2).line(layer, y1 - t / 2, face, y1 - t / 2);
        return window_flat(std::move(p));
    };
    // The flat's walls in the order of their lines, the shells among them.
    const std::vector<std::string> at_50{"pair 17.0079", "pair 6.80315", "pair 6.80315",
                                         "pair 17.0079", "pair 17.0079", "pair 17.0079"};
    const std::vector<std::string> at_100{"pair 8.50394", "pair 4.96063", "pair 4.96063",
                                          "pair 8.50394", "pair 8.50394", "pair 8.50394"};
    // The flat's walls and two walls side by side in it, in the order of their lines: upright the
    // east one before the west one, turned by 90° the west one before the east one.
    auto flat_with = [](double scale, const char* west, const char* east, bool turn) {
        const std::string flat = scale == 50 ? "pair 17.0079" : "pair 8.50394";
        return turn ? std::vector<std::string>{flat, flat, flat, west, east, flat}
                    : std::vector<std::string>{flat, east, west, flat, flat, flat};
    };
    // The walls of the flat with a line outside, and the line.
    const std::vector<std::string> lined_walls{"pair 13.6063", "pair 13.6063", "pair 13.6063", "pair 13.6063",
                                               "thin 0.5"};
    struct Case {
        const char* name;
        Page page;
        std::vector<std::string> candidates;
    } cases[] = {
        {"a double wall at 1:50, joint 3 cm: each shell pairs its own faces, the joint's faces no thin wall",
         double_wall(50, 12, 3), at_50},
        {"a double wall at 1:50, joint 5 cm", double_wall(50, 12, 5), at_50},
        {"a double wall at 1:50, joint 8 cm", double_wall(50, 12, 8), at_50},
        {"a double wall at 1:100, shells 17.5 cm, joint 5 cm", double_wall(100, 17.5, 5), at_100},
        {"a double wall at 1:100, shells 17.5 cm, joint 8 cm", double_wall(100, 17.5, 8), at_100},
        {"a double wall at 1:50, joint 2 cm, too narrow to pair", double_wall(50, 12, 2), at_50},
        {"a 10 cm layer drawn against the west face of a 24 cm wall, their shared face drawn twice",
         side_by_side(50, 10, 0, 24), flat_with(50, "pair 5.66929", "pair 13.6063", false)},
        {"a 10 cm layer against the east face of a 24 cm wall, turned by 90°", turned(side_by_side(50, 24, 0, 10)),
         flat_with(50, "pair 13.6063", "pair 5.66929", true)},
        {"a line of the walls' pen 10 cm outside a 24 cm outer wall is no 10 cm wall in its place", lined(false),
         lined_walls},
        {"the same outside the south wall", lined(true), lined_walls},
        {"a door leaf of the walls' pen 19 cm inside a 24 cm wall is no 19 cm wall in its place: the wall's other "
         "face runs along all of its face",
         leaf_along(19), {"pair 13.6063", "pair 13.6063", "pair 13.6063", "pair 13.6063", "thin 0.5"}},
        {"a door leaf of the walls' pen 1.5 m long 28 cm inside a 24 cm wall, farther than the wall's other face: "
         "the wall's face pairs with that face, the wall is no layer of a 28 cm wall on the leaf",
         leaf_along(28, 150), {"pair 13.6063", "pair 13.6063", "pair 13.6063", "pair 13.6063", "thin 0.5"}},
        {"the same turned by 90°", turned(leaf_along(28, 150)),
         {"pair 13.6063", "pair 13.6063", "pair 13.6063", "pair 13.6063", "thin 0.5"}},
        {"a leaf as far below a 12 cm partition as it is thick, nearer by a hair, leaves the partition whole",
         leaf_below_partition(),
         {"pair 13.6063", "pair 13.6063", "pair 13.6063", "pair 6.80315", "pair 13.6063", "thin 0.5"}},
        {"a line of the walls' pen 10 cm outside a wall broken by a window: the wall's other face ends where its "
         "face does, the line runs on",
         window_east(),
         {"pair 13.6063", "pair 13.6063", "pair 6.80315", "pair 13.6063", "pair 13.6063", "pair 13.6063", "thin 0.5",
          "thin 0.5", "thin 0.5", "thin 0.25"}},
        {"a 10 cm layer drawn against the inner face of a wall broken by a window, the layer's face running on "
         "across the window: each piece of the wall's face pairs with the wall's other face, the layer's face with "
         "its own",
         layer_by_window(10),
         {"pair 13.6063", "pair 13.6063", "pair 6.80315", "pair 5.66929", "pair 13.6063", "pair 13.6063",
          "pair 13.6063", "thin 0.5", "thin 0.5"}},
        {"the same turned by 90°", turned(layer_by_window(10)),
         {"pair 13.6063", "pair 13.6063", "pair 13.6063", "pair 5.66929", "pair 13.6063", "pair 13.6063",
          "pair 6.80315", "thin 0.5", "thin 0.5", "thin 0.25"}},
        {"a 26 cm layer, thicker than the wall", layer_by_window(26),
         {"pair 13.6063", "pair 13.6063", "pair 6.80315", "pair 14.7402", "pair 13.6063", "pair 13.6063",
          "pair 13.6063", "thin 0.5", "thin 0.5"}},
        {"the same turned by 90°", turned(layer_by_window(26)),
         {"pair 13.6063", "pair 13.6063", "pair 13.6063", "pair 14.7402", "pair 13.6063", "pair 13.6063",
          "pair 6.80315", "thin 0.5", "thin 0.5", "thin 0.25"}},
        {"the joints of a tiled floor paired 9 off a wall 10 thick, outside its band, are no copy of the wall",
         Page().line(145, 100, 145, 300).line(155, 100, 155, 300).line(158.15, 100, 158.15, 300, 0.13)
             .line(159.85, 100, 159.85, 300, 0.13),
         {"pair 1.7", "pair 10"}},
        {"a 10 cm wall at 1:100 between two floors whose joints of a finer pen lie 17 cm off one face and 2 cm off "
         "the other: the joints on both sides do not pair across the wall's heavier faces",
         Page().line(145, 100, 145, 300).line(147.83, 100, 147.83, 300)
             .line(140.18, 100, 140.18, 300, 0.18).line(148.4, 100, 148.4, 300, 0.18)
             .line(156.9, 100, 156.9, 300, 0.18).line(165.4, 100, 165.4, 300, 0.18),
         {"pair 8.5", "pair 2.83", "thin 0.18"}},
        {"a thin line of a finer pen along the whole middle of a pair is no candidate of its own",
         Page().pair(100, 300, 200, 10).line(100, 200, 300, 200, 0.18), {"pair 10"}},
        {"six of its points in a text box at one end", texted(99, 201), {}},
        {"five of its points in a text box at one end", texted(99, 181), {"pair 10"}},
        {"six of its points in a text box in its middle, a room's name straddling the wall, which "
         "took the wall before",
         texted(139, 241), {"pair 10"}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.page.page), c.candidates) << c.name;
    // Two walls side by side in the flat (west, gap and east in cm at 1:`scale`), each case upright
    // and turned by 90°, and the pairs of the west and the east wall.
    const struct SideBySide {
        const char* name;
        double scale, west, gap, east;
        const char* west_pair;
        const char* east_pair;
    } side_cases[] = {
        {"a 24 cm wall, a gap of 10 cm and a 12 cm wall side by side, one pen: each pairs its own faces, and the "
         "gap, narrower than the thin wall by less than a quarter, is no wall",
         50, 24, 10, 12, "pair 13.6063", "pair 6.80315"},
        {"a 17.5 cm wall, a gap of 10 cm and an 11.5 cm wall", 50, 17.5, 10, 11.5, "pair 9.92126", "pair 6.51969"},
        {"a 24 cm wall, a gap of 15 cm and a 12 cm wall", 50, 24, 15, 12, "pair 13.6063", "pair 6.80315"},
        {"a 24 cm wall, a gap of 20 cm and a 12 cm wall, the gap wider than the thin wall", 50, 24, 20, 12,
         "pair 13.6063", "pair 6.80315"},
        {"a 12 cm wall, a gap of 10 cm and a 24 cm wall at 1:100", 100, 12, 10, 24, "pair 3.40157", "pair 6.80315"},
        {"two 29.5 cm walls drawn against each other, their shared face drawn twice: each copy pairs on its side, "
         "no three lines at one pitch",
         50, 29.5, 0, 29.5, "pair 16.7244", "pair 16.7244"},
        {"two 12 cm walls drawn against each other at 1:100", 100, 12, 0, 12, "pair 3.40157", "pair 3.40157"},
        {"a 17 cm wall, a gap of 17 cm and a 25.5 cm wall: three lines at one pitch, but the wall beyond is of "
         "another thickness",
         50, 17, 17, 25.5, "pair 9.6378", "pair 14.4567"},
        {"a 20 cm wall, a gap of 20 cm (narrower by a hair) and a 21 cm wall at 1:100: four lines at nearly one "
         "pitch, and no line before them or beyond them at it",
         100, 20, 19.99, 21, "pair 5.66929", "pair 5.95276"},
        {"a 22 cm wall, a gap of 22 cm (narrower by a hair) and a 20.5 cm wall at 1:100", 100, 22, 21.99, 20.5,
         "pair 6.23622", "pair 5.81102"},
    };
    for (const SideBySide& c : side_cases)
        for (const bool turn : {false, true}) {
            const Page p = side_by_side(c.scale, c.west, c.gap, c.east);
            EXPECT_EQ(found((turn ? turned(p) : p).page), flat_with(c.scale, c.west_pair, c.east_pair, turn))
                << c.name << (turn ? ", turned by 90°" : "");
        }
}

TEST(VecCandidates, CandidateAtPrefersWallsOverThinStrokes) {
    Candidate wall, thin, near;
    wall.a = {0, 0}, wall.b = {100, 0}, wall.feature.thickness = 10, wall.feature.source = 1;
    thin.a = {0, 2}, thin.b = {100, 2}, thin.feature.thickness = 0.5, thin.feature.source = 3;
    near.a = {0, 4}, near.b = {100, 4}, near.feature.thickness = 2, near.feature.source = 1;
    const std::vector<Candidate> list{wall, thin, near};
    EXPECT_EQ(vw::candidate_at(list, {50, 3}), &list[2]);
    EXPECT_EQ(vw::candidate_at(list, {50, 1}), &list[0]);
    EXPECT_EQ(vw::candidate_at(list, {50, -9}), nullptr);
    EXPECT_EQ(vw::candidate_at({thin}, {50, 4})->feature.source, 3);
    EXPECT_EQ(vw::candidate_at(list, {101, 0}), nullptr);  // the foot lies beyond the end
}

TEST(VecDetect, ThickStrokesAreKeptAgainstTheMedianLineWidth) {
    struct Case {
        const char* name;
        double median, thick;
        bool kept;
    } cases[] = {
        {"median 1.0, width 1.9", 1.0, 1.9, false},
        {"median 1.0, width 2.0", 1.0, 2.0, true},
        {"median 0.3, width 1.4", 0.3, 1.4, true},
        {"median 0.3, width 1.39", 0.3, 1.39, false},
    };
    for (const Case& c : cases) {
        Page p;
        for (int k = 0; k < 5; ++k) p.line(100, 300 + 40 * k, 102, 300 + 40 * k, c.median);
        p.line(100, 100, 400, 100, c.thick);
        const auto walls = vw::detect(p.page);
        EXPECT_EQ(walls.size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST(VecDetect, ShortPiecesSurviveOnlyStraightAndTouching) {
    // On an 842 × 595 page 4 % of the diagonal is 41.2.
    struct Case {
        const char* name;
        Page page;
        std::size_t walls;
    } cases[] = {
        {"short diagonal alone", Page().line(100, 100, 120, 120, 3), 0},
        {"short diagonal touching a long wall", Page().line(100, 100, 120, 120, 3).line(120, 120, 400, 120, 3), 1},
        {"short horizontal alone", Page().line(100, 100, 130, 100, 3), 0},
        {"short horizontal touching a long wall", Page().line(100, 100, 130, 100, 3).line(131, 100, 131, 400, 3), 2},
        {"long diagonal alone", Page().line(100, 100, 140, 140, 3), 1},
    };
    for (Case& c : cases) EXPECT_EQ(vw::detect(c.page.thin_noise().page).size(), c.walls) << c.name;
}

// Edge cases of the recognition's steps that the rules for short pieces and for doors touch, each
// with its outcome: the walls, doors and windows found. Two walls 6 thick along y = 200 with a gap
// of 3 thicknesses between them; short pieces 30 long between windows 25 wide, on an A4 sheet,
// where 4 % of the diagonal is 41.2.
TEST(VecDetect, EdgeCasesOfTheSteps) {
    // A quarter circle of eight strokes around (300, 197) from (300, 179) down to (318, 197).
    Page swing;
    swing.pair(100, 300, 200, 6).pair(318, 500, 200, 6);
    for (int k = 0; k < 8; ++k) {
        const double a0 = k * 3.14159265 / 16, a1 = (k + 1) * 3.14159265 / 16;
        swing.line(300 + 18 * std::sin(a0), 197 - 18 * std::cos(a0), 300 + 18 * std::sin(a1), 197 - 18 * std::cos(a1),
                   0.25);
    }
    // Walls 6 thick along a line through (100, 100) at `angle` degrees: pieces and windows (three
    // thin lines) along it from 0 to 400.
    auto facade = [](double angle) {
        Page p;
        const double c = std::cos(angle * 3.14159265358979 / 180), s = std::sin(angle * 3.14159265358979 / 180);
        auto along = [&](double s0, double s1, double n, double width) {
            p.line(100 + s0 * c - n * s, 100 + s0 * s + n * c, 100 + s1 * c - n * s, 100 + s1 * s + n * c, width);
        };
        for (const auto& [s0, s1] : {std::pair{0.0, 150.0}, {175.0, 205.0}, {230.0, 400.0}})
            along(s0, s1, -3, 0.5), along(s0, s1, 3, 0.5);
        for (const auto& [s0, s1] : {std::pair{150.0, 175.0}, {205.0, 230.0}})
            for (const double n : {-2.0, 0.0, 2.0}) along(s0, s1, n, 0.25);
        return p;
    };
    // A4 at 1:50 (a metre is 56.7 units): outer walls 30 cm thick at pen 0.5 along x = 100 and
    // x = 700, a partition 12 cm thick at pen 0.35 along y = 300 between them, its pieces closed
    // at a gap of 0.9 m from x = 300 to 351. The door is drawn as its open leaf alone, hinged on
    // the partition's upper face at x = 300 and standing square off it, its tip at (300, 245.6).
    auto partition = [] {
        Page p;
        p.page.scales = {50};
        for (const double x : {100.0, 700.0}) p.line(x - 8.5, 100, x - 8.5, 500).line(x + 8.5, 100, x + 8.5, 500);
        p.pair(108.5, 300, 300, 6.8, 0.35).pair(351, 691.5, 300, 6.8, 0.35);
        p.line(300, 296.6, 300, 303.4, 0.35).line(351, 296.6, 351, 303.4, 0.35);
        return p;
    };
    auto leaf = [](Page p) { return p.line(300, 296.6, 300, 245.6, 0.25); };
    // The same outer walls at 1:`scale` and a partition `t` thick at pen 0.35 along y = 300 whose
    // pieces are closed at a gap `gap` wide from x = `from` (units), and a leaf of length r standing
    // square off its upper face at the gap's jamb x = `from`, drawn alone or as its arc alone, eight
    // strokes from the open leaf's tip down to the face at x = from + r. The jambs run `over` past
    // the lower face.
    auto passage = [](int scale, double t, double gap, double from = 300, double over = 0) {
        Page p;
        p.page.scales = {static_cast<std::uint32_t>(scale)};
        for (const double x : {100.0, 700.0}) p.line(x - 8.5, 100, x - 8.5, 500).line(x + 8.5, 100, x + 8.5, 500);
        const double to = from + gap, a = 300 - t / 2, b = 300 + t / 2 + over;
        p.pair(108.5, from, 300, t, 0.35).pair(to, 691.5, 300, t, 0.35);
        return p.line(from, a, from, b, 0.35).line(to, a, to, b, 0.35);
    };
    // On an A3 sheet at 1:100 the same outer walls and a partition `t` m thick at pen 0.35 along
    // y = 300, a piece of it `piece` m long from the west wall's face to a jamb (shorter than twice
    // the sheet's least wall: no candidate), a gap `gap` m wide and the rest; of the walls' hatch
    // (the 0.18 pen, at 45°) a stroke across the west wall and one across the piece, 22 units apart
    // across the room's corner, the piece's just beyond its middle: the two pair, and the piece's
    // middle lies in their band.
    auto hatched_corner = [&](double piece, double t, double gap) {
        const double m = 72 / 0.0254 / 100, from = 108.5 + piece * m, h = t * m / 2, mx = (108.5 + from) / 2 + 1.4;
        const double c = mx + 300 - 22 * std::sqrt(2.0);
        Page p = passage(100, t * m, gap * m, from);
        p.page.width = 1191, p.page.height = 842;
        return p.line(mx - h, 300 + h, mx + h, 300 - h, 0.18).line(91.5, c - 91.5, 108.5, c - 108.5, 0.18);
    };
    auto leaf_of = [](Page p, double t, double r, double from = 300, double pen = 0.25) {
        return p.line(from, 300 - t / 2, from, 300 - t / 2 - r, pen);
    };
    auto arc_of = [](Page p, double t, double r) {
        for (int k = 0; k < 8; ++k) {
            const double a0 = k * 3.14159265 / 16, a1 = (k + 1) * 3.14159265 / 16, y = 300 - t / 2;
            p.line(300 + r * std::sin(a0), y - r * std::cos(a0), 300 + r * std::sin(a1), y - r * std::cos(a1), 0.25);
        }
        return p;
    };
    // At 1:`scale` the same outer walls and a partition `t` thick along y = 300, each drawn as a box
    // filled with `rgb` and outlined with the 0.5 pen, the partition in two pieces on both sides of
    // a gap from x = `from` to `to`.
    auto boxed = [](int scale, vw::Rgb rgb, double t, double from, double to) {
        Page p;
        p.page.scales = {static_cast<std::uint32_t>(scale)};
        auto box = [&](double x0, double y0, double x1, double y1) {
            p.rect(x0, y0, x1, y1, rgb);
            p.line(x0, y0, x1, y0).line(x1, y0, x1, y1).line(x1, y1, x0, y1).line(x0, y1, x0, y0);
        };
        box(91.5, 100, 108.5, 500), box(691.5, 100, 708.5, 500);
        box(108.5, 300 - t / 2, from, 300 + t / 2), box(to, 300 - t / 2, 691.5, 300 + t / 2);
        return p;
    };
    // At 1:100 a room of outer walls 24.5 cm thick (6.94) drawn as their faces, its north wall along
    // y = 200 with a window 1.3 m wide (2 lines of the 0.18 pen) from x = 220, and a plank floor's
    // first two lines 2 cm and 20 cm off its inner face from wall to wall, with the 0.13 pen: they
    // pair as a thin wall beside the window, its centre line within a wall's thickness of the
    // window's but outside its band.
    auto window_by_planks = [] {
        Page p;
        p.page.scales = {100};
        const double h = 3.47, x0 = 100, x1 = 400, y0 = 200, y1 = 400, w0 = 220, w1 = 256.85;
        p.line(x0 - h, y0 - h, w0, y0 - h).line(w1, y0 - h, x1 + h, y0 - h).line(x0 + h, y0 + h, w0, y0 + h)
            .line(w1, y0 + h, x1 - h, y0 + h);
        p.line(w0, y0 - h, w0, y0 + h).line(w1, y0 - h, w1, y0 + h);
        p.line(w0, y0 - 1.2, w1, y0 - 1.2, 0.18).line(w0, y0 + 1.2, w1, y0 + 1.2, 0.18);
        p.line(x1 + h, y0 - h, x1 + h, y1 + h).line(x1 + h, y1 + h, x0 - h, y1 + h).line(x0 - h, y1 + h, x0 - h, y0 - h);
        p.line(x1 - h, y0 + h, x1 - h, y1 - h).line(x1 - h, y1 - h, x0 + h, y1 - h).line(x0 + h, y1 - h, x0 + h, y0 + h);
        for (const double y : {y0 + h + 0.57, y0 + h + 5.67}) p.line(x0 + h, y, x1 - h, y, 0.13);
        return p;
    };
    // A partition 12 cm thick at pen 0.35 from wall to wall along y, every 0.1 m hatched at 45°.
    auto hatched = [](Page p, double y) {
        p.pair(108.5, 691.5, y, 6.8, 0.35);
        for (double x = 110; x <= 685; x += 5) p.line(x, y + 3.4, x + 6.8, y - 3.4, 0.18);
        return p;
    };
    // The same outer walls, and a partition along y = 300 with a window 85 cm wide drawn as three thin
    // lines from x = 503.4 to 551.6; a 12 cm wall at pen 0.35 along x = 500 from the top ends 0.8 m
    // short of the partition, its east face in line with the window's west jamb.
    auto window_by_passage = [] {
        Page p;
        p.page.scales = {50};
        for (const double x : {100.0, 700.0}) p.line(x - 8.5, 100, x - 8.5, 500).line(x + 8.5, 100, x + 8.5, 500);
        p.pair(108.5, 503.4, 300, 6.8, 0.35).pair(551.6, 691.5, 300, 6.8, 0.35);
        p.line(503.4, 296.6, 503.4, 303.4, 0.35).line(551.6, 296.6, 551.6, 303.4, 0.35);
        for (const double y : {297.6, 300.0, 302.4}) p.line(503.4, y, 551.6, y, 0.25);
        return p.line(496.6, 100, 496.6, 250, 0.35).line(503.4, 100, 503.4, 250, 0.35).line(496.6, 250, 503.4, 250, 0.35);
    };
    // A cupboard w wide and d deep whose near side runs along y0 (by default the leaf's tip's) from
    // x0, drawn as its four sides, and with `diagonals` its two diagonals too; 0.6 m square by
    // default (34 units).
    auto cupboard = [](Page p, double x0, bool diagonals = false, double y0 = 245.6, double w = 34, double d = 34) {
        p.line(x0, y0, x0 + w, y0, 0.25)
            .line(x0 + w, y0, x0 + w, y0 - d, 0.25)
            .line(x0 + w, y0 - d, x0, y0 - d, 0.25)
            .line(x0, y0 - d, x0, y0, 0.25);
        if (diagonals) p.line(x0, y0, x0 + w, y0 - d, 0.25).line(x0 + w, y0, x0, y0 - d, 0.25);
        return p;
    };
    const std::vector<std::string> partition_walls = {"100,100-100,500 -", "108,300-300,300 -", "351,300-692,300 -",
                                                      "700,100-700,500 -"};
    // The partition's walls, the door in its gap and more walls, sorted.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), partition_walls.begin(), partition_walls.end());
        more.push_back("300,300-351,300 sia-tuer-holz");
        std::sort(more.begin(), more.end());
        return more;
    };
    auto with_door = [&] { return with({}); };
    // At 1:50 on an A4 sheet: a house of 8 by 6 m with walls 30 cm thick, each drawn as its two
    // faces with the 0.5 pen, and 1.5 m east of it a garden wall 25 cm thick and 6 m long drawn as
    // its outline (with the 0.5 pen, or `pen`), closed at both ends, with `piers` equal piers `along`
    // m long (50 cm unless given) and `across` m wide filled black along it, `pitch` m apart (1.75 m
    // unless given) about its middle.
    auto garden = [](int piers, double across, double along = 0.5, double pitch = 1.75, double pen = 0.5) {
        Page p;
        const double m = 72 / 0.0254 / 50, t = 0.3 * m, x0 = 60, y0 = 80, x1 = x0 + 8 * m, y1 = y0 + 6 * m;
        for (const double d : {-t / 2, t / 2})
            p.line(x0 + d, y0 + d, x1 - d, y0 + d).line(x1 - d, y0 + d, x1 - d, y1 - d).line(x1 - d, y1 - d, x0 + d, y1 - d)
                .line(x0 + d, y1 - d, x0 + d, y0 + d);
        const double xw = x1 + t / 2 + 1.5 * m + 0.125 * m, h = 0.125 * m, g0 = y0, g1 = y0 + 6 * m;
        p.line(xw - h, g0, xw + h, g0, pen).line(xw + h, g0, xw + h, g1, pen).line(xw + h, g1, xw - h, g1, pen)
            .line(xw - h, g1, xw - h, g0, pen);
        for (int k = 0; k < piers; ++k) {
            const double yc = g0 + 3 * m + pitch * m * (k - (piers - 1) / 2.0);
            p.rect(xw - across / 2 * m, yc - along / 2 * m, xw + across / 2 * m, yc + along / 2 * m, {0, 0, 0});
        }
        return p;
    };
    // The same house without the garden wall and under it a graphic scale bar of 5 m: a frame 2.5 mm
    // high drawn with the 0.25 pen (or `pen`) around black blocks, its metres or its first metre in
    // halves; with `figures`, the metres written above it, 2.2 mm high.
    auto scale_bar = [&](bool halves, double pen = 0.25, bool figures = false) {
        Page p = garden(0, 0);
        p.page.segs.erase(p.page.segs.end() - 4, p.page.segs.end());
        const double m = 72 / 0.0254 / 50, x = 60, y = 480, h = 2.5 * 72 / 25.4;
        using Blocks = std::vector<std::pair<double, double>>;
        for (const auto& [s0, s1] : halves ? Blocks{{0, 0.5}, {1, 2}, {3, 4}} : Blocks{{0, 1}, {2, 3}, {4, 5}})
            p.rect(x + s0 * m, y, x + s1 * m, y + h, {0, 0, 0});
        for (int k = 0; figures && k <= 5; ++k) p.page.texts.push_back({x + k * m - 2, y - 7.7, x + k * m + 2, y - 1.5});
        return p.line(x, y, x + 5 * m, y, pen).line(x + 5 * m, y, x + 5 * m, y + h, pen)
            .line(x + 5 * m, y + h, x, y + h, pen).line(x, y + h, x, y, pen);
    };
    const std::vector<std::string> house{"514,89-514,412 -", "60,89-60,412 -", "69,420-505,420 -", "69,80-505,80 -"};
    // The same with the house's walls drawn as thick strokes 30 cm wide, two tables in it drawn with
    // the 0.18 pen, the bar's frame the only stroke pair on the sheet.
    auto stroked = [&](Page p) {
        const double m = 72 / 0.0254 / 50, x0 = 60, y0 = 80, x1 = x0 + 8 * m, y1 = y0 + 6 * m;
        p.page.segs.erase(p.page.segs.begin(), p.page.segs.begin() + 8);
        for (const double x : {150.0, 350.0})
            p.line(x, 200, x + 50, 200, 0.18).line(x + 50, 200, x + 50, 250, 0.18).line(x + 50, 250, x, 250, 0.18)
                .line(x, 250, x, 200, 0.18);
        return p.line(x0, y0, x1, y0, 0.3 * m).line(x1, y0, x1, y1, 0.3 * m).line(x1, y1, x0, y1, 0.3 * m)
            .line(x0, y1, x0, y0, 0.3 * m);
    };
    // At 1:100 on an A4 sheet: a room of 8 by 6 m with walls 17.5 cm thick drawn as their two faces
    // with the 0.5 pen, and against the inner face of its north wall two built-in cupboards 78 and
    // 60 cm wide and 65 cm deep, 8 cm apart, their backs 5 cm into the wall, each drawn as its four
    // sides and its two diagonals with the 0.18 pen: two boxes side by side pair across like the
    // shells of a double wall, but are short.
    auto cupboards = [] {
        Page p;
        const double m = 72 / 0.0254 / 100, t = 0.175 * m, x0 = 200, y0 = 150, x1 = x0 + 8 * m, y1 = y0 + 6 * m;
        for (const double d : {-t / 2, t / 2})
            p.line(x0 + d, y0 + d, x1 - d, y0 + d).line(x1 - d, y0 + d, x1 - d, y1 - d).line(x1 - d, y1 - d, x0 + d, y1 - d)
                .line(x0 + d, y1 - d, x0 + d, y0 + d);
        const double back = y0 + t / 2 - 0.05 * m, front = back + 0.65 * m;
        for (const auto& [x, wide] : {std::pair{x0 + 1.5 * m, 0.78 * m}, std::pair{x0 + 1.5 * m + 0.86 * m, 0.6 * m}})
            p.line(x, back, x + wide, back, 0.18).line(x + wide, back, x + wide, front, 0.18)
                .line(x + wide, front, x, front, 0.18).line(x, front, x, back, 0.18)
                .line(x, back, x + wide, front, 0.18).line(x + wide, back, x, front, 0.18);
        return p;
    };

    // The house of `garden` alone, and the same with its walls filled dark grey along their outline.
    auto house_alone = [&] {
        Page p = garden(0, 0);
        p.page.segs.erase(p.page.segs.end() - 4, p.page.segs.end());
        return p;
    };
    auto filled = [](Page p, vw::Rgb grey = kGrey) {
        const double m = 72 / 0.0254 / 50, a = 0.15 * m, x0 = 60, y0 = 80, x1 = x0 + 8 * m, y1 = y0 + 6 * m;
        return p.rect(x0 - a, y0 - a, x1 + a, y0 + a, grey).rect(x0 - a, y1 - a, x1 + a, y1 + a, grey)
            .rect(x0 - a, y0 + a, x0 + a, y1 - a, grey).rect(x1 - a, y0 + a, x1 + a, y1 - a, grey);
    };
    // East of the house, a garden wall 25 cm thick holding `piers` flush piers `along` m long every
    // `pitch` m, running on `beyond` m past the first and the last: drawn as its outline (or, with
    // `faces`, as its two faces alone) with the 0.5 pen (or `pen`), its body filled dark grey with
    // `body`, the piers filled black over it (or, with `outlined`, drawn as their outlines).
    auto flush = [](Page p, int piers, double along, double pitch, double beyond, bool faces, bool outlined,
                    double thick = 0.25, double pen = 0.5, bool body = false) {
        const double m = 72 / 0.0254 / 50, h = thick / 2 * m, xw = 60 + 8 * m + 0.15 * m + 1.5 * m + h;
        const double g0 = 80, g1 = g0 + (2 * beyond + (piers - 1) * pitch + along) * m;
        if (body) p.rect(xw - h, g0, xw + h, g1, kGrey);
        p.line(xw - h, g0, xw - h, g1, pen).line(xw + h, g0, xw + h, g1, pen);
        if (!faces) p.line(xw - h, g0, xw + h, g0, pen).line(xw - h, g1, xw + h, g1, pen);
        for (int k = 0; k < piers; ++k) {
            const double y = g0 + (beyond + k * pitch) * m, e = y + along * m;
            if (!outlined) p.rect(xw - h, y, xw + h, e, {0, 0, 0});
            else
                p.line(xw - h, y, xw + h, y, pen).line(xw + h, y, xw + h, e, pen).line(xw + h, e, xw - h, e, pen)
                    .line(xw - h, e, xw - h, y, pen);
        }
        return p;
    };
    // On an A3 sheet at 1:100, a garden wall 15 cm thick with four piers 25 cm wide and 1.05 m long
    // every 2.9 m, standing out of it on both sides, the whole drawn as one outline with the 0.5 pen
    // (or `pen`), the piers filled black with `black`; with `beside`, 3 m east of it a house of 8 by
    // 6 m whose walls 30 cm thick are drawn as their faces with the 0.5 pen.
    auto standing_out = [](double pen = 0.5, bool black = false, bool beside = false) {
        Page p(1191, 842);
        p.page.scales = {100};
        const double m = 72 / 0.0254 / 100, x = 200, w = 0.075 * m, q = 0.125 * m, y0 = 100, pier = 1.05 * m, pitch = 2.9 * m;
        for (int k = 0; k < 4; ++k) {
            const double y = y0 + k * pitch;
            if (black) p.rect(x - q, y, x + q, y + pier, {0, 0, 0});
            p.line(x - q, y, x - q, y + pier, pen).line(x + q, y, x + q, y + pier, pen);
            if (k == 0) p.line(x - q, y, x + q, y, pen);
            if (k == 3) p.line(x - q, y + pier, x + q, y + pier, pen);
            if (k > 0) p.line(x - q, y, x - w, y, pen).line(x + w, y, x + q, y, pen);
            if (k < 3) {
                p.line(x - q, y + pier, x - w, y + pier, pen).line(x + w, y + pier, x + q, y + pier, pen);
                p.line(x - w, y + pier, x - w, y + pitch, pen).line(x + w, y + pier, x + w, y + pitch, pen);
            }
        }
        if (!beside) return p;
        const double t = 0.3 * m, x0 = x + q + 3 * m, x1 = x0 + 8 * m, y1 = y0 + 6 * m;
        for (const double d : {-t / 2, t / 2})
            p.line(x0 + d, y0 + d, x1 - d, y0 + d).line(x1 - d, y0 + d, x1 - d, y1 - d).line(x1 - d, y1 - d, x0 + d, y1 - d)
                .line(x0 + d, y1 - d, x0 + d, y0 + d);
        return p;
    };
    // The page turned by a quarter, clockwise: (x, y) becomes (height - y, x).
    auto turn = [](Page p) {
        const double h = p.page.height;
        auto at = [&](Point q) { return Point{h - q.y, q.x}; };
        for (vw::VecSeg& s : p.page.segs) s.a = at(s.a), s.b = at(s.b);
        for (vw::VecFill& f : p.page.fills)
            for (Point& q : f.pts) q = at(q);
        for (auto& t : p.page.texts) t = {h - t[3], t[0], h - t[1], t[2]};
        std::swap(p.page.width, p.page.height);
        return p;
    };
    // The scale bar with its first metre in halves, in a box 2 mm off it and its figures, the figures
    // drawn as line work, one path each: a zero 2.2 mm high and 1.2 mm wide below each metre.
    auto boxed_bar = [&] {
        Page p = scale_bar(true);
        const double m = 72 / 0.0254 / 50, x = 60, y = 480, h = 2.5 * 72 / 25.4, mm = 72 / 25.4;
        for (int k = 0; k <= 5; ++k) {
            const double cx = x + k * m, top = y + h + 1.5 * mm, bottom = top + 2.2 * mm, half = 0.6 * mm;
            const std::uint32_t key = p.next++;
            for (const auto& [a, b] : {std::pair{Point{cx - half, top}, Point{cx + half, top}},
                                       {Point{cx + half, top}, Point{cx + half, bottom}},
                                       {Point{cx + half, bottom}, Point{cx - half, bottom}},
                                       {Point{cx - half, bottom}, Point{cx - half, top}}})
                p.page.segs.push_back({a, b, 0.25, key, {0, 0, 0}});
        }
        const double x0 = x - 2 * mm, y0 = y - 2 * mm, x1 = x + 5 * m + 2 * mm, y1 = y + h + 5.7 * mm;
        return p.line(x0, y0, x1, y0, 0.25).line(x1, y0, x1, y1, 0.25).line(x1, y1, x0, y1, 0.25).line(x0, y1, x0, y0, 0.25);
    };
    // In the house's west room a sofa 2.4 by 0.9 m drawn with the 0.35 pen: its outline, and 20 cm
    // inside it at the back and the arms (5 cm at the front) its seat's.
    auto sofa = [&](Page p) {
        const double m = 72 / 0.0254 / 50, x0 = 120, y0 = 150, x1 = x0 + 2.4 * m, y1 = y0 + 0.9 * m, d = 0.2 * m;
        auto box = [&](double a0, double b0, double a1, double b1) {
            p.line(a0, b0, a1, b0, 0.35).line(a1, b0, a1, b1, 0.35).line(a1, b1, a0, b1, 0.35).line(a0, b1, a0, b0, 0.35);
        };
        box(x0, y0, x1, y1);
        box(x0 + d, y0 + d, x1 - d, y1 - 0.05 * m);
        return p;
    };
    // On an A3 sheet at 1:100, a room 5 by 4 m inside walls 0.3 m thick (filled dark grey with
    // `grey`, else outlined), and in it a bed drawn with the 0.25 pen, 1.2 by 2 m, its foot 0.4 m off
    // the south wall: its outline, a pillow 0.5 by 0.35 m 10 cm off its head, and the fold of its
    // cover across it 0.6 m from the head.
    auto bedroom = [](bool grey) {
        Page p(1191, 842);
        p.page.scales = {100};
        const double m = 72 / 0.0254 / 100, t = 0.3 * m, x0 = 200, y0 = 200, x1 = x0 + 5 * m, y1 = y0 + 4 * m;
        if (grey) {
            p.rect(x0 - t, y0 - t, x1 + t, y0, kGrey).rect(x0 - t, y1, x1 + t, y1 + t, kGrey);
            p.rect(x0 - t, y0, x0, y1, kGrey).rect(x1, y0, x1 + t, y1, kGrey);
        }
        for (const double d : {0.0, t})
            p.line(x0 - d, y0 - d, x1 + d, y0 - d).line(x1 + d, y0 - d, x1 + d, y1 + d).line(x1 + d, y1 + d, x0 - d, y1 + d)
                .line(x0 - d, y1 + d, x0 - d, y0 - d);
        const double b0 = x0 + 1.0 * m, b1 = b0 + 1.2 * m, f = y1 - 0.4 * m, h = f - 2 * m;
        auto box = [&](double a0, double c0, double a1, double c1) {
            p.line(a0, c0, a1, c0, 0.25).line(a1, c0, a1, c1, 0.25).line(a1, c1, a0, c1, 0.25).line(a0, c1, a0, c0, 0.25);
        };
        box(b0, h, b1, f);
        box(b0 + 0.35 * m, h + 0.1 * m, b0 + 0.85 * m, h + 0.45 * m);
        return p.line(b0, h + 0.6 * m, b1, h + 0.6 * m, 0.25);
    };
    // On an A4 sheet at 1:50, a house 8 by 6 m of walls 0.3 m thick filled black, and east of it a yard
    // 3.4 by 2.3 m outlined and hatched at 45 degrees every 6 cm with the 0.13 pen, stroke by stroke.
    auto hatched_yard = [] {
        Page p;
        const double m = 72 / 0.0254 / 50, t = 0.3 * m, x0 = 60, y0 = 80, x1 = x0 + 8 * m, y1 = y0 + 6 * m;
        p.rect(x0, y0, x1, y0 + t, {0, 0, 0}).rect(x0, y1 - t, x1, y1, {0, 0, 0});
        p.rect(x0, y0 + t, x0 + t, y1 - t, {0, 0, 0}).rect(x1 - t, y0 + t, x1, y1 - t, {0, 0, 0});
        const double a0 = x1 + 0.5 * m, b0 = y0 + 0.5 * m, a1 = a0 + 3.4 * m, b1 = b0 + 2.3 * m;
        p.line(a0, b0, a1, b0, 0.13).line(a1, b0, a1, b1, 0.13).line(a1, b1, a0, b1, 0.13).line(a0, b1, a0, b0, 0.13);
        for (double k = a0 + b0 + 0.06 * m * std::sqrt(2.0); k < a1 + b1; k += 0.06 * m * std::sqrt(2.0)) {
            const double from = std::max(a0, k - b1), to = std::min(a1, k - b0);
            p.line(from, k - from, to, k - to, 0.13);
        }
        return p;
    };
    // On an A3 sheet at 1:100 the outer walls of `passage` and a corridor wall 19 cm thick drawn as its
    // faces with the 0.18 pen along y = 300 between them, open for a door 85 cm wide from x = 300:
    // its leaf (the 0.25 pen) standing square off the north face at the jamb, its arc (the 0.13 pen)
    // drawn by its control points from the leaf's tip to the far jamb, the first of them running
    // along the wall 85 cm off its face, and `off` m north of that the room's name written as text
    // and as line work (the 0.35 pen) from x = `from`, its letters 20 cm high.
    auto named_room = [](const std::string& name, double from, double off) {
        const double m = 72 / 0.0254 / 100, t = 0.19 * m, r = 0.85 * m, face = 300 - t / 2, tip = face - r,
                     c = 0.5523 * r, size = 0.2 * m, foot = tip - off * m;
        Page p(1191, 842);
        p.page.scales = {100};
        for (const double x : {100.0, 700.0}) p.line(x - 8.5, 100, x - 8.5, 500).line(x + 8.5, 100, x + 8.5, 500);
        p.pair(108.5, 300, 300, t, 0.18).pair(300 + r, 691.5, 300, t, 0.18);
        p.line(300, face, 300, tip, 0.25);
        const std::uint32_t arc = p.next++;
        for (const auto& [a, b] : {std::pair{Point{300, tip}, Point{300 + c, tip}},
                                   {Point{300 + c, tip}, Point{300 + r, face - c}},
                                   {Point{300 + r, face - c}, Point{300 + r, face}}})
            p.page.segs.push_back({a, b, 0.13, arc, {0, 0, 0}});
        const double x0 = from, n = static_cast<double>(name.size());
        p.page.texts.push_back({x0, foot - size, x0 + (0.8 * n - 0.2) * size, foot});
        for (std::size_t i = 0; i < name.size(); ++i) {
            const std::uint32_t key = p.next++;
            const double x = x0 + 0.8 * size * static_cast<double>(i);
            for (const plan_drawing::Polyline& line : plan_drawing::glyph(name[i]))
                for (std::size_t j = 1; j < line.size(); ++j)
                    p.page.segs.push_back({{x + line[j - 1].first * size, foot + (line[j - 1].second - 1) * size},
                                           {x + line[j].first * size, foot + (line[j].second - 1) * size},
                                           0.35,
                                           key,
                                           {0, 0, 0}});
        }
        return p;
    };
    // On an A3 sheet at 1:100 the outer walls of `passage`, and a corridor wall 19.5 cm thick along
    // y = 300 between them, drawn with the 0.18 pen as outlined pieces between two doors 85 cm wide,
    // each a leaf alone standing off its west jamb: the piece between the doors 1.02 m long, too
    // short to be a candidate. A partition 13 cm thick drawn before it as its outline ends on its
    // north face at x = 238, the cap of that end drawn over the face.
    auto capped_junction = [] {
        const double m = 72 / 0.0254 / 100, h = 0.0975 * m, q = 0.065 * m, r = 0.85 * m, n = 300 - h, s = 300 + h;
        Page p(1191, 842);
        p.page.scales = {100};
        for (const double x : {100.0, 700.0}) p.line(x - 8.5, 100, x - 8.5, 500).line(x + 8.5, 100, x + 8.5, 500);
        p.line(238 - q, 100, 238 - q, n, 0.18).line(238 + q, 100, 238 + q, n, 0.18);
        p.line(238 - q, 100, 238 + q, 100, 0.18).line(238 - q, n, 238 + q, n, 0.18);
        auto piece = [&](double x0, double x1) {
            p.line(x0, n, x1, n, 0.18).line(x0, s, x1, s, 0.18);
            if (x0 > 108.5) p.line(x0, n, x0, s, 0.18);
            if (x1 < 691.5) p.line(x1, n, x1, s, 0.18);
        };
        piece(108.5, 200), piece(200 + r, 252.89), piece(252.89 + r, 691.5);
        return p.line(200, n, 200, n - r, 0.25).line(252.89, n, 252.89, n - r, 0.25);
    };
    const std::vector<std::string> house_and_garden{"514,89-514,412 -", "60,89-60,412 -", "614,80-614,420 -",
                                                    "69,420-505,420 -", "69,80-505,80 -"};
    // The garden wall between piers standing out of it, and the house beside it.
    const std::vector<std::string> beside_house{
        "200,100-200,130 sia-daemmung", "200,130-200,182 -", "200,182-200,212 sia-daemmung", "200,212-200,264 -",
        "200,264-200,294 sia-daemmung", "200,294-200,347 -", "200,347-200,376 sia-daemmung", "289,104-289,266 -",
        "293,100-511,100 -", "293,270-511,270 -", "515,104-515,266 -"};
    struct Case {
        const char* name;
        Page page;
        std::vector<std::string> found;
    } cases[] = {
        {"a leaf alone, its tip free, in a partition at a thinner pen", leaf(partition()), with_door()},
        {"a leaf alone resting with its tip on the middle of a cupboard's side", cupboard(leaf(partition()), 283),
         with_door()},
        {"a leaf alone resting with its tip on a cupboard's side near its corner", cupboard(leaf(partition()), 295),
         with_door()},
        {"a leaf alone resting with its tip on the side of a cupboard drawn with its diagonals",
         cupboard(leaf(partition()), 283, true), with_door()},
        {"a leaf alone resting with its tip on the front of a cupboard of three sides whose back is the lower face "
         "of a partition 1.5 m off",
         leaf(partition()).pair(108.5, 691.5, 208.2, 6.8, 0.35).line(283, 211.6, 283, 245.6, 0.25)
             .line(283, 245.6, 317, 245.6, 0.25).line(317, 245.6, 317, 211.6, 0.25),
         with({"108,208-692,208 -"})},
        {"a leaf alone resting with its tip on the back of an open shelf of three strokes",
         leaf(partition()).line(283, 211.6, 283, 245.6, 0.25).line(283, 245.6, 317, 245.6, 0.25)
             .line(317, 245.6, 317, 211.6, 0.25),
         with_door()},
        {"a leaf alone resting with its tip on the cap of a 12 cm wall running on from it: the leaf, in line with "
         "the wall across the passage at its end, is also that passage's window as its lines count",
         leaf(partition())
             .line(296.6, 100, 296.6, 245.6).line(303.4, 100, 303.4, 245.6)
             .line(296.6, 245.6, 303.4, 245.6).line(296.6, 100, 303.4, 100),
         with({"300,100-300,246 -", "300,246-300,297 fenster"})},
        {"a leaf alone resting with its tip on the face of a partition 0.9 m off",
         leaf(partition()).pair(108.5, 691.5, 242.2, 6.8, 0.35), with({"108,242-692,242 -"})},
        {"a leaf alone a tenth longer than the gap, its tip free, shuts a tenth beyond the far jamb",
         leaf_of(partition(), 6.8, 56.2), with_door()},
        {"the arc alone of a leaf a tenth longer than a gap of 0.7 m in a 17.5 cm partition: its tip stands off the "
         "wall's face by more than 1.2 times the gap",
         arc_of(passage(50, 9.9, 39.7), 9.9, 43.7),
         {"100,100-100,500 -", "108,300-300,300 -", "300,300-340,300 sia-tuer-holz", "340,300-692,300 -",
          "700,100-700,500 -"}},
        {"a leaf alone resting with its tip on the face of a hatched partition 0.9 m off: a stroke of the hatch "
         "ending at the tip is the partition's, no box's side",
         hatched(leaf(partition()), 242.2), with({"108,242-692,242 sia-mauerwerk"})},
        {"the arc alone of a leaf resting with its tip on the face of a hatched partition 0.9 m off: the stroke of "
         "the hatch ending at the tip is the partition's, the arc still runs from a tip of its own",
         hatched(arc_of(partition(), 6.8, 51), 242.2), with({"108,242-692,242 sia-mauerwerk"})},
        {"at 1:100 a leaf alone resting on the face of a partition 0.7 m off: the faces of the leaf's partition, "
         "broken at the gap and closed there by jambs, are not joined across it by that face",
         leaf_of(passage(100, 3.4, 19.8), 3.4, 19.8).pair(108.5, 691.5, 276.8, 3.4, 0.35),
         {"100,100-100,500 -", "108,277-692,277 -", "108,300-300,300 -", "300,300-320,300 sia-tuer-holz",
          "320,300-692,300 -", "700,100-700,500 -"}},
        {"a leaf alone hinged at the jamb of a piece of the partition 17 cm long against the outer wall, too short "
         "to be found: the piece and the leaf cover the gap from the outer wall",
         turned(leaf_of(boxed(50, {0, 0, 0}, 6.8, 118.1, 166.3), 6.8, 33.7, 118.1, 0.5)),
         {"295,108-295,166 sia-tuer-holz", "295,166-295,692 -", "95,100-495,100 -", "95,700-495,700 -"}},
        {"at 1:100 a leaf alone in a 12 cm partition filled light grey and outlined, hinged at its long piece, "
         "shutting towards its piece 0.6 m long against the outer wall, whose outline pairs only into a piece and "
         "whose fill is found: an outline over a light fill is a solid wall as the fill is",
         leaf_of(boxed(100, {200, 200, 200}, 3.4, 125.5, 148.2), 3.4, 17, 148.2),
         {"100,100-100,500 -", "108,300-126,300 -", "126,300-148,300 sia-tuer-holz", "148,300-692,300 -",
          "700,100-700,500 -"}},
        {"at 1:100 a double door 0.8 m wide, each leaf drawn alone on from the jamb it is hinged at, the jambs "
         "running a little past the lower face: the two pair across the gap as the faces of a piece ending at the "
         "partition's face, no wall joining it there",
         leaf_of(leaf_of(passage(100, 3.4, 22.7, 300, 0.2), 3.4, 10.2, 300, 0.35), 3.4, 10.2, 322.7, 0.35),
         {"100,100-100,500 -", "108,300-300,300 -", "300,300-323,300 sia-tuer-holz", "323,300-692,300 -",
          "700,100-700,500 -"}},
        {"a window beside a plank floor whose first lines pair as a thin wall outside the window's band: that wall "
         "does not fill the window's gap",
         window_by_planks(),
         {"100,203-100,397 -", "103,200-220,200 -", "103,207-397,207 -", "103,400-397,400 -", "220,200-257,200 fenster",
          "257,200-397,200 -", "400,203-400,397 -"}},
        {"a window's line in the partition, from the jamb under the end of a wall stopping short of it to the "
         "window's far jamb, is no leaf in the passage beside that wall: it is hinged inside the partition",
         window_by_passage(),
         {"100,100-100,500 -", "108,300-503,300 -", "500,100-500,250 -", "503,300-552,300 fenster",
          "552,300-692,300 -", "700,100-700,500 -"}},
        {"the side of a cupboard standing at the jamb is no leaf: the cupboard's next side meets its tip",
         partition()
             .line(300, 296.6, 300, 245.6, 0.25)
             .line(300, 245.6, 334, 245.6, 0.25)
             .line(334, 245.6, 334, 296.6, 0.25),
         partition_walls},
        {"the side of a shelf 0.4 m by 0.9 m drawn with its diagonals, standing on the partition's face at the "
         "jamb, is no leaf: the shelf's sides and diagonals join it at both ends",
         cupboard(partition(), 300, true, 296.6, 24, 51), partition_walls},
        {"a leaf whose tip meets a line running on to the wall, a worktop's edge, is none",
         leaf(partition()).line(300, 245.6, 500, 245.6, 0.25).line(500, 245.6, 500, 296.6, 0.25), partition_walls},
        {"a garden wall with three piers 50 cm long as wide as it, filled over its outline, is one wall: it is no "
         "scale bar, its piers are no cells alternating with empty ones, nor walls of their own",
         garden(3, 0.25), house_and_garden},
        {"a garden wall with four piers as wide as it", garden(4, 0.25), house_and_garden},
        {"a garden wall with three piers 27 cm wide, standing out of it by 1 cm", garden(3, 0.27), house_and_garden},
        {"a garden wall with four piers 27 cm wide", garden(4, 0.27), house_and_garden},
        {"a garden wall with three piers 30 cm wide, standing out of it by 2.5 cm", garden(3, 0.3), house_and_garden},
        {"a garden wall with three piers 50 cm square, standing out of it on both sides", garden(3, 0.5), house_and_garden},
        {"a garden wall with four piers 50 cm square", garden(4, 0.5), house_and_garden},
        {"a garden wall with four flush piers 50 cm long every metre, as long as the empty cells between them: "
         "its outline is drawn with the walls' pen, a scale bar's frame with a finer one",
         garden(4, 0.25, 0.5, 1), house_and_garden},
        {"a garden wall with six flush piers 50 cm long every metre", garden(6, 0.25, 0.5, 1), house_and_garden},
        {"a garden wall with three flush piers 1 m long every 2 m", garden(3, 0.25, 1, 2), house_and_garden},
        {"a garden wall with six flush piers 50 cm long every 1.1 m, the first and last at its ends",
         garden(6, 0.25, 0.5, 1.1), house_and_garden},
        {"a garden wall outlined with a finer pen than the house's walls, holding five flush piers 50 cm long "
         "every metre",
         garden(5, 0.25, 0.5, 1, 0.25), house_and_garden},
        {"the same holding three flush piers 40 cm long every 2 m", garden(3, 0.25, 0.4, 2, 0.25), house_and_garden},
        {"the same with five piers, drawn with the 0.35 pen",
         garden(5, 0.25, 0.5, 1, 0.35), house_and_garden},
        {"a scale bar under the house is no wall", scale_bar(false), house},
        {"a piece of a partition 65 cm long between the outer wall and a door, a stroke of its hatch paired with "
         "one of the outer wall's across the room's corner: the piece stays, the pair drawn finer holds none of "
         "it, and the door's leaf 1.02 m long hinged at the far jamb fills the gap",
         leaf_of(hatched_corner(0.65, 0.11, 1.2), 0.11 * 72 / 0.0254 / 100, 1.02 * 72 / 0.0254 / 100,
                 108.5 + 1.85 * 72 / 0.0254 / 100),
         {"100,100-100,500 -", "108,300-127,300 -", "127,300-161,300 sia-tuer-holz", "161,300-692,300 -",
          "700,100-700,500 -"}},
        {"the same with a piece 90 cm long of a partition 16 cm thick and an empty gap of 75 cm: the piece's "
         "faces are no window's lines across the gap and the piece",
         hatched_corner(0.9, 0.16, 0.75), {"100,100-100,500 -", "108,300-134,300 -", "155,300-692,300 -", "700,100-700,500 -"}},
        {"a scale bar under the house with its first metre in halves is no wall", scale_bar(true), house},
        {"a scale bar drawn with the walls' pen, its figures above it, is no wall", scale_bar(false, 0.5, true), house},
        {"a scale bar under a house whose walls are thick strokes is no wall", stroked(scale_bar(false)),
         {"514,80-514,420 -", "60,420-514,420 -", "60,80-514,80 -", "60,80-60,420 -"}},
        {"the same with its first metre in halves", scale_bar(true, 0.5, true), house},
        {"a garden wall of three flush piers 50 cm long every metre, filled over its outline from end to end, "
         "beside a house whose filled walls are outlined with the same pen: no scale bar, whose frame is finer "
         "than that outline, and a wall though thinner pairs join the walls there: its piers fill its band",
         flush(filled(house_alone()), 3, 0.5, 1, 0, false, false),
         {"51,420-522,420 -", "51,80-522,80 -", "514,89-514,412 -", "60,89-60,412 -", "614,80-614,222 -"}},
        {"a garden wall drawn as its two faces with three flush piers 90 cm long every 3.19 m outlined over them, "
         "beside the house of two faces, the page turned by half a turn: a face pairs with the other face along "
         "all of it before a pier's outline drawn over it, offsets that differ by their rounding alone as near",
         turn(turn(flush(house_alone(), 3, 0.9, 3.19, 0, true, true, 0.205))),
         {"229,102-229,515 sia-daemmung", "328,183-328,506 -", "337,175-773,175 -", "337,515-773,515 -",
          "782,183-782,506 -"}},
        {"a garden wall 15 cm thick between piers 25 cm wide standing out of it, all one outline: its faces between "
         "two piers are no window's lines of the piers, the wall no part of an opening, and it fills the opening",
         standing_out(),
         {"200,100-200,130 sia-daemmung", "200,130-200,182 -", "200,182-200,212 sia-daemmung", "200,212-200,264 -",
          "200,264-200,294 sia-daemmung", "200,294-200,347 -", "200,347-200,376 sia-daemmung"}},
        {"a garden wall of five flush piers 50 cm long every metre, its body filled dark grey and outlined with a "
         "finer pen than the house's walls: no scale bar, whose cells between its blocks are empty",
         flush(house_alone(), 5, 0.5, 1, 0, false, false, 0.25, 0.25, true),
         {"514,89-514,412 -", "60,89-60,412 -", "614,80-614,335 -", "69,420-505,420 -", "69,80-505,80 -"}},
        {"a garden wall drawn as its two faces with a finer pen than the house's walls, holding three flush piers "
         "50 cm long every metre filled black: no scale bar, whose frame is closed at its ends, and a wall",
         flush(house_alone(), 3, 0.5, 1, 0, true, false, 0.25, 0.25),
         {"514,89-514,412 -", "60,89-60,412 -", "614,80-614,222 -", "69,420-505,420 -", "69,80-505,80 -"}},
        {"the same holding three flush piers 50 cm long every 1.75 m outlined over its faces",
         flush(house_alone(), 3, 0.5, 1.75, 0.5, true, true, 0.25, 0.25),
         {"514,89-514,412 -", "60,89-60,412 -", "614,80-614,363 sia-daemmung", "69,420-505,420 -", "69,80-505,80 -"}},
        {"the same drawn with the 0.35 pen beside a house of walls filled dark grey",
         flush(filled(house_alone()), 3, 0.5, 1.75, 0.5, true, true, 0.25, 0.35),
         {"51,420-522,420 -", "51,80-522,80 -", "514,89-514,412 -", "60,89-60,412 -", "614,80-614,363 sia-daemmung"}},
        {"a garden wall between piers standing out of it, all one outline drawn with a finer pen than the house's "
         "walls beside it: the stretches between the piers and the piers",
         standing_out(0.25, false, true), beside_house},
        {"the same with its piers filled black: the stretches between them too", standing_out(0.25, true, true),
         beside_house},
        {"a scale bar in a box with its first metre in halves and its figures drawn as line work: the frame's "
         "lines pair outwards with the box's, the figures' strokes pair beside it",
         boxed_bar(), house},
        {"a sofa in a room, its outline and its seat's drawn with a pen as heavy as a partition's, is no wall: "
         "pairs touching only one another, walls beyond them on all sides",
         sofa(house_alone()), house},
        {"a bed in a room, drawn with a finer pen than the walls, is no wall: the pairs between its outline and its "
         "pillow's touch only one another, walls beyond them on all sides",
         bedroom(false), {"196,200-196,313 -", "200,196-342,196 -", "200,318-342,318 -", "346,200-346,313 -"}},
        {"the same bed in a room of walls filled dark grey", bedroom(true),
         {"191,196-350,196 -", "191,318-350,318 -", "196,200-196,313 -", "346,200-346,313 -"}},
        {"a yard hatched stroke by stroke beside a house of walls filled black is no wall: each hatch stroke "
         "pairs with the next as a thin wall's faces do, in a run of them at one pitch, and their pen is no "
         "wall's though they draw more than the house",
         hatched_yard(), {"505,97-505,403 -", "60,412-514,412 -", "60,89-514,89 -", "69,97-69,403 -"}},
        {"two built-in cupboards side by side against a wall are no double wall: boxes, not shells",
         cupboards(), {"200,152-200,318 -", "202,150-424,150 -", "202,320-424,320 -", "427,152-427,318 -"}},
        {"a quarter circle across a gap of 3 t is one door spanning it, found from both walls and kept once", swing,
         {"100,200-300,200 -", "300,200-318,200 sia-tuer-holz", "318,200-500,200 -"}},
        {"a short piece between two windows touching no wall stays, a piece of an outer wall lost before",
         facade(0), {"100,100-250,100 -", "250,100-275,100 fenster", "275,100-305,100 -", "305,100-330,100 fenster",
                     "330,100-500,100 -"}},
        {"a corridor wall drawn finer than the outer walls, open for a door whose arc is drawn by its control "
         "points, the room's name beside the arc, all turned by a quarter: a letter's foot, the name written down "
         "the page, pairs with the arc's first stroke, which is no wall's face, and the door joins the wall's pieces",
         turn(named_room("ABSTELL", 301.9, 0.8)),
         {"342,100-742,100 -", "342,700-742,700 -", "542,108-542,300 -", "542,300-542,324 sia-tuer-holz",
          "542,324-542,692 -"}},
        {"the same with the crossbar of a letter in the middle of its box pairing with the arc's first stroke: the "
         "pair reaches out of the letter",
         turn(named_room("WARTE", 300.46, 0.75)),
         {"342,100-742,100 -", "342,700-742,700 -", "542,108-542,300 -", "542,300-542,324 sia-tuer-holz",
          "542,324-542,692 -"}},
        {"a piece of a corridor wall between two doors, a partition ending on its face with that end's cap drawn "
         "over the face before it: the face, running along all of the other one, pairs with it, the cap lying on "
         "it does not, and the piece joins the walls across the doors",
         capped_junction(),
         {"100,100-100,500 -", "108,300-200,300 -", "200,300-224,300 sia-tuer-holz", "224,300-253,300 -",
          "238,100-238,297 -", "253,300-277,300 sia-tuer-holz", "277,300-692,300 -", "700,100-700,500 -"}},
        {"a short aslant piece between two windows in an aslant wall stays, a piece of a wall lost before",
         facade(45), {"100,100-206,206 -", "206,206-224,224 fenster", "224,224-245,245 -", "245,245-263,263 fenster",
                      "263,263-383,383 -"}},
    };
    for (const Case& c : cases) EXPECT_EQ(rows(vw::detect(c.page.page)), c.found) << c.name;
}

TEST(VecDetect, NothingOutsideTheBuildingIsAWall) {
    // Walls as outline pairs 8 thick along a polyline of corners (a closed outline when the last
    // corner is the first).
    auto outline = [](Page& p, const std::vector<Point>& corners) {
        for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
            const Point a = corners[i], b = corners[i + 1];
            if (a.y == b.y) p.line(a.x, a.y - 4, b.x, b.y - 4).line(a.x, a.y + 4, b.x, b.y + 4);
            else p.line(a.x - 4, a.y, b.x - 4, b.y).line(a.x + 4, a.y, b.x + 4, b.y);
        }
    };
    // A flat of two rooms with a gap in its south wall; on the sheet around it two tiers of a
    // dimension chain 12 apart far below it and two near it to the east, their extension lines
    // running through both tiers, a frame of two lines 6 apart along the page's edges and title
    // block rows 14 apart in its corner.
    auto sheet = [&](bool l_shaped) {
        Page p;
        if (l_shaped)  // the north-east corner left out: a notch from (400, 150) to (500, 250)
            outline(p, {{200, 150}, {400, 150}, {400, 250}, {500, 250}, {500, 350}, {330, 350}});
        else
            outline(p, {{200, 150}, {500, 150}, {500, 350}, {330, 350}});
        outline(p, {{290, 350}, {200, 350}, {200, 150}});
        outline(p, {{350, 150}, {350, 350}});
        p.line(200, 400, 500, 400, 0.25).line(200, 412, 500, 412, 0.25);
        p.line(520, 150, 520, 350, 0.25).line(532, 150, 532, 350, 0.25);
        for (const double y : {150.0, 250.0, 350.0}) p.line(506, y, 535, y, 0.18);
        outline(p, {{23, 23}, {819, 23}, {819, 572}, {23, 572}, {23, 23}});
        p.line(600, 530, 800, 530, 0.25).line(600, 544, 800, 544, 0.25);
        return p;
    };
    const std::vector<std::string> flat{"200,150-200,350 -", "200,150-500,150 -", "200,350-290,350 -",
                                        "330,350-500,350 -", "350,150-350,350 -", "500,150-500,350 -"};
    EXPECT_EQ(rows(vw::detect(sheet(false).page)), flat);
    // A graphic scale bar under the chains: black blocks 7 high in a frame drawn as one outline, 30
    // long (candidates) or with the first divided in halves (a piece too short to be one); the same
    // beside the flat, its frame's end on the west wall's face, stands in the building.
    auto scale_bar = [](Page p, double x, double y, bool halves) {
        using Blocks = std::vector<std::pair<double, double>>;
        for (const auto& [s0, s1] : halves ? Blocks{{0, 15}, {30, 60}, {90, 120}} : Blocks{{0, 30}, {60, 90}, {120, 150}})
            p.rect(x + s0, y, x + s1, y + 7, {0, 0, 0});
        return p.line(x, y, x + 150, y, 0.25).line(x + 150, y, x + 150, y + 7, 0.25).line(x + 150, y + 7, x, y + 7, 0.25)
            .line(x, y + 7, x, y, 0.25);
    };
    for (const bool halves : {false, true}) {
        EXPECT_EQ(rows(vw::detect(scale_bar(sheet(false), 200, 430, halves).page)), flat) << halves;
        EXPECT_GT(rows(vw::detect(scale_bar(sheet(false), 46, 280, halves).page)).size(), flat.size()) << halves;
    }
    // A flat that fills the sheet is no frame: a frame has no walls inside it joined to it.
    Page full;
    outline(full, {{40, 40}, {800, 40}, {800, 555}, {40, 555}, {40, 40}});
    outline(full, {{420, 40}, {420, 555}});
    EXPECT_EQ(vw::detect(full.page).size(), 5u);
    // An L-shaped flat: a wall standing free in a room is inside.
    Page l = sheet(true);
    l.line(240, 296, 320, 296).line(240, 304, 320, 304);
    EXPECT_EQ(rows(vw::detect(l.page)),
              (std::vector<std::string>{"200,150-200,350 -", "200,150-400,150 -", "200,350-290,350 -",
                                        "240,300-320,300 -", "330,350-500,350 -",
                                        "350,150-350,350 -", "400,150-400,250 -", "400,250-500,250 -",
                                        "500,250-500,350 -"}));
}

TEST(VecDetect, WhatLiesInAGapIsTheOpening) {
    // Two pieces of a wall 9 thick along y = 200 with a gap from 300 to 300 + gap, closed by
    // jambs, and in the gap three thin lines (a window, with or without the extension lines of a
    // dimension from 4.5 off the wall at its jambs), two thin panels from both jambs (a sliding
    // door) or nothing.
    enum class In { Nothing, Window, Dimensioned, Panels, ShortPanels };
    auto wall = [](double gap, In in) {
        Page p;
        const double e = 300 + gap;
        p.pair(100, 300, 200, 9).pair(e, 500, 200, 9);
        p.line(300, 195.5, 300, 204.5).line(e, 195.5, e, 204.5);
        if (in == In::Window || in == In::Dimensioned)
            for (const double y : {197.0, 200.0, 203.0}) p.line(300, y, e, y, 0.25);
        if (in == In::Dimensioned) p.line(300, 209, 300, 260, 0.18).line(e, 209, e, 260, 0.18);
        if (in == In::Panels || in == In::ShortPanels) {
            // Short panels leave a fifth of the gap open at its end (a stub closes it there).
            const double l = gap * 0.55, end = in == In::Panels ? e : e - gap * 0.2;
            for (const auto& [x0, y0] : {std::pair{300.0, 197.0}, std::pair{end - l, 200.0}}) {
                const std::uint32_t key = p.next++;
                for (const auto& [a, b] : std::vector<std::pair<Point, Point>>{{{x0, y0}, {x0 + l, y0}},
                                                                               {{x0 + l, y0}, {x0 + l, y0 + 3}},
                                                                               {{x0 + l, y0 + 3}, {x0, y0 + 3}},
                                                                               {{x0, y0 + 3}, {x0, y0}}})
                    p.page.segs.push_back({a, b, 0.25, key, {0, 0, 0}});
            }
        }
        return p;
    };
    struct Case {
        const char* name;
        double gap;
        In in;
        std::optional<std::string> opening;
    } cases[] = {
        {"three lines across a gap of 40", 40, In::Window, "fenster"},
        {"three lines across a gap of 20, no longer than the jambs twice", 20, In::Window, "fenster"},
        {"three lines and extension lines at the jambs", 40, In::Dimensioned, "fenster"},
        {"two panels from both jambs", 40, In::Panels, "sia-tuer-holz"},
        {"two panels leaving the gap's end open", 40, In::ShortPanels, "sia-tuer-holz"},
        {"jambs only", 20, In::Nothing, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Candidate> openings;
        for (const Candidate& k : vw::detect(wall(c.gap, c.in).page)) {
            if (k.wall_type) {
                openings.push_back(k);
                continue;
            }
            EXPECT_FALSE(std::max(k.a.x, k.b.x) > 301 && std::min(k.a.x, k.b.x) < 299 + c.gap)
                << c.name << ": a wall in the gap from " << k.a.x << " to " << k.b.x;
        }
        ASSERT_EQ(openings.size(), c.opening ? 1u : 0u) << c.name;
        if (c.opening) {
            EXPECT_EQ(openings[0].wall_type, c.opening) << c.name;
        }
    }
}

TEST(VecDetect, FurnitureIsDrawnWithAThinnerPen) {
    // A room of walls 4 thick drawn with a pen of 0.5; a wardrobe against its north wall drawn
    // with 0.25 (its outline and middle line 12 apart), a line of the terrace 1.6 outside the
    // wall, nearer to its face than the wall's other face, and a bed along the south wall whose
    // edges lie 1 before the wall's face and 7 behind its other face.
    Page p;
    p.pair(100, 400, 100, 4).pair(100, 400, 300, 4);
    p.line(98, 100, 98, 300).line(102, 100, 102, 300).line(398, 100, 398, 300).line(402, 100, 402, 300);
    p.line(150, 102.4, 300, 102.4, 0.25).line(150, 126.4, 300, 126.4, 0.25).line(150, 114.4, 300, 114.4, 0.25);
    p.line(150, 96.4, 300, 96.4, 0.25);
    p.line(110, 297, 390, 297, 0.25).line(110, 309, 390, 309, 0.25);
    const auto walls = vw::detect(p.page);
    ASSERT_EQ(walls.size(), 4u);
    for (const Candidate& w : walls) EXPECT_DOUBLE_EQ(w.feature.thickness, 4) << w.a.x << ", " << w.a.y;
}

TEST(VecDetect, GapsBetweenWallsBecomeDoorsAndWindows) {
    // Two collinear walls 6 thick along y = 200 with a gap from 300 to 300 + gap.
    auto walls = [](double gap) {
        Page p;
        p.pair(100, 300, 200, 6).pair(300 + gap, 500, 200, 6);
        return p;
    };
    // The same filled dark: the one by a fill alone, the other outlined and filled as one with a
    // crossing wall at its end.
    auto filled_walls = [](double gap) {
        Page p;
        p.rect(100, 197, 300, 203, kGrey).pair(300 + gap, 500, 200, 6);
        p.fill({{300 + gap, 197}, {500, 197}, {500, 100}, {506, 100}, {506, 203}, {300 + gap, 203}}, kGrey);
        return p;
    };
    auto swing = [](Page p, double gap) {  // leaf and arc above the gap
        p.line(300, 197, 300, 197 - gap, 0.25).line(300, 197 - gap, 300 + gap * 0.55, 197 - gap, 0.25);
        p.line(300 + gap * 0.55, 197 - gap, 300 + gap, 197 - gap * 0.55, 0.25);
        p.line(300 + gap, 197 - gap * 0.55, 300 + gap, 197, 0.25);
        return p;
    };
    auto scaled = [](Page p, std::uint32_t n) {
        p.page.scales = {n};
        return p;
    };
    struct Case {
        const char* name;
        Page page;
        std::optional<std::string> opening;
    } cases[] = {
        {"a door swing across a gap of 3 t", swing(walls(18), 18), "sia-tuer-holz"},
        {"the same without a swing", walls(18), std::nullopt},
        {"a gap shorter than 1.5 t", swing(walls(8), 8), std::nullopt},
        {"a gap longer than 5 % of the diagonal", swing(walls(60), 60), std::nullopt},
        {"the same on a sheet at 1:50, where it is 1.06 m wide", scaled(swing(walls(60), 60), 50), "sia-tuer-holz"},
        {"a thin line along 80 % of the gap", walls(30).line(303, 200, 327, 200, 0.25), "fenster"},
        {"thin lines along half of the gap", walls(30).line(310, 199.5, 325, 199.5, 0.25), std::nullopt},
        {"a door swing between a filled wall and one found by its outline, filled with another wall",
         swing(filled_walls(18), 18), "sia-tuer-holz"},
    };
    for (const Case& c : cases) {
        const auto found = vw::detect(c.page.page);
        std::vector<Candidate> openings;
        for (const Candidate& k : found)
            if (k.wall_type) openings.push_back(k);
        ASSERT_EQ(openings.size(), c.opening ? 1u : 0u) << c.name;
        if (!c.opening) continue;
        EXPECT_EQ(openings[0].wall_type, c.opening) << c.name;
        EXPECT_NEAR(std::min(openings[0].a.x, openings[0].b.x), 300, 1e-9) << c.name;
        EXPECT_NEAR(openings[0].a.y, 200, 1e-9) << c.name;
    }
    // A door swing in the gap of a glass wall (here two thin strokes) makes a glass door.
    Candidate left, right;
    left.a = {100, 200}, left.b = {300, 200}, right.a = {318, 200}, right.b = {500, 200};
    for (Candidate* c : {&left, &right})
        c->feature.source = 3, c->feature.thickness = 0.5, c->material = razad_shared::model::WallMaterial::Glass;
    const auto doors = vw::bridge_doors({left, right}, swing(Page(), 18).page);
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_EQ(doors[0].wall_type, "sia-tuer-glas");
    EXPECT_EQ(doors[0].material, razad_shared::model::WallMaterial::Glass);
}

// A pier between two windows is one wall: the jambs of the windows at its ends pair across it as the
// faces of a wall as thick as the pier is long, which ends the windows' gaps as a crossing wall
// does, but no wall of its own once the windows are found.
TEST(VecDetect, APierBetweenTwoWindowsIsOneWall) {
    // A wall 8 thick along y = 200: pieces drawn as pairs from 100 to 250 and from 331 to 500,
    // windows from 250 to 280 and from 301 to 331 (three thin lines, a jamb line across the band at
    // each end), the pier between them filled black.
    Page p;
    p.pair(100, 250, 200, 8).pair(331, 500, 200, 8).rect(280, 196, 301, 204, {0, 0, 0});
    for (const auto& [x0, x1] : {std::pair{250.0, 280.0}, {301.0, 331.0}}) {
        for (const double y : {197.0, 200.0, 203.0}) p.line(x0, y, x1, y, 0.25);
        p.line(x0, 196, x0, 204, 0.25).line(x1, 196, x1, 204, 0.25);
    }
    EXPECT_EQ(rows(vw::detect(p.page)),
              (std::vector<std::string>{"100,200-250,200 -", "250,200-280,200 fenster", "280,200-301,200 -",
                                        "301,200-331,200 fenster", "331,200-500,200 -"}));
}

// A hinged door is its leaf and its arc, or either drawn alone: a leaf standing out from a hinge on
// a face of the wall, an arc around the hinge from the open leaf's tip back to the face, together
// covering most of the gap. A wall 6 thick along y = 200 ends at x = 300; a crossing wall's face
// lies at x = 300 + gap (1:100: 70 units are 2.5 m). What only looks like part of a door is none: the
// side of a box of furniture meets the box's next side at its tip, the letters of a room's name and
// a basin run around no hinge.
TEST(VecDetect, AHingedDoorIsItsLeafItsArcOrBoth) {
    auto plan = [](double gap) {
        Page p;
        p.page.scales = {100};
        p.pair(100, 300, 200, 6);
        const double x = 300 + gap;
        p.line(x, 120, x, 280).line(x + 6, 120, x + 6, 280);
        return p;
    };
    // A leaf of length r hinged on the upper face at x.
    auto leaf = [](Page p, double x, double r) { return p.line(x, 197, x, 197 - r, 0.25); };
    // Its arc from the open leaf's tip to x + dir r on the face: eight strokes, or the three strokes
    // of the control polygon a drawn curve gives.
    auto arc = [](Page p, double x, double r, double dir) {
        const std::uint32_t key = p.next++;
        for (int k = 0; k < 8; ++k) {
            const double a0 = k * 3.14159265 / 16, a1 = (k + 1) * 3.14159265 / 16;
            p.page.segs.push_back({{x + dir * r * std::sin(a0), 197 - r * std::cos(a0)},
                                   {x + dir * r * std::sin(a1), 197 - r * std::cos(a1)}, 0.25, key, {0, 0, 0}});
        }
        return p;
    };
    auto curve = [](Page p, double x, double r, double dir) {
        const std::uint32_t key = p.next++;
        const double c = 0.5523 * r;
        const Point pts[] = {{x, 197 - r}, {x + dir * c, 197 - r}, {x + dir * r, 197 - c}, {x + dir * r, 197}};
        for (int k = 0; k < 3; ++k) p.page.segs.push_back({pts[k], pts[k + 1], 0.25, key, {0, 0, 0}});
        return p;
    };
    auto swing = [&](Page p, double x, double r, double dir) { return arc(leaf(std::move(p), x, r), x, r, dir); };
    // A box of furniture w × h with its corner at x on the wall's face, above the wall.
    auto box = [](Page p, double x, double w, double h) {
        return p.line(x, 197, x + w, 197, 0.25)
            .line(x + w, 197, x + w, 197 - h, 0.25)
            .line(x + w, 197 - h, x, 197 - h, 0.25)
            .line(x, 197 - h, x, 197, 0.25);
    };
    // The letters of a room's name over the gap, boxes 4 × 8 two apart, each a path, with their
    // middles `at` above the wall's face; a basin there, a circle of radius 8 in 16 strokes.
    auto name = [](Page p, double at) {
        for (int k = 0; k < 5; ++k) {
            const double x = 296 + 6 * k, y = 197 - at - 4;
            const std::uint32_t key = p.next++;
            const Point c[] = {{x, y}, {x + 4, y}, {x + 4, y + 8}, {x, y + 8}};
            for (int e = 0; e < 4; ++e) p.page.segs.push_back({c[e], c[(e + 1) % 4], 0.25, key, {0, 0, 0}});
        }
        return p;
    };
    auto basin = [](Page p, double at) {
        const std::uint32_t key = p.next++;
        for (int k = 0; k < 16; ++k) {
            const double a0 = k * 3.14159265 / 8, a1 = (k + 1) * 3.14159265 / 8;
            p.page.segs.push_back({{312 + 8 * std::cos(a0), 197 - at + 8 * std::sin(a0)},
                                   {312 + 8 * std::cos(a1), 197 - at + 8 * std::sin(a1)}, 0.25, key, {0, 0, 0}});
        }
        return p;
    };
    struct Case {
        const char* name;
        Page page;
        bool door;
    } cases[] = {
        {"a leaf and its arc as wide as the gap", swing(plan(25), 300, 25, 1), true},
        {"the same hinged at the far jamb", swing(plan(25), 325, 25, -1), true},
        {"beside a piece too short to be found", swing(plan(28), 325, 25, -1), true},
        {"both leaves of a double door", swing(swing(plan(30), 300, 15, 1), 330, 15, -1), true},
        {"one leaf of a double door", swing(plan(30), 300, 15, 1), false},
        {"a leaf without its arc", plan(25).line(300, 197, 300, 172, 0.25), true},
        {"furniture at the wall's end before a gap of 2.5 m", box(plan(70), 300, 40, 30), false},
        {"a door 0.9 m wide in a gap of 2.5 m", swing(plan(70), 300, 25, 1), false},
        {"its leaf alone hinged at the far jamb, resting on the crossing wall's face", leaf(plan(25), 325, 25), true},
        {"its leaf alone beside a piece too short to be found", leaf(plan(28), 325, 25), true},
        {"both leaves of a double door alone", leaf(leaf(plan(30), 300, 15), 330, 15), true},
        {"one leaf of a double door alone", leaf(plan(30), 300, 15), false},
        {"its arc alone", arc(plan(25), 300, 25, 1), true},
        {"its arc alone as a curve, hinged at the far jamb", curve(plan(25), 325, 25, -1), true},
        {"its arc alone beside a piece too short to be found", arc(plan(28), 325, 25, -1), true},
        {"both arcs of a double door alone, as curves meeting where they shut",
         curve(curve(plan(30), 300, 15, 1), 330, 15, -1), true},
        {"its arc alone in a gap of 2.5 m", arc(plan(70), 300, 25, 1), false},
        {"the side of a box of furniture at the jamb, as long as the gap", box(plan(25), 300, 40, 25), false},
        {"the letters of a room's name over the gap", name(plan(25), 24), false},
        {"a basin over the gap", basin(plan(25), 14), false},
    };
    for (const Case& c : cases) {
        int doors = 0;
        for (const Candidate& k : vw::detect(c.page.page)) doors += k.wall_type == "sia-tuer-holz";
        EXPECT_EQ(doors, c.door ? 1 : 0) << c.name;
    }
}

// An arc drawn without its leaf is followed from its tip through the strokes' ends, looked up by
// their place, wherever the drawing lies: beyond 2^53 a coordinate has no room for the steps
// between neighbouring places, and the look-up ends there as it does near the origin. Two walls 6
// thick along y = 200 end at x0 and begin again 2,560 further on; a quarter circle of eight
// strokes runs from above the hinge at x0 down to the face at the far jamb (far out, its points
// lie on a raster of 256 along x, within a twentieth of the radius).
TEST(VecDetect, AnArcAloneIsFollowedWhereverItLies) {
    auto wall = [](double x0, double x1) {
        Candidate c;
        c.a = {x0, 200}, c.b = {x1, 200};
        c.feature.thickness = 6, c.feature.source = 1, c.feature.line_width = 0.5;
        return c;
    };
    for (const double x0 : {1000.0, 0x1p60, -0x1p60}) {
        SCOPED_TRACE(x0);
        Page p(100000, 1000);
        for (int k = 0; k < 8; ++k) {
            const double a0 = k * 3.14159265 / 16, a1 = (k + 1) * 3.14159265 / 16;
            p.line(x0 + 2560 * std::sin(a0), 197 - 2560 * std::cos(a0), x0 + 2560 * std::sin(a1),
                   197 - 2560 * std::cos(a1), 0.25);
        }
        const auto doors = vw::bridge_doors({wall(x0 - 25600, x0), wall(x0 + 2560, x0 + 25600)}, p.page);
        ASSERT_EQ(doors.size(), 1u);
        EXPECT_EQ(doors[0].wall_type, "sia-tuer-holz");
        EXPECT_EQ(doors[0].a, (Point{x0, 200}));
        EXPECT_EQ(doors[0].b, (Point{x0 + 2560, 200}));
    }
}

// The face of a wall is no window's line: a gap along which a wall at least as thick runs is no
// opening (the lines of windows drawn on a wall's faces pair into walls half as thick on both sides
// of the wall piece between them), and the face of a wall running beside a gap, off its line, lies
// outside the gap (a fixture as deep as a wall beside a partition has no window at its end). Each
// face makes a window between the pieces without its wall, none with it.
TEST(VecDetect, AWallsFaceIsNoWindowsLine) {
    auto wall = [](double x0, double x1, double y, double thickness) {
        Candidate c;
        c.a = {x0, y}, c.b = {x1, y};
        c.feature.thickness = thickness, c.feature.source = 1, c.feature.line_width = 0.5;
        return c;
    };
    struct Case {
        const char* name;
        Page faces;
        std::vector<Candidate> pieces;
        Candidate wall;
    } cases[] = {
        // The windows' lines on the upper face and middle of a wall 10 thick along y = 200 (faces
        // 195 and 205) from 160 to 190, on either side of it.
        {"a wall along the gap", Page().line(160, 195, 190, 195).line(160, 205, 190, 205),
         {wall(100, 160, 197.5, 5), wall(190, 250, 197.5, 5)}, wall(160, 190, 200, 10)},
        // Two pieces 12 thick along y = 200 with a gap from 200 to 240, a wall 4 thick along
        // y = 208.5 beside them, its upper face 6.5 off their line.
        {"a wall beside the gap", Page().line(100, 206.5, 340, 206.5).line(100, 210.5, 340, 210.5),
         {wall(100, 200, 200, 12), wall(240, 340, 200, 12)}, wall(100, 340, 208.5, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vw::bridge_doors(c.pieces, c.faces.page).size(), 1u) << c.name;
        std::vector<Candidate> with_wall = c.pieces;
        with_wall.push_back(c.wall);
        EXPECT_TRUE(vw::bridge_doors(with_wall, c.faces.page).empty()) << c.name;
    }
}

TEST(VecDetect, ScaleSuggestionAndExampleMatching) {
    struct Case {
        std::vector<std::uint32_t> scales;
        double width;
        std::optional<vw::ScaleSuggestion> expected;
    } cases[] = {
        {{100, 100, 50}, 842, vw::ScaleSuggestion{100, 100 * 842 / 72.0 * 0.0254}},
        {{50, 100}, 842, vw::ScaleSuggestion{100, 100 * 842 / 72.0 * 0.0254}},
        {{50, 50, 100}, 842, vw::ScaleSuggestion{50, 50 * 842 / 72.0 * 0.0254}},
        {{}, 842, std::nullopt},
    };
    for (const Case& c : cases) {
        VecPage page;
        page.scales = c.scales;
        page.width = c.width;
        EXPECT_EQ(vw::scale_suggestion(page), c.expected);
    }
    VecPage a3;
    a3.scales = {100};
    a3.width = 1190.55;
    EXPECT_NEAR(vw::scale_suggestion(a3)->width_m, 42.0, 0.001);

    vw::Feature solid{0, 10, {0, 0, 0}, Hatch::Solid, 2, true};
    vw::Feature other = solid;
    other.source = 1, other.line_width = 0.5;
    EXPECT_FALSE(vw::matches(other, {}));
    EXPECT_TRUE(vw::matches(other, {solid}));
    other.thickness = 11.6;
    EXPECT_FALSE(vw::matches(other, {solid}));
    vw::Feature pair{0.5, 10, {0, 0, 0}, Hatch::None, 1, false};
    vw::Feature wider = pair;
    wider.line_width = 0.7;
    EXPECT_FALSE(vw::matches(wider, {pair}));
    Candidate c;
    c.feature = pair;
    EXPECT_EQ(vw::similar({c, c}, {solid, pair}).size(), 2u);
}

namespace {

// A page of random CAD line work: walls as hatched, filled or empty outline pairs in all
// directions, thick strokes, filled shapes, furniture, stroked letters and text boxes, and a few
// walls drawn on top of each other.
VecPage random_page(unsigned seed, int walls) {
    std::mt19937 rng(seed);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    Page p(1190, 842);
    for (int k = 0; k < walls; ++k) {
        const double x = u(50, 1100), y = u(50, 780), len = u(20, 300), t = u(1, 20);
        const double dir = rng() % 3 == 0 ? u(0, 3.14159) : (rng() % 2) * 1.5707963;
        const double ux = std::cos(dir), uy = std::sin(dir), nx = -uy * t / 2, ny = ux * t / 2;
        const double x2 = x + ux * len, y2 = y + uy * len;
        switch (rng() % 6) {
            case 0: p.line(x, y, x2, y2, u(1.4, 8)); break;
            case 1: p.fill({{x + nx, y + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x - nx, y - ny}}, {0, 150, 70}); break;
            default: {
                p.line(x + nx, y + ny, x2 + nx, y2 + ny).line(x - nx, y - ny, x2 - nx, y2 - ny);
                if (rng() % 2) p.fill({{x + nx, y + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x - nx, y - ny}}, kGrey);
                for (double s = 2; s + t < len && rng() % 3; s += 4)
                    p.line(x + ux * s + nx, y + uy * s + ny, x + ux * (s + t) - nx, y + uy * (s + t) - ny, 0.25,
                           {222, 64, 40});
            }
        }
        if (rng() % 4 == 0) p.line(x, y + 30, x + u(5, 60), y + 30 + u(-5, 5), 0.25);
        if (rng() % 8 == 0) p.page.texts.push_back({x, y - 10, x + 40, y});
        if (rng() % 10 == 0) p.page.segs.push_back(p.page.segs.back());  // drawn twice
    }
    return p.page;
}

}  // namespace

// The grid finds the same partners as looking at every pair: both searches give equal lists.
TEST(VecSearch, TheGridGivesWhatComparingEveryPairGives) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        const VecPage page = random_page(seed, 400);
        const auto grid = vw::candidates(page, vw::Search::Grid);
        EXPECT_GT(grid.size(), 100u);
        EXPECT_EQ(grid, vw::candidates(page, vw::Search::Plain)) << "seed " << seed;
        const auto walls = vw::detect(page, vw::Search::Grid);
        EXPECT_EQ(walls, vw::detect(page, vw::Search::Plain)) << "seed " << seed;
    }
}

// A page drawn so that every stroke lies on every other gives up with a message instead of
// comparing all pairs, counting its lines and fills; an ordinary page stays far below the limit.
TEST(VecSearch, APageTooDenseToCompareEndsWithAMessage) {
    Page stacked;
    for (int k = 0; k < 3000; ++k) stacked.line(100, 100 + k * 0.001, 700, 100 + k * 0.001, 0.5);
    struct Case {
        const char* name;
        Page page;
        std::uint64_t limit;
        const char* counts;
    } cases[] = {
        {"lines stacked", stacked, 2'000'000, "3000 Linien, 0 Flächen"},
        {"lines stacked and one fill", Page(stacked).rect(100, 200, 700, 210, kGrey), 2'000'000,
         "3000 Linien, 1 Fläche"},
        {"one line and one fill, with no work to spend", Page().line(100, 100, 700, 100).rect(100, 200, 700, 210, kGrey),
         0, "1 Linie, 1 Fläche"},
    };
    for (const Case& c : cases) {
        const auto refused = vw::recognise(c.page.page, c.limit);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), std::string("Die Seite ist zu dicht gezeichnet für die Wanderkennung (") + c.counts +
                                       "). Dafür die Bild-Erkennung nutzen.")
            << c.name;
    }
    EXPECT_TRUE(vw::recognise(random_page(7, 400)));
}

// Line work far beyond any page or not a number, which the PDF reader leaves out but a page made
// otherwise may hold: the grid gives what comparing every pair gives, the example finder's steps
// take it, and a dark fill with a point that is not a number covers nothing.
TEST(VecSearch, FarAndNotANumberLineWorkGivesWhatComparingEveryPairGives) {
    constexpr double big = 1.7e308;  // two of them apart overflow to infinity
    struct Case {
        const char* name;
        std::function<void(Page&)> add;
    } cases[] = {
        {"strokes at both ends of one axis",
         [](Page& p) { p.line(-big, 100, -0.9 * big, 100, 2).line(0.9 * big, 100, big, 100, 2); }},
        {"strokes at both ends of both axes",
         [](Page& p) {
             p.line(-big, 100, -0.9 * big, 100, 2).line(0.9 * big, 100, big, 100, 2);
             p.line(100, -big, 100, -0.9 * big, 3).line(100, 0.9 * big, 100, big, 3);
         }},
        {"a filled shape across the whole axis", [](Page& p) { p.fill({{-big, 100}, {big, 100}, {big, 110}}); }},
        {"infinite strokes", [](Page& p) { p.line(-HUGE_VAL, 50, HUGE_VAL, 50, 2).line(NAN, 60, 300, NAN, 2); }},
        {"a dark fill with a point that is not a number, beside the pair",
         [](Page& p) { p.fill({{400, 90}, {400, 120}, {NAN, NAN}}, kGrey); }},
        {"a dark fill traced with 1,000 points, one of them not a number, around the pair",
         [](Page& p) {
             p.traced(50, 50, 350, 160, kGrey, 1000);
             p.page.fills.back().pts[500] = {NAN, NAN};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        p.line(100, 300, 700, 300, 4).pair(100, 300, 105, 6).rect(0, 500, 10, 510, kGrey);
        c.add(p);
        const auto grid = vw::candidates(p.page, vw::Search::Grid);
        EXPECT_EQ(grid, vw::candidates(p.page, vw::Search::Plain));
        EXPECT_EQ(vw::detect(p.page, vw::Search::Grid), vw::detect(p.page, vw::Search::Plain));
        const auto pairs = of_source(grid, 1);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_FALSE(pairs[0].feature.solid);
        const auto kept = vw::drop_loose_strokes(grid, p.page);
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const Candidate& k) { return k.a.y == 300; }));
        EXPECT_NO_THROW(vw::bridge_doors(kept, p.page));
    }
}
