#include "shared/json_read.h"

namespace razad_shared::json {

std::string describe(Element e) {
    switch (e.type()) {
        case ElementType::NULL_VALUE: return "null";
        case ElementType::BOOL: return std::string("boolean `") + (e.get_bool().value_unsafe() ? "true" : "false") + "`";
        case ElementType::INT64: return "integer `" + std::to_string(e.get_int64().value_unsafe()) + "`";
        case ElementType::UINT64: return "integer `" + std::to_string(e.get_uint64().value_unsafe()) + "`";
        case ElementType::DOUBLE: {
            std::string text = "floating point `";
            append_double(text, e.get_double().value_unsafe());
            return text + "`";
        }
        case ElementType::STRING: {
            std::string text = "string ";
            append_string(text, e.get_string().value_unsafe());
            return text;
        }
        case ElementType::ARRAY: return "sequence";
        case ElementType::OBJECT: return "map";
    }
    return "value";
}

void invalid_type(Element e, std::string_view expected) {
    throw ReadError("invalid type: " + describe(e) + ", expected " + std::string(expected));
}

void invalid_value(Element e, std::string_view expected) {
    throw ReadError("invalid value: " + describe(e) + ", expected " + std::string(expected));
}

namespace detail {

void missing_field(std::string_view key) { throw ReadError("missing field `" + std::string(key) + "`"); }

void duplicate_field(std::string_view key) { throw ReadError("duplicate field `" + std::string(key) + "`"); }

std::string expected_elements(std::string expected, std::size_t n) {
    return expected + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

void invalid_length(std::size_t got, std::string_view expected) {
    throw ReadError("invalid length " + std::to_string(got) + ", expected " + std::string(expected));
}

void unknown_variant(std::string_view got, const std::string_view* names, std::size_t n) {
    std::string text = "unknown variant `" + std::string(got) + "`, expected ";
    if (n == 1) {
        text += "`" + std::string(names[0]) + "`";
    } else {
        text += "one of ";
        for (std::size_t i = 0; i < n; ++i) {
            if (i) text += ", ";
            text += "`" + std::string(names[i]) + "`";
        }
    }
    throw ReadError(text);
}

}  // namespace detail

namespace {

// Texts from this size on are parsed by a parser of their own (see `Document`); below it the
// thread's parser, kept for the next text, serves: fresh memory for every text of a few megabytes
// would cost more than parsing it.
constexpr std::size_t kKeptParserLimit = std::size_t{16} << 20;

// Parses into `doc` with a parser of its own, which goes (with its index of the text and any
// padded copy) before the document is read.
Element parse_into(simdjson::dom::document& doc, const char* data, std::size_t size, bool padded) {
    simdjson::dom::parser parser;
    auto result = parser.parse_into_document(doc, data, size, !padded);
    if (result.error()) throw ReadError(simdjson::error_message(result.error()));
    return result.value_unsafe();
}

}  // namespace

Element parse(std::string_view text) {
    thread_local simdjson::dom::parser parser;
    // A large text met earlier left the parser that large: a smaller text lets that memory go.
    if (parser.capacity() > kKeptParserLimit && text.size() <= kKeptParserLimit) parser = simdjson::dom::parser();
    auto result = parser.parse(text.data(), text.size(), true);
    if (result.error()) throw ReadError(simdjson::error_message(result.error()));
    return result.value_unsafe();
}

Document::Document(std::string_view text) {
    if (text.size() < kKeptParserLimit) {
        root_ = parse(text);
        return;
    }
    own_ = std::make_unique<simdjson::dom::document>();
    root_ = parse_into(*own_, text.data(), text.size(), false);
}

Document::Document(std::string&& text) {
    if (text.size() < kKeptParserLimit) {
        small_ = std::move(text);  // goes with the document, as a borrowed text would
        root_ = parse(small_);
        return;
    }
    std::string taken = std::move(text);
    own_ = std::make_unique<simdjson::dom::document>();
    root_ = parse_into(*own_, taken.data(), taken.size(), taken.capacity() - taken.size() >= simdjson::SIMDJSON_PADDING);
    std::string().swap(taken);
}

}  // namespace razad_shared::json
