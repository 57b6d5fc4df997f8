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

// Of the keys taken for lettering, those whose line work lies inside a wall's outline: between the
// two faces of a stroke pair, or inside an elongated filled shape, drawn by other paths. A hatch
// drawn stroke by stroke looks like a row of letters, but line work inside a wall is not lettering.
std::vector<std::uint32_t> inside_outlines(const VecPage& page, const std::vector<std::uint32_t>& glyph_keys,
                                           Search search, Work& work) {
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
    auto inside = [&](Point p, std::uint32_t key) {
        for (std::uint32_t k : near.near(point_box(p))) {
            const Candidate& c = outlines[k];
            if (drawn_by[k][0] == key || drawn_by[k][1] == key) continue;
            const Axis ax(c);
            const double t = c.feature.thickness, s = ax.along(p), on = k < candidates ? t : 0;
            if (ax.l > 0 && std::abs(ax.across(p)) <= t * 0.5 + kSlack && s >= -on - kSlack && s <= ax.l + on + kSlack)
                return true;
        }
        return false;
    };
    // Keys with a point outside every outline are lettering still.
    std::vector<char> out(glyph_keys.size(), 0);
    auto at = [&](std::uint32_t key) -> char* {
        auto it = std::lower_bound(glyph_keys.begin(), glyph_keys.end(), key);
        return it != glyph_keys.end() && *it == key ? &out[static_cast<std::size_t>(it - glyph_keys.begin())] : nullptr;
    };
    for (const VecSeg& s : page.segs)
        if (char* o = at(s.path); o && !*o && !(inside(s.a, s.path) && inside(s.b, s.path))) *o = 1;
    for (const VecFill& f : page.fills)
        if (char* o = at(f.path);
            o && !*o && !std::all_of(f.pts.begin(), f.pts.end(), [&](Point p) { return inside(p, f.path); }))
            *o = 1;
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < glyph_keys.size(); ++i)
        if (!out[i]) kept.push_back(glyph_keys[i]);
    return kept;
}

}  // namespace

std::vector<std::uint32_t> letter_keys(const std::map<std::uint32_t, KeyBox>& boxes, bool turned, bool ends,
                                       Search search, Work& work) {
    std::vector<std::uint32_t> keys;
    std::vector<KeyBox> sized;
    for (const auto& [key, box] : boxes) {
        const KeyBox b = turned ? KeyBox{box.y0, box.x0, box.y1, box.x1} : box;
        if (b.glyph_sized()) keys.push_back(key), sized.push_back(b);
    }
    std::vector<Box> centres;
    for (const KeyBox& b : sized) centres.push_back(point_box({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}));
    NearSearch near(centres, search == Search::Plain, 8, work);
    // Visits the neighbours of box i until `visit` says enough.
    auto beside = [&](std::size_t i, auto&& visit) {
        // A neighbour is at most 2.5 times as high (its height differs by at most 0.6 of the
        // larger one) and at most 28 wide: its centre lies within these reaches.
        const KeyBox& r = sized[i];
        const double h = std::min(2.5 * r.h(), 28.0);
        const double across = 1.2 * h + r.w() / 2 + 14 + 1e-6, along = 0.5 * h + 1e-6;
        const Box q{centres[i].x0 - across, centres[i].y0 - along, centres[i].x1 + across, centres[i].y1 + along};
        for (std::uint32_t j : near.near(q))
            if (j != i && neighbours(sized[i], sized[j]) && visit(j)) return;
    };
    std::vector<char> letter(sized.size(), 0);
    for (std::size_t i = 0; i < sized.size() && !work.spent(); ++i) {
        int count = 0;
        beside(i, [&](std::uint32_t) { return ++count >= 2; });
        letter[i] = count >= 2;
    }
    std::vector<char> word_end(sized.size(), 0);
    if (ends)
        for (std::size_t i = 0; i < sized.size() && !work.spent(); ++i)
            if (!letter[i]) beside(i, [&](std::uint32_t j) { return word_end[i] = letter[j]; });
    std::vector<std::uint32_t> glyph_keys;
    for (std::size_t i = 0; i < sized.size(); ++i)
        if (letter[i] || word_end[i]) glyph_keys.push_back(keys[i]);
    return glyph_keys;
}

VecPage strip_text_with(const VecPage& page, Search search, Work& work) {
    std::map<std::uint32_t, KeyBox> boxes;
    for (const VecSeg& s : page.segs) {
        boxes[s.path].add(s.a);
        boxes[s.path].add(s.b);
    }
    for (const VecFill& f : page.fills)
        for (const Point& p : f.pts) boxes[f.path].add(p);
    std::vector<std::uint32_t> glyph_keys = letter_keys(boxes, false, false, search, work);
    VecPage out;
    if (!glyph_keys.empty()) {
        const std::vector<std::uint32_t> walled = inside_outlines(page, glyph_keys, search, work);
        std::vector<std::uint32_t> letters;
        std::set_difference(glyph_keys.begin(), glyph_keys.end(), walled.begin(), walled.end(), std::back_inserter(letters));
        glyph_keys = std::move(letters);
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
