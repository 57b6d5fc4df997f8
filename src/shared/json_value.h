#pragma once
// The in-memory JSON value (nlohmann::json, keys sorted by name) and its bridge to the record
// layer: records become values with the same keys and omission rules, and values are read back
// into records through the same strict readers.
#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "shared/json.h"

namespace razad_shared::json {

using Value = nlohmann::json;

// Writes a value in the program's own number and string form (sorted keys, as the value keeps
// them).
template <>
struct Codec<Value> {
    static void write(Writer& w, const Value& v);
    static void read(Element e, Value& out);
};

// Parses compact or pretty JSON text into a value; fails with the reader's text.
razad_platform::Result<Value> parse_value(std::string_view text);

// The value of JSON text that the writers produced (always valid).
Value value_of_written(const std::string& text);

template <class T>
Value to_value(const T& record) {
    return value_of_written(compact(record));
}

}  // namespace razad_shared::json
