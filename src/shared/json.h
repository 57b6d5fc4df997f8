#pragma once
// The JSON record layer. A record declares its fields once, in key order:
//
//     struct Wall {
//         std::string id;
//         double x1 = 0;
//         std::optional<std::string> floor_id;
//         bool filled = false;
//         static constexpr std::string_view json_name = "Wall";   // for type errors ("struct Wall")
//         template <class R = Wall>
//         static constexpr auto json_fields() {
//             using namespace razad_shared::json;
//             return std::tuple{field("id", &R::id, required),
//                               field("x1", &R::x1, required),
//                               field("floor_id", &R::floor_id, skip_default),
//                               field("filled", &R::filled, skip_default)};
//         }
//     };
//
// and the writers here and the readers of "shared/json_read.h" follow that declaration. The list
// names the members through its parameter `R`, the record itself: so only a file that reads or
// writes the record builds the tuple, and every other file that includes it is spared that work.
// A `std::tuple` is an array of exactly its values. Enums without data declare their names by a
// function found by argument-dependent lookup:
//
//     constexpr auto json_names(WallMaterial) { return std::array<std::string_view, 6>{...}; }
//
// with the values numbered 0, 1, 2, … in the order of the names. Other types get a
// specialisation of `Codec<T>` with `static void write(Writer&, const T&)` and
// `static void read(Element, T&)`.
//
// A record read from the array form may end early: values behind its end keep their defaults,
// a missing required (or in_array) value fails with "missing field `key`". A record that declares
//
//     static constexpr bool json_counted_array = true;
//
// fails instead with its field count when the array ends before such a value or holds too many
// values: "invalid length 1, expected struct Entry with 7 elements".
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace razad_shared::json {

// A parsed JSON element (simdjson); readers are in "shared/json_read.h".
using Element = simdjson::dom::element;

// ---------------------------------------------------------------------------------------------
// Field declarations

enum FieldFlags : unsigned {
    // Reading: a missing key fails the read ("missing field `key`").
    required = 1u,
    // Writing: the key is left out when the value equals that of a default-constructed record
    // (an absent optional, an empty list or text, false, zero, the named default value).
    skip_default = 2u,
    // Reading: null is taken as the default value also for a field that is not optional.
    null_as_default = 4u,
    // Reading the array form: the value must be given although an object may leave its key out
    // (an absent optional is then given as null).
    in_array = 8u,
};

template <class C, class M>
struct Field {
    std::string_view key;
    M C::*member;
    unsigned flags = 0;
    // Writing: when set and true for the record, the key is left out.
    bool (*skip_if)(const C&) = nullptr;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member, unsigned flags = 0,
                            bool (*skip_if)(const C&) = nullptr) {
    return Field<C, M>{key, member, flags, skip_if};
}

template <class T>
concept Record = requires { T::json_fields(); };

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires(T t) { json_names(t); };

// Specialise for types that neither are records nor named enums.
template <class T>
struct Codec;

template <class T>
concept HasCodec = requires { sizeof(Codec<T>); };

// The error every reader throws internally; the public reading functions turn it into a failed
// Result with its text (`missing field `x1``, `invalid type: null, expected f64`, …).
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <NamedEnum E>
constexpr std::string_view enum_name(E value) {
    constexpr auto names = json_names(E{});
    auto i = static_cast<std::size_t>(value);
    return i < names.size() ? names[i] : std::string_view{};
}

template <NamedEnum E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
    constexpr auto names = json_names(E{});
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <Record T>
std::string_view record_name() {
    if constexpr (requires { T::json_name; })
        return T::json_name;
    else
        return {};
}

// ---------------------------------------------------------------------------------------------
// Number and string text

// A 64-bit float: fewest significant digits that read back the same; plain notation when the
// leading digit's decimal exponent is -5..15 (a whole value ends in ".0"), else "1.5e-7", "1e+16";
// non-finite values become null.
void append_double(std::string& out, double v);
// A 32-bit float with the fewest digits of the float itself (0.3f → 0.3), same layout.
void append_float(std::string& out, float v);
// A JSON string with quotes; invalid UTF-8 is replaced by U+FFFD so the text always reads back.
void append_string(std::string& out, std::string_view s);

// ---------------------------------------------------------------------------------------------
// Writer

class Writer {
public:
    explicit Writer(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

    void null() { value_prefix(); out_ += "null"; }
    void boolean(bool b) { value_prefix(); out_ += b ? "true" : "false"; }
    template <class I>
        requires std::is_integral_v<I>
    void integer(I i) {
        value_prefix();
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, i);
        out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
    }
    void number(double d) { value_prefix(); append_double(out_, d); }
    void number(float f) { value_prefix(); append_float(out_, f); }
    void string(std::string_view s) { value_prefix(); append_string(out_, s); }
    // Already valid JSON text, written as one value.
    void raw(std::string_view text) { value_prefix(); out_ += text; }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // A member's key, escaped as any string.
    void key(std::string_view k) {
        member_prefix();
        append_string(out_, k);
        key_suffix();
    }
    // A declared field's key, given as the text `,"key":` (the key needs no escaping): compact
    // output takes it whole, or without the comma for the first member.
    void declared_key(std::string_view comma_key_colon) {
        if (pretty_) {
            member_prefix();
            out_.append(comma_key_colon.data() + 1, comma_key_colon.size() - 2);
            key_suffix();
            return;
        }
        std::size_t skip = has_items_ ? 0 : 1;
        out_.append(comma_key_colon.data() + skip, comma_key_colon.size() - skip);
        has_items_ = true;
        after_key_ = true;
    }

    bool pretty() const { return pretty_; }
    std::string& out() { return out_; }

private:
    // Before a value: nothing after a key, else the separator and (pretty) the line break.
    void value_prefix() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (depth_ > 0) member_prefix();
    }
    void member_prefix() {
        if (has_items_) out_.push_back(',');
        has_items_ = true;
        if (pretty_) newline(depth_);
    }
    void key_suffix() {
        if (pretty_)
            out_.append(": ", 2);
        else
            out_.push_back(':');
        after_key_ = true;
    }
    void open(char c) {
        value_prefix();
        out_.push_back(c);
        ++depth_;
        has_items_ = false;
    }
    void close(char c) {
        --depth_;
        if (pretty_ && has_items_) newline(depth_);
        out_.push_back(c);
        has_items_ = true;  // the container is an item of its parent
    }
    void newline(std::size_t depth);

    std::string& out_;
    bool pretty_;
    bool after_key_ = false;
    // Whether the innermost open container has an element yet.
    bool has_items_ = false;
    std::size_t depth_ = 0;
};

namespace detail {

// The text `,"key":` of a declared key, built when compiling.
struct DeclaredKey {
    std::array<char, 68> text{};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {text.data(), size}; }
};

constexpr DeclaredKey declared_key(std::string_view key) {
    DeclaredKey out;
    // Declared keys are written without escaping: printable ASCII without '"' and '\\'.
    if (key.size() > out.text.size() - 4) throw "declared key too long";
    for (char c : key)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') throw "declared key needs escaping";
    out.text[out.size++] = ',';
    out.text[out.size++] = '"';
    for (char c : key) out.text[out.size++] = c;
    out.text[out.size++] = '"';
    out.text[out.size++] = ':';
    return out;
}

template <Record T>
constexpr auto declared_keys() {
    return std::apply([](const auto&... f) { return std::array<DeclaredKey, sizeof...(f)>{declared_key(f.key)...}; },
                      T::json_fields());
}

}  // namespace detail

template <class T>
void write_value(Writer& w, const T& v);

template <Record T>
void write_fields(Writer& w, const T& v);

// Defined in "shared/json_read.h". Declared here so that the headers of the large records can
// name the writer and the reader that one source of theirs builds for every other file:
//
//     extern template void write_value<Project>(Writer&, const Project&);
//     extern template void read_value<Project>(Element, Project&);
template <class T>
void read_value(Element e, T& out);

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};
template <class T>
struct is_string_map : std::false_type {};
template <class T, class C, class A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};

template <Record T>
const T& default_record() {
    static const T def{};
    return def;
}

template <class C, class M>
void write_field(Writer& w, const C& rec, const Field<C, M>& f, std::string_view key_text) {
    const M& value = rec.*(f.member);
    if (f.skip_if && f.skip_if(rec)) return;
    if (f.flags & skip_default) {
        if constexpr (is_optional<M>::value) {
            if (!value) return;
        } else if constexpr (requires { value.empty(); }) {
            if (value.empty()) return;
        } else {
            if (value == default_record<C>().*(f.member)) return;
        }
    }
    w.declared_key(key_text);
    write_value(w, value);
}

}  // namespace detail

template <Record T>
void write_fields(Writer& w, const T& v) {
    static constexpr auto fields = T::json_fields();
    static constexpr auto keys = detail::declared_keys<T>();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (detail::write_field(w, v, std::get<I>(fields), keys[I].view()), ...);
    }(std::make_index_sequence<keys.size()>{});
}

template <class T>
void write_value(Writer& w, const T& v) {
    if constexpr (HasCodec<T>) {
        Codec<T>::write(w, v);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.boolean(v);
    } else if constexpr (std::is_integral_v<T>) {
        w.integer(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        w.number(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        w.string(std::string_view(v));
    } else if constexpr (detail::is_optional<T>::value) {
        if (v)
            write_value(w, *v);
        else
            w.null();
    } else if constexpr (detail::is_vector<T>::value || detail::is_std_array<T>::value) {
        w.begin_array();
        for (const auto& e : v) write_value(w, e);
        w.end_array();
    } else if constexpr (detail::is_tuple<T>::value) {
        w.begin_array();
        std::apply([&](const auto&... e) { (write_value(w, e), ...); }, v);
        w.end_array();
    } else if constexpr (detail::is_string_map<T>::value) {
        w.begin_object();
        for (const auto& [k, e] : v) {
            w.key(k);
            write_value(w, e);
        }
        w.end_object();
    } else if constexpr (NamedEnum<T>) {
        w.string(enum_name(v));
    } else if constexpr (Record<T>) {
        w.begin_object();
        write_fields(w, v);
        w.end_object();
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
}

// Compact text: declaration order, no white space.
template <class T>
std::string compact(const T& v) {
    std::string out;
    Writer w(out, false);
    write_value(w, v);
    return out;
}

// Appends the compact text to `out` (no allocation of a second buffer).
template <class T>
void append_compact(std::string& out, const T& v) {
    Writer w(out, false);
    write_value(w, v);
}

// Pretty text: two-space indent, "key": value, every key and element on its own line, no final
// line break.
template <class T>
std::string pretty(const T& v) {
    std::string out;
    Writer w(out, true);
    write_value(w, v);
    return out;
}

}  // namespace razad_shared::json
