// The measurement workbook: project facts, the measurement table, origins, a per-floor overview,
// every single value, the devices found and a bill of materials, as one XLSX file in memory.
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/export_/export.h"
#include "app/export_/office.h"
#include "app/export_/rows.h"
#include "planer/measure/measure.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/eep.h"

namespace veriroz_razad::export_::office {

namespace model = razad_shared::model;
namespace fs = std::filesystem;
using model::PointKind;
using razad_platform::fail;

namespace {

constexpr std::string_view kFailed = "Excel-Export fehlgeschlagen: ";

// The grade arrays in Formats and the totals in overview_sheet are written with a literal 5 and
// looped with this count or their own size, so they all have to change together. The overview's
// fixed columns 7 and 8 also follow from it: grades start at column 2, and 2 + 5 = 7.
constexpr std::size_t kGrades = 5;
constexpr std::uint32_t kHeaderFill = 0xE2E8F0;

// A column of a sheet's header: its title and width in characters.
struct Column {
    std::string_view title;
    double width;
};

// The workbook being written, with the first error of any writer call; after an error every
// further call does nothing, so the export ends with that error.
class Book {
public:
    // Takes ownership of the workbook: the destructor frees it unless close() has handed it to the
    // writer first. Copying is deleted because two owners would free it twice.
    explicit Book(lxw_workbook* book) : book_(book) {}
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;
    ~Book() {
        if (book_) lxw_workbook_free(book_);
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Two errors a large project can run into get a German text of their own; the rest use the
    // writer's wording. Success returns without touching the noted error.
    void check(lxw_error error) {
        switch (error) {
            case LXW_NO_ERROR: return;
            case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return note("Ein Zelltext ist länger als 32767 Zeichen.");
            case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
                return note("Mehr Zeilen oder Spalten, als ein Tabellenblatt fasst.");
            default: return note(lxw_strerror(error));
        }
    }
    // Keeps the first error only, since later ones are usually consequences of it. An empty text
    // would count as no error, because ok() tests for emptiness.
    void note(std::string_view error) {
        if (ok()) error_ = error;
    }

    // Returns null both after an earlier error and when the writer refuses the name. Sheet accepts
    // the null and turns its calls into no-ops, so callers need no check of their own.
    lxw_worksheet* add_sheet(const char* name) {
        if (!ok()) return nullptr;
        lxw_worksheet* sheet = workbook_add_worksheet(book_, name);
        if (!sheet) note(std::string("Tabellenblatt \"") + name + "\" nicht anlegbar");
        return sheet;
    }

    lxw_format* format() { return workbook_add_format(book_); }
    // Bold, the given fill and a thin bottom border.
    lxw_format* header(std::uint32_t fill) {
        lxw_format* f = format();
        format_set_bold(f);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, fill);
        format_set_bottom(f, LXW_BORDER_THIN);
        return f;
    }

    // Writes the file and ends the workbook, noting the writer's error when that fails.
    void close() {
        // workbook_close frees the workbook even when writing fails, so the pointer is cleared
        // beforehand and the destructor finds nothing left to free.
        lxw_workbook* book = std::exchange(book_, nullptr);
        check(workbook_close(book));
    }

private:
    lxw_workbook* book_;
    std::string error_;
};

// One worksheet of the book; does nothing once the book has an error. Rows count from 0 as
// `std::size_t`, so that a table too long for a sheet fails instead of wrapping around.
class Sheet {
public:
    // The sheet belongs to the workbook and is not freed here. The Book is held by reference and
    // has to outlive the Sheet.
    Sheet(Book& book, const char* name) : book_(book), sheet_(book.add_sheet(name)) {}

    // A text cell; an empty text without format leaves the cell absent.
    void text(std::size_t row, std::uint16_t col, std::string_view text, lxw_format* format = nullptr) {
        // An empty text with a format is still passed on, because the writer then makes a
        // formatted blank cell and a fill stays visible.
        if (!within(row, col) || (text.empty() && !format)) return;
        // The temporary string supplies the terminating zero that a string_view does not promise.
        // The row cast cannot truncate, since within() has already limited the row.
        book_.check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), col, std::string(text).c_str(), format));
    }
    void number(std::size_t row, std::uint16_t col, double value, lxw_format* format = nullptr) {
        if (within(row, col))
            book_.check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), col, value, format));
    }
    // A dBm value; empty when none.
    void number(std::size_t row, std::uint16_t col, std::optional<std::int32_t> value) {
        // The dereferenced integer converts to double by a standard conversion, which overload
        // resolution prefers to building an optional, so this reaches the overload above and does
        // not call itself.
        if (value) number(row, col, *value);
        else within(row, col);
    }
    // A counter; empty when 0.
    void count(std::size_t row, std::uint16_t col, std::uint32_t value) {
        if (value) number(row, col, value);
        else within(row, col);
    }
    void width(std::uint16_t col, double width) {
        // A width has no row, so row 0 stands in and only the column is really tested.
        if (within(0, col)) book_.check(worksheet_set_column(sheet_, col, col, width, nullptr));
    }
    // Rows above `row` and columns left of `col` stay in view while scrolling: (1, 2) pins the
    // header and the first two columns. The writer call returns nothing, so only the position can
    // produce an error.
    void freeze(std::uint32_t row, std::uint16_t col) {
        if (within(row, col)) worksheet_freeze_panes(sheet_, row, col);
    }
    // The range starts at the header in row 0 and includes `last_row`. With data from row 1 on,
    // three data rows give last_row = 3.
    void filter(std::size_t last_row, std::uint16_t last_col) {
        if (within(last_row, last_col))
            book_.check(worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(last_row), last_col));
    }
    // Row 0: each title in the header format, each column at its width.
    void header(std::span<const Column> columns, lxw_format* format) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            text(0, static_cast<std::uint16_t>(i), columns[i].title, format);
            width(static_cast<std::uint16_t>(i), columns[i].width);
        }
    }

private:
    // True while the book has no error and the cell lies within a sheet; notes the writer's error
    // for a cell outside.
    bool within(std::size_t row, std::uint16_t col) {
        // The null test comes first because a sheet that could not be added has no worksheet to
        // write to. After the first error every call ends here, so the first cell outside the
        // limits fails the whole export instead of cutting the table short.
        if (!sheet_ || !book_.ok()) return false;
        if (row < LXW_ROW_MAX && col < LXW_COL_MAX) return true;
        book_.check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        return false;
    }

    Book& book_;
    lxw_worksheet* sheet_;
};

// The formats are owned by the workbook and freed with it, so these pointers are valid only until
// the Book is closed or destroyed. One set is shared by all sheets.
struct Formats {
    lxw_format* header;
    lxw_format* bold;
    lxw_format* title;
    std::array<lxw_format*, 5> grade_fill;
    std::array<lxw_format*, 5> grade_header;

    explicit Formats(Book& book) : header(book.header(kHeaderFill)), bold(book.format()), title(book.format()) {
        format_set_bold(bold);
        format_set_bold(title);
        format_set_font_size(title, 14);
        // The index is the numeric value of the grade, and users of both arrays rely on that. Each
        // grade gets a plain fill for cells and a bold, bordered header in the same colour.
        for (std::size_t g = 0; g < kGrades; ++g) {
            grade_fill[g] = book.format();
            format_set_pattern(grade_fill[g], LXW_PATTERN_SOLID);
            const std::uint32_t fill = office::grade_fill(static_cast<razad_shared::rssi::Grade>(g));
            format_set_bg_color(grade_fill[g], fill);
            grade_header[g] = book.header(fill);
        }
    }
};

// The label of a device category in the workbook ("Unbekannt" included).
std::string_view category_label(model::DeviceCategory category) { return razad_shared::eep::label(category); }

std::string_view hop_label(std::uint8_t hop) {
    // Indexed by the hop number: 0 gives "Original", 1 gives "L1", 2 gives "L2", and 3 or more
    // gives the dash.
    static constexpr std::array<std::string_view, 3> labels{"Original", "L1", "L2"};
    return hop < labels.size() ? labels[hop] : "–";
}

std::size_t count_kind(const model::Project& project, PointKind kind) {
    return static_cast<std::size_t>(std::count_if(project.points.begin(), project.points.end(),
                                                  [&](const model::MeasurementPoint& p) { return p.kind == kind; }));
}

bool blank(std::string_view text) {
    // True for an empty text as well, since all_of holds on an empty range. The unsigned char
    // parameter matters for UTF-8: isspace is undefined for negative values other than EOF.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string joined(std::span<const std::string_view> parts, std::string_view separator) {
    std::string out;
    // The separator goes in front of each part but the first, so "a" and "b" with ", " give "a,
    // b", and no parts give an empty text. Empty parts are not skipped.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Writes the facts as key and value pairs below a title. The origin count is handed in so that it
// agrees with the list on the origins sheet.
void project_sheet(Book& book, const Formats& f, const model::Project& project, std::string_view date,
                   const branding::ReportHead& head, std::size_t origin_count) {
    Sheet sheet(book, "Projekt");
    sheet.text(0, 0, "Messprotokoll", f.title);
    const auto contact = head.contact_lines();
    // The order here is the order on the sheet. Numbers are turned into text so that all values
    // have one type and go through the same blank test. A project without floors is reported as
    // having one.
    const std::pair<std::string_view, std::string> facts[] = {
        {"Firma", head.company},
        {"Kontakt", joined(contact, ", ")},
        {"Auftrag / Referenz", head.order_number},
        {"Projekt", project.name},
        {"Kunde", project.customer_name},
        {"Adresse", project.address},
        {"Gebäude", project.building},
        {"Auftragsnummer", project.order_number},
        {"Prüfer", project.inspector},
        {"Beschreibung", project.description},
        {"Grenzwert (dBm)", std::to_string(project.threshold())},
        {"Etagen", std::to_string(std::max<std::size_t>(project.floors.size(), 1))},
        {"Messpunkte", std::to_string(count_kind(project, PointKind::Measurement))},
        {"Ursprünge", std::to_string(origin_count)},
        {"Exportiert", std::string(date)},
        {"Bemerkung", head.remark},
    };
    // Row 1 stays empty between the title in row 0 and the facts.
    std::size_t row = 2;
    for (const auto& [key, value] : facts) {
        // Blank facts are left out without a gap, because `row` advances only after a write. The
        // project name keeps its line even when blank.
        if (blank(value) && key != "Projekt") continue;
        sheet.text(row, 0, key, f.bold);
        sheet.text(row, 1, value);
        ++row;
    }
    sheet.width(0, 18);
    sheet.width(1, 60);
}

// Columns 0 to 7 hold the texts, 8 to 22 three levels with five values each, and 23 to 25 the best
// path, its value and the grade. The positions 23 to 25 are fixed, so a change to the text columns
// or levels has to move them too.
void rows_sheet(Book& book, const Formats& f, std::span<const Row> rows) {
    Sheet sheet(book, "Messwerte");
    // Owns the composed titles that the columns only view. It has to be filled completely before
    // the first view is taken, because growing the vector moves the strings, and it has to live
    // until the header is written.
    std::vector<std::string> level_titles;
    std::vector<Column> columns{{"Etage", 14}, {"Punkt", 9},  {"Notiz", 22}, {"Ursprung", 9},
                                {"Sender", 11}, {"Gerät", 14}, {"EEP", 10},   {"Quelle", 14}};
    for (std::string_view level : {"Original", "L1", "L2"})
        for (std::string_view stat : {"Ø", "Min", "Max", "Tel.", "Sub."})
            level_titles.push_back(std::string(level) + " " + std::string(stat));
    // Within each group of five, the first three are dBm values and get width 9, the two counters
    // 8. For example i = 8 is "L1 Tel.": 8 % 5 = 3, so its width is 8.
    for (std::size_t i = 0; i < level_titles.size(); ++i) columns.push_back({level_titles[i], i % 5 < 3 ? 9.0 : 8.0});
    columns.insert(columns.end(), {{"Bester Pfad", 10}, {"Bester Wert", 10}, {"Bewertung", 16}});
    sheet.header(columns, f.header);

    std::size_t r = 1;
    for (const Row& row : rows) {
        // Runs on from the texts into the levels: eight texts take it to 8, and three levels of
        // five to 23.
        std::uint16_t c = 0;
        for (const std::string* text : {&row.floor, &row.point, &row.note, &row.origin, &row.sender, &row.device,
                                        &row.eep, &row.source})
            sheet.text(r, c++, *text);
        for (const RowLevel& level : row.levels) {
            sheet.number(r, c++, level.avg_dbm);
            sheet.number(r, c++, level.min_dbm);
            sheet.number(r, c++, level.max_dbm);
            sheet.count(r, c++, level.count);
            sheet.count(r, c++, level.subtel_count);
        }
        sheet.text(r, 23, row.path);
        sheet.number(r, 24, row.best_dbm);
        // The modulo keeps the index inside the array for any grade value. The fill is passed as
        // the format, so the cell is coloured even when its text is empty.
        sheet.text(r, 25, row.grade_text, f.grade_fill[static_cast<std::size_t>(row.grade) % kGrades]);
        ++r;
    }
    sheet.freeze(1, 2);
    // The last data row has index rows.size(), since row 0 is the header. Without data there is no
    // range worth filtering.
    if (!rows.empty()) sheet.filter(rows.size(), 25);
}

// x and y rounded to three decimals, halves away from zero.
double thousandths(double value) { return std::round(value * 1000) / 1000; }

// One line per origin, in the order of the list. The coordinates are rounded here for the sheet
// only; the entries stay unchanged.
void origins_sheet(Book& book, const Formats& f, std::span<const OriginEntry> origins) {
    Sheet sheet(book, "Ursprünge");
    static constexpr Column columns[] = {{"Etage", 14}, {"Ursprung", 10}, {"Notiz", 30},
                                         {"X", 8},      {"Y", 8},         {"Messungen", 11}};
    sheet.header(columns, f.header);
    std::size_t r = 1;
    for (const OriginEntry& o : origins) {
        sheet.text(r, 0, o.floor);
        sheet.text(r, 1, o.label);
        sheet.text(r, 2, o.note);
        sheet.number(r, 3, thousandths(o.x));
        sheet.number(r, 4, thousandths(o.y));
        sheet.number(r, 5, static_cast<double>(o.measurements));
        ++r;
    }
    sheet.freeze(1, 0);
}

// One line per floor from summary(), then a total line. It works on the same rows as the
// measurement table, so both sheets describe the same data.
void overview_sheet(Book& book, const Formats& f, std::span<const Row> rows) {
    Sheet sheet(book, "Übersicht");
    std::vector<Column> columns{{"Etage", 16}, {"Messungen", 11}};
    for (std::size_t g = 0; g < kGrades; ++g)
        columns.push_back({razad_shared::rssi::label(static_cast<razad_shared::rssi::Grade>(g)), 15});
    columns.insert(columns.end(), {{"Bester Wert", 11}, {"Schwächster Wert", 15}});
    sheet.header(columns, f.header);
    // Writes the grade titles a second time over the plain header cells to give each its grade's
    // colour. A later write to a cell replaces the earlier one, so this has to follow header().
    for (std::size_t g = 0; g < kGrades; ++g)
        sheet.text(0, static_cast<std::uint16_t>(2 + g), columns[2 + g].title, f.grade_header[g]);

    // Summed up while the floors are written, so each total is the sum of the cells above it.
    std::array<std::uint64_t, 5> totals{};
    std::size_t r = 1;
    for (const FloorSummary& s : summary(rows)) {
        sheet.text(r, 0, s.floor);
        sheet.number(r, 1, static_cast<double>(s.count));
        for (std::size_t g = 0; g < totals.size(); ++g) {
            sheet.number(r, static_cast<std::uint16_t>(2 + g), static_cast<double>(s.grades[g]));
            totals[g] += s.grades[g];
        }
        sheet.number(r, 7, s.best_dbm);
        sheet.number(r, 8, s.worst_dbm);
        ++r;
    }
    // `r` is now the row after the last floor: with two floors in rows 1 and 2 the total lands in
    // row 3. Best and weakest value get no total, so columns 7 and 8 stay empty here.
    sheet.text(r, 0, "Total", f.bold);
    sheet.number(r, 1, static_cast<double>(rows.size()), f.bold);
    for (std::size_t g = 0; g < totals.size(); ++g)
        sheet.number(r, static_cast<std::uint16_t>(2 + g), static_cast<double>(totals[g]), f.bold);
}

// One line per timeline sample, walking points, measurements and samples in project order. Points
// of another kind are skipped, and a measurement with an empty timeline adds no line.
void samples_sheet(Book& book, const Formats& f, const model::Project& project, const PointLabels& labels) {
    Sheet sheet(book, "Einzelmessungen");
    static constexpr Column columns[] = {
        {"Etage", 14},  {"Punkt", 9},       {"Ursprung", 9},       {"Sender", 11},
        {"Zeit", 20},   {"Pfad", 9},        {"RSSI (dBm)", 11},    {"Subtelegramme", 14},
        {"Werte je Subtelegramm", 22}, {"Inhalt", 30}, {"Quelle", 14}, {"Person", 18}};
    sheet.header(columns, f.header);
    std::size_t r = 1;
    for (const model::MeasurementPoint& p : project.points) {
        if (p.kind != PointKind::Measurement) continue;
        const std::string_view floor = floor_name(project, p.floor_id);
        for (const model::Measurement& m : p.measurements) {
            const std::string_view origin = labels(m.origin_id);
            const std::string_view sender = m.sender_text().value_or("");
            for (const model::TimelineSample& s : m.timeline) {
                sheet.text(r, 0, floor);
                sheet.text(r, 1, p.label);
                sheet.text(r, 2, origin);
                sheet.text(r, 3, sender);
                sheet.text(r, 4, razad_planer::measure::local_time_ms(s.t));
                sheet.text(r, 5, hop_label(s.hop));
                sheet.number(r, 6, s.dbm);
                // For a sample entered by hand the subtelegram columns stay empty instead of
                // showing a number that was not received.
                if (!s.manual) sheet.number(r, 7, static_cast<double>(s.subtels));
                if (!s.manual && s.values.size() >= 2) {
                    std::string values;
                    // The separator goes in front of every value but the first: -60 and -65 become
                    // "-60 / -65". Fewer than two values leave the cell empty.
                    for (std::int32_t v : s.values) values += (values.empty() ? "" : " / ") + std::to_string(v);
                    sheet.text(r, 8, values);
                }
                sheet.text(r, 9, s.text.value_or(""));
                // "Hand" takes precedence over a receiver; without either the source stays empty.
                sheet.text(r, 10, s.manual ? std::string_view("Hand") : s.receiver ? *s.receiver : std::string_view());
                sheet.text(r, 11, s.by.value_or(""));
                ++r;
            }
        }
    }
    sheet.freeze(1, 2);
    // `r` is the next free row, so the last sample is in r - 1: four samples leave r at 5 and the
    // filter ends at row 4. With r still 1 there are no samples and no filter.
    if (r > 1) sheet.filter(r - 1, 11);
}

// "05.03.2024 14:07:09", empty for an unknown time.
std::string seen(std::uint64_t ms) { return ms == 0 ? std::string() : razad_planer::measure::local_time_ms(ms); }

void devices_sheet(Book& book, const Formats& f, std::span<const model::FoundDevice> devices) {
    Sheet sheet(book, "Geräte");
    static constexpr Column columns[] = {
        {"Sender", 11},         {"Gerät", 16},           {"EEP", 10},           {"Bezeichnung", 28}, {"Telegramme", 11},
        {"Bester Wert", 11},    {"Zuerst gesehen", 20}, {"Zuletzt gesehen", 20}, {"Letzter Inhalt", 30}};
    sheet.header(columns, f.header);
    std::size_t r = 1;
    for (const model::FoundDevice& d : devices) {
        // Views the text inside the device, which outlives the loop body; a missing EEP becomes an
        // empty text. The name column is likewise empty when the lookup finds nothing.
        const std::string_view eep = d.eep ? std::string_view(*d.eep) : std::string_view();
        sheet.text(r, 0, d.id);
        sheet.text(r, 1, category_label(d.category));
        sheet.text(r, 2, eep);
        sheet.text(r, 3, razad_shared::eep::eep_name(eep).value_or(""));
        sheet.number(r, 4, static_cast<double>(d.count));
        sheet.number(r, 5, d.best_rssi);
        sheet.text(r, 6, seen(d.first_seen));
        sheet.text(r, 7, seen(d.last_seen));
        sheet.text(r, 8, d.last_text.value_or(""));
        ++r;
    }
    sheet.freeze(1, 1);
}

// The sender IDs of one group of the bill of materials, each once, in the order first added.
struct SenderGroup {
    // The vector keeps the order and the set finds duplicates; both hold the same IDs, so add()
    // should be the only way in.
    std::vector<std::string> ids;
    std::unordered_set<std::string> known;

    void add(std::string id) {
        // insert() copies the ID into the set, which leaves the original intact to be moved into
        // the list afterwards. A duplicate reports false and is dropped.
        if (known.insert(id).second) ids.push_back(std::move(id));
    }
};

// Groups found devices and measured senders by label and EEP and counts distinct IDs per group.
// The same ID under two EEPs belongs to two groups and is counted in each.
void materials_sheet(Book& book, const Formats& f, const model::Project& project, std::size_t origin_count) {
    Sheet sheet(book, "Stückliste");
    static constexpr Column columns[] = {
        {"Anzahl", 9}, {"Gerät", 18}, {"EEP", 10}, {"Bezeichnung", 32}, {"Sender-IDs", 60}};
    sheet.header(columns, f.header);

    // By (label, EEP), both compared byte by byte.
    std::map<std::pair<std::string, std::string>, SenderGroup> groups;
    // Found devices go in first, so their IDs lead each group's list, followed by senders known
    // only from measurements. Their IDs are taken as they are.
    for (const model::FoundDevice& d : project.devices)
        groups[{std::string(category_label(d.category)), d.eep.value_or("")}].add(d.id);
    for (const model::MeasurementPoint& p : project.points)
        for (const model::Measurement& m : p.measurements) {
            if (!m.sender_id) continue;
            std::string id = *m.sender_id;
            // IDs are compared character by character, so "0a1b" and "0A1B" would count as two
            // senders without this. Matching a found device relies on that device's ID being in
            // upper case.
            std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
            groups[{std::string(category_label(m.category)), m.eep.value_or("")}].add(std::move(id));
        }

    std::size_t r = 1;
    // The map iterates in key order, so lines are sorted by label and then EEP, independent of the
    // order in which devices were found.
    for (const auto& [key, group] : groups) {
        std::vector<std::string_view> ids(group.ids.begin(), group.ids.end());
        sheet.number(r, 0, static_cast<double>(ids.size()));
        sheet.text(r, 1, key.first);
        sheet.text(r, 2, key.second);
        sheet.text(r, 3, razad_shared::eep::eep_name(key.second).value_or(""));
        sheet.text(r, 4, joined(ids, ", "));
        ++r;
    }
    // Origins are no found devices, so they get one line of their own with the EEP and sender
    // columns empty, and none at all when the project has no origins.
    if (origin_count > 0) {
        sheet.number(r, 0, static_cast<double>(origin_count));
        sheet.text(r, 1, "Empfänger / Gateway");
        sheet.text(r, 3, "Messursprünge im Plan");
        ++r;
    }
    // r + 1 leaves one empty line between the table and the note.
    sheet.text(r + 1, 0, "Aus den beim Messen gefundenen Geräten; vor der Offerte prüfen.", f.bold);
    sheet.freeze(1, 0);
}

// Removes a folder with everything in it when it goes out of scope.
struct RemovedFolder {
    fs::path path;
    ~RemovedFolder() {
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor. Such a failure goes unreported and does not affect the export's result.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

// Builds the tables once, writes the sheets through one Book, closes it and reads the file back.
// Writer errors collect in the Book and are looked at only at the end, so the sheet functions
// return nothing.
Result<std::string> to_xlsx(const model::Project& project, std::string_view date, const branding::ReportHead& head) {
    const std::vector<Row> table = rows(project);
    const std::vector<OriginEntry> origin_list = origins(project);

    // The writer works with files only: the workbook goes into a folder of our own and is read back.
    auto dir = razad_platform::make_private_temp_dir();
    if (!dir) return fail(std::string(kFailed) + dir.error());
    // Declared before the Book, so it is destroyed after it: on every return the workbook is
    // released first and the folder removed last.
    const RemovedFolder folder{*dir};
    const fs::path file = folder.path / "export.xlsx";
    std::string tmpdir = folder.path.string();
    // Zeroed options leave the writer's constant-memory mode off. The overview relies on that,
    // because it rewrites header cells, which needs the cells kept in memory until the close.
    lxw_workbook_options options{};
    // The writer's own temporary files go into the same folder and disappear with it.
    options.tmpdir = tmpdir.data();

    lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
    if (!workbook) return fail(std::string(kFailed) + "Arbeitsmappe nicht anlegbar");
    Book book(workbook);
    const Formats formats(book);
    // The order of these calls is the order of the tabs in the workbook.
    project_sheet(book, formats, project, date, head, origin_list.size());
    rows_sheet(book, formats, table);
    origins_sheet(book, formats, origin_list);
    overview_sheet(book, formats, table);
    samples_sheet(book, formats, project, PointLabels(project));
    // Without found devices the tab is left out entirely, not written with a header alone.
    if (!project.devices.empty()) devices_sheet(book, formats, project.devices);
    materials_sheet(book, formats, project, origin_list.size());
    // After an error the file is not written; the Book's destructor frees the workbook. The second
    // test also catches an error that closing itself has noted.
    if (book.ok()) book.close();
    if (!book.ok()) return fail(std::string(kFailed) + book.error());

    // Has to come after the close, which is what writes the file, and before the return, which
    // removes the folder.
    auto bytes = razad_platform::read_file(file);
    if (!bytes) return fail(std::string(kFailed) + bytes.error());
    return std::move(bytes).value();
}

}  // namespace veriroz_razad::export_::office
