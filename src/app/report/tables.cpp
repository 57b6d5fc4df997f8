/*
 * Draws the measurement table of one floor over as many pages as it needs. The points are first
 * flattened into rows, then every block of 20 rows gets a new page with header, heading band, rows
 * and footer, and the page is finished before the next one starts. The page counter belongs to the
 * caller and runs on across calls. The first failing step ends the work and hands back its status.
 */
#include "app/report/tables.h"

#include <array>
#include <vector>

#include "app/report/frame.h"
#include "app/report/pen.h"
#include "shared/eep.h"
#include "shared/rssi.h"

namespace veriroz_razad::report {

namespace {

namespace model = razad_shared::model;
namespace rssi = razad_shared::rssi;
using model::RepeaterLevel;

constexpr Rgb kMain{15, 23, 42};
constexpr Rgb kMuted{100, 116, 139};
constexpr Rgb kBand{226, 232, 240};
constexpr Rgb kStripe{248, 250, 252};

constexpr std::size_t kRowsPerPage = 20;
// The heading band covers y 62 to 78 and the first stripe would start at 78. The twentieth row
// lies at 80 + 19 * 24 = 536 and its rule at 558, so a change to the row count or height moves the
// table's end towards the footer.
constexpr float kFirstRow = 80;
constexpr float kRowHeight = 24;
constexpr float kLeft = 28;
constexpr float kRight = 814;

struct Column {
    float left;
    const char* heading;
};
// Cells are addressed by index: 3 to 5 are the level columns and must stay in the order of
// kLevels. Text starts 3 to the right of each left edge.
constexpr std::array<Column, 8> kColumns{{{28, "Punkt / Notiz"},
                                          {120, "Von"},
                                          {160, "Sender"},
                                          {220, "Original (0 Hops)"},
                                          {368, "Repeater L1"},
                                          {516, "Repeater L2"},
                                          {664, "Bester Pfad"},
                                          {728, "Bewertung"}}};
constexpr std::array<RepeaterLevel, 3> kLevels{RepeaterLevel::Original, RepeaterLevel::Level1, RepeaterLevel::Level2};

Rgb rgb(rssi::Rgb c) { return {c.r, c.g, c.b}; }

// One table row: a measurement of a point, or the point alone when it has none.
struct Row {
    // Both pointers borrow from the caller's points, which must stay unchanged while rows are in
    // use. Only the measurement may be null.
    const model::MeasurementPoint* point;
    const model::Measurement* measurement;
};

// The two lines of a cell.
class Cells {
public:
    Cells(Pen& pen, float y) : pen_(pen), y_(y) {}
    void upper(float x, std::string_view text, Rgb colour = kMain) { pen_.text(x, y_ + 2, text, 8, colour); }
    void lower(float x, std::string_view text) { pen_.text(x, y_ + 12, text, 6.5F, kMuted); }

private:
    Pen& pen_;
    float y_;
};

// Searches linearly and returns the first match, or null when no point has the id.
const model::MeasurementPoint* find_point(std::span<const model::MeasurementPoint> points, std::string_view id) {
    for (const auto& p : points)
        if (p.id == id) return &p;
    return nullptr;
}

// With a measurement, telegram statistics win over a manual value, and a dash stands for neither.
// Without one, the point's own best value appears only in the column of its level, a missing level
// counting as Original: -72 at Level1 gives "-72 dBm" under L1 and "-" in the other two.
void level_cell(Cells& cells, float x, const Row& row, RepeaterLevel level) {
    if (const model::Measurement* m = row.measurement) {
        const model::HopStats& s = *m->stats(level);
        const auto& manual = m->manual[static_cast<std::size_t>(level)];
        if (s.count > 0) {
            cells.upper(x, "Ø " + dbm(s.avg_dbm) + " dBm");
            cells.lower(x, "Min " + dbm(s.min_dbm) + " / Max " + dbm(s.max_dbm) + " · " + std::to_string(s.count) +
                               " Tel. · " + std::to_string(s.subtel_count) + " Sub.");
        } else if (manual) {
            cells.upper(x, dbm(manual) + " dBm");
        } else {
            cells.upper(x, "-");
        }
        return;
    }
    const model::MeasurementPoint& p = *row.point;
    if (p.best_rssi_dbm && p.repeater_level.value_or(RepeaterLevel::Original) == level)
        cells.upper(x, dbm(p.best_rssi_dbm) + " dBm");
    else
        cells.upper(x, "-");
}

void draw_row(Pen& pen, float y, const Row& row, const model::Project& project) {
    Cells cells(pen, y);
    auto at = [](std::size_t column) { return kColumns[column].left + 3; };
    const model::MeasurementPoint& p = *row.point;
    const model::Measurement* m = row.measurement;

    cells.upper(at(0), cut(p.label, 14));
    cells.lower(at(0), cut(p.note.value_or(""), 22));

    std::string from = "-";
    // The colour square depends only on the origin id; when no point has that id, the square is
    // still drawn and the text stays "-".
    if (m && m->origin_id) {
        pen.rect(122, y + 3, 6, 6, rgb(model::origin_rgb(project.points, *m->origin_id)));
        if (const auto* origin = find_point(project.points, *m->origin_id)) from = cut(origin->label, 8);
    }
    cells.upper(131, from);

    const auto sender = m ? m->sender_text() : std::nullopt;
    cells.upper(at(2), sender ? *sender : "-");
    if (m && m->category != model::DeviceCategory::Unknown)
        cells.lower(at(2), cut(razad_shared::eep::label(m->category), 18));

    for (std::size_t k = 0; k < kLevels.size(); ++k) level_cell(cells, at(3 + k), row, kLevels[k]);

    // For a point without measurements m is null here, and row_best and row_source receive it as
    // such. Value, path and grade all come from this one result, so they agree within the row.
    const auto best = p.row_best(m);
    cells.upper(at(6), best ? razad_shared::eep::path_label(static_cast<std::uint8_t>(best->level)) : "-");
    cells.lower(at(6), dbm(best ? std::optional(best->dbm) : std::nullopt) + " dBm");

    const rssi::Grade grade = rssi::grade(best ? std::optional(best->dbm) : std::nullopt, project.threshold());
    cells.upper(at(7), rssi::label(grade), rgb(rssi::grade_rgb(grade)));
    if (const std::string source = p.row_source(m); !source.empty())
        cells.lower(at(7), cut("Quelle: " + source, 26));

    // The rule lies on the lower edge of the row's stripe, which runs from y - 2 to y + 22.
    pen.line(kLeft, y + 22, kRight, y + 22, kBand, 0.4F);
}

}  // namespace

Status tables(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc, pdfium::FPDF_FONT font,
              const model::Project& project, std::string_view floor_name,
              std::span<const model::MeasurementPoint* const> measurement_points, const Brand& brand,
              std::string_view date, std::size_t& page_counter) {
    std::vector<Row> rows;
    for (const model::MeasurementPoint* p : measurement_points) {
        // A point without measurements still gets one row, while a point with three gets three.
        if (p->measurements.empty()) rows.push_back({p, nullptr});
        for (const auto& m : p->measurements) rows.push_back({p, &m});
    }

    const std::string floor = cut(floor_name, 40);
    // 45 rows give pages starting at rows 0, 20 and 40, the last with 5 rows. Without rows no page
    // is made and the counter stays as it was.
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerPage) {
        auto page = new_page(bound, doc);
        if (!page) return std::move(page).take_error();
        // Raised before drawing because the footer prints it as this page's number.
        ++page_counter;
        Canvas canvas{bound, doc, page->get()};
        const std::string title = "Messpunkt-Tabelle · " + floor + (first == 0 ? "" : " (Fortsetzung)");
        if (auto s = header(canvas, font, project, title, date, brand); !s) return s;

        Pen pen(canvas, font);
        pen.rect(kLeft, 62, kRight - kLeft, 16, kBand);
        for (const Column& column : kColumns) pen.text(column.left + 3, 66, column.heading, 7.5F, kMain);
        const std::size_t end = std::min(rows.size(), first + kRowsPerPage);
        for (std::size_t i = first; i < end; ++i) {
            const std::size_t on_page = i - first;
            const float y = kFirstRow + kRowHeight * static_cast<float>(on_page);
            // Drawn before the row's text, since later PDF objects cover earlier ones. The count
            // restarts on each page, so the first row is always plain.
            if (on_page % 2 == 1) pen.rect(kLeft, y - 2, kRight - kLeft, kRowHeight, kStripe);
            draw_row(pen, y, rows[i], project);
        }
        // The pen's drawing calls are not checked one by one; its status is asked for once, after
        // the last row.
        if (auto s = std::move(pen).status(); !s) return s;
        if (auto s = footer(canvas, font, page_counter, brand.head); !s) return s;
        if (auto s = finish_page(canvas); !s) return s;
    }
    return {};
}

}  // namespace veriroz_razad::report
