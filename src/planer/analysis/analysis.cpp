/*
 * Turns the walls, measuring points and ignore zones of the shown floor into a coverage picture
 * with contour lines, compare marks, repeater hints and learned wall losses. update_analysis
 * condenses its inputs into a key and, when that differs from the last one, fits path models to
 * the origins and hands the slow grid job to a detached thread. The thread sends finished pictures
 * through a channel; poll_refine fetches them and uploads the texture on the calling thread. The
 * results live in `analysis`, and refresh_coverage has to follow a change to them because
 * coverage() hands out a view copied from there. Replacing or resetting `analysis` drops the
 * receiver, which is how the thread learns to stop.
 */
#include "planer/analysis/analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "basis/settings.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "platform/thread.h"
#include "shared/hash.h"
#include "shared/model_share.h"
#include "shared/rssi.h"
#include "shared/walllearn.h"

namespace razad_planer {

namespace analysis {

namespace {

// Columns of the coarse grid. update_analysis passes the same number as a literal 160 to the grid
// functions, so both must change together: heat_image indexes cells as row * kCols + column.
constexpr std::size_t kCols = 160;

}  // namespace

// Drops the fraction and clamps to the range of the type, since casting a double outside it is
// undefined: 12.9 gives 12, -3 gives 0, 5e9 gives 4294967295. The negated comparison sends NaN to
// 0 as well.
std::uint32_t saturate_u32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

std::size_t grid_rows(double aspect) {
    const double r = std::round(aspect * static_cast<double>(kCols));
    return std::clamp<std::size_t>(saturate_u32(r), 10, 400);
}

// Drains the channel without waiting, so when two pictures have arrived the later one stays.
// Returns whether anything changed; the caller must then refresh the coverage view, because the
// texture it names may have been replaced.
bool Analysis::poll_refine() {
    bool changed = false;
    while (refine_rx) {
        std::optional<Refinement> m = refine_rx.try_recv();
        if (!m) {
            if (refine_rx.disconnected()) {
                // The sender is gone, so no further picture will come. Dropping the receiver
                // counts as a change because the view also shows whether refining is still going
                // on.
                refine_rx.reset();
                changed = true;
            }
            return changed;
        }
        grid = GridView{std::move(m->grid), m->cols, m->rows};
        // The worker delivers plain pixels; the texture is made here, on the thread that polls.
        texture = razad_basis::texture::upload(m->picture);
        iso_lines = std::move(m->iso_lines);
        changed = true;
    }
    return changed;
}

// Runs on the analysis thread and touches nothing but its arguments. Masks the zones, smooths the
// cells, enlarges them threefold and derives picture and contour lines from the enlarged values.
// `threshold` goes into the colouring alone, not into the contour lines.
Refinement heat_image(heatmap::Grid grid, std::size_t rows, std::span<const model::IgnoreZone> zones,
                      std::int32_t threshold) {
    Refinement out;
    out.cols = kCols;
    out.rows = rows;
    // A grid that is too short is emptied as a whole, not padded, so the accesses below stay in
    // range and the picture simply has no values.
    if (grid.size() < kCols * rows) grid.assign(kCols * rows, std::nullopt);
    heatmap::mask_zones(grid, kCols, rows, zones);
    // Two passes of a 3 × 3 mean over the present cells, on plain values (NaN: no value).
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    // Two buffers, because a cell's mean must come from the values before the pass; smoothing in
    // place would mix in neighbours that are already averaged.
    std::vector<float> smooth(kCols * rows), src(kCols * rows);
    for (std::size_t i = 0; i < smooth.size(); ++i) smooth[i] = grid[i].value_or(kNone);
    // Rows without a missing cell: there the inner cells take the nine values in the same order
    // without the checks.
    std::vector<char> full(rows);
    for (int pass = 0; pass < 2; ++pass) {
        // After the swap `src` holds the latest values, and the old contents of `smooth` are
        // overwritten cell by cell. The second pass thus averages the result of the first.
        src.swap(smooth);
        for (std::size_t r = 0; r < rows; ++r)
            full[r] = std::none_of(src.begin() + static_cast<std::ptrdiff_t>(r * kCols),
                                   src.begin() + static_cast<std::ptrdiff_t>((r + 1) * kCols),
                                   [](float v) { return std::isnan(v); });
        for (std::size_t r = 0; r < rows; ++r) {
            // Needs the rows above and below to exist and all three to be complete; a single
            // missing cell sends the whole row through the checked path.
            const bool inner = r > 0 && r + 1 < rows && full[r - 1] && full[r] && full[r + 1];
            for (std::size_t c = 0; c < kCols; ++c) {
                float& cell = smooth[r * kCols + c];
                cell = src[r * kCols + c];
                if (inner && c > 0 && c + 1 < kCols) {
                    float sum = 0;
                    for (std::size_t rr = r - 1; rr <= r + 1; ++rr) {
                        const float* v = src.data() + rr * kCols + c - 1;
                        sum += v[0];
                        sum += v[1];
                        sum += v[2];
                    }
                    cell = sum / 9;
                    continue;
                }
                // A missing cell stays missing, so smoothing does not grow values into ignore
                // zones.
                if (std::isnan(cell)) continue;
                float sum = 0, n = 0;
                for (std::size_t rr = r > 0 ? r - 1 : 0; rr <= std::min(r + 1, rows - 1); ++rr)
                    for (std::size_t cc = c > 0 ? c - 1 : 0; cc <= std::min(c + 1, kCols - 1); ++cc)
                        if (const float v = src[rr * kCols + cc]; !std::isnan(v)) sum += v, n += 1;
                // `n` is at least 1 because the cell itself is present. A corner cell with all its
                // neighbours present averages 4 values, an edge cell 6.
                cell = sum / n;
            }
        }
    }
    // Three times finer: bilinear where the nearest cell and its four neighbours are present.
    const std::size_t W = kCols * 3, H = rows * 3;
    // Pixels that the loop below skips keep NaN, meaning no value.
    std::vector<float> up(W * H, kNone);
    const float cmax = static_cast<float>(kCols - 1), rmax = static_cast<float>(rows - 1);
    // The source columns and weights of each picture column (the same for every row).
    struct Across {
        std::size_t c0, c1;
        float fx;
    };
    std::vector<Across> across(W);
    for (std::size_t X = 0; X < W; ++X) {
        // Maps the pixel's centre to cell coordinates, in which whole numbers are cell centres: X
        // = 1 gives 0, X = 2 gives 1/3, X = 4 gives 1. X = 0 would give -1/3 and is clamped to 0,
        // so the outermost pixels repeat the edge cell.
        const float sx = std::clamp((static_cast<float>(X) + 0.5f) / 3 - 0.5f, 0.0f, cmax);
        const std::size_t c0 = static_cast<std::size_t>(std::floor(sx));
        // In the last column c1 equals c0, which keeps the read inside the row; the weight is 0
        // there anyway.
        across[X] = {c0, std::min(c0 + 1, kCols - 1), sx - std::floor(sx)};
    }
    for (std::size_t Y = 0; Y < H; ++Y) {
        const float sy = std::clamp((static_cast<float>(Y) + 0.5f) / 3 - 0.5f, 0.0f, rmax);
        const std::size_t r0 = static_cast<std::size_t>(std::floor(sy)), r1 = std::min(r0 + 1, rows - 1);
        const float fy = sy - std::floor(sy);
        const float* near_row = smooth.data() + std::min(Y / 3, rows - 1) * kCols;
        const float* row0 = smooth.data() + r0 * kCols;
        const float* row1 = smooth.data() + r1 * kCols;
        float* out_row = up.data() + Y * W;
        for (std::size_t X = 0; X < W; ++X) {
            // The cell that the pixel lies in decides whether it is drawn at all, so the borders
            // of masked areas follow the cell edges.
            const float near = near_row[X / 3];
            if (std::isnan(near)) continue;
            const auto [c0, c1, fx] = across[X];
            const float a = row0[c0], b = row0[c1], c = row1[c0], d = row1[c1];
            if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) {
                // Next to a gap there are not four values to blend, so the pixel takes its own
                // cell's value instead of spreading the NaN.
                out_row[X] = near;
                continue;
            }
            // Blends across first, then down: with a = -60, b = -66 and fx = 1/3, `top` is -62.
            const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
            out_row[X] = top + (bottom - top) * fy;
        }
    }
    out.picture.width = static_cast<std::uint32_t>(W);
    out.picture.height = static_cast<std::uint32_t>(H);
    out.picture.pixels = heatmap::contour_rgba(std::span<const float>(up), W, H, threshold, 120, false);
    out.iso_lines = heatmap::contour_lines(std::span<const float>(up), W, H);
    // The grid handed on is masked but neither smoothed nor enlarged, so its values can differ a
    // little from the picture's colours.
    out.grid = std::move(grid);
    return out;
}

// Compares each usable sample with what the fitted model predicts and passes the differences, with
// the typed walls on the way, to the learner. `segs[j]` must describe `floor_walls[j]`;
// update_analysis fills both in the same loop.
std::vector<razad_shared::walllearn::WallLearned> learn_walls(
    std::span<const model::Wall> floor_walls, std::span<const razad_shared::walltype::WallType> wall_types,
    std::span<const heatmap::Sample> samples, std::span<const heatmap::Source> origins,
    std::span<const heatmap::SourceModel> fitted, std::span<const heatmap::WallSeg> segs, double aspect) {
    namespace wt = razad_shared::walltype;
    namespace wl = razad_shared::walllearn;
    // Per wall its type's id and thickness factor, at the same index as in `segs`. An empty id
    // marks a wall without a known type.
    std::vector<std::pair<std::string, double>> entries;
    for (const model::Wall& w : floor_walls) {
        if (const wt::WallType* t = wt::type_of(w, wall_types)) entries.push_back({t->id, wt::thickness_factor(w, *t)});
        else entries.push_back({std::string(), 0.0});
    }
    // Without matching lengths the indices would pair walls with foreign segments, so nothing is
    // learned.
    if (entries.size() != segs.size()) return {};
    std::vector<wl::WallSample> out;
    for (const heatmap::Sample& s : samples) {
        if (!s.origin || *s.origin >= origins.size()) continue;
        const heatmap::Source& o = origins[*s.origin];
        // `fitted` leaves out origins whose fit failed, so an origin's index does not apply there.
        // Exact comparison of the coordinates works because they were copied from the origin
        // unchanged.
        auto f = std::find_if(fitted.begin(), fitted.end(),
                              [&](const heatmap::SourceModel& m) { return m.first.x == o.x && m.first.y == o.y; });
        if (f == fitted.end()) continue;
        wl::WallSample sample;
        double loss = 0;
        for (std::size_t j = 0; j < segs.size(); ++j) {
            if (!heatmap::crosses(o.x, o.y, s.x, s.y, segs[j])) continue;
            // A wall without a type still counts towards the loss; it is merely not listed as a
            // crossing, since there is no type to credit.
            loss += segs[j].loss_db;
            if (entries[j].first.empty()) continue;
            auto c = std::find_if(sample.crossings.begin(), sample.crossings.end(),
                                  [&](const auto& p) { return p.first == entries[j].first; });
            // Walls of one type share an entry: two crossings with factors 1 and 1.5 add up to
            // 2.5.
            if (c != sample.crossings.end()) c->second += entries[j].second;
            else sample.crossings.push_back(entries[j]);
        }
        const double d = heatmap::distance(o.x, o.y, s.x, s.y, aspect);
        // Measured minus predicted. With l0 = -45, slope 45, distance 0.4 and 6 dB of walls the
        // model says -69; a reading of -72 leaves -3, meaning more was lost on the way than
        // assumed.
        sample.residual_db = s.dbm - (f->second.l0 - f->second.slope * d - loss);
        out.push_back(std::move(sample));
    }
    // Types that no wall on this floor uses get no prior, and each type that is used gets one
    // however many walls have it.
    std::vector<wl::Prior> priors;
    for (const wt::WallType& t : wall_types)
        if (std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == t.id; }))
            priors.push_back({t.id, t.attenuation_db});
    return wl::learn(out, priors);
}

}  // namespace analysis

// ---------------------------------------------------------------------------------------------
// The editor's run

namespace {

using analysis::Analysis;
using analysis::Key;
using heatmap::Sample;
using heatmap::Source;
using heatmap::SourceModel;

// The content hash of the plan elements that the analysis reads.
class ContentHash {
public:
    // The closing byte keeps neighbouring texts apart: without it "ab" then "c" would hash like
    // "a" then "bc". 0xFF does not occur in valid UTF-8.
    void text(std::string_view s) {
        h_.add(s);
        byte(0xFF);
    }
    // The flag goes in first, so an absent text and an empty one hash differently.
    void opt_text(const std::optional<std::string>& s) {
        flag(s.has_value());
        if (s) text(*s);
    }
    void opt_text(std::optional<std::string_view> s) {
        flag(s.has_value());
        if (s) text(*s);
    }
    // Hashes the bit pattern, so the smallest change of a coordinate counts; 0.0 and -0.0 differ
    // too, which costs no more than a recalculation.
    void num(double v) { word(std::bit_cast<std::uint64_t>(v)); }
    void opt_num(const std::optional<double>& v) {
        flag(v.has_value());
        if (v) num(*v);
    }
    void word(std::uint64_t w) {
        char b[8];
        std::memcpy(b, &w, 8);
        h_.add(std::string_view(b, 8));
    }
    void flag(bool f) { word(f ? 1 : 0); }
    void byte(unsigned char c) { h_.add(std::string_view(reinterpret_cast<const char*>(&c), 1)); }
    std::uint64_t value() const { return h_.value(); }

private:
    razad_shared::hash::Fnv1a h_;
};

// Covers the elements of every floor, in list order, and the point values at the shown level. A
// field of these elements that the analysis starts to read must be added here, or editing it would
// leave the old result standing.
std::uint64_t content_hash(const FloorPlanEditor& ed) {
    ContentHash h;
    for (const model::Wall& w : ed.walls) {
        h.num(w.x1), h.num(w.y1), h.num(w.x2), h.num(w.y2);
        h.word(static_cast<std::uint64_t>(w.material));
        h.opt_text(w.wall_type);
        h.opt_num(w.thickness_m);
        h.opt_text(w.floor_id);
    }
    // A marker byte after each list keeps the end of one list from reading like the start of the
    // next.
    h.byte(0xA1);
    for (const model::MeasurementPoint& p : ed.points) {
        h.text(p.id);
        h.num(p.x), h.num(p.y);
        h.flag(p.kind == model::PointKind::Origin);
        h.flag(p.kind == model::PointKind::Measurement);
        h.opt_text(p.floor_id);
        for (const model::PointValue& v : p.values_at(ed.shown_level)) {
            h.opt_text(v.origin_id);
            h.word(static_cast<std::uint32_t>(v.dbm));
        }
    }
    h.byte(0xA2);
    for (const model::IgnoreZone& z : ed.zones) {
        h.num(z.x1), h.num(z.y1), h.num(z.x2), h.num(z.y2);
        h.opt_text(z.floor_id);
    }
    h.byte(0xA3);
    for (const model::Floor& f : ed.floors) {
        h.text(f.id);
        h.opt_num(f.width_m);
    }
    return h.value();
}

bool in_zone(double x, double y, std::span<const model::IgnoreZone> zones) {
    return std::any_of(zones.begin(), zones.end(),
                       [&](const model::IgnoreZone& z) { return z.contains(x, y); });
}

// The plan width in metres of a floor, when it is greater than 0.
std::optional<double> width_of(const FloorPlanEditor& ed, std::string_view id) {
    const model::Floor* f = ed.floor(id);
    // Written as a negated comparison so that NaN is rejected along with 0 and negative widths.
    if (!f || !f->width_m || !(*f->width_m > 0)) return std::nullopt;
    return *f->width_m;
}

}  // namespace

// Stands in for origins one or two floors away from `current`, using the average model less 15 dB
// per floor: with mean_l0 = -45 that is -60 next door and -75 two floors off. Distance is counted
// in positions of `floors`, so their order matters. Origins without a floor id belong to the
// default floor.
std::vector<SourceModel> FloorPlanEditor::other_floor_sources(std::size_t current, double mean_l0,
                                                               double mean_slope) const {
    std::vector<SourceModel> out;
    if (current >= floors.size()) return out;
    const std::string first = default_floor_id();
    for (const model::MeasurementPoint& p : points) {
        if (p.kind != model::PointKind::Origin) continue;
        const std::string& id = p.floor_id ? *p.floor_id : first;
        for (std::size_t j = 0; j < floors.size(); ++j) {
            if (floors[j].id != id) continue;
            // The indices are unsigned, so the smaller one is subtracted from the larger.
            const std::size_t a = j > current ? j - current : current - j;
            if (a == 1 || a == 2) out.push_back({{p.x, p.y}, {mean_l0 - 15.0 * static_cast<double>(a), mean_slope}});
            break;
        }
    }
    return out;
}

bool FloorPlanEditor::analysis_on() const {
    const razad_basis::settings::Experimental& ex = *experimental;
    return ex.visible && (ex.heatmap || ex.simulation || ex.compare || ex.repeater);
}

// Cheap to call again while nothing changes: it builds the key, compares it and polls the channel.
// A new key rebuilds everything here except the grid, which the thread computes.
void FloorPlanEditor::update_analysis() {
    const razad_basis::settings::Experimental& ex = *experimental;
    // 1. Gate.
    if (!analysis_on()) {
        // Drops the receiver too, so a running thread finds it gone at its next check and ends.
        analysis.reset();
        return;
    }
    // 2. Key.
    Key key;
    // The key must contain each setting that influences the result, since equality means that the
    // present analysis is kept.
    key.hint = selected_hint;
    key.floor = current_floor;
    if (selection && selection->kind == Selection::Kind::Point && selection->index < points.size() &&
        points[selection->index].kind == model::PointKind::Origin)
        key.origin = points[selection->index].id;
    key.repeater_dbm = ex.repeater_dbm;
    key.content = content_hash(*this);
    key.plan_w = analysis::saturate_u32(plan_size.x);
    key.plan_h = analysis::saturate_u32(plan_size.y);
    key.threshold = threshold_dbm;
    key.safety_db = ex.safety_db;
    key.antenna_db = ex.antenna_db;
    key.heatmap = ex.heatmap;
    key.simulation = ex.simulation;
    key.compare = ex.compare;
    key.repeater = ex.repeater;
    key.floors3d_on = ex.floors3d && ex.simulation;
    key.level = shown_level;
    // 3. Decide.
    if (analysis && analysis->key == key) {
        if (analysis->poll_refine()) refresh_coverage();
        return;
    }
    // During a drag or while a wall is being drawn the old analysis stays, instead of a new job
    // starting with each movement. The first call afterwards finds the key still different and
    // recalculates. With no analysis yet, the run goes ahead.
    if (analysis && (drag.kind != Drag::Kind::None || wall_start)) return;

    // 4. Inputs of the shown floor.
    const double aspect = static_cast<double>(plan_size.y / std::max(plan_size.x, 1.0f));
    std::vector<model::IgnoreZone> floor_zones;
    for (const model::IgnoreZone& z : zones)
        if (on_current(z.floor_id)) floor_zones.push_back(z);
    std::vector<std::string> origin_ids;
    std::vector<Source> origins;
    for (const model::MeasurementPoint& p : points)
        if (p.kind == model::PointKind::Origin && on_current(p.floor_id)) {
            origin_ids.push_back(p.id);
            origins.push_back({p.x, p.y});
        }
    // `origin_samples` has one entry per reading, ignore zones included, and feeds the fits.
    // `point_samples` has one entry per point outside the zones, with its strongest reading (-55
    // wins over -70), and feeds the repeater hints.
    std::vector<Sample> origin_samples, point_samples;
    for (const model::MeasurementPoint& p : points) {
        if (p.kind != model::PointKind::Measurement || !on_current(p.floor_id)) continue;
        const std::vector<model::PointValue> values = p.values_at(shown_level);
        if (values.empty()) continue;
        std::int32_t best = values.front().dbm;
        for (const model::PointValue& v : values) {
            // Stays empty when the reading names no origin or one that is not on this floor; such
            // a sample is kept but takes no part in an origin's fit.
            std::optional<std::size_t> o;
            if (v.origin_id)
                for (std::size_t i = 0; i < origin_ids.size() && !o; ++i)
                    if (origin_ids[i] == *v.origin_id) o = i;
            origin_samples.push_back({o, p.x, p.y, v.dbm});
            best = std::max(best, v.dbm);
        }
        if (!in_zone(p.x, p.y, floor_zones)) point_samples.push_back({std::nullopt, p.x, p.y, best});
    }
    std::vector<model::Wall> floor_walls;
    std::vector<heatmap::WallSeg> segs;
    for (const model::Wall& w : walls)
        if (on_current(w.floor_id)) {
            floor_walls.push_back(w);
            const auto [loss, refl] = razad_shared::walltype::wall_db(w, wall_types);
            segs.push_back({w.x1, w.y1, w.x2, w.y2, loss, refl});
        }

    // 5. Slopes.
    const std::optional<double> measured = heatmap::mean_slope(origins, origin_samples, segs, aspect);
    // Slope in dB per plan width. The measured one comes first, then the default per metre times
    // the floor's width (2 dB/m on 20 m gives 40), then 45.
    double s_fit = 45.0;
    if (measured) s_fit = *measured;
    else if (const std::optional<double> width = width_of(*this, current_floor); width && slope_default)
        s_fit = *width * *slope_default;
    std::size_t with_origin = 0;
    for (const Sample& s : origin_samples) with_origin += s.origin.has_value();

    // 6. Fitted origins.
    std::vector<SourceModel> fitted;
    for (std::size_t i = 0; i < origins.size(); ++i) {
        std::vector<const Sample*> own;
        for (const Sample& s : origin_samples)
            if (s.origin == i) own.push_back(&s);
        if (const std::optional<heatmap::PathModel> m = heatmap::fit(origins[i], own, segs, aspect, s_fit))
            fitted.push_back({origins[i], *m});
    }
    // Used for hints and other floors when no origin could be fitted; otherwise the plain average
    // over the fitted ones replaces both values.
    double mean_l0 = -45.0, mean_slope = 45.0;
    if (!fitted.empty()) {
        mean_l0 = mean_slope = 0;
        for (const auto& [s, m] : fitted) mean_l0 += m.l0, mean_slope += m.slope;
        mean_l0 /= static_cast<double>(fitted.size());
        mean_slope /= static_cast<double>(fitted.size());
    }

    // 7. Wall learning.
    std::vector<razad_shared::walllearn::WallLearned> learned =
        analysis::learn_walls(floor_walls, wall_types, origin_samples, origins, fitted, segs, aspect);

    // 8.–10. Grid size, the selected origin, origin data.
    const std::size_t rows = analysis::grid_rows(aspect);
    // Stays empty when the selected origin is on another floor, and then all origins of this floor
    // count.
    std::optional<std::size_t> only;
    if (key.origin)
        for (std::size_t i = 0; i < origin_ids.size() && !only; ++i)
            if (origin_ids[i] == *key.origin) only = i;
    const std::vector<heatmap::OriginData> data = heatmap::origin_data(origins, origin_samples, segs, aspect, only);

    // 11. Repeater hints.
    std::vector<heatmap::RepeaterHint> hints;
    std::vector<std::array<double, 2>> targets;
    if (ex.repeater) {
        for (const heatmap::RepeaterHint& h :
             heatmap::repeater_hints(point_samples, ex.repeater_dbm.value_or(threshold_dbm), aspect, 0.05))
            if (!in_zone(h.x, h.y, floor_zones)) {
                // Both lists grow together, so an index fits either. `selected_hint` counts in
                // this filtered list, not in what repeater_hints returned.
                hints.push_back(h);
                targets.push_back({point_samples[h.sample].x, point_samples[h.sample].y});
            }
    }

    // 12. The grid job.
    using Job = std::function<heatmap::Grid(std::size_t, const heatmap::Stop&)>;
    // The job runs on the other thread after this function has returned, so its lambdas capture
    // copies and no references.
    Job job;
    const auto sim_job = [segs, rows, aspect](std::vector<SourceModel> sources) -> Job {
        return [segs, rows, aspect, sources = std::move(sources)](std::size_t n, const heatmap::Stop& stop) {
            return heatmap::sim_grid(sources, segs, 160, rows, aspect, n, stop);
        };
    };
    // A selected hint takes precedence over the other modes: the picture shows a single assumed
    // repeater at that spot. With mean_l0 = -45, safety 5 and antenna 3 it starts from -47.
    if (key.hint && *key.hint < hints.size()) {
        const heatmap::RepeaterHint& h = hints[*key.hint];
        job = sim_job({{{h.x, h.y},
                        {mean_l0 - static_cast<double>(ex.safety_db) + static_cast<double>(ex.antenna_db), mean_slope}}});
    } else if (data.empty()) {
    } else if (!ex.simulation) {
        if (ex.heatmap)
            job = [segs, rows, aspect, origins, origin_samples, only](std::size_t n, const heatmap::Stop& stop) {
                const std::vector<heatmap::OriginData> d = heatmap::origin_data(origins, origin_samples, segs, aspect, only);
                return heatmap::measured_grid(d, segs, 160, rows, aspect, 0.08, n, stop);
            };
    } else {
        std::vector<SourceModel> sources;
        for (const heatmap::OriginData& d : data) sources.push_back({d.source, d.model});
        if (ex.floors3d && !only) {
            const auto it = std::find_if(floors.begin(), floors.end(),
                                         [&](const model::Floor& f) { return f.id == current_floor; });
            if (it != floors.end()) {
                const std::vector<SourceModel> more =
                    other_floor_sources(static_cast<std::size_t>(it - floors.begin()), mean_l0, mean_slope);
                sources.insert(sources.end(), more.begin(), more.end());
            }
        }
        // Comes after the other floors were added, so their sources are shifted by the same
        // amount.
        for (auto& [s, m] : sources) m.l0 += static_cast<double>(ex.antenna_db) - static_cast<double>(ex.safety_db);
        job = sim_job(std::move(sources));
    }

    // 13. Compare markers.
    std::vector<analysis::CompareMark> marks;
    std::vector<model::MeasurementPoint> all_origins;  // the palette rank counts origins of every floor
    if (ex.compare)
        for (const model::MeasurementPoint& p : points)
            if (p.kind == model::PointKind::Origin) all_origins.push_back(p);
    if (ex.compare)
        for (const Sample& s : origin_samples) {
            if (!s.origin) continue;
            const Source& o = origins[*s.origin];
            const auto f = std::find_if(fitted.begin(), fitted.end(),
                                        [&](const SourceModel& m) { return m.first.x == o.x && m.first.y == o.y; });
            if (f == fitted.end()) continue;
            const double modelled = f->second.l0 - f->second.slope * heatmap::distance(o.x, o.y, s.x, s.y, aspect) -
                                    heatmap::wall_loss(o.x, o.y, s.x, s.y, segs);
            const razad_shared::rssi::Rgb c = model::origin_rgb(all_origins, origin_ids[*s.origin]);
            // The difference is measured minus modelled: -60 read where the model says -66 gives
            // +6, better than predicted.
            marks.push_back({s.x, s.y, s.dbm - modelled, {c.r, c.g, c.b, 255}});
        }

    // 14. The analysis thread.
    Analysis next;
    if (job) {
        auto [tx, rx] = razad_platform::channel<analysis::Refinement>();
        // Matches the limit of 24 in the first pass: 30 segments give a quick picture and then one
        // without limit, while up to 24 segments make do with the first.
        const bool two_passes = segs.size() >= 25;
        try {
            // Detached, since the closure owns all it needs and nobody waits for it. It ends after
            // its last picture, or early once the receiver is gone.
            razad_platform::spawn_thread([tx = std::move(tx), job = std::move(job), zones = std::move(floor_zones), rows,
                                          threshold = threshold_dbm, two_passes, wake = wake]() {
                const heatmap::Stop stop = [&tx] { return !tx.receiver_alive(); };
                for (std::size_t n : {std::size_t{24}, heatmap::kNoLimit}) {
                    if (n == heatmap::kNoLimit && !two_passes) break;
                    if (stop()) return;
                    heatmap::Grid grid = job(n, stop);
                    // A job that was told to stop may return an unfinished grid, so the check
                    // comes again before the picture is made.
                    if (stop()) return;
                    if (!tx.send(analysis::heat_image(std::move(grid), rows, zones, threshold))) return;
                    // Called after sending, so that whoever is woken finds the picture in the
                    // channel.
                    if (wake) wake();
                }
            }).detach();
            next.refine_rx = std::move(rx);
        } catch (...) {
            // No thread: the analysis settles without a picture rather than waiting for one.
        }
    }

    // 15. Install.
    MaybePart<Analysis> old = std::exchange(analysis, std::nullopt);
    // On the same floor at the same plan size the old picture stays until the first new one
    // arrives, which avoids a blank gap. Without a running job nothing would ever replace it,
    // hence the test of `refine_rx`.
    if (old && next.refine_rx && old->key.floor == key.floor && old->key.plan_w == key.plan_w &&
        old->key.plan_h == key.plan_h) {
        next.texture = std::move(old->texture);
        next.iso_lines = std::move(old->iso_lines);
        next.grid = std::move(old->grid);
    }
    old.reset();
    next.key = std::move(key);
    // Holds the measured slope or none, not the fallback, so take_slope_report does not pass on an
    // assumed value.
    next.slope = measured;
    next.compare_marks = std::move(marks);
    next.hints = std::move(hints);
    next.hint_targets = std::move(targets);
    next.learned = std::move(learned);
    next.origin_samples = with_origin;
    analysis = std::move(next);
    refresh_coverage();
}

// Yields the measured slope in dB per metre, and the same finding not twice in a row. Needs 3
// samples with a known origin, a floor width and a result from 0.05 to 20; the negated test also
// rejects NaN.
std::optional<model::SlopeReport> FloorPlanEditor::take_slope_report() {
    if (!analysis || !analysis->slope) return std::nullopt;
    const std::uint32_t samples = static_cast<std::uint32_t>(std::min<std::size_t>(analysis->origin_samples, UINT32_MAX));
    if (samples < 3) return std::nullopt;
    const std::optional<double> width = width_of(*this, current_floor);
    if (!width) return std::nullopt;
    const double c = *analysis->slope / *width;
    if (!(c >= 0.05 && c <= 20)) return std::nullopt;
    // Compares at two decimals: slope 45 on 15 m gives 3.0 and the key 300, and a later 3.002 with
    // as many samples gives 300 again and is not reported.
    auto key = std::tuple{current_floor, static_cast<std::int64_t>(std::round(100 * c)), samples};
    if (slope_reported == key) return std::nullopt;
    slope_reported = key;
    return model::SlopeReport{current_floor, c, samples};
}

// Works like take_slope_report, with a text as the memory of the last report, such as
// "floor:a=3.4/12,b=8.0/5". Shifts that vanish at one decimal cause no new report; the report
// itself carries the unrounded values.
std::optional<razad_shared::walllearn::WallReport> FloorPlanEditor::take_wall_report() {
    if (!analysis || analysis->learned.empty()) return std::nullopt;
    std::string key = current_floor + ":";
    for (std::size_t i = 0; i < analysis->learned.size(); ++i) {
        const razad_shared::walllearn::WallLearned& l = analysis->learned[i];
        char value[64];
        std::snprintf(value, sizeof value, "=%.1f/%u", l.db, static_cast<unsigned>(l.samples));
        key += (i ? "," : "") + l.type_id + value;
    }
    if (wall_report_key == key) return std::nullopt;
    wall_report_key = std::move(key);
    return razad_shared::walllearn::WallReport{current_floor, analysis->learned};
}

// Looks the type up in the present analysis (first) and in `wall_learned_all` (second). Either may
// be empty independently, and the results are copies that outlive a recalculation.
std::pair<std::optional<razad_shared::walllearn::WallLearned>, std::optional<razad_shared::walllearn::WallLearned>>
FloorPlanEditor::learned_of(std::string_view type_id) const {
    auto find = [&](std::span<const razad_shared::walllearn::WallLearned> list) {
        auto it = std::ranges::find(list, type_id, &razad_shared::walllearn::WallLearned::type_id);
        return it == list.end() ? std::nullopt : std::optional(*it);
    };
    return {analysis ? find(analysis->learned) : std::nullopt, find(wall_learned_all)};
}

// Null while the analysis is off. Otherwise the pointer leads to a member that refresh_coverage
// rewrites in place, so its contents can change with the next update_analysis.
const CoverageView* FloorPlanEditor::coverage() const { return analysis ? &coverage_view_ : nullptr; }

// Copies the analysis into the form the view offers. Without an analysis the old contents stay,
// but coverage() then returns null and hides them.
void FloorPlanEditor::refresh_coverage() {
    if (!analysis) return;
    const analysis::Analysis& a = *analysis;
    CoverageView& v = coverage_view_;
    // The view holds just the id; the texture belongs to `analysis`. After a texture is replaced
    // this must run before the view is drawn again.
    v.heat = a.texture ? a.texture.id() : ImTextureID{};
    v.refining = a.refining();
    v.iso.clear();
    for (const heatmap::IsoLine& line : a.iso_lines) {
        CoverageView::IsoLine& out = v.iso.emplace_back();
        out.level = line.level;
        out.segments.reserve(line.segments.size());
        for (const auto& [p, q] : line.segments) out.segments.push_back({PlanPos{p[0], p[1]}, PlanPos{q[0], q[1]}});
    }
    if (a.grid) {
        // An existing grid is kept and overwritten rather than built anew.
        if (!v.grid) v.grid = CoverageView::Grid{};
        v.grid->columns = a.grid->cols;
        v.grid->rows = a.grid->rows;
        v.grid->values = a.grid->cells;
    } else {
        v.grid.reset();
    }
    v.comparisons.clear();
    for (const analysis::CompareMark& c : a.compare_marks)
        v.comparisons.push_back({c.x, c.y, c.delta, IM_COL32(c.colour[0], c.colour[1], c.colour[2], c.colour[3])});
    v.hints.clear();
    // Keeps the order of `hints`, so a position in the view can serve as `selected_hint`; `served`
    // holds the matching targets at the same positions.
    for (const heatmap::RepeaterHint& h : a.hints) v.hints.push_back({h.x, h.y});
    v.served.assign(a.hint_targets.begin(), a.hint_targets.end());
}

}  // namespace razad_planer
