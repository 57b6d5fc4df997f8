#pragma once
// Reading records declared for "shared/json.h". simdjson parses the text; the declaration maps
// the parsed elements strictly:
// - keys match exactly; unknown keys are skipped; a known key given twice fails;
// - a missing required key fails, naming the first missing one in declaration order;
// - null only for optional values (and fields marked null_as_default);
// - integers with the width and sign of their field: a fraction or an out-of-range value fails;
// - a record may also be given as an array of its values in key order (trailing values of keys
//   that are neither required nor flagged in_array may be missing);
// - a named enum reads from its name or from {"name": null};
// - a std::tuple reads from an array of exactly its number of values;
// - one failing element fails the whole list and the whole record;
// - a record that declares `using json_read_as = Raw;` and `static T from(Raw&&)` is read as Raw
//   and then converted (a form that accepts more than the writer produces).
//
// Include this only in .cpp files: simdjson is a large header.
#include <simdjson.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/result.h"
#include "shared/json.h"

namespace razad_shared::json {

using ElementType = simdjson::dom::element_type;

template <class T>
void read_value(Element e, T& out);

// The object or array an element holds (callers check the type first). Returned by value: the
// views must not refer to a temporary result.
inline simdjson::dom::object as_object(Element e) {
    simdjson::dom::object o = e.get_object().value_unsafe();
    return o;
}
inline simdjson::dom::array as_array(Element e) {
    simdjson::dom::array a = e.get_array().value_unsafe();
    return a;
}

// Text describing what an element holds, for type errors ("integer `5`", "string \"x\"").
std::string describe(Element e);
[[noreturn]] void invalid_type(Element e, std::string_view expected);
[[noreturn]] void invalid_value(Element e, std::string_view expected);

namespace detail {

template <class I>
std::string_view integer_name() {
    if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else if constexpr (std::is_signed_v<I>) return "a signed integer";
    else return "an unsigned integer";
}

template <class I>
void read_integer(Element e, I& out) {
    using L = std::numeric_limits<I>;
    // The common case in one step; anything else is sorted out below for the message.
    if constexpr (std::is_signed_v<I>) {
        std::int64_t v = 0;
        if (e.get_int64().get(v) == simdjson::SUCCESS && v >= static_cast<std::int64_t>(L::min()) &&
            v <= static_cast<std::int64_t>(L::max())) {
            out = static_cast<I>(v);
            return;
        }
    } else {
        std::uint64_t v = 0;
        if (e.get_uint64().get(v) == simdjson::SUCCESS && v <= static_cast<std::uint64_t>(L::max())) {
            out = static_cast<I>(v);
            return;
        }
    }
    switch (e.type()) {
        case ElementType::INT64:
        case ElementType::UINT64: invalid_value(e, integer_name<I>());
        default: invalid_type(e, integer_name<I>());
    }
}

template <class F>
void read_floating(Element e, F& out) {
    switch (e.type()) {
        case ElementType::INT64: out = static_cast<F>(e.get_int64().value_unsafe()); return;
        case ElementType::UINT64: out = static_cast<F>(e.get_uint64().value_unsafe()); return;
        case ElementType::DOUBLE: out = static_cast<F>(e.get_double().value_unsafe()); return;
        default: invalid_type(e, std::is_same_v<F, float> ? "f32" : "f64");
    }
}

// Whether `text` equals the N characters at `expected`. With N known when compiling, the
// comparison is a few inlined loads instead of a library call.
template <std::size_t N>
inline bool same_text(std::string_view text, const char* expected) {
    return text.size() == N && std::memcmp(text.data(), expected, N) == 0;
}

[[noreturn]] void missing_field(std::string_view key);
[[noreturn]] void duplicate_field(std::string_view key);
[[noreturn]] void invalid_length(std::size_t got, std::string_view expected);
[[noreturn]] void unknown_variant(std::string_view got, const std::string_view* names, std::size_t n);

template <NamedEnum E>
void read_enum(Element e, E& out) {
    static constexpr auto names = json_names(E{});
    std::string_view name;
    if (e.type() == ElementType::STRING) {
        name = e.get_string().value_unsafe();
    } else if (e.type() == ElementType::OBJECT) {
        auto obj = as_object(e);
        if (obj.size() != 1) invalid_type(e, "a unit variant");
        auto kv = *obj.begin();
        if (kv.value.type() != ElementType::NULL_VALUE) invalid_type(kv.value, "unit variant");
        name = kv.key;
    } else {
        invalid_type(e, "a unit variant");
    }
    bool found = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((same_text<names[I].size()>(name, names[I].data()) && (out = static_cast<E>(I), true)) || ...);
    }(std::make_index_sequence<names.size()>{});
    if (!found) unknown_variant(name, names.data(), names.size());
}

template <class C, class M>
void read_field(Element value, C& rec, const Field<C, M>& f) {
    if ((f.flags & null_as_default) && value.type() == ElementType::NULL_VALUE) return;
    read_value(value, rec.*(f.member));
}

template <Record T>
std::string expected_record() {
    std::string_view name = record_name<T>();
    return name.empty() ? std::string("a map") : "struct " + std::string(name);
}

// "struct Wall with 11 elements" ("with 1 element").
std::string expected_elements(std::string expected, std::size_t n);

template <Record T>
constexpr bool counted_array() {
    if constexpr (requires { T::json_counted_array; })
        return T::json_counted_array;
    else
        return false;
}

// Calls fn(field, index) for each declared field in order until fn returns true.
template <class Fields, class Fn>
constexpr bool find_field(const Fields& fields, Fn&& fn) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (fn(std::get<I>(fields), I) || ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

template <Record T>
void read_record(Element e, T& out) {
    static constexpr auto fields = T::json_fields();
    constexpr std::size_t N = std::tuple_size_v<decltype(fields)>;
    static_assert(N <= 64, "records have at most 64 fields");
    auto check_required = [](std::uint64_t seen, unsigned needed) {
        find_field(fields, [&](const auto& f, std::size_t i) {
            if ((f.flags & needed) && !(seen >> i & 1)) missing_field(f.key);
            return false;
        });
    };
    if (e.type() == ElementType::OBJECT) {
        std::uint64_t seen = 0;
        std::size_t next = 0;  // keys usually come in declaration order: look from the next one on
        for (auto kv : as_object(e)) {
            std::string_view key = kv.key;
            // Each declared key is a constant here, so its comparison is inlined.
            auto take = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
                if (!same_text<std::get<I>(fields).key.size()>(key, std::get<I>(fields).key.data())) return false;
                if (seen >> I & 1) duplicate_field(key);
                seen |= std::uint64_t{1} << I;
                next = I + 1;
                read_field(kv.value, out, std::get<I>(fields));
                return true;
            };
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                std::size_t from = next;
                ((I >= from && take(std::integral_constant<std::size_t, I>{})) || ...) ||
                    ((I < from && take(std::integral_constant<std::size_t, I>{})) || ...);
            }(std::make_index_sequence<N>{});  // unknown keys match nothing and are skipped
        }
        check_required(seen, required);
        return;
    }
    if (e.type() == ElementType::ARRAY) {
        auto arr = as_array(e);
        std::size_t n = arr.size();
        if (!counted_array<T>() && n > N) invalid_length(n, expected_record<T>());
        auto it = arr.begin();
        find_field(fields, [&](const auto& f, std::size_t i) {
            if (i >= n) return true;
            read_field(*it, out, f);
            ++it;
            return false;
        });
        if constexpr (counted_array<T>()) {
            // The values read so far were sound; now the length: up to the last value that must
            // be given, and no more values than fields.
            constexpr std::size_t least = [] {
                std::size_t k = 0;
                find_field(fields, [&](const auto& f, std::size_t i) {
                    if (f.flags & (required | in_array)) k = i + 1;
                    return false;
                });
                return k;
            }();
            if (n < least || n > N) invalid_length(n, expected_elements(expected_record<T>(), N));
        }
        check_required(n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1, required | in_array);
        return;
    }
    invalid_type(e, expected_record<T>());
}

}  // namespace detail

template <class T>
void read_value(Element e, T& out) {
    if constexpr (HasCodec<T>) {
        Codec<T>::read(e, out);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (e.type() != ElementType::BOOL) invalid_type(e, "a boolean");
        out = e.get_bool().value_unsafe();
    } else if constexpr (std::is_integral_v<T>) {
        detail::read_integer(e, out);
    } else if constexpr (std::is_floating_point_v<T>) {
        detail::read_floating(e, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (e.type() != ElementType::STRING) invalid_type(e, "a string");
        out.assign(e.get_string().value_unsafe());
    } else if constexpr (detail::is_optional<T>::value) {
        if (e.type() == ElementType::NULL_VALUE) {
            out.reset();
        } else {
            typename T::value_type v{};
            read_value(e, v);
            out = std::move(v);
        }
    } else if constexpr (detail::is_vector<T>::value) {
        if (e.type() != ElementType::ARRAY) invalid_type(e, "a sequence");
        auto arr = as_array(e);
        T list;
        list.reserve(arr.size());
        for (Element item : arr) read_value(item, list.emplace_back());
        out = std::move(list);
    } else if constexpr (detail::is_std_array<T>::value) {
        if (e.type() != ElementType::ARRAY) invalid_type(e, "an array");
        auto arr = as_array(e);
        if (arr.size() != std::tuple_size_v<T>)
            detail::invalid_length(arr.size(), "an array of length " + std::to_string(std::tuple_size_v<T>));
        std::size_t i = 0;
        for (Element item : arr) read_value(item, out[i++]);
    } else if constexpr (detail::is_tuple<T>::value) {
        constexpr std::size_t n = std::tuple_size_v<T>;
        if (e.type() != ElementType::ARRAY) invalid_type(e, "a tuple of size " + std::to_string(n));
        auto arr = as_array(e);
        if (arr.size() != n) detail::invalid_length(arr.size(), "a tuple of size " + std::to_string(n));
        auto it = arr.begin();
        std::apply([&](auto&... v) { ((read_value(*it, v), ++it), ...); }, out);
    } else if constexpr (detail::is_string_map<T>::value) {
        if (e.type() != ElementType::OBJECT) invalid_type(e, "a map");
        T map;
        for (auto kv : as_object(e)) {
            auto [it, fresh] = map.try_emplace(std::string(kv.key));
            if (!fresh) detail::duplicate_field(kv.key);
            read_value(kv.value, it->second);
        }
        out = std::move(map);
    } else if constexpr (NamedEnum<T>) {
        detail::read_enum(e, out);
    } else if constexpr (requires { typename T::json_read_as; }) {
        typename T::json_read_as raw{};
        read_value(e, raw);
        out = T::from(std::move(raw));
    } else if constexpr (Record<T>) {
        detail::read_record(e, out);
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
}

// Parses JSON text with this thread's parser. The element stays valid until the next parse on
// this thread. Throws ReadError with simdjson's text when the text is not JSON.
Element parse(std::string_view text);

// One text parsed for one reading. Parsing takes several times the text's size: a large text gets
// a parser of its own that goes as soon as the text is parsed, and only the parsed document stays
// until the reading is done, instead of everything staying with the thread for the rest of the
// run. Throws ReadError as `parse` does.
class Document {
public:
    explicit Document(std::string_view text);
    // Takes the text: a large one goes as soon as it is parsed (the parsed form holds its own copy
    // of every string), so that it is not held at once with what is read from it; a small one stays
    // with the document. A large text with room for simdjson's padding is parsed where it lies.
    explicit Document(std::string&& text);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Element root() const { return root_; }

private:
    std::unique_ptr<simdjson::dom::document> own_;
    std::string small_;
    Element root_;
};

// Reads a value of T from JSON text (a std::string given as an rvalue is let go once parsed).
template <class T, class Text>
razad_platform::Result<T> read_document(Text&& text) {
    try {
        T out{};
        Document doc(std::forward<Text>(text));
        read_value(doc.root(), out);
        return out;
    } catch (const ReadError& e) {
        return razad_platform::fail(e.what());
    }
}

template <class T>
razad_platform::Result<T> from_text(std::string_view text) {
    return read_document<T>(text);
}

// As `from_text`, taking the text: for large texts read from a file or a connection.
template <class T>
razad_platform::Result<T> from_owned_text(std::string&& text) {
    return read_document<T>(std::move(text));
}

// Reads a value of T from an element that is already parsed (a part of a larger message).
template <class T>
razad_platform::Result<T> from_element(Element e) {
    try {
        T out{};
        read_value(e, out);
        return out;
    } catch (const ReadError& ex) {
        return razad_platform::fail(ex.what());
    }
}

}  // namespace razad_shared::json
