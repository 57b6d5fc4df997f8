// The measurement summary at the bottom of the detail pane: read-only, rebuilt every frame.
#include "app/projects/summary.h"

#include <algorithm>
#include <cstdio>

#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/stick/live_tab.h"
#include "basis/device_icon.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/eep.h"
#include "shared/rssi.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace rssi = razad_shared::rssi;
using model::RepeaterLevel;

namespace {

constexpr const char* kDash = "–";
// The position in this array is also the index into a measurement's manual values and into
// SummaryRow::levels, so a change of order would put values under the wrong header.
constexpr std::array<RepeaterLevel, 3> kLevels{RepeaterLevel::Original, RepeaterLevel::Level1, RepeaterLevel::Level2};

std::string number(std::int32_t v) { return std::to_string(v); }

// A level's cell: the statistics while it has telegrams, else the manual value, else "–"; for a
// point without measurements its own value at exactly that level.
std::string level_cell(const model::MeasurementPoint& point, const model::Measurement* m, std::size_t index) {
    // The point's own value appears in one column at most: a best value of -62 at Level1 gives
    // "–", "-62", "–".
    if (!m) {
        if (point.best_rssi_dbm && point.repeater_level == kLevels[index]) return number(*point.best_rssi_dbm);
        return kDash;
    }
    const model::HopStats& s = *m->stats(kLevels[index]);
    if (s.count > 0) {
        // An average of -62, a minimum of -58, a maximum of -70 and 12 telegrams give "Ø -62 (-58
        // / -70) · 12×". With 32-bit numbers the text takes at most 58 bytes, as Ø, · and × need
        // two each in UTF-8, so it fits.
        char text[96];
        std::snprintf(text, sizeof text, "Ø %d (%d / %d) · %u×", s.avg_dbm.value_or(0), s.min_dbm.value_or(0),
                      s.max_dbm.value_or(0), s.count);
        return text;
    }
    if (const auto& manual = m->manual[index]) return number(*manual);
    return kDash;
}

}  // namespace

// A null entry in a point's rows() stands for a point without measurements; it still gets a row,
// which is why each use of `m` below is guarded. The pointers in `points` themselves must not be
// null.
std::vector<SummaryRow> summary_rows(const std::vector<const model::MeasurementPoint*>& points,
                                     const std::vector<model::MeasurementPoint>& all, std::int32_t threshold,
                                     const std::function<std::optional<std::uint8_t>(const std::string&)>& energy) {
    std::vector<SummaryRow> out;
    for (const model::MeasurementPoint* point : points) {
        for (const model::Measurement* m : point->rows()) {
            SummaryRow row;
            row.point = point->label;
            row.origin = kDash;
            if (m && m->origin_id) {
                // The search runs over `all` rather than `points`, so an origin that is not among
                // the listed points still gets its name. An id found nowhere leaves the dash.
                auto origin = std::find_if(all.begin(), all.end(),
                                           [&](const model::MeasurementPoint& p) { return p.id == *m->origin_id; });
                if (origin != all.end()) row.origin = origin->label;
            }
            const auto sender = m ? m->sender_text() : std::nullopt;
            row.sender = sender ? std::string(*sender) : kDash;
            if (m) row.category = m->category;
            // `energy` may be an empty function, and calling one would throw; the cell then simply
            // has no level.
            if (m && m->sender_id && energy) row.energy = energy(*m->sender_id);
            row.source = point->row_source(m);
            for (std::size_t l = 0; l < kLevels.size(); ++l) row.levels[l] = level_cell(*point, m, l);
            // The number and its text are set from the same result, so the colour chosen later
            // from row.best fits the text shown.
            if (const auto best = point->row_best(m)) {
                row.best = best->dbm;
                row.best_text = number(best->dbm) + " dBm · " +
                                std::string(razad_shared::eep::path_label(static_cast<std::uint8_t>(best->level)));
            } else {
                row.best_text = std::string(kDash) + " · " + kDash;
            }
            // Must follow the block above, which fills row.best; a row without a best value is
            // graded from the empty optional.
            row.grade = rssi::grade(row.best, threshold);
            out.push_back(std::move(row));
        }
    }
    return out;
}

ImU32 grade_colour(rssi::Grade grade) {
    const rssi::Rgb c = rssi::grade_rgb(grade);
    return IM_COL32(c.r, c.g, c.b, 255);
}

void RazadApp::measurement_summary(const std::vector<const model::MeasurementPoint*>& rows,
                                   const std::vector<model::MeasurementPoint>& all, std::int32_t threshold) const {
    ImGui::PushID("measurement_summary");
    // The column count must match the ten headers and the ten TableNextColumn calls per row: five
    // up to "Quelle", three levels, "Bester" and "Bewertung". ImGui wraps by count, so one cell
    // more or less would shift all rows after it.
    if (widgets::begin_grid("summary_grid", 10, {14, 6}, true)) {
        const ImU32 bold = theme::visuals().text_colour();
        for (const char* header : {"Punkt", "Von", "Sender", "Gerät", "Quelle", "Original", "Repeater L1", "Repeater L2",
                                   "Bester", "Bewertung"}) {
            ImGui::TableNextColumn();
            ui::text(header, bold, 0, true);
        }
        const auto energy = [this](const std::string& sender) { return sender_energy(sender); };
        int index = 0;
        for (SummaryRow& row : summary_rows(rows, all, threshold, energy)) {
            // Several measurements of one point share its label, so a running number keeps the ids
            // of their widgets apart.
            ImGui::PushID(index++);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row.point.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row.origin.c_str());
            ImGui::TableNextColumn();
            // Popped again before the next cell, so that only the sender is set in monospace.
            ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
            ImGui::TextUnformatted(row.sender.c_str());
            ImGui::PopFont();
            ImGui::TableNextColumn();
            razad_basis::device_icon::widget(row.category);
            if (row.category != model::DeviceCategory::Unknown) {
                ImGui::SameLine();
                const std::string_view name = razad_shared::eep::label(row.category);
                ImGui::TextUnformatted(name.data(), name.data() + name.size());
            }
            if (row.energy) {
                ImGui::SameLine();
                energy_label(*row.energy);
            }
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row.source.c_str());
            for (const std::string& level : row.levels) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(level.c_str());
            }
            ImGui::TableNextColumn();
            ui::text(row.best_text, row.best ? theme::rssi_text(static_cast<float>(*row.best), threshold) : ui::weak_colour());
            ImGui::TableNextColumn();
            ui::text(rssi::label(row.grade), grade_colour(row.grade));
            ImGui::PopID();
        }
        // Belongs to a begin_grid that returned true, so it stays inside the branch; the legend
        // below is drawn either way.
        widgets::end_grid();
    }
    ui::small_weak("Werte in dBm: Ø Mittelwert (Min / Max als Dämpfung) · Anzahl Telegramme");
    ImGui::PopID();
}

}  // namespace veriroz_razad::app
