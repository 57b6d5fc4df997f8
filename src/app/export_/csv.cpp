// The measurement table as CSV for spreadsheet programs with German settings: UTF-8 with
// byte-order mark, ";" between fields, CR LF after every line.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/export_/export.h"
#include "app/export_/rows.h"

namespace veriroz_razad::export_ {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::array<std::string_view, 3> kLevelNames{"Original", "L1", "L2"};
constexpr std::array<std::string_view, 5> kLevelSuffixes{" Ø dBm", " Min dBm", " Max dBm", " Tel.", " Sub."};

// A text field, between double quotes (inner ones doubled) when it holds ";", '"', LF or CR.
void field(std::string& out, std::string_view text) {
    if (text.find_first_of(";\"\n\r") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A plan fraction with four decimals and "." (the exact binary value rounded, ties to even).
void fraction(std::string& out, double value) {
    char text[400];  // room for any finite double in fixed form
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr;
    out.append(text, end);
}

void number(std::string& out, std::uint32_t value) {
    char text[16];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void header(std::string& out) {
    for (std::string_view name : {"Etage", "Punkt", "Notiz", "Ursprung", "Sender", "Gerät", "EEP", "Quelle"}) {
        out += name;
        out += ';';
    }
    for (std::string_view level : kLevelNames)
        for (std::string_view suffix : kLevelSuffixes) {
            out += level;
            out += suffix;
            out += ';';
        }
    out += "Bester Pfad;Bester Wert dBm;Bewertung;X;Y";
    out += kLineEnd;
}

void line(std::string& out, const Row& row) {
    for (const std::string* text : {&row.floor, &row.point, &row.note, &row.origin, &row.sender, &row.device, &row.eep,
                                    &row.source}) {
        field(out, *text);
        out += ';';
    }
    for (const RowLevel& level : row.levels) {
        for (const auto& dbm : {level.avg_dbm, level.min_dbm, level.max_dbm}) {
            out += num(dbm);
            out += ';';
        }
        number(out, level.count);
        out += ';';
        number(out, level.subtel_count);
        out += ';';
    }
    field(out, row.path);
    out += ';';
    out += num(row.best_dbm);
    out += ';';
    field(out, row.grade_text);
    out += ';';
    fraction(out, row.x);
    out += ';';
    fraction(out, row.y);
    out += kLineEnd;
}

}  // namespace

std::string to_csv(const razad_shared::model::Project& project) {
    std::string out(kBom);
    header(out);
    for (const Row& row : rows(project)) line(out, row);
    return out;
}

}  // namespace veriroz_razad::export_
