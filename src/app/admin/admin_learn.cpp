// The learned wall values: rows, columns, date labels and the "Lern-Werte" tab.
#include "app/admin/admin_learn.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/admin/admin_ui.h"
#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::admin_learn {

namespace walltype = razad_shared::walltype;

namespace {

// True for a UTF-8 continuation byte (binary 10xxxxxx). The functions that cut text test the byte
// after the cut with it, so that no character is split.
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The year and month of a day, or none when it cannot be cut there.
std::optional<std::string_view> month_of(std::string_view day) {
    // "2024-03-11" gives "2024-03". A text shorter than seven bytes has no month, nor has one
    // where the cut would split a character.
    if (day.size() < 7 || (day.size() > 7 && continues(day[7]))) return std::nullopt;
    return day.substr(0, 7);
}

// Doubles in IEEE-754 total order, as integers.
std::int64_t total_order(double v) {
    // The bits of positive doubles already rise with the value. Those of negative ones run the
    // other way, so all but the sign bit are flipped. Any two values then have a fixed order, NaN
    // included, which a sort needs and "<" on doubles does not give; -0.0 comes just before 0.0.
    auto bits = std::bit_cast<std::int64_t>(v);
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

// Keeps empty parts: "a--b" split at "-" gives "a", "" and "b", and an empty text gives one empty
// part. The parts point into the given text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        std::size_t end = text.find(at, from);
        parts.push_back(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos) return parts;
        from = end + 1;
    }
}

std::string printf_text(const char* format, double value) {
    // Longer output is cut to 63 characters.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// Keeps the last point of each run in the same month: 4 March, 11 March and 1 April leave 11 March
// and 1 April. Only neighbours are compared, so the points must come in order of date. A day
// without a readable month is kept as it is.
std::vector<LearnPoint> monthly_points(const std::vector<LearnPoint>& points) {
    std::vector<LearnPoint> kept;
    for (const LearnPoint& p : points) {
        if (!kept.empty()) {
            auto mine = month_of(p.day), last = month_of(kept.back().day);
            if (mine && last && *mine == *last) {
                kept.back() = p;
                continue;
            }
        }
        kept.push_back(p);
    }
    return kept;
}

// Builds one table row per history. Names and missing start values come from the built-in types
// first, then from the user's own; the value in planner_db comes from the library made with the
// own types.
std::vector<Row> rows(const std::vector<LearnHistory>& history, const std::vector<walltype::WallType>& own,
                      bool monthly) {
    const std::vector<walltype::WallType> builtin = walltype::builtin_wall_types();
    const std::vector<walltype::WallType> library = walltype::library(own);
    auto find = [](const std::vector<walltype::WallType>& list, std::string_view id) -> const walltype::WallType* {
        for (const walltype::WallType& t : list)
            if (t.id == id) return &t;
        return nullptr;
    };
    std::vector<Row> out;
    out.reserve(history.size());
    for (const LearnHistory& h : history) {
        Row row;
        row.history = h;
        if (monthly) row.history.points = monthly_points(h.points);
        if (h.type_id == kPerMetre) {
            row.name = "Dämpfung pro Meter (Standard neuer Projekte)";
            row.unit = "dB/m";
            row.start = h.start_db;
            // The attenuation per metre has no wall type to look up, so its latest learned value
            // is used.
            if (!h.points.empty()) row.planner_db = h.points.back().db;
        } else {
            // The stored id is mapped first, and all lookups use the mapped one.
            const std::string mapped(walltype::canonical_id(h.type_id));
            const walltype::WallType* type = find(builtin, mapped);
            if (!type) type = find(own, mapped);
            if (type) {
                row.name = type->name;
                // A start value in the history wins over the type's present attenuation.
                row.start = h.start_db ? h.start_db : std::optional(type->attenuation_db);
            } else {
                // The type is in neither list any more, but its history is still shown under its
                // id.
                row.name = mapped + " (gelöscht)";
                row.start = h.start_db;
            }
            row.unit = "dB";
            if (const walltype::WallType* used = find(library, mapped)) row.planner_db = used->attenuation_db;
        }
        out.push_back(std::move(row));
    }
    // The row per metre comes first, then types with learned values, then those without; inside
    // each group the start value rises, a missing one counting as 0. Rows that tie keep the order
    // of the history.
    std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) {
        bool am = a.unit == "dB/m", bm = b.unit == "dB/m";
        if (am != bm) return am;
        bool ap = !a.history.points.empty(), bp = !b.history.points.empty();
        if (ap != bp) return ap;
        return total_order(a.start.value_or(0.0)) < total_order(b.start.value_or(0.0));
    });
    return out;
}

// The key a point is filed under, used both to build the columns and to find the cells: the day
// itself, or "2024-03" for "2024-03-11" in the monthly view. Text that cannot be cut after seven
// bytes stays whole.
std::string column_key(std::string_view day, bool monthly) {
    if (!monthly) return std::string(day);
    if (day.size() <= 7 || continues(day[7])) return std::string(day);
    return std::string(day.substr(0, 7));
}

std::vector<std::string> columns(const std::vector<Row>& rows, bool monthly) {
    std::vector<std::string> keys;
    for (const Row& row : rows)
        for (const LearnPoint& p : row.history.points) keys.push_back(column_key(p.day, monthly));
    // Keys that start with the year and have fixed widths sort by date as plain text. unique
    // removes only neighbours, so the sort has to come first.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Keeps the latest twelve: of 15 keys the first three go.
    if (keys.size() > 12) keys.erase(keys.begin(), keys.end() - 12);
    return keys;
}

std::string short_day(std::string_view text) {
    auto parts = split(text, '-');
    // Anything but exactly three parts is returned unchanged; "2024-03-11" becomes "11.03.2024".
    if (parts.size() != 3) return std::string(text);
    return std::string(parts[2]) + "." + std::string(parts[1]) + "." + std::string(parts[0]);
}

std::string month_label(std::string_view text) {
    static constexpr const char* kMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                              "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::string(text);
    std::string_view year = text.substr(0, dash);
    std::string_view month = text.substr(dash + 1);
    // Cuts off the day, if there is one; without a second dash the rest is taken whole.
    month = month.substr(0, month.find('-'));
    std::string_view digits = !month.empty() && month[0] == '+' ? month.substr(1) : month;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::string(text);
    std::size_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::size_t>(c - '0');
        // Leaving as soon as the value passes 12 also keeps a long run of digits from overflowing.
        // Leading zeros do no harm: "03" gives 3 and so "März".
        if (value > 12) return std::string(text);
    }
    if (value < 1) return std::string(text);
    return std::string(kMonths[value - 1]) + " " + std::string(year);
}

std::string month_short(std::string_view key) {
    // The day is added only to form a full date; month_label ignores it.
    const std::string m = month_label(std::string(key) + "-01");
    const std::size_t blank = m.find(' ');
    if (blank == std::string::npos) return std::string(key);
    // The first three characters of the month name.
    std::string_view name(m.data(), blank);
    std::size_t cut = 0;
    // Counts characters, not bytes: "März" is cut after four bytes to "Mär", because "ä" takes
    // two.
    for (int chars = 0; cut < name.size() && chars < 3; ++chars) {
        cut += razad_shared::text::utf8_step(name, cut).length;
    }
    std::string_view rest = std::string_view(m).substr(blank + 1);
    rest = rest.substr(0, rest.find(' '));
    // Drops the first two digits, so key "2024-03" ends as "Mär 24". A year that is too short or
    // would be cut inside a character stays whole.
    std::string_view year = rest.size() < 2 || (rest.size() > 2 && continues(rest[2])) ? rest : rest.substr(2);
    return std::string(name.substr(0, cut)) + " " + std::string(year);
}

std::pair<std::string, std::string> column_header(std::string_view key, bool monthly) {
    if (monthly) return {month_short(key), month_label(std::string(key) + "-01")};
    const std::string day = short_day(key);
    // Week "2024-03-11" gets the head "11.03." and the full date as hover text. A key that gives
    // fewer than six bytes is shown as it is.
    std::string head = day.size() < 6 || (day.size() > 6 && continues(day[6])) ? std::string(key) : day.substr(0, 6);
    return {head, "Woche ab " + day};
}

std::string value_text(const Row& row, double value) {
    return printf_text(row.unit == "dB/m" ? "%.2f" : "%.1f", value);
}

// Compares the latest point with the start value or, without one, with the first point in the row.
// In the monthly view that is the last reading of the first month, as the row holds the thinned
// points. Start 10 and last 12.5 give a delta of 2.5 and 25 percent.
std::optional<Change> change_of(const Row& row) {
    const auto& points = row.history.points;
    if (points.empty()) return std::nullopt;
    Change c;
    c.last = points.back().db;
    c.samples = points.back().samples;
    const double base = row.start ? *row.start : points.front().db;
    c.delta = c.last - base;
    // A base of practically zero would make the quotient meaningless or infinite, so the
    // percentage is 0 there.
    c.percent = std::abs(base) > 1e-9 ? c.delta / base * 100 : 0;
    return c;
}

std::string change_text(const Change& change) {
    return printf_text("%+.1f", change.delta) + " (" + printf_text("%+.0f", change.percent) + " %)";
}

Trend trend_of(double delta) {
    // Written as a negated comparison so that NaN also counts as flat. Differences from rounding
    // alone, below 1e-9, show no direction.
    if (!(std::abs(delta) >= 1e-9)) return Trend::Flat;
    return delta > 0 ? Trend::Up : Trend::Down;
}

// Only the message text is available here, so a missing endpoint is recognised by "404" or by "not
// found" in either case of letters.
bool server_lacks_history(std::string_view error) {
    return error.find("404") != std::string_view::npos ||
           razad_shared::text::to_lower(error).find("not found") != std::string::npos;
}

}  // namespace veriroz_razad::admin_learn

// ---------------------------------------------------------------------------------------------
// The tab

namespace veriroz_razad::admin_ui {

namespace learn = admin_learn;
namespace ui = app::ui;
namespace widgets = razad_basis::widgets;
using razad_basis::theme::pt;

// A good answer also clears an earlier error. Both this and learning_failed must end the loading
// state, or the reload button would stay disabled.
void AdminPanel::set_learning(std::vector<razad_shared::walllearn::LearnHistory> history) {
    learning = std::move(history);
    learning_error.reset();
    learning_loading = false;
}

// The history already held is left alone, so after a failed reload the old table is still drawn
// below the error.
void AdminPanel::learning_failed(std::string message) {
    learning_error = std::move(message);
    learning_loading = false;
}

// Worked out afresh on each call, so a change to the wall types or to the weekly or monthly choice
// shows at the next draw.
std::vector<learn::Row> AdminPanel::learning_rows() const {
    return learning ? learn::rows(*learning, wall_types, learning_monthly) : std::vector<learn::Row>{};
}

void AdminPanel::learning_view(bool busy, std::vector<AdminAction>& actions) {
    // Requests the history when the tab is first drawn. The loading flag keeps the following
    // frames from asking again, and a stored error stops automatic retries; after that only the
    // button asks.
    if (!learning && !learning_error && !learning_loading) {
        learning_loading = true;
        actions.emplace_back(AdminAction::LoadLearning{});
    }
    ui::small_weak(
        "Gelernte Werte über alle Projekte. Start = Richtwert des Wandtyps (Quellen in der Doku) bzw. eingestellter "
        "Wert eines eigenen Typs; danach der Stand am Ende jeder Woche bzw. jedes Monats; Aktuell mit Änderung "
        "gegenüber dem Start.");

    ImGui::BeginDisabled(busy || learning_loading);
    bool reload = widgets::button("Neu laden");
    ImGui::EndDisabled();
    if (reload) {
        learning_loading = true;
        learning_error.reset();
        actions.emplace_back(AdminAction::LoadLearning{});
    }
    if (learning_loading) {
        ImGui::SameLine();
        widgets::spinner();
    }
    ImGui::SameLine(0, pt(8));
    ImGui::TextDisabled("|");
    ImGui::SameLine(0, pt(8));
    // Without an explicit size a Selectable takes the whole remaining width and would leave no
    // room for its neighbour on the line.
    if (ImGui::Selectable("Wöchentlich", !learning_monthly, 0, ImGui::CalcTextSize("Wöchentlich"))) learning_monthly = false;
    ImGui::SameLine();
    if (ImGui::Selectable("Monatlich", learning_monthly, 0, ImGui::CalcTextSize("Monatlich"))) learning_monthly = true;

    if (learning_error) {
        ui::text(*learning_error, IM_COL32(220, 38, 38, 255));
        if (learn::server_lacks_history(*learning_error))
            ImGui::TextUnformatted("Der Server kennt den Verlauf noch nicht (Server-Update abwarten).");
    }
    if (!learning) return;

    const std::vector<learn::Row> rows = learning_rows();
    const std::vector<std::string> keys = learn::columns(rows, learning_monthly);
    // No row has a single point, so there is nothing to tabulate.
    if (keys.empty()) {
        ui::space(4);
        ui::weak(
            "Noch keine Lern-Werte. Ein Wandtyp bekommt einen Wert, sobald in einem Projekt mindestens 20 Messungen "
            "durch Wände dieses Typs gehen.");
    }
    ui::space(6);
    ImGui::BeginChild("##learn_table", {0, 0}, false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(7), pt(3)});
    // Three fixed columns, for name, start and latest value, around at most twelve from columns().
    const int column_count = static_cast<int>(keys.size()) + 3;
    if (ImGui::BeginTable("##learn", column_count, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        auto head = [](const std::string& text, const std::string& hover = {}) {
            ImGui::TableNextColumn();
            ui::strong(text);
            if (!hover.empty()) widgets::hover_text(hover);
        };
        head("Wert");
        head("Start");
        for (const std::string& key : keys) {
            auto [text, hover] = learn::column_header(key, learning_monthly);
            head(text, hover);
        }
        head("Aktuell");
        for (const learn::Row& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted((row.name + " (" + row.unit + ")").c_str());
            ImGui::TableNextColumn();
            if (row.start)
                ImGui::TextUnformatted(learn::value_text(row, *row.start).c_str());
            else
                ui::weak("–");
            widgets::hover_text(row.unit == "dB/m"
                                    ? "Kein Richtwert: Ausgang ist der erste gelernte Wert"
                                    : "Richtwert des Wandtyps (Quellen in der Doku) bzw. eingestellter Wert eines "
                                      "eigenen Typs");
            for (const std::string& key : keys) {
                ImGui::TableNextColumn();
                const learn::LearnPoint* found = nullptr;
                // Later points overwrite earlier ones, so the last point of a column wins. The
                // same key function as in columns() is needed for the two to meet.
                for (const learn::LearnPoint& p : row.history.points)
                    if (learn::column_key(p.day, learning_monthly) == key) found = &p;
                if (!found) {
                    ui::weak("–");
                    continue;
                }
                ImGui::TextUnformatted(learn::value_text(row, found->db).c_str());
                widgets::hover_text(razad_shared::text::counted(found->samples, "Messung", "Messungen"));
            }
            ImGui::TableNextColumn();
            auto change = learn::change_of(row);
            // This is the last column, so the loop can go straight on to the next row.
            if (!change) {
                ui::weak("noch keine Messungen");
                continue;
            }
            // Groups value and change into one item, so that the hover text below covers both.
            ImGui::BeginGroup();
            ui::strong(learn::value_text(row, change->last));
            ImGui::SameLine();
            Tone tone = Tone::Weak;
            // A wall that dampens more than assumed is marked as a warning, one that dampens less
            // as good; no change stays weak.
            if (auto trend = learn::trend_of(change->delta); trend != learn::Trend::Flat)
                tone = trend == learn::Trend::Up ? Tone::Warn : Tone::Good;
            ui::text(learn::change_text(*change), tone_colour(tone));
            ImGui::EndGroup();
            widgets::hover_text(razad_shared::text::counted(change->samples, "Messung", "Messungen") + "; im Planer: " +
                                (row.planner_db ? learn::value_text(row, *row.planner_db) : std::string("–")) +
                                "\nPositiv = dämpft stärker als angenommen");
        }
        ImGui::EndTable();
    }
    // Popped whether or not the table was opened, as is EndChild called; only EndTable depends on
    // BeginTable having returned true.
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

}  // namespace veriroz_razad::admin_ui
