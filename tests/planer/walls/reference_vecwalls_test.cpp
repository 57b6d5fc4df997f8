// The plain recogniser of CAD walls gives, on the edge cases of the candidates and of the
// recognition, the outcome each stage describes: it is the yardstick the program is held to.
#include "support/reference_vecwalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace vw = razad_planer::vecwalls;
namespace ref = razad_test::reference;
using razad_shared::walltype::Hatch;
using vw::Candidate;
using vw::Point;

constexpr double kPi = 3.14159265358979323846;
const vw::Rgb kBlack{0, 0, 0};
const vw::Rgb kGrey{90, 90, 90};         // luma below 110
const vw::Rgb kNearWhite{240, 245, 250};  // every component 240 or more

// A sheet drawn stroke by stroke; each stroke and fill is a path object of its own, keyed as the
// reader keys them, unless `as_one_path` joins the last ones.
struct Sheet {
    vw::VecPage page;
    explicit Sheet(double width = 842, double height = 595) { page.width = width, page.height = height; }
    std::uint32_t next_key() const { return static_cast<std::uint32_t>(page.segs.size() + page.fills.size()); }
    Sheet& stroke(double x1, double y1, double x2, double y2, double width = 0.5, vw::Rgb rgb = kBlack) {
        page.segs.push_back({{x1, y1}, {x2, y2}, width, next_key(), rgb});
        return *this;
    }
    Sheet& box(double x0, double y0, double x1, double y1, vw::Rgb rgb) {
        page.fills.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, next_key(), rgb});
        return *this;
    }
    // The faces of a horizontal wall `gap` thick from x0 to x1 about y.
    Sheet& faces(double x0, double x1, double y, double gap, double width = 0.5) {
        return stroke(x0, y - gap / 2, x1, y - gap / 2, width).stroke(x0, y + gap / 2, x1, y + gap / 2, width);
    }
    // The last `count` strokes drawn as one path object.
    Sheet& as_one_path(std::size_t count) {
        const std::uint32_t key = page.segs[page.segs.size() - count].path;
        for (std::size_t k = page.segs.size() - count; k < page.segs.size(); ++k) page.segs[k].path = key;
        return *this;
    }
    Sheet& text(double x0, double y0, double x1, double y1) {
        page.texts.push_back({x0, y0, x1, y1});
        return *this;
    }
    // The sheet mirrored about its diagonal: every wall turned by 90°.
    Sheet turned() const {
        Sheet t = *this;
        std::swap(t.page.width, t.page.height);
        for (vw::VecSeg& s : t.page.segs) s.a = {s.a.y, s.a.x}, s.b = {s.b.y, s.b.x};
        for (vw::VecFill& f : t.page.fills)
            for (Point& p : f.pts) p = {p.y, p.x};
        return t;
    }
};

// A candidate as its kind, thickness, body, hatch and type: "pair 10.00 open none -".
std::string kind(const Candidate& c) {
    static const char* const sources[] = {"thick", "pair", "fill", "thin"};
    char text[96];
    std::snprintf(text, sizeof text, "%s %.2f %s %s %s", sources[c.feature.source % 4], c.feature.thickness,
                  c.feature.solid ? "solid" : "open", std::string(json_names(Hatch{})[std::size_t(c.feature.hatch)]).c_str(),
                  c.wall_type.value_or("-").c_str());
    return text;
}

std::vector<std::string> kinds(const std::vector<Candidate>& list) {
    std::vector<std::string> out;
    for (const Candidate& c : list) out.push_back(kind(c));
    return out;
}

// A wall, door or window as the box of its centre line and its type: "100,200-300,200 -".
std::vector<std::string> places(const std::vector<Candidate>& list) {
    std::vector<std::string> out;
    for (const Candidate& c : list) {
        char text[96];
        std::snprintf(text, sizeof text, "%.0f,%.0f-%.0f,%.0f %s", std::min(c.a.x, c.b.x), std::min(c.a.y, c.b.y),
                      std::max(c.a.x, c.b.x), std::max(c.a.y, c.b.y), c.wall_type.value_or("-").c_str());
        out.push_back(text);
    }
    return out;
}

// The walls, doors and windows found as their thickness and type, sorted: "13.61 -".
std::vector<std::string> walls(const std::vector<Candidate>& list) {
    std::vector<std::string> out;
    for (const Candidate& c : list) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %s", c.feature.thickness, c.wall_type.value_or("-").c_str());
        out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Letters 8 high and 4 wide, 2 apart, each a closed path of its own, on a small sheet where
// strokes 4 long are candidates.
Sheet letters(int count) {
    Sheet s(100, 100);
    for (int k = 0; k < count; ++k) {
        const double x = 20 + 6 * k;
        s.stroke(x, 20, x + 4, 20).stroke(x + 4, 20, x + 4, 28).stroke(x + 4, 28, x, 28).stroke(x, 28, x, 20).as_one_path(4);
    }
    return s;
}

// Short strokes at 45° and at 135° across the band of the wall of `faces(100, 300, 200, 10)`,
// all one path object, as a hatch is drawn.
Sheet hatched(int at45, int at135, vw::Rgb rgb = kBlack) {
    Sheet s;
    s.faces(100, 300, 200, 10);
    for (int k = 0; k < at45; ++k) s.stroke(120 + 10 * k, 197, 126 + 10 * k, 203, 0.25, rgb);
    for (int k = 0; k < at135; ++k) s.stroke(125 + 10 * k, 203, 131 + 10 * k, 197, 0.25, rgb);
    return at45 + at135 > 0 ? s.as_one_path(std::size_t(at45 + at135)) : s;
}

// Two letters: the sides where they face each other are a pair 2 thick, the other sides thin strokes.
const std::vector<std::string> kTwoLetters{"pair 2.00 open none -", "thin 0.50 open none -", "thin 0.50 open none -",
                                           "thin 0.50 open none -", "thin 0.50 open none -", "thin 0.50 open none -",
                                           "thin 0.50 open none -"};

}  // namespace

TEST(ReferenceVecCandidates, EdgeCasesOfTheCandidates) {
    struct Case {
        const char* name;
        Sheet sheet;
        std::vector<std::string> found;
    } cases[] = {
        {"near-white strokes only give no candidate",
         Sheet()
             .stroke(100, 195, 300, 195, 0.5, kNearWhite)
             .stroke(100, 205, 300, 205, 0.5, kNearWhite)
             .stroke(100, 300, 300, 300, 3, kNearWhite),
         {}},
        {"a near-white fill gives none", Sheet().box(100, 195, 300, 205, kNearWhite), {}},
        {"two strokes 10 apart and 200 long are one open pair 10 thick", Sheet().faces(100, 300, 200, 10),
         {"pair 10.00 open none -"}},
        {"with a grey fill between them the pair is solid",
         Sheet().faces(100, 300, 200, 10).box(100, 195, 300, 205, kGrey), {"pair 10.00 solid none -"}},
        {"a dark fill outside one of them and not between them: no pair",
         Sheet().faces(100, 300, 200, 10).box(100, 206, 300, 215, kGrey),
         {"fill 9.00 solid none -", "thin 0.50 open none -"}},
        {"two strokes 30 apart are no pair", Sheet().faces(100, 300, 200, 30),
         {"thin 0.50 open none -", "thin 0.50 open none -"}},
        {"two strokes 1.2 apart are no pair; as thin strokes they are duplicates",
         Sheet().faces(100, 300, 200, 1.2), {"thin 0.50 open none -"}},
        {"a stroke of width 2 and length 7 is no thick stroke", Sheet(100, 100).stroke(10, 10, 17, 10, 2), {}},
        {"at length 8 it is one", Sheet(100, 100).stroke(10, 10, 18, 10, 2), {"thick 2.00 solid none -"}},
        {"a thin line on the centre of a pair is no candidate of its own",
         Sheet().faces(100, 300, 200, 10).stroke(150, 200, 165, 200), {"pair 10.00 open none -"}},
        {"a fill 1.4 thick is a filled shape", Sheet().box(10, 10, 300, 11.4, kGrey), {"fill 1.40 solid none -"}},
        {"a fill 25 thick is one", Sheet().box(10, 10, 300, 35, kGrey), {"fill 25.00 solid none -"}},
        {"a fill 1.39 thick is none", Sheet().box(10, 10, 300, 11.39, kGrey), {}},
        {"a fill 25.01 thick is none", Sheet().box(10, 10, 300, 35.01, kGrey), {}},
        {"five short strokes at 45° inside a pair are its hatch", hatched(5, 0), {"pair 10.00 open diagonal_left -"}},
        {"three at 45° and three at 135° are a cross hatch, concrete's", hatched(3, 3),
         {"pair 10.00 open cross sia-beton"}},
        {"two strokes are no hatch", hatched(2, 0), {"pair 10.00 open none -"}},
        {"red strokes at 135° are brickwork by their colour", hatched(0, 5, {222, 64, 40}),
         {"pair 10.00 open diagonal_right sia-mauerwerk"}},
        {"a black filled shape without hatch is solid and gets no type by its hatch",
         Sheet().box(10, 10, 300, 20, kBlack), {"fill 10.00 solid solid -"}},
        {"a row of three letters drawn as paths is stripped entirely", letters(3), {}},
        {"two such letters alone stay", letters(2), kTwoLetters},
        {"a candidate with 6 of its 11 sample points in a text box is dropped",
         Sheet().stroke(100, 100, 200, 100, 2).text(0, 90, 149, 110), {}},
        {"with 5 it stays", Sheet().stroke(100, 100, 200, 100, 2).text(0, 90, 139, 110), {"thick 2.00 solid none -"}},
        {"two identical candidates yield one", Sheet().stroke(100, 100, 200, 100, 2).stroke(100, 100, 200, 100, 2),
         {"thick 2.00 solid none -"}},
    };
    for (const Case& c : cases) EXPECT_EQ(kinds(ref::vec_candidates(c.sheet.page)), c.found) << c.name;
}

TEST(ReferenceVecCandidates, APairLiesBetweenItsFaces) {
    const std::vector<Candidate> found = ref::vec_candidates(Sheet().faces(100, 300, 200, 10).page);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].a.x, 100, 1e-9);
    EXPECT_NEAR(found[0].b.x, 300, 1e-9);
    EXPECT_NEAR(found[0].a.y, 200, 1e-9);
    EXPECT_NEAR(found[0].b.y, 200, 1e-9);
    EXPECT_DOUBLE_EQ(found[0].feature.line_width, 0.5);
    EXPECT_EQ(found[0].material, razad_shared::model::WallMaterial::Brick);
}

TEST(ReferenceVecDetect, TheMedianLineWidthSetsTheBoundForThickStrokes) {
    EXPECT_EQ(ref::vec_median_line_width(Sheet().stroke(100, 100, 300, 100, 0).stroke(100, 200, 300, 200, 0).page), 0.5);
    EXPECT_EQ(ref::vec_median_line_width(Sheet().page), 0.5);
    struct Case {
        double median;
        double thick;
        bool kept;
    } cases[] = {
        {1.0, 1.9, false},
        {1.0, 2.0, true},
        {0.3, 1.4, true},
        {0.3, 1.39, false},
    };
    for (const Case& c : cases) {
        Sheet s;
        for (int k = 0; k < 5; ++k) s.stroke(100, 300 + 40 * k, 102, 300 + 40 * k, c.median);
        s.stroke(100, 100, 400, 100, c.thick);
        EXPECT_EQ(ref::vec_median_line_width(s.page), c.median);
        EXPECT_EQ(ref::vec_detect(s.page).size(), c.kept ? 1u : 0u) << c.median << " " << c.thick;
    }
}

TEST(ReferenceVecDetect, EdgeCasesOfTheRecognition) {
    // Five tiny strokes of width 0.25 far from everything set the median line width.
    auto thin_pen = [](Sheet s) {
        for (int k = 0; k < 5; ++k) s.stroke(800, 500 + 10 * k, 801, 500 + 10 * k, 0.25);
        return s;
    };
    // Two collinear walls 6 thick along y = 200, from 100 to 300 and from 300 + gap to 500.
    auto walls = [](double gap) { return Sheet().faces(100, 300, 200, 6).faces(300 + gap, 500, 200, 6); };
    // A quarter circle of eight strokes across the gap, hinged at (300, 197).
    auto swing = [](Sheet s, double gap) {
        for (int k = 0; k < 8; ++k) {
            const double a0 = k * kPi / 16, a1 = (k + 1) * kPi / 16;
            s.stroke(300 + gap * std::sin(a0), 197 - gap * std::cos(a0), 300 + gap * std::sin(a1),
                     197 - gap * std::cos(a1), 0.25);
        }
        return s;
    };
    // Short strokes along the middle of both walls: a horizontal hatch, glass's.
    auto glass = [](Sheet s, double gap) {
        for (const auto& [x0, x1] : {std::pair{100.0, 300.0}, std::pair{300 + gap, 500.0}}) {
            std::size_t count = 0;
            for (double x = x0 + 10; x + 16 <= x1; x += 20, ++count) s.stroke(x, 200, x + 6, 200, 0.25);
            s.as_one_path(count);
        }
        return s;
    };
    struct Case {
        const char* name;
        Sheet sheet;
        std::vector<std::string> found;
    } cases[] = {
        // On an 842 × 595 sheet 4 % of the diagonal is 41.3.
        {"a short diagonal alone is dropped", thin_pen(Sheet().stroke(100, 100, 120, 120, 3)), {}},
        {"a short diagonal touching a long wall is dropped",
         thin_pen(Sheet().stroke(100, 100, 120, 120, 3).stroke(120, 120, 400, 120, 3)), {"120,120-400,120 -"}},
        {"a short horizontal one alone is dropped", thin_pen(Sheet().stroke(100, 100, 130, 100, 3)), {}},
        {"a short horizontal one touching a long wall stays",
         thin_pen(Sheet().stroke(100, 100, 130, 100, 3).stroke(131, 100, 131, 400, 3)),
         {"100,100-130,100 -", "131,100-131,400 -"}},
        {"a long diagonal alone stays", thin_pen(Sheet().stroke(100, 100, 140, 140, 3)), {"100,100-140,140 -"}},
        {"a quarter circle across a gap of 3 t is one door, found from both walls and kept once", swing(walls(18), 18),
         {"100,200-300,200 -", "318,200-500,200 -", "300,200-318,200 sia-tuer-holz"}},
        {"the same gap without a swing stays open", walls(18), {"100,200-300,200 -", "318,200-500,200 -"}},
        {"a gap shorter than 1.5 t is no door", swing(walls(8), 8), {"100,200-300,200 -", "308,200-500,200 -"}},
        {"a gap longer than 5 % of the diagonal is no door", swing(walls(60), 60),
         {"100,200-300,200 -", "360,200-500,200 -"}},
        {"nor a window", walls(60).stroke(301, 200, 359, 200, 0.25), {"100,200-300,200 -", "360,200-500,200 -"}},
        {"thin lines along 80 % of a gap are a window", walls(30).stroke(303, 200, 327, 200, 0.25),
         {"100,200-300,200 -", "330,200-500,200 -", "300,200-330,200 fenster"}},
        {"thin lines along half of it are none", walls(30).stroke(310, 200, 325, 200, 0.25),
         {"100,200-300,200 -", "330,200-500,200 -"}},
        {"a door swing in the gap of a glass wall is a glass door", swing(glass(walls(18), 18), 18),
         {"100,200-300,200 sia-glas", "318,200-500,200 sia-glas", "300,200-318,200 sia-tuer-glas"}},
    };
    for (const Case& c : cases) EXPECT_EQ(places(ref::vec_detect(c.sheet.page)), c.found) << c.name;
}

// Drawings on which the program lost walls or doors that the stages keep: an A4 sheet at 1:50,
// pen 0.5 unless stated, each also turned by 90°.
TEST(ReferenceVecDetect, DrawingsTheStagesKeep) {
    const double m = 72 / 0.0254 / 50;  // a metre
    // Lines 5 m long at these distances in metres from y = 200, one pen.
    auto lines = [&](std::vector<double> at) {
        Sheet s;
        for (const double d : at) s.stroke(100, 200 + d * m, 100 + 5 * m, 200 + d * m);
        return s;
    };
    // Outer walls 30 cm thick at x = 100 and x = 700; a partition 12 cm thick at pen 0.35 along
    // y = 300 with a gap of 0.9 m from x = 300 to 351 closed by jambs; a door leaf alone, hinged
    // at x = 300 and standing square off the partition, its tip at (300, 245.6).
    auto leaf = [] {
        Sheet s;
        for (const double x : {100.0, 700.0}) s.stroke(x - 8.5, 100, x - 8.5, 500).stroke(x + 8.5, 100, x + 8.5, 500);
        s.stroke(108.5, 296.6, 300, 296.6, 0.35).stroke(108.5, 303.4, 300, 303.4, 0.35);
        s.stroke(351, 296.6, 691.5, 296.6, 0.35).stroke(351, 303.4, 691.5, 303.4, 0.35);
        s.stroke(300, 296.6, 300, 303.4, 0.35).stroke(351, 296.6, 351, 303.4, 0.35);
        return s.stroke(300, 296.6, 300, 245.6, 0.25);
    };
    const std::vector<std::string> door{"17.00 -", "17.00 -", "6.80 -", "6.80 -", "6.80 sia-tuer-holz"};
    // A garden wall 25 cm thick and 6 m long drawn as its outline, with piers 0.5 m long filled
    // black flush with it, every metre.
    auto garden = [&] {
        Sheet s;
        const double x0 = 100, x1 = 100 + 6 * m, h = 0.125 * m, y = 300;
        s.stroke(x0, y - h, x1, y - h).stroke(x1, y - h, x1, y + h).stroke(x1, y + h, x0, y + h).stroke(x0, y + h, x0, y - h);
        for (int k = 0; k < 6; ++k) s.box(x0 + k * m, y - h, x0 + (k + 0.5) * m, y + h, kBlack);
        return s;
    };
    struct Case {
        const char* name;
        Sheet sheet;
        std::vector<std::string> found, turned;
    } cases[] = {
        {"a 24 cm wall, a 10 cm gap and a 12 cm wall: both walls", lines({0, 0.24, 0.34, 0.46}),
         {"13.61 -", "6.80 -"}, {"13.61 -", "6.80 -"}},
        {"17.5 cm, 10 cm, 11.5 cm", lines({0, 0.175, 0.275, 0.39}), {"6.52 -", "9.92 -"}, {"6.52 -", "9.92 -"}},
        {"24 cm, 15 cm, 12 cm", lines({0, 0.24, 0.39, 0.51}), {"13.61 -", "6.80 -"}, {"13.61 -", "6.80 -"}},
        {"24 cm, 20 cm, 12 cm", lines({0, 0.24, 0.44, 0.56}), {"13.61 -", "6.80 -"}, {"13.61 -", "6.80 -"}},
        // A line's nearest partner is taken, in the order of the lines' offsets: the layer's line
        // pairs with the wall's face when it comes first (above a horizontal wall, right of a
        // vertical one), and the wall is lost.
        {"a line 10 cm above a 24 cm wall", lines({-0.1, 0, 0.24}), {"5.67 -"}, {"13.61 -"}},
        {"a line 10 cm below a 24 cm wall", lines({0, 0.24, 0.34}), {"13.61 -"}, {"5.67 -"}},
        {"a leaf alone, its tip free", leaf(), door, door},
        {"a leaf alone resting on an open shelf of three strokes",
         leaf().stroke(290, 245.6, 340, 245.6, 0.25).stroke(340, 245.6, 340, 220, 0.25).stroke(290, 245.6, 290, 220, 0.25),
         door, door},
        {"a leaf alone resting on the face of a partition 0.9 m away",
         leaf().stroke(108.5, 245.6, 691.5, 245.6, 0.35).stroke(108.5, 238.8, 691.5, 238.8, 0.35),
         {"17.00 -", "17.00 -", "6.80 -", "6.80 -", "6.80 -", "6.80 sia-tuer-holz"},
         {"17.00 -", "17.00 -", "6.80 -", "6.80 -", "6.80 -", "6.80 sia-tuer-holz"}},
        // The leaf lies along the 12 cm wall's line in the gap between its cap and the partition:
        // thin and along, it is a window there.
        {"a leaf alone resting on the cap of a 12 cm wall running on from its tip",
         leaf().stroke(296.6, 245.6, 303.4, 245.6).stroke(296.6, 245.6, 296.6, 150).stroke(303.4, 245.6, 303.4, 150),
         {"17.00 -", "17.00 -", "6.80 -", "6.80 -", "6.80 -", "6.80 fenster", "6.80 sia-tuer-holz"},
         {"17.00 -", "17.00 -", "6.80 -", "6.80 -", "6.80 -", "6.80 fenster", "6.80 sia-tuer-holz"}},
        {"a garden wall with flush piers 0.5 m long every metre", garden(), {"14.17 -"}, {"14.17 -"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walls(ref::vec_detect(c.sheet.page)), c.found) << c.name;
        EXPECT_EQ(walls(ref::vec_detect(c.sheet.turned().page)), c.turned) << c.name << ", turned";
    }
}
