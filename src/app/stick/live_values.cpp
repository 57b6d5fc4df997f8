/*
 * Turns a received telegram into rows of name, value and unit. `datapoints` tries the sender's
 * profile first and, when that gives no rows, takes the quick decoder's text and has `from_text`
 * split it back into rows. There `read_number` decides whether a piece is a measured value or a
 * state, and `name_for_unit` supplies the label. `battery` is a separate path for signal telegrams
 * that `datapoints` does not use. The functions share no changing state, so they can be called in
 * any order.
 */
#include "app/stick/live_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "shared/eep.h"
#include "shared/text.h"

namespace veriroz_razad::live_values {

namespace eep_db = razad_shared::eep_db;
namespace text = razad_shared::text;

namespace {

// Written as UTF-8 bytes, four in all; the blank after `\xB7` also ends the hex escape.
constexpr std::string_view kSeparator = " \xC2\xB7 ";  // blank, middle dot, blank

// Decimal number text: optional sign, digits with an optional fraction and exponent, or the
// words inf, infinity and nan in any letter case.
std::optional<double> read_number(std::string_view s) {
    // The sign is taken off here because `from_chars` accepts no plus. A second sign, as in "+-5",
    // then fails for lack of digits.
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    auto sign = [&](double v) { return negative ? -v : v; };
    if (text::equals_ascii_ci(s, "inf") || text::equals_ascii_ci(s, "infinity"))
        return sign(std::numeric_limits<double>::infinity());
    if (text::equals_ascii_ci(s, "nan")) return sign(std::numeric_limits<double>::quiet_NaN());
    // Check the form first: from_chars alone would also take hexadecimal and "nan(…)" forms.
    std::size_t i = 0, digits = 0;
    // Kept for numbers outside the range of a double. "123.4" gives 3; "0.001" gives -2, since two
    // zeros follow the point before the first other digit.
    long lead = 0;  // decimal exponent of the leading non-zero digit, plus one
    bool nonzero = false;
    auto digit = [&] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    for (; digit(); ++i, ++digits) {
        nonzero = nonzero || s[i] != '0';
        lead += nonzero;
    }
    if (i < s.size() && s[i] == '.')
        for (++i; digit(); ++i, ++digits) {
            if (!nonzero && s[i] == '0') --lead;
            nonzero = nonzero || s[i] != '0';
        }
    // Rejects an empty text, a lone sign and a lone point, while ".5" and "5." pass.
    if (digits == 0) return std::nullopt;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool down = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digit()) return std::nullopt;
        // The cap keeps a very long exponent from overflowing `long`; a million is far beyond the
        // range of a double anyway.
        for (; digit(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000L);
        if (down) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;
    double value = 0;
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
    // `from_chars` reports both directions with the same error and leaves `value` unchanged, so
    // the magnitude decides: "1e400" gives 1 + 400 > 0 and infinity, "1e-400" gives 1 - 400 < 0
    // and zero.
    if (err == std::errc::result_out_of_range)  // too large or too small for a double
        value = lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (err != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return sign(value);
}

// The listed RORGs go straight to the quick decoder. For 0xA5 the fourth data byte decides: 0x80
// keeps the profile away, whereas 0x88 and 0x00 let it apply.
bool takes_profile(const razad_shared::esp3::Erp1Telegram& t) {
    switch (t.rorg) {
        case 0x30: case 0x31: case 0x35: case 0xD0: case 0xD4: return false;
        default: break;
    }
    // A 4BS teach-in telegram that carries its profile says nothing about values.
    return !(t.rorg == 0xA5 && t.data.size() >= 4 && !(t.data[3] & 0x08) && (t.data[3] & 0x80));
}

}  // namespace

std::vector<DataPoint> datapoints(const razad_shared::esp3::Erp1Telegram& telegram, std::optional<std::string_view> eep) {
    std::vector<DataPoint> rows;
    if (eep && takes_profile(telegram)) {
        if (const eep_db::Profile* profile = eep_db::profile(*eep)) {
            for (auto& d : eep_db::decode_profile(*profile, telegram.data, telegram.status))
                rows.push_back({std::move(d.name), std::move(d.value), std::move(d.unit)});
            // A profile that yields nothing falls through to the text, as does an unknown profile
            // code.
            if (!rows.empty()) return rows;
        }
    }
    auto line = razad_shared::eep::decode_text(telegram, eep);
    return line ? from_text(*line) : rows;
}

std::optional<DataPoint> battery(const razad_shared::esp3::Erp1Telegram& telegram) {
    const auto& d = telegram.data;
    // The length is tested before the bytes are read. A level of 100 still counts, 101 gives none.
    if (telegram.rorg != 0xD0 || d.size() < 2 || d[0] != 0x06 || d[1] > 100) return std::nullopt;
    return DataPoint{"Batterie / Energiespeicher", static_cast<double>(d[1]), "%"};
}

// "21,5 °C · 45 % rF" gives Temperatur 21.5 °C and Relative Feuchte 45 %. The loop body runs at
// least once, so an empty text gives one "Zustand" row with an empty value.
std::vector<DataPoint> from_text(std::string_view line) {
    std::vector<DataPoint> rows;
    for (;;) {
        std::size_t sep = line.find(kSeparator);
        std::string_view piece = text::trim(line.substr(0, sep));
        // Splitting at the first blank keeps units that contain a blank whole, such as "% rF".
        std::size_t blank = piece.find(' ');
        std::string_view number = piece.substr(0, blank);
        std::string_view unit = blank == std::string_view::npos ? std::string_view{} : piece.substr(blank + 1);
        std::string dotted(number);
        for (char& c : dotted)
            if (c == ',') c = '.';
        // The name is looked up with the full unit, before "% rF" is shortened to "%"; otherwise
        // humidity would be labelled "Anteil".
        if (auto value = read_number(dotted))
            rows.push_back({std::string(name_for_unit(unit)), *value, unit == "% rF" ? "%" : std::string(unit)});
        else
            rows.push_back({"Zustand", std::string(piece), ""});
        if (sep == std::string_view::npos) return rows;
        line.remove_prefix(sep + kSeparator.size());
    }
}

std::string_view name_for_unit(std::string_view unit) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"°C", "Temperatur"}, {"% rF", "Relative Feuchte"}, {"lx", "Beleuchtungsstärke"}, {"ppm", "CO₂"},
        {"Wh", "Energie"},    {"kWh", "Energie"},           {"W", "Leistung"},            {"V", "Spannung"},
        {"A", "Strom"},       {"%", "Anteil"},
    };
    // The comparison is exact, including letter case and blanks.
    for (const auto& [u, name] : kNames)
        if (u == unit) return name;
    return "Wert";
}

}  // namespace veriroz_razad::live_values
