// The measurement table as CSV for spreadsheet programs with German settings: UTF-8 with
// byte-order mark, ";" between fields, CR LF after every line.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/export_/export.h"
#include "app/export_/rows.h"

namespace veriroz_razad::export_ {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::array<std::string_view, 3> kLevelNames{"Original", "L1", "L2"};
constexpr std::array<std::string_view, 5> kLevelSuffixes{" Ø dBm", " Min dBm", " Max dBm", " Tel.", " Sub."};

// One line of the document: fields separated by ";", ended by CR LF.
class Line {
public:
    explicit Line(std::string& out) : out_(out) {}
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() { out_ += kLineEnd; }

    // A field as it stands.
    void plain(std::string_view text) {
        separate();
        out_ += text;
    }
    // A text field, between double quotes (inner ones doubled) when it holds ";", '"', LF or CR.
    void text(std::string_view text) {
        if (text.find_first_of(";\"\n\r") == std::string_view::npos) return plain(text);
        separate();
        out_ += '"';
        for (char c : text) {
            if (c == '"') out_ += '"';
            out_ += c;
        }
        out_ += '"';
    }
    void count(std::uint32_t value) {
        char digits[16];
        plain({digits, std::to_chars(digits, digits + sizeof digits, value).ptr});
    }
    // A plan fraction with four decimals and "." (the exact binary value rounded, ties to even).
    void fraction(double value) {
        char digits[400];  // room for any finite double in fixed form
        plain({digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4).ptr});
    }

private:
    void separate() {
        if (std::exchange(first_, false)) return;
        out_ += ';';
    }

    std::string& out_;
    bool first_ = true;
};

void header(std::string& out) {
    Line line(out);
    for (std::string_view name : {"Etage", "Punkt", "Notiz", "Ursprung", "Sender", "Gerät", "EEP", "Quelle"})
        line.plain(name);
    for (std::string_view level : kLevelNames)
        for (std::string_view suffix : kLevelSuffixes) line.plain(std::string(level) + std::string(suffix));
    for (std::string_view name : {"Bester Pfad", "Bester Wert dBm", "Bewertung", "X", "Y"}) line.plain(name);
}

void write(std::string& out, const Row& row) {
    Line line(out);
    for (const std::string* text : {&row.floor, &row.point, &row.note, &row.origin, &row.sender, &row.device, &row.eep,
                                    &row.source})
        line.text(*text);
    for (const RowLevel& level : row.levels) {
        for (const auto& dbm : {level.avg_dbm, level.min_dbm, level.max_dbm}) line.plain(num(dbm));
        line.count(level.count);
        line.count(level.subtel_count);
    }
    line.text(row.path);
    line.plain(num(row.best_dbm));
    line.text(row.grade_text);
    line.fraction(row.x);
    line.fraction(row.y);
}

}  // namespace

std::string to_csv(const razad_shared::model::Project& project) {
    std::string out(kBom);
    header(out);
    for (const Row& row : rows(project)) write(out, row);
    return out;
}

}  // namespace veriroz_razad::export_
