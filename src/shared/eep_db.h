#pragma once
// The embedded VeRiroz Equipment Profiles (EEP) 2.6.8 and the generic decoder that turns the user
// data of a telegram into named values with one profile.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "shared/json.h"

namespace razad_shared::eep_db {

// A raw or scaled range [first, last]; may run downwards.
using Pair = std::optional<std::array<double, 2>>;

// A condition on a bit group of the user data (or of the status byte).
struct Cond {
    bool status = false;
    std::uint16_t off = 0;
    std::uint16_t size = 0;
    std::uint64_t value = 0;
    static constexpr std::string_view json_name = "Cond";
    template <class R = Cond>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("status", &R::status, skip_default), field("off", &R::off, required),
                          field("size", &R::size, required), field("value", &R::value, required)};
    }
};

// An enumerated value or value range of a field.
struct Item {
    std::optional<std::uint64_t> value;
    Pair range;
    Pair scale;
    std::string unit;
    std::string text;
    static constexpr std::string_view json_name = "Item";
    template <class R = Item>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("value", &R::value, skip_default), field("range", &R::range, skip_default),
                          field("scale", &R::scale, skip_default), field("unit", &R::unit, skip_default),
                          field("text", &R::text, required)};
    }
};

struct Field {
    std::string name;
    std::string short_;
    bool status = false;
    std::uint16_t off = 0;
    std::uint16_t size = 0;
    std::string unit;
    Pair range;
    Pair scale;
    std::vector<Item> items;
    static constexpr std::string_view json_name = "Field";
    template <class R = Field>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("name", &R::name, required),     field("short", &R::short_, skip_default),
                          field("status", &R::status, skip_default), field("off", &R::off, required),
                          field("size", &R::size, required),     field("unit", &R::unit, skip_default),
                          field("range", &R::range, skip_default), field("scale", &R::scale, skip_default),
                          field("items", &R::items, skip_default)};
    }
};

// One telegram layout of a profile; applies when all its conditions hold.
struct Case {
    std::vector<Cond> cond;
    std::vector<Field> fields;
    static constexpr std::string_view json_name = "Case";
    template <class R = Case>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("cond", &R::cond, skip_default), field("fields", &R::fields, required)};
    }
};

struct Profile {
    std::string eep;  // "A5-02-01"
    std::uint8_t rorg = 0;
    std::uint8_t func = 0;
    std::uint8_t type = 0;
    std::string title;
    std::string func_title;
    std::vector<Case> cases;
    static constexpr std::string_view json_name = "Profile";
    template <class R = Profile>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("eep", &R::eep, required),     field("rorg", &R::rorg, required),
                          field("func", &R::func, required),   field("type", &R::type, required),
                          field("title", &R::title, required), field("func_title", &R::func_title, required),
                          field("cases", &R::cases, required)};
    }
};

struct Db {
    std::string version;
    std::vector<Profile> profiles;
    static constexpr std::string_view json_name = "Db";
    template <class R = Db>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("version", &R::version, required), field("profiles", &R::profiles, required)};
    }
};

// The profile document read into a database; an unreadable document gives the empty database.
Db read_db(std::string_view document);

// The embedded database, read on first use (thread-safe) and kept until the process ends.
const Db& db();

// The first profile whose code equals `code` trimmed, ASCII case ignored; none (nullptr) else.
const Profile* profile(std::string_view code);

// The profiles of one radio telegram type, found lazily while iterating, in document order.
class ProfilesOf {
public:
    class iterator {
    public:
        using value_type = Profile;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const Profile* at, const Profile* end, std::uint8_t rorg) : at_(at), end_(end), rorg_(rorg) { skip(); }
        const Profile& operator*() const { return *at_; }
        const Profile* operator->() const { return at_; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

    private:
        void skip() {
            while (at_ != end_ && at_->rorg != rorg_) ++at_;
        }
        const Profile* at_ = nullptr;
        const Profile* end_ = nullptr;
        std::uint8_t rorg_ = 0;
    };
    ProfilesOf(const std::vector<Profile>& all, std::uint8_t rorg) : all_(all), rorg_(rorg) {}
    iterator begin() const { return {all_.data(), all_.data() + all_.size(), rorg_}; }
    iterator end() const { return {all_.data() + all_.size(), all_.data() + all_.size(), rorg_}; }

private:
    const std::vector<Profile>& all_;
    std::uint8_t rorg_;
};
inline ProfilesOf profiles(std::uint8_t rorg) { return {db().profiles, rorg}; }

// ---------------------------------------------------------------------------------------------
// Decoding

// A decoded value: a number or a text.
using Value = std::variant<double, std::string>;

struct Datapoint {
    std::string name;
    std::string short_;
    std::string unit;
    Value value;
    std::uint64_t raw = 0;
};

// The values of a telegram (user data and status byte) by the first case of the profile that
// applies, in field order; MSB/LSB pairs joined. Where the case has a divisor field ("x/1",
// "x/10", …: meter readings, current clamps), its numbers without a scale of their own are divided
// by what that field says; the divisor keeps its own value. Empty when no case applies.
std::vector<Datapoint> decode_profile(const Profile& profile, std::span<const std::uint8_t> data,
                                      std::uint8_t status);

// A raw value turned into a number or text by the field's scale or items, with its unit.
std::pair<Value, std::string> field_value(const Field& field, std::uint64_t raw);

// The name without "LSB" (lsb) or "MSB" (not lsb) and the brackets and separators around it.
std::optional<std::string> split_base(std::string_view text, bool lsb);

// The index of the other half of field i's MSB/LSB pair (field i being the LSB half when `lsb`).
std::optional<std::size_t> split_partner(const std::vector<Field>& fields, std::size_t i, bool lsb);

// The field that joins an MSB field and its LSB partner.
Field merged_field(const Field& msb, const Field& lsb);

}  // namespace razad_shared::eep_db
