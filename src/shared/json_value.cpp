/*
 * Converts between nlohmann values and the program's own JSON layer. Writing walks a value
 * recursively and issues Writer calls; reading goes through convert, which rebuilds a parsed
 * element as a value that owns its data. Codec read and parse_value share convert, so both apply
 * its duplicate-key check, while value_of_written uses nlohmann's parser instead.
 */
#include "shared/json_value.h"

#include "shared/json_read.h"

namespace razad_shared::json {

void Codec<Value>::write(Writer& w, const Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
        case Value::value_t::discarded: w.null(); return;
        case Value::value_t::boolean: w.boolean(v.get<bool>()); return;
        case Value::value_t::number_integer: w.integer(v.get<std::int64_t>()); return;
        // Kept apart from the signed case because 9223372036854775808 and above don't fit
        // std::int64_t.
        case Value::value_t::number_unsigned: w.integer(v.get<std::uint64_t>()); return;
        case Value::value_t::number_float: w.number(v.get<double>()); return;
        case Value::value_t::string: w.string(v.get_ref<const std::string&>()); return;
        // JSON has no byte type, so the bytes are dropped and read back as null.
        case Value::value_t::binary: w.null(); return;
        case Value::value_t::array:
            w.begin_array();
            for (const auto& e : v) write(w, e);
            w.end_array();
            return;
        case Value::value_t::object:
            w.begin_object();
            for (const auto& [k, e] : v.items()) {
                w.key(k);
                write(w, e);
            }
            w.end_object();
            return;
    }
}

namespace {
Value convert(Element e) {
    switch (e.type()) {
        case ElementType::NULL_VALUE: return nullptr;
        // The unchecked value_unsafe calls rely on the case label having established the type.
        case ElementType::BOOL: return e.get_bool().value_unsafe();
        case ElementType::INT64: return e.get_int64().value_unsafe();
        case ElementType::UINT64: return e.get_uint64().value_unsafe();
        case ElementType::DOUBLE: return e.get_double().value_unsafe();
        case ElementType::STRING: return std::string(e.get_string().value_unsafe());
        case ElementType::ARRAY: {
            // Starts as an array, since a default Value is null and [] would become null.
            Value a = Value::array();
            for (Element item : as_array(e)) a.push_back(convert(item));
            return a;
        }
        case ElementType::OBJECT: {
            Value o = Value::object();
            for (auto kv : as_object(e)) {
                // Must precede the assignment: operator[] would silently let the second "a" of
                // {"a":1,"a":2} win.
                if (o.contains(kv.key)) detail::duplicate_field(kv.key);
                o[std::string(kv.key)] = convert(kv.value);
            }
            return o;
        }
    }
    return nullptr;
}
}  // namespace

// If convert throws, out keeps its old value.
void Codec<Value>::read(Element e, Value& out) { out = convert(e); }

Value value_of_written(const std::string& text) { return Value::parse(text); }

razad_platform::Result<Value> parse_value(std::string_view text) {
    try {
        return convert(parse(text));
    } catch (const ReadError& e) {
        return razad_platform::fail(e.what());
    }
}

}  // namespace razad_shared::json
