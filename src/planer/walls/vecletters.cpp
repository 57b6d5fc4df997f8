// Stage 0 of the CAD wall candidates: lettering drawn as line work. Path objects of glyph size
// standing in a row beside at least two others of about their height are letters: they leave the
// page and their boxes join the text boxes, so that no stroke of a letter becomes a wall. Line work
// inside a wall's outline stays, though a hatch drawn stroke by stroke looks like a row of letters.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/vecwalls_parts.h"

namespace razad_planer::vecwalls::detail {

namespace {

// Letters stand beside one another, not inside: a box that holds the centre of the other (the hatch
// inside a piece of wall drawn on its own, the jamb at its end) is no neighbour.
bool neighbours(const KeyBox& r, const KeyBox& q) {
    auto holds_centre = [](const KeyBox& a, const KeyBox& b) {
        const double x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
        return x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1;
    };
    if (holds_centre(r, q) || holds_centre(q, r)) return false;
    const double h = std::max(r.h(), q.h());
    const double vertical = std::abs((r.y0 + r.y1) / 2 - (q.y0 + q.y1) / 2);
    const double gap = std::max(q.x0 - r.x1, r.x0 - q.x1);
    return std::abs(r.h() - q.h()) <= 0.6 * h && vertical <= 0.5 * h && gap <= 1.2 * h;
}

// Of the keys taken for lettering, those whose line work lies inside a wall's outline (between the
// two faces of a stroke pair, or inside an elongated filled shape, drawn by other paths) and reaches
// one of its faces: a hatch drawn stroke by stroke looks like a row of letters, but line work inside
// a wall is not lettering. Letters standing in the row of a table keep clear of its lines. The
// second list holds those inside an outline that line work other than lettering draws: the hatch
// of a wall, beside which no lettering stands (a letter's two strokes pair as a piece, and so do
// two letters side by side, and the strokes of its neighbours lie on the faces).
struct Walled {
    std::vector<std::uint32_t> keys, by_line_work;
};
Walled inside_outlines(const VecPage& page, const std::vector<std::uint32_t>& glyph_keys, Search search, Work& work) {
    const double m = minimum_length(page);
    std::vector<Candidate> outlines, pieces;
    std::vector<Keys> drawn_by, piece_keys;
    // Pieces too short to be candidates hold their hatch as well.
    const Outlines found{outlines, &drawn_by, &pieces, &piece_keys};
    stroke_pairs(page, usable_strokes(page), m, search, work, found);
    filled_shapes(page, m, found);
    const std::size_t candidates = outlines.size();
    outlines.insert(outlines.end(), pieces.begin(), pieces.end());
    drawn_by.insert(drawn_by.end(), piece_keys.begin(), piece_keys.end());
    if (outlines.empty()) return {};
    // The faces lie on the band's edges: a hatch stroke ends on them. A candidate's band runs on
    // by its thickness beyond the faces' overlap, into the corner where two walls meet (mitred,
    // where neither face pairs).
    constexpr double kSlack = 0.5;
    std::vector<Box> boxes;
    for (const Candidate& c : outlines) boxes.push_back(candidate_box(c, c.feature.thickness * 1.5 + kSlack));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    auto glyph = [&](std::uint32_t key) { return std::binary_search(glyph_keys.begin(), glyph_keys.end(), key); };
    // How a point lies to the outlines not drawn by the key: inside one, on a face of one, on a face
    // of one that line work other than lettering draws.
    struct Where {
        bool in = false, face = false, line_work = false;
    };
    auto where = [&](Point p, std::uint32_t key) {
        Where w;
        for (std::uint32_t k : near.near(point_box(p))) {
            const Candidate& c = outlines[k];
            if (drawn_by[k][0] == key || drawn_by[k][1] == key) continue;
            const Axis ax(c);
            const double t = c.feature.thickness, s = ax.along(p), on = k < candidates ? t : 0, n = std::abs(ax.across(p));
            if (!(ax.l > 0 && n <= t * 0.5 + kSlack && s >= -on - kSlack && s <= ax.l + on + kSlack)) continue;
            w.in = true;
            if (n >= t * 0.5 - kSlack) {
                w.face = true;
                w.line_work = w.line_work || (!glyph(drawn_by[k][0]) && !glyph(drawn_by[k][1]));
            }
        }
        return w;
    };
    // Per key: a point outside every outline, a point on a face, one on a face of line work.
    std::vector<std::array<char, 3>> seen(glyph_keys.size(), {0, 0, 0});
    auto take = [&](std::uint32_t key, Point p) {
        auto it = std::lower_bound(glyph_keys.begin(), glyph_keys.end(), key);
        if (it == glyph_keys.end() || *it != key) return;
        auto& k = seen[static_cast<std::size_t>(it - glyph_keys.begin())];
        if (k[0]) return;
        const Where w = where(p, key);
        k[0] = !w.in, k[1] |= w.face, k[2] |= w.line_work;
    };
    for (const VecSeg& s : page.segs) take(s.path, s.a), take(s.path, s.b);
    for (const VecFill& f : page.fills)
        for (const Point& p : f.pts) take(f.path, p);
    Walled out;
    for (std::size_t i = 0; i < glyph_keys.size(); ++i)
        if (!seen[i][0] && seen[i][1]) {
            out.keys.push_back(glyph_keys[i]);
            if (seen[i][2]) out.by_line_work.push_back(glyph_keys[i]);
        }
    return out;
}

}  // namespace

VecPage strip_text_with(const VecPage& page, Search search, Work& work) {
    std::map<std::uint32_t, KeyBox> boxes;
    for (const VecSeg& s : page.segs) {
        boxes[s.path].add(s.a);
        boxes[s.path].add(s.b);
    }
    for (const VecFill& f : page.fills)
        for (const Point& p : f.pts) boxes[f.path].add(p);
    std::vector<std::uint32_t> keys;
    std::vector<KeyBox> sized;
    for (const auto& [key, b] : boxes)
        if (b.glyph_sized()) keys.push_back(key), sized.push_back(b);
    std::vector<Box> centres;
    for (const KeyBox& b : sized) centres.push_back(point_box({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}));
    NearSearch near(centres, search == Search::Plain, 8, work);
    VecPage out;
    // A row reads along x, or along y on a sheet turned by a quarter: then its boxes are the same
    // turned (x and y swapped).
    auto turn = [](const KeyBox& b) { return KeyBox{b.y0, b.x0, b.y1, b.x1}; };
    // Whether box i stands in a row beside at least two of the boxes `among` marks.
    auto in_row = [&](std::size_t i, const std::vector<char>& among) {
        for (const bool turned : {false, true}) {
            // A neighbour is at most 2.5 times as high (its height differs by at most 0.6 of the
            // larger one) and at most 28 wide: its centre lies within these reaches.
            const KeyBox r = turned ? turn(sized[i]) : sized[i];
            const double h = std::min(2.5 * r.h(), 28.0);
            double across = 1.2 * h + r.w() / 2 + 14 + 1e-6, along = 0.5 * h + 1e-6;
            if (turned) std::swap(across, along);
            const Box q{centres[i].x0 - across, centres[i].y0 - along, centres[i].x1 + across, centres[i].y1 + along};
            int count = 0;
            for (std::uint32_t j : near.near(q))
                if (j != i && among[j] && neighbours(r, turned ? turn(sized[j]) : sized[j]) && ++count >= 2) return true;
        }
        return false;
    };
    const std::vector<char> all(sized.size(), 1);
    std::vector<char> letter(sized.size(), 0);
    std::vector<std::uint32_t> glyph_keys;
    for (std::size_t i = 0; i < sized.size() && !work.spent(); ++i)
        if (in_row(i, all)) letter[i] = 1, glyph_keys.push_back(keys[i]);
    if (!glyph_keys.empty()) {
        // The hatch inside the walls is no lettering, and a box standing in a row only beside
        // strokes of a hatch (the mitred corner of a wall beside its hatch) is none either.
        const Walled walled = inside_outlines(page, glyph_keys, search, work);
        auto among = [](const std::vector<std::uint32_t>& list, std::uint32_t key) {
            return std::binary_search(list.begin(), list.end(), key);
        };
        std::vector<char> beside(sized.size(), 0);
        for (std::size_t i = 0; i < sized.size(); ++i) beside[i] = letter[i] && !among(walled.by_line_work, keys[i]);
        for (std::size_t i = 0; i < sized.size() && !work.spent(); ++i)
            letter[i] = letter[i] && !among(walled.keys, keys[i]) && (walled.by_line_work.empty() || in_row(i, beside));
        glyph_keys.clear();
        for (std::size_t i = 0; i < sized.size(); ++i)
            if (letter[i]) glyph_keys.push_back(keys[i]);
    }
    for (std::uint32_t key : glyph_keys) {
        const KeyBox& b = boxes.at(key);
        out.texts.push_back({b.x0, b.y0, b.x1, b.y1});
    }
    auto glyph = [&](std::uint32_t key) { return std::binary_search(glyph_keys.begin(), glyph_keys.end(), key); };
    for (const VecSeg& s : page.segs)
        if (!glyph(s.path)) out.segs.push_back(s);
    for (const VecFill& f : page.fills)
        if (!glyph(f.path)) out.fills.push_back(f);
    out.texts.insert(out.texts.begin(), page.texts.begin(), page.texts.end());
    out.scales = page.scales;
    out.width = page.width;
    out.height = page.height;
    return out;
}

}  // namespace razad_planer::vecwalls::detail
