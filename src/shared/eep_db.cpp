#include "shared/eep_db.h"

#include <razad_embed/eep_json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "shared/json_read.h"
#include "shared/text.h"

namespace razad_shared::eep_db {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The value of a bit group, most significant bit first; none when it lies outside its source.
std::optional<std::uint64_t> read_bits(std::uint16_t off, std::uint16_t size, bool status,
                                       std::span<const std::uint8_t> data, std::uint8_t status_byte) {
    if (size < 1 || size > 64) return std::nullopt;
    std::span<const std::uint8_t> source = status ? std::span<const std::uint8_t>(&status_byte, 1) : data;
    std::size_t end = std::size_t{off} + size;
    if (end > 8 * source.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t k = off; k < end; ++k) value = value << 1 | ((source[k / 8] >> (7 - k % 8)) & 1u);
    return value;
}

bool holds(const Cond& c, std::span<const std::uint8_t> data, std::uint8_t status) {
    auto v = read_bits(c.off, c.size, c.status, data, status);
    return v && *v == c.value;
}

double linear(const std::array<double, 2>& range, const std::array<double, 2>& scale, double raw) {
    return (scale[1] - scale[0]) * (raw - range[0]) / (range[1] - range[0]) + scale[0];
}

bool names_half(std::string_view unit) {
    return text::find_ascii_ci(unit, "LSB") != std::string_view::npos ||
           text::find_ascii_ci(unit, "MSB") != std::string_view::npos;
}

// Every occurrence of `what` removed, left to right, without overlaps.
void erase_all(std::string& s, std::string_view what) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(what, from)) != std::string::npos; from = at + what.size())
        out.append(s, from, at - from);
    if (from == 0) return;
    out.append(s, from);
    s = std::move(out);
}

// The divisor an item names ("x/10" gives 10); none for any other text.
std::optional<double> divisor_of(const Item& item) {
    std::string_view t = item.text;
    if (!item.value || !t.starts_with("x/")) return std::nullopt;
    t.remove_prefix(2);
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc{} || end != t.data() + t.size() || n == 0) return std::nullopt;
    return n;
}

// A divisor field: every item names a divisor ("x/1", "x/10", "x/100", "x/1000").
bool is_divisor(const Field& f) {
    return !f.items.empty() && std::all_of(f.items.begin(), f.items.end(), [](const Item& i) { return divisor_of(i).has_value(); });
}

// What the divisor field of a case says for this telegram: 1 when the case has none, when it lies
// beyond the data or when its value names no divisor.
double case_divisor(const std::vector<Field>& fields, std::span<const std::uint8_t> data, std::uint8_t status) {
    for (const Field& f : fields) {
        if (!is_divisor(f)) continue;
        auto raw = read_bits(f.off, f.size, f.status, data, status);
        if (!raw) return 1;
        for (const Item& item : f.items)
            if (*item.value == *raw) return *divisor_of(item);
        return 1;
    }
    return 1;
}

// A field whose number is its raw value (a raw range without a scale of its own): the quantities
// that a divisor field of the same case scales. Fields with a scale, and enumerations, keep theirs.
bool divisible(const Field& f) { return f.range && !f.scale; }

// What some profiles give only in their prose. The unit of a value chosen by another field of its
// case (the meters' data type: cumulative or current value; the unit fields of two gas sensors),
// by that field's raw value.
struct UnitChoice {
    std::string_view eep;
    std::string_view value;     // short name of the value's field
    std::string_view selector;  // short name of the field that chooses the unit
    std::size_t count;          // of units, one per raw value of the selector from 0 on
    std::array<std::string_view, 4> units;
};
constexpr UnitChoice kUnitChoices[] = {
    {"A5-12-00", "MR", "DT", 2, {"", "1/s", "", ""}},   {"A5-12-01", "MR", "DT", 2, {"kWh", "W", "", ""}},
    {"A5-12-02", "MR", "DT", 2, {"m³", "l/s", "", ""}}, {"A5-12-03", "MR", "DT", 2, {"m³", "l/s", "", ""}},
    {"A5-12-10", "MR", "DT", 2, {"kWh", "W", "", ""}},  {"A5-09-0B", "Ract", "VUNIT", 4, {"µSv/h", "cpm", "Bq/L", "Bq/kg"}},
    {"A5-09-0C", "Conc", "Unit", 2, {"ppb", "µg/m³", "", ""}},
};
// Values that a scale-multiplier field multiplies by the factor its item names ("0.01" … "100000").
constexpr std::pair<std::string_view, std::string_view> kMultiplied[] = {
    {"A5-09-05", "Conc"}, {"A5-09-0B", "Ract"}, {"A5-09-0C", "Conc"}};
constexpr std::string_view kMultiplier = "SCM";

// The raw value of the field of a case with the short name `short_name`; none when there is no
// such field or it lies beyond the data.
std::optional<std::uint64_t> raw_of(const std::vector<Field>& fields, std::string_view short_name,
                                    std::span<const std::uint8_t> data, std::uint8_t status) {
    for (const Field& f : fields)
        if (f.short_ == short_name) return read_bits(f.off, f.size, f.status, data, status);
    return std::nullopt;
}

// The factor the scale-multiplier field of a case names for this telegram; none when it names none.
std::optional<double> multiplier(const std::vector<Field>& fields, std::span<const std::uint8_t> data, std::uint8_t status) {
    for (const Field& f : fields) {
        if (f.short_ != kMultiplier) continue;
        auto raw = read_bits(f.off, f.size, f.status, data, status);
        if (!raw) return std::nullopt;
        for (const Item& item : f.items) {
            if (!item.value || *item.value != *raw) continue;
            double factor = 0;
            const char* end = item.text.data() + item.text.size();
            auto [at, ec] = std::from_chars(item.text.data(), end, factor);
            if (ec != std::errc{} || at != end) return std::nullopt;
            return factor;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The unit and factor of one data point as its profile's prose gives them: a unit chosen by
// another field, a scale multiplier, and the percent range 1 to 100 of the switch and dimmer
// actuators' output value between its items 0 (off) and 127 (not valid).
void complete(const Profile& profile, const std::vector<Field>& fields, const Field& field, std::span<const std::uint8_t> data,
              std::uint8_t status, Value& value, std::string& unit) {
    double* number = std::get_if<double>(&value);
    if (!number) return;
    if (profile.rorg == 0xD2 && profile.func == 0x01) {
        if (field.short_ == "OV" && *number >= 1 && *number <= 100) unit = "%";
        return;
    }
    for (const UnitChoice& c : kUnitChoices)
        if (c.eep == profile.eep && c.value == field.short_) {
            auto raw = raw_of(fields, c.selector, data, status);
            unit = raw && *raw < c.count ? c.units[*raw] : std::string_view{};
        }
    for (const auto& [code, value_short] : kMultiplied)
        if (code == profile.eep && value_short == field.short_)
            if (auto factor = multiplier(fields, data, status)) *number *= *factor;
}

}  // namespace

Db read_db(std::string_view document) {
    auto db = json::from_text<Db>(document);
    return db ? std::move(db).value() : Db{};
}

const Db& db() {
    static const Db database = read_db(razad_embed::eep_json());
    return database;
}

const Profile* profile(std::string_view code) {
    std::string_view wanted = text::trim(code);
    if (wanted.empty()) return nullptr;
    for (const Profile& p : db().profiles)
        if (text::equals_ascii_ci(p.eep, wanted)) return &p;
    return nullptr;
}

std::pair<Value, std::string> field_value(const Field& field, std::uint64_t raw) {
    double x = static_cast<double>(raw);
    if (field.range && field.scale && std::abs((*field.range)[1] - (*field.range)[0]) >= kEpsilon)
        return {linear(*field.range, *field.scale, x), field.unit};
    for (const Item& item : field.items)
        if (item.value && *item.value == raw) return {item.text, {}};
    for (const Item& item : field.items) {
        if (!item.range) continue;
        auto [a, b] = *item.range;
        if (x < std::min(a, b) || x > std::max(a, b)) continue;
        if (item.scale && std::abs(b - a) >= kEpsilon)
            return {linear(*item.range, *item.scale, x), item.unit.empty() ? field.unit : item.unit};
        return {item.text, {}};
    }
    return {x, field.unit};
}

std::optional<std::string> split_base(std::string_view text, bool lsb) {
    std::size_t at = text::find_ascii_ci(text, lsb ? "LSB" : "MSB");
    if (at == std::string_view::npos) return std::nullopt;
    std::string base(text.substr(0, at));
    base.append(text.substr(at + 3));
    erase_all(base, "()");
    erase_all(base, "( )");
    std::string_view v = text::trim(base);
    while (!v.empty() && (v.back() == ',' || v.back() == '-' || v.back() == '_')) v.remove_suffix(1);
    v = text::trim(v);
    if (v.empty()) return std::nullopt;
    return std::string(v);
}

std::optional<std::size_t> split_partner(const std::vector<Field>& fields, std::size_t i, bool lsb) {
    // Only names that mention the half can form a pair; the others cost no allocation.
    if (text::find_ascii_ci(fields[i].name, lsb ? "LSB" : "MSB") == std::string_view::npos) return std::nullopt;
    auto base = split_base(fields[i].name, lsb);
    if (!base) return std::nullopt;
    for (std::size_t j = 0; j < fields.size(); ++j) {
        if (j == i || fields[j].status != fields[i].status) continue;
        if (text::find_ascii_ci(fields[j].name, lsb ? "MSB" : "LSB") == std::string_view::npos) continue;
        auto other = split_base(fields[j].name, !lsb);
        if (other && text::equals_ascii_ci(*other, *base)) return j;
    }
    return std::nullopt;
}

Field merged_field(const Field& msb, const Field& lsb) {
    Field f;
    f.name = msb.name;
    f.short_ = msb.short_;
    f.status = msb.status;
    f.off = msb.off;
    unsigned width = unsigned{msb.size} + lsb.size;
    f.size = static_cast<std::uint16_t>(width);
    f.range = lsb.range ? lsb.range : msb.range;
    if (!f.range && (lsb.scale || msb.scale)) f.range = std::array<double, 2>{0.0, std::ldexp(1.0, static_cast<int>(width)) - 1};
    f.scale = lsb.scale ? lsb.scale : msb.scale;
    if (!lsb.unit.empty() && !names_half(lsb.unit))
        f.unit = lsb.unit;
    else if (!names_half(msb.unit))
        f.unit = msb.unit;
    f.items = lsb.items.empty() ? msb.items : lsb.items;
    return f;
}

std::vector<Datapoint> decode_profile(const Profile& profile, std::span<const std::uint8_t> data,
                                      std::uint8_t status) {
    std::vector<Datapoint> out;
    const Case* chosen = nullptr;
    for (const Case& c : profile.cases) {
        bool applies = true;
        for (const Cond& cond : c.cond) applies = applies && holds(cond, data, status);
        if (applies) {
            chosen = &c;
            break;
        }
    }
    if (!chosen) return out;
    const std::vector<Field>& fields = chosen->fields;
    auto read = [&](const Field& f) { return read_bits(f.off, f.size, f.status, data, status); };
    const double divisor = case_divisor(fields, data, status);
    auto scaled = [divisor](const Field& f, Value value) {
        if (double* number = std::get_if<double>(&value); number && divisor != 1 && divisible(f)) *number /= divisor;
        return value;
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (split_partner(fields, i, true)) continue;
        const Field& field = fields[i];
        auto raw = read(field);
        if (!raw) continue;
        if (auto j = split_partner(fields, i, false)) {
            const Field& lsb = fields[*j];
            if (auto low = read(lsb)) {
                std::uint64_t joined = lsb.size >= 64 ? *low : (*raw << lsb.size | *low);
                const Field merged = merged_field(field, lsb);
                auto [value, unit] = field_value(merged, joined);
                complete(profile, fields, merged, data, status, value, unit);
                out.push_back({split_base(field.name, false).value_or(field.name),
                               split_base(field.short_, false).value_or(field.short_), std::move(unit),
                               scaled(merged, std::move(value)), joined});
                continue;
            }
        }
        auto [value, unit] = field_value(field, *raw);
        complete(profile, fields, field, data, status, value, unit);
        out.push_back({field.name, field.short_, std::move(unit), scaled(field, std::move(value)), *raw});
    }
    return out;
}

}  // namespace razad_shared::eep_db
