/*
 * Draws one plan page of the report: the fitted floor plan, the heat map over it, the lines from
 * origins to their measured points, and last the symbols with their values. plan_page runs these
 * steps in painting order, because later objects cover earlier ones. Layout fixes once how plan
 * fractions become page points; Painter carries the scale and the list of occupied boxes through
 * which labels avoid symbols and one another. Line shapes, label places and value texts are
 * computed by functions that do not touch the canvas. The first drawing call that fails ends the
 * page, and its status is returned.
 */
#include "app/report/plan_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/report/report_prep.h"
#include "planer/analysis/analysis.h"
#include "shared/model_project.h"
#include "shared/rssi.h"
#include "shared/text.h"

namespace veriroz_razad::report {

namespace model = razad_shared::model;
namespace img = razad_basis::image;
using razad_shared::text::char_count;

namespace {

// The plan box on the page.
constexpr float kBoxLeft = 28, kBoxTop = 64, kBoxWidth = 786, kBoxHeight = 501;

// Besides the frame and the placeholder's outline, this fills a bubble that has no value.
constexpr Rgb kFrame{226, 232, 240};
constexpr Rgb kEmptyFill{248, 250, 252};
constexpr Rgb kMuted{100, 116, 139};
constexpr Rgb kDark{15, 23, 42};
constexpr Rgb kWhite{255, 255, 255};

Rgb rgb(razad_shared::rssi::Rgb c) { return {c.r, c.g, c.b}; }
// Decides between white and dark text by the plain sum of the channels, at most 765. kMuted sums
// to 355 and gets white text; kFrame sums to 698 and gets dark text.
bool dark(Rgb c) { return int{c.r} + c.g + c.b < 481; }

float distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Where the visible part of the plan lies on the page and how plan fractions map onto it.
struct Layout {
    // The defaults describe the uncropped plan, the whole range from 0 to 1 both ways.
    double x0 = 0, y0 = 0, cw = 1, ch = 1;  // visible part in plan fractions
    double x1 = 1, y1 = 1;
    // Kept when there is no plan image to take the size from. The fit then depends on the 8:5
    // proportion alone.
    double W = 1600, H = 1000;  // plan size in pixels
    float left = 0, top = 0, vw = 0, vh = 0;
    float k = 1;  // points per pixel

    Layout(const img::RgbaImage* plan, const std::optional<model::Crop>& crop) {
        if (crop) {
            x0 = (*crop)[0], y0 = (*crop)[1], x1 = (*crop)[2], y1 = (*crop)[3];
            // A crop that is very thin, empty or reversed is scaled as if it were 0.02 of the plan
            // wide, which keeps the divisor below away from zero. x1 and y1 stay as given, so
            // `visible` still tests against the crop itself.
            cw = std::max(x1 - x0, 0.02);
            ch = std::max(y1 - y0, 0.02);
        }
        // An image side of zero counts as one pixel, again to avoid dividing by zero.
        if (plan) W = std::max<std::uint32_t>(plan->width, 1), H = std::max<std::uint32_t>(plan->height, 1);
        // The smaller of the two scales lets the part fit both ways; the slack is then split
        // evenly. For 1600 by 1000 uncropped the scales are 786 / 1600 = 0.49125 and 501 / 1000 =
        // 0.501. The first wins, so the plan is 786 by 491.25 points and its top lies at 64 + 9.75
        // / 2 = 68.875.
        const double kk = std::min(kBoxWidth / (W * cw), kBoxHeight / (H * ch));
        k = static_cast<float>(kk);
        vw = static_cast<float>(W * cw * kk);
        vh = static_cast<float>(H * ch * kk);
        left = kBoxLeft + (kBoxWidth - vw) / 2;
        top = kBoxTop + (kBoxHeight - vh) / 2;
    }
    // The crop's corner (x0, y0) lands on (left, top), with y running down. With the default size
    // the fraction (0.5, 0.5) gives (421, 314.5). Points outside the crop get a place beyond the
    // frame instead of being refused; `bubbled` can thus aim at an origin that is cropped away.
    ImVec2 page(double fx, double fy) const {
        return {static_cast<float>(left - x0 * W * k + fx * W * k), static_cast<float>(top - y0 * H * k + fy * H * k)};
    }
    // The borders belong to the visible part. A coordinate that is not a number fails the
    // comparisons, so such a point is left out.
    bool visible(const model::MeasurementPoint& p) const { return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1; }
};

// There is no default branch, so a compiler can warn about a new level that is not handled; such a
// value ends at "?" too.
const char* letters(model::RepeaterLevel level) {
    switch (level) {
        case model::RepeaterLevel::Original: return "O";
        case model::RepeaterLevel::Level1: return "L1";
        case model::RepeaterLevel::Level2: return "L2";
        case model::RepeaterLevel::Other: break;
    }
    return "?";
}

// Everything one call draws with.
struct Painter {
    Canvas& canvas;
    pdfium::FPDF_FONT font;
    const model::Project& project;
    const Layout& layout;
    // The factor for symbols, texts and line widths, between 0.3 and 1.5 as plan_page sets it. It
    // does not change the plan's own fit.
    float s;
    std::int32_t threshold;
    // Boxes in page points. plan_page enters the symbols of all visible points before the first
    // one is drawn, and free_label adds each label it places, so the drawing order affects where
    // labels go.
    std::vector<Box> occupied;

    // Radius of a measurement symbol and half the side of an origin's square. plan_page repeats
    // the 7 when it reserves room for the symbols; the two must change together.
    float R() const { return 7 * s; }

    // Searches all points of the project, so an origin that is not drawn on this page still gives
    // its colour.
    Rgb origin_colour(std::string_view id) const { return rgb(model::origin_rgb(project.points, id)); }

    // The label centred on a symbol.
    Status centred_label(ImVec2 at, std::string_view label, Rgb colour) {
        // Widths are estimated at 0.55 of the font size per character. Counting an empty label as
        // one character avoids a division by zero. Up to three characters keep the full 6 s; four
        // give 12.5 s / 2.2, about 5.7 s, so the estimated width stays within 12.5 s inside a
        // symbol 14 s wide.
        const float n = static_cast<float>(std::max<std::size_t>(char_count(label), 1));
        const float size = std::min(6 * s, 12.5F * s / (0.55F * n));
        return canvas.text(font, at.x - 0.5F * 0.55F * size * n, at.y - 0.57F * size, label, size, colour);
    }

    Status origin(ImVec2 at, const model::MeasurementPoint& p) {
        if (Status st = canvas.rect(at.x - R(), at.y - R(), 2 * R(), 2 * R(), origin_colour(p.id), kWhite); !st) return st;
        return centred_label(at, p.label, kWhite);
    }

    Status note(ImVec2 at, const model::MeasurementPoint& p) {
        // The label stands in when the point has no note; a note that is present but empty does
        // not fall back to it. The cut bounds the box, whose width follows from the character
        // count.
        const std::string text = cut(razad_shared::text::trim(p.note ? *p.note : p.label), 60);
        const float n = static_cast<float>(char_count(text));
        if (Status st = canvas.rect(at.x - 2 * s, at.y - 2 * s, (4 * n + 10) * s, 14 * s, Rgb{254, 243, 199},
                                    Rgb{217, 119, 6});
            !st)
            return st;
        return canvas.text(font, at.x + 3 * s, at.y + s, text, 7.5F * s, kDark);
    }

    // Without bubbles: origin rings, the symbol in the best value's colour, the label and the value box.
    Status measured(ImVec2 at, const model::MeasurementPoint& p, const std::vector<model::PointValue>& values) {
        const std::vector<std::string_view> rings = p.origin_ids();
        // Rings are filled circles, painted from the largest to the smallest so that 2.2 s of each
        // stays visible. With two origins the radii are 11.4 s and 9.2 s, and the symbol of 7 s
        // covers the middle. The test decrements after comparing, which lets an unsigned counter
        // run down to 0 without wrapping.
        for (std::size_t k = rings.size(); k-- > 0;)
            if (Status st = canvas.circle(at.x, at.y, R() + static_cast<float>(k + 1) * 2.2F * s, origin_colour(rings[k]));
                !st)
                return st;
        Rgb symbol = kMuted;
        if (!values.empty()) {
            // The strongest reading sets the colour; among equal readings the first is taken,
            // which makes no difference to the colour.
            const auto best = std::max_element(values.begin(), values.end(),
                                               [](const auto& a, const auto& b) { return a.dbm < b.dbm; });
            symbol = rgb(razad_shared::rssi::rssi_rgb(static_cast<float>(best->dbm), threshold));
        }
        if (Status st = canvas.circle(at.x, at.y, R(), symbol); !st) return st;
        if (Status st = centred_label(at, p.label, dark(symbol) ? kWhite : kDark); !st) return st;
        // Has to come before the width is computed: with no rows, rows.size() - 1 would wrap to a
        // huge number.
        if (values.empty()) return {};
        const std::vector<ValueText> rows = value_texts(values, project.points);
        float chars = 0;
        for (const ValueText& row : rows) chars += static_cast<float>(char_count(row.text));
        // Each character counts 4 s, each gap between rows 8 s and each side margin 2 s. "-55 (O)"
        // and "-60 (L1)" have 15 characters, so the box is 60 + 8 + 4 = 72 s wide.
        const float w = 4 * s * chars + 8 * s * static_cast<float>(rows.size() - 1) + 4 * s, h = 10 * s;
        // The radius includes the origin rings, so the box starts outside them.
        const ImVec2 box = free_label(at.x, at.y, R() + static_cast<float>(rings.size()) * 2.2F * s, w, h, occupied);
        if (Status st = canvas.rect_alpha(box.x, box.y, w, h, Rgba{0, 0, 0, 185}); !st) return st;
        float cursor = box.x + 2 * s;
        for (const ValueText& row : rows) {
            if (Status st = canvas.text(font, cursor, box.y + 1.5F * s, row.text, 7.5F * s, row.colour); !st) return st;
            // Advances by the same measures as the box width above; if one changes, the texts no
            // longer end 2 s before the box's edge.
            cursor += static_cast<float>(char_count(row.text)) * 4 * s + 8 * s;
        }
        return {};
    }

    // With bubbles: one bubble per value around the point (a single one on it), then the label box.
    Status bubbled(ImVec2 at, const model::MeasurementPoint& p, const std::vector<model::PointValue>& values) {
        // `bubbles` returns at least one entry, so the division by n below is sound even without
        // values.
        const std::vector<Bubble> list = bubbles(values);
        const float b = R() * 1.15F;
        const std::size_t n = list.size();
        // A single bubble sits on the point itself; several stand around it at 1.25 times their
        // radius.
        const float dist = n >= 2 ? 1.25F * b : 0;
        const float two_pi = 2 * std::numbers::pi_v<float>;
        // Even spacing and the smallest accepted angle between two bubbles: with four bubbles 90
        // and 54 degrees.
        const float step = two_pi / static_cast<float>(n), min_sep = 0.6F * step;
        std::vector<float> placed;
        Box group{at.x - b, at.y - b, at.x + b, at.y + b};
        for (const Bubble& bubble : list) {
            // Straight up, as y runs down the page. A bubble without an origin, or whose origin is
            // not among the project's points, starts from here; the others start in the direction
            // of their origin.
            float a = -std::numbers::pi_v<float> / 2;
            if (bubble.origin_id) {
                const auto it = std::find_if(project.points.begin(), project.points.end(),
                                             [&](const model::MeasurementPoint& q) { return q.id == *bubble.origin_id; });
                if (it != project.points.end()) {
                    const ImVec2 o = layout.page(it->x, it->y);
                    a = std::atan2(o.y - at.y, o.x - at.x);
                }
            }
            const auto crowded = [&] {
                return std::any_of(placed.begin(), placed.end(), [&](float q) {
                    // fmod keeps the sign of its first operand, so a turn is added and the
                    // remainder taken again to reach the range from 0 to a full turn. For a = -90
                    // and q = 180 degrees, -270 becomes 90. The smaller of d and its complement is
                    // the angle the short way round.
                    const float d = std::fmod(std::fmod(a - q, two_pi) + two_pi, two_pi);
                    return std::min(d, two_pi - d) <= min_sep;
                });
            };
            // Moves on by whole steps until the direction is free. After n steps the bubble has
            // gone full circle; the limit ends the search there, with the bubble back in its first
            // direction.
            for (std::size_t turn = 0; turn < n && crowded(); ++turn) a += step;
            placed.push_back(a);
            const ImVec2 c{at.x + dist * std::cos(a), at.y + dist * std::sin(a)};
            // Grows the box around the bubbles, from which the label's distance is taken below.
            group = {std::min(group.x0, c.x - b), std::min(group.y0, c.y - b), std::max(group.x1, c.x + b),
                     std::max(group.y1, c.y + b)};
            if (bubble.origin_id)
                if (Status st = canvas.circle(c.x, c.y, b + 1.6F * s, origin_colour(*bubble.origin_id)); !st) return st;
            const Rgb fill =
                bubble.dbm ? rgb(razad_shared::rssi::rssi_rgb(static_cast<float>(*bubble.dbm), threshold)) : kFrame;
            if (Status st = canvas.circle(c.x, c.y, b, fill); !st) return st;
            // An en dash marks a missing value. char_count, not the byte length, sizes the text,
            // since the dash takes several bytes in UTF-8.
            const std::string text = bubble.dbm ? std::to_string(*bubble.dbm) : "\u2013";
            const float m = static_cast<float>(std::max<std::size_t>(char_count(text), 1));
            // Up to three characters, such as "-55", keep 6.6 s; "-100" shrinks to 13.75 s / 2.2 =
            // 6.25 s.
            const float size = std::min(6.6F * s, 13.75F * s / (0.55F * m));
            if (Status st = canvas.text(font, c.x - 0.275F * size * m, c.y - 0.57F * size, text, size,
                                        dark(fill) ? kWhite : kDark);
                !st)
                return st;
        }
        // With several bubbles none is centred on the point, so a small dot marks its exact place.
        if (n >= 2)
            if (Status st = canvas.circle(at.x, at.y, 1.5F * s, kWhite); !st) return st;
        const std::string label = cut(p.label, 12);
        const float w = (4 * static_cast<float>(char_count(label)) + 4) * s, h = 9 * s;
        // Half the larger side of the group. A lone bubble gives b; two opposite ones span 4.5 b
        // and give 2.25 b.
        const float r = std::max(group.x1 - group.x0, group.y1 - group.y0) / 2;
        const ImVec2 box = free_label(at.x, at.y, r, w, h, occupied);
        if (Status st = canvas.rect_alpha(box.x, box.y, w, h, Rgba{kDark.r, kDark.g, kDark.b, 220}); !st) return st;
        return canvas.text(font, box.x + 2 * s, box.y + 1.3F * s, label, 7 * s, kWhite);
    }

    Status stroke(const std::vector<Path>& paths, Rgb colour) {
        for (const Path& path : paths) {
            if (path.points.size() < 2) continue;
            // The whole path is drawn in white first and then, thinner, in colour, so the colour
            // keeps a light edge and no white segment covers a coloured one of the same path. The
            // lower limits take effect below a scale of one third: at 0.3 the widths are 1.2 and
            // 0.6 instead of 1.08 and 0.54. The path's own width factor applies after that.
            for (const auto& [c, w] : {std::pair{kWhite, std::max(3.6F * s, 1.2F)}, std::pair{colour, std::max(1.8F * s, 0.6F)}})
                for (std::size_t i = 1; i < path.points.size(); ++i) {
                    const ImVec2 a = path.points[i - 1], b = path.points[i];
                    if (Status st = canvas.line(a.x, a.y, b.x, b.y, c, path.width * w); !st) return st;
                }
        }
        return {};
    }
};

Status add_plan(Canvas& canvas, const Layout& l, const img::RgbaImage* plan, pdfium::FPDF_PAGEOBJECT plan_object,
                const std::optional<model::Crop>& crop) {
    // A ready page object takes precedence over the image. It is placed as it is, without regard
    // to `crop`, whereas the image is cut to the crop here.
    if (plan_object) {
        // Stretches the unit square, which a PDF image object fills, to the layout's box. PDF
        // coordinates run upwards, so the offset is the box's lower edge: the top of the page
        // minus `top` and the height.
        canvas.fn().FPDFPageObj_Transform(plan_object, l.vw, 0, 0, l.vh, l.left, kPdfTop - l.top - l.vh);
        // From here on the page owns the object; the caller must neither destroy it nor insert it
        // again.
        canvas.fn().FPDFPage_InsertObject(canvas.page, plan_object);
    } else if (plan) {
        const img::RgbaImage part = visible_part(*plan, crop);
        if (Status st = add_image(canvas, part, l.left, l.top, l.vw, l.vh); !st) return st;
    } else {
        return canvas.rect(l.left, l.top, l.vw, l.vh, kEmptyFill, kFrame);  // the placeholder has no frame
    }
    return canvas.rect(l.left, l.top, l.vw, l.vh, std::nullopt, kFrame);
}

Status add_heat(Canvas& canvas, const Layout& l, const img::RgbaImage& heat) {
    const double wh = heat.width, hh = heat.height;
    // The crop is applied in the heat image's own pixels, whose number may differ from the plan's.
    // With 200 pixels across, x0 = 0.25 and cw = 0.5 the part starts at pixel 50 and is 100 wide.
    // The start is rounded down and the size up, to at least one pixel, so a small crop does not
    // yield an empty image.
    const img::RgbaImage part =
        img::crop(heat, razad_planer::analysis::saturate_u32(std::floor(l.x0 * wh)),
                  razad_planer::analysis::saturate_u32(std::floor(l.y0 * hh)),
                  std::max<std::uint32_t>(razad_planer::analysis::saturate_u32(std::ceil(wh * l.cw)), 1),
                  std::max<std::uint32_t>(razad_planer::analysis::saturate_u32(std::ceil(hh * l.ch)), 1));
    // Two pixels per page point: a box 786 points wide gets 1572 pixels. This ties the size of the
    // embedded image to the page and not to the heat map's resolution.
    const img::RgbaImage fitted =
        img::resize(part, std::max<std::uint32_t>(razad_planer::analysis::saturate_u32(2.0 * l.vw), 1),
                    std::max<std::uint32_t>(razad_planer::analysis::saturate_u32(2.0 * l.vh), 1), img::Filter::Triangle);
    return add_image(canvas, fitted, l.left, l.top, l.vw, l.vh);
}

}  // namespace

// Tries eight places around a symbol of radius r and takes the first that overlaps nothing, or
// else the one with the least overlap. The result is the label's upper left corner, and the chosen
// box is entered in `occupied`.
ImVec2 free_label(float x, float y, float r, float w, float h, std::vector<Box>& occupied) {
    // For the diagonal places: 0.75 r is slightly more than r times the cosine of 45 degrees
    // (about 0.707 r), so the label's nearest corner clears the circle.
    const float d = 0.75F * r + 1.5F;
    // The order is the preference: right, left, above, below, then the four corners.
    const std::array<ImVec2, 8> candidates{{
        {x + r + 1.5F, y - h / 2},
        {x - r - 1.5F - w, y - h / 2},
        {x - w / 2, y - r - 2.5F - h},
        {x - w / 2, y + r + 2.5F},
        {x + d, y - d - h},
        {x - d - w, y - d - h},
        {x + d, y + d},
        {x - d - w, y + d},
    }};
    ImVec2 chosen = candidates[0];
    float least = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ImVec2 c = candidates[i];
        float overlap = 0;
        // Sums the shared areas. Both sides are held at zero or more, because for a box apart in
        // both directions two negative lengths would multiply to a positive area.
        for (const Box& o : occupied)
            overlap += std::max(0.0F, std::min(c.x + w, o.x1) - std::max(c.x, o.x0)) *
                       std::max(0.0F, std::min(c.y + h, o.y1) - std::max(c.y, o.y0));
        // Boxes that merely touch share no area and count as free.
        if (overlap == 0) {
            chosen = c;
            break;
        }
        // The first candidate sets the measure. The strict comparison keeps the earlier, preferred
        // place when two overlap equally.
        if (i == 0 || overlap < least) chosen = c, least = overlap;
    }
    // Entered even if it overlaps something, so that later labels keep away from it as well.
    occupied.push_back({chosen.x, chosen.y, chosen.x + w, chosen.y + h});
    return chosen;
}

// Computes the lines from one origin `o` to its targets in page points, in the chosen style.
// Nothing is drawn here; Painter::stroke paints the result. Without targets the result is empty
// for the styles computed here.
std::vector<Path> origin_paths(ReportLines lines, ImVec2 o, std::span<const ImVec2> targets,
                               std::span<const razad_planer::Obstacle> obstacles, float s) {
    std::vector<Path> out;
    switch (lines) {
        case ReportLines::All:
            for (const ImVec2& t : targets) out.push_back({{o, t}});
            break;
        case ReportLines::Short: {
            const float L = 21 * s;
            for (const ImVec2& t : targets) {
                const float d = distance(t, o);
                // Keeps the last 21 s before the target: at d = 100 and s = 1 the line starts 21
                // points from t, on the side of o. A closer target gets the whole line, which also
                // avoids dividing by a distance of zero.
                const ImVec2 from = d > L ? ImVec2{t.x + (o.x - t.x) * L / d, t.y + (o.y - t.y) * L / d} : o;
                out.push_back({{from, t}});
            }
            break;
        }
        case ReportLines::Chain: {
            const std::vector<razad_planer::Obstacle> around(obstacles.begin(), obstacles.end());
            std::vector<ImVec2> connected{o}, open(targets.begin(), targets.end());
            // Grows a tree from the origin: each round joins the open target that lies nearest to
            // anything already connected. With targets at 10 and 15 on a line from o, 10 joins o
            // and 15 joins 10. Nearness is the straight distance; the way around obstacles is
            // found afterwards. A round removes one target, so the loop ends.
            while (!open.empty()) {
                std::size_t bi = 0, bj = 0;
                // Starts from the pair (0, 0), to which bi and bj already point, so the indices
                // are valid even if no pair is closer.
                float best = distance(open[0], connected[0]);
                for (std::size_t i = 0; i < open.size(); ++i)
                    for (std::size_t j = 0; j < connected.size(); ++j)
                        if (const float d = distance(open[i], connected[j]); d < best) best = d, bi = i, bj = j;
                out.push_back({razad_planer::route_around(connected[bj], open[bi], around)});
                // The target must be copied before the erase below, which shifts the indices.
                connected.push_back(open[bi]);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(bi));
            }
            break;
        }
        case ReportLines::Bundle: {
            // Without targets the mean below would divide by zero.
            if (targets.empty()) break;
            ImVec2 c{0, 0};
            for (const ImVec2& t : targets) c.x += t.x, c.y += t.y;
            c.x /= static_cast<float>(targets.size());
            c.y /= static_cast<float>(targets.size());
            // The hub lies 65 percent of the way from the origin to the targets' mean. For o = (0,
            // 0) and targets (100, 0) and (100, 40) the mean is (100, 20) and the hub (65, 13).
            const ImVec2 hub{o.x + (c.x - o.x) * 0.65F, o.y + (c.y - o.y) * 0.65F};
            const float len = distance(hub, o);
            // If the mean falls on the origin, u becomes the zero vector instead of a division by
            // zero. The control points then coincide with the start, and the curves turn into
            // straight lines.
            const ImVec2 u = len > 0 ? ImVec2{(hub.x - o.x) / len, (hub.y - o.y) / len} : ImVec2{hub.x - o.x, hub.y - o.y};
            ImVec2 start = o;
            // Two or more targets share a thicker trunk to the hub and fan out from there. A
            // single one is reached from the origin directly; its control point lies on the way,
            // so that line is straight.
            if (targets.size() >= 2) {
                out.push_back({{o, hub}, 1.7F});
                start = hub;
            }
            for (const ImVec2& t : targets) {
                const float d = distance(start, t);
                // The control point lies ahead in the trunk's direction, so each curve leaves the
                // hub without a kink.
                const ImVec2 ctl{start.x + u.x * 0.35F * d, start.y + u.y * 0.35F * d};
                Path curve;
                // Samples a quadratic Bézier curve at 17 points, that is 16 segments. The weights
                // a, b and c2 add up to 1; k = 0 gives the start and k = 16 the target exactly.
                for (int k = 0; k <= 16; ++k) {
                    const float tau = static_cast<float>(k) / 16, a = (1 - tau) * (1 - tau), b = 2 * (1 - tau) * tau,
                                c2 = tau * tau;
                    curve.points.push_back({a * start.x + b * ctl.x + c2 * t.x, a * start.y + b * ctl.y + c2 * t.y});
                }
                out.push_back(std::move(curve));
            }
            break;
        }
        case ReportLines::Tree:
            // A segment is drawn thicker the higher its count, but grows slowly: a count of 1
            // gives the factor 1, 4 gives 1.3 and 9 gives 1.6.
            for (const razad_planer::TreeSegment& seg :
                 razad_planer::tree_segments(o, std::vector<ImVec2>(targets.begin(), targets.end())))
                out.push_back({{seg.from, seg.to}, (std::sqrt(static_cast<float>(seg.count)) - 1) * 0.3F + 1});
            break;
        case ReportLines::None: break;
    }
    return out;
}

std::vector<Bubble> bubbles(std::span<const model::PointValue> values) {
    std::vector<Bubble> out;
    for (const model::PointValue& v : values) out.push_back({v.origin_id, v.dbm});
    // A point without values still gets one bubble, with neither origin nor value; `bubbled` draws
    // it grey with a dash.
    if (out.empty()) out.push_back({});
    return out;
}

std::vector<ValueText> value_texts(std::span<const model::PointValue> values,
                                   std::span<const model::MeasurementPoint> points) {
    std::vector<ValueText> out;
    // Gives texts such as "-55 (O)" in the order of the values. The origin's colour is lightened
    // because `measured` sets the text on a dark box; a value without an origin is white.
    for (const model::PointValue& v : values)
        out.push_back({std::to_string(v.dbm) + " (" + letters(v.level) + ")",
                       v.origin_id ? lighten(rgb(model::origin_rgb(points, *v.origin_id))) : kWhite});
    return out;
}

Status plan_page(Canvas& canvas, pdfium::FPDF_FONT font, const model::Project& project,
                 std::span<const model::MeasurementPoint* const> points, const img::RgbaImage* plan,
                 pdfium::FPDF_PAGEOBJECT plan_object, const ReportOptions& options,
                 const std::optional<model::Crop>& crop, const HeatImage& heat) {
    const Layout layout(plan, crop);
    // Comes first, so that a given plan object is handed to the page before any step that can
    // fail.
    if (Status st = add_plan(canvas, layout, plan, plan_object, crop); !st) return st;
    if (!plan && !plan_object)
        if (Status st = canvas.text(font, layout.left + 12, layout.top + 12, "Kein Grundriss für diese Etage", 9, kMuted);
            !st)
            return st;
    if (heat)
        if (Status st = report_prep::timed("Heatmap einpassen", [&] { return add_heat(canvas, layout, *heat); }); !st)
            return st;

    // clamp would let a value that is not a number through, so such a scale, like an infinite one,
    // becomes 1. A scale of 5 becomes 1.5.
    const float s = std::isfinite(options.scale) ? std::clamp(options.scale, 0.3F, 1.5F) : 1.0F;
    std::vector<const model::MeasurementPoint*> visible;
    for (const model::MeasurementPoint* p : points)
        if (p && layout.visible(*p)) visible.push_back(p);
    // Runs parallel to `visible`: at[i] is the page position of visible[i]. The steps below index
    // both with the same i.
    std::vector<ImVec2> at;
    for (const model::MeasurementPoint* p : visible) at.push_back(layout.page(p->x, p->y));

    Painter painter{canvas, font, project, layout, s, model::effective_threshold(project.threshold_dbm), {}};

    // Drawn before the symbols, which then cover the line ends.
    Status lines = report_prep::timed("Linien", [&]() -> Status {
        std::vector<std::string_view> origins;
        for (const model::MeasurementPoint* p : visible)
            if (p->kind == model::PointKind::Origin) origins.push_back(p->id);
        for (std::string_view id : origins) {
            // Needs no end check: the id was taken from a point in `visible`, so the search finds
            // it.
            std::size_t first = 0;
            while (visible[first]->id != id) ++first;
            const ImVec2 o = at[first];
            std::vector<ImVec2> targets;
            for (std::size_t i = 0; i < visible.size(); ++i) {
                const model::MeasurementPoint& p = *visible[i];
                // One reading of this origin is enough, whatever its level; the level chosen in
                // the options affects the values shown, not the lines.
                if (p.kind == model::PointKind::Measurement &&
                    std::any_of(p.measurements.begin(), p.measurements.end(),
                                [&](const model::Measurement& m) { return m.origin_id && *m.origin_id == id; }))
                    targets.push_back(at[i]);
            }
            if (targets.empty()) continue;
            const auto same = [](ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; };
            std::vector<razad_planer::Obstacle> obstacles;
            // Every other visible symbol is an obstacle, except those at the position of the
            // origin or a target, which the lines must reach. Comparing floats for equality works
            // because the positions are copies from the same list.
            for (const ImVec2& c : at)
                if (!same(c, o) && std::none_of(targets.begin(), targets.end(), [&](ImVec2 t) { return same(c, t); }))
                    obstacles.push_back({c, 11 * s});
            if (Status st = painter.stroke(origin_paths(options.lines, o, targets, obstacles, s), painter.origin_colour(id));
                !st)
                return st;
        }
        return {};
    });
    if (!lines) return lines;

    return report_prep::timed("Symbole und Werte", [&]() -> Status {
        // Room for a symbol with one origin ring: 7 s + 2.2 s = 9.2 s each way.
        const float half = 7 * s + 2.2F * s;
        // All symbols are entered before the first label is placed, so a label also avoids symbols
        // that are drawn after it.
        for (const ImVec2& c : at) painter.occupied.push_back({c.x - half, c.y - half, c.x + half, c.y + half});
        for (std::size_t i = 0; i < visible.size(); ++i) {
            const model::MeasurementPoint& p = *visible[i];
            Status st;
            switch (p.kind) {
                case model::PointKind::Origin: st = painter.origin(at[i], p); break;
                case model::PointKind::Note: st = painter.note(at[i], p); break;
                case model::PointKind::Measurement: {
                    // Only the values of the chosen level are shown. The list may be empty, which
                    // both drawing styles handle.
                    const std::vector<model::PointValue> values = p.values_at(options.level);
                    st = options.bubbles ? painter.bubbled(at[i], p, values) : painter.measured(at[i], p, values);
                    break;
                }
            }
            if (!st) return st;
        }
        return {};
    });
}

}  // namespace veriroz_razad::report
