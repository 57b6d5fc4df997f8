#pragma once
// The learned wall values of the administration screen: the table rows built from the server's
// learning history, its columns per week or month, and the German date labels of the columns.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/walllearn.h"
#include "shared/walltype.h"

namespace veriroz_razad::admin_learn {

using razad_shared::walllearn::LearnHistory;
using razad_shared::walllearn::LearnPoint;

// The special type id of the attenuation per metre.
inline constexpr std::string_view kPerMetre = "_db_per_m";

// One row of the table.
struct Row {
    std::optional<double> start;
    // The value the floor-plan editor uses for this type now.
    std::optional<double> planner_db;
    // In the monthly view reduced to the last point of each month.
    LearnHistory history;
    std::string name;
    std::string unit;  // "dB" or "dB/m"
};

// The last point of every run of points of one month, in order. Days shorter than seven bytes,
// or cut inside a character at seven, never merge.
std::vector<LearnPoint> monthly_points(const std::vector<LearnPoint>& points);

// The rows of the history for the company's wall types, sorted: per metre first, then rows with
// points, then by ascending start (absent counts as 0); otherwise in the server's order.
std::vector<Row> rows(const std::vector<LearnHistory>& history, const std::vector<razad_shared::walltype::WallType>& own,
                      bool monthly);

// The column key of a day: the whole day weekly, its year and month monthly.
std::string column_key(std::string_view day, bool monthly);
// The 12 greatest column keys of all points, ascending.
std::vector<std::string> columns(const std::vector<Row>& rows, bool monthly);

// "09.03.2026" from "2026-03-09"; other texts unchanged.
std::string short_day(std::string_view text);
// "März 2026" from "2026-03-01" or "2026-03"; other texts unchanged.
std::string month_label(std::string_view text);
// "Mär 26" from the month key "2026-03".
std::string month_short(std::string_view key);
// The header of a column and its hover text.
std::pair<std::string, std::string> column_header(std::string_view key, bool monthly);

// A value with the decimals of the row: two for "dB/m", else one.
std::string value_text(const Row& row, double value);

// The "Aktuell" cell: the last value and its change against the start (or the first point).
struct Change {
    double last = 0;
    double delta = 0;
    double percent = 0;
    std::uint32_t samples = 0;
};
std::optional<Change> change_of(const Row& row);
// "+1.5 (+15 %)".
std::string change_text(const Change& change);
// The colour of a change: 0 weak, positive amber (dampens more than assumed), negative green.
enum class Trend { Flat, Up, Down };
Trend trend_of(double delta);

// Whether a load error means that the server does not know the history yet (404, "not found").
bool server_lacks_history(std::string_view error);

}  // namespace veriroz_razad::admin_learn
