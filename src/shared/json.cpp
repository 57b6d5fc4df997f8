#include "shared/json.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace razad_shared::json {

namespace {

// Lays out the shortest round-trip digits that `to_chars(..., scientific)` produced
// ("-1.2345e-07") in the program's number form at `out`; returns the end.
char* layout_scientific(char* out, const char* first, const char* last) {
    const char* p = first;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    char digits[32];
    int n = 0;
    while (p < last && *p != 'e') {
        if (*p != '.') digits[n++] = *p;
        ++p;
    }
    int exp = 0;
    if (p < last) {
        ++p;  // "e-07" → -7
        bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        std::from_chars(p, last, exp);
        if (negative) exp = -exp;
    }
    while (n > 1 && digits[n - 1] == '0') --n;

    if (exp >= -5 && exp <= 15) {
        if (exp >= 0) {
            // Whole part: the first exp+1 digits, padded with zeros.
            for (int i = 0; i <= exp; ++i) *out++ = i < n ? digits[i] : '0';
            *out++ = '.';
            if (n > exp + 1)
                out = std::copy(digits + exp + 1, digits + n, out);
            else
                *out++ = '0';
        } else {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, -exp - 1, '0');
            out = std::copy(digits, digits + n, out);
        }
        return out;
    }
    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        out = std::copy(digits + 1, digits + n, out);
    }
    *out++ = 'e';
    *out++ = exp < 0 ? '-' : '+';
    return std::to_chars(out, out + 8, exp < 0 ? -exp : exp).ptr;
}

// Longest text of a number: sign, 17 digits, point, exponent or up to five leading zeros.
constexpr std::size_t max_number_text = 40;

// Writes a float in the program's number form at `out` (room for max_number_text bytes).
template <class F>
char* format_floating(char* out, F v) {
    auto literal = [out](std::string_view text) { return std::copy(text.begin(), text.end(), out); };
    if (!std::isfinite(v)) return literal("null");
    if (v == 0) return literal(std::signbit(v) ? "-0.0" : "0.0");
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return layout_scientific(out, buf, r.ptr);
}

// Byte classes for string escaping: 0 = copy, 1 = escape, 2 = start of a multi-byte sequence.
constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> c{};
    for (int i = 0; i < 0x20; ++i) c[i] = 1;
    c['"'] = 1;
    c['\\'] = 1;
    for (int i = 0x80; i < 0x100; ++i) c[i] = 2;
    return c;
}
constexpr auto kClasses = make_classes();

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(i);
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        unsigned char c1 = b(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
        if (c == 0xED && c1 >= 0xA0) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        unsigned char c1 = b(i + 1);
        if (c == 0xF0 && c1 < 0x90) return 0;
        if (c == 0xF4 && c1 >= 0x90) return 0;
        return 4;
    }
    return 0;
}

// Writes `s` as a JSON string with quotes through put(const char*, size): the common short
// escapes, other controls as \u00XX, invalid UTF-8 as U+FFFD so the text always reads back.
template <class Put>
void escape(std::string_view s, Put&& put) {
    put("\"", 1);
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned char cls = kClasses[c];
        if (cls == 0) {
            ++i;
            continue;
        }
        if (cls == 2) {
            std::size_t len = utf8_length(s, i);
            if (len) {
                i += len;
                continue;
            }
            put(s.data() + run, i - run);
            put("\xEF\xBF\xBD", 3);
            run = ++i;
            continue;
        }
        put(s.data() + run, i - run);
        switch (c) {
            case '"': put("\\\"", 2); break;
            case '\\': put("\\\\", 2); break;
            case '\b': put("\\b", 2); break;
            case '\t': put("\\t", 2); break;
            case '\n': put("\\n", 2); break;
            case '\f': put("\\f", 2); break;
            case '\r': put("\\r", 2); break;
            default: {
                static const char hex[] = "0123456789abcdef";
                char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                put(esc, 6);
            }
        }
        run = ++i;
    }
    put(s.data() + run, s.size() - run);
    put("\"", 1);
}

}  // namespace

void append_double(std::string& out, double v) {
    char buf[max_number_text];
    out.append(buf, format_floating(buf, v));
}

void append_float(std::string& out, float v) {
    char buf[max_number_text];
    out.append(buf, format_floating(buf, v));
}

void append_string(std::string& out, std::string_view s) {
    escape(s, [&out](const char* p, std::size_t n) { out.append(p, n); });
}

void Writer::number(double d) {
    value_prefix();
    pos_ = format_floating(room(max_number_text), d);
    value_done();
}

void Writer::number(float f) {
    value_prefix();
    pos_ = format_floating(room(max_number_text), f);
    value_done();
}

void Writer::string(std::string_view s) {
    value_prefix();
    put_string(s);
    value_done();
}

void Writer::put_string(std::string_view s) {
    escape(s, [this](const char* p, std::size_t n) { put(std::string_view(p, n)); });
}

void Writer::key(std::string_view k) {
    if (has_items_) put(',');
    has_items_ = true;
    if (pretty_) newline(depth_);
    put_string(k);
    put(pretty_ ? std::string_view(": ") : std::string_view(":"));
    after_key_ = true;
}

void Writer::newline(std::size_t depth) {
    char* p = room(1 + 2 * depth);
    *p++ = '\n';
    pos_ = std::fill_n(p, 2 * depth, ' ');
}

void Writer::open(char c) {
    value_prefix();
    put(c);
    ++depth_;
    has_items_ = false;
}

void Writer::close(char c) {
    bool had = has_items_;
    --depth_;
    if (pretty_ && had) newline(depth_);
    put(c);
    has_items_ = true;
    value_done();
}

}  // namespace razad_shared::json
