/*
 * Produces the text of JSON numbers and strings, and the line breaks of pretty output.
 * Floating-point values pass through std::to_chars for their digits and are then laid out anew in
 * plain or exponent form. Strings are scanned by byte class, so that unremarkable stretches are
 * copied in one piece and only special bytes interrupt the copying.
 */
#include "shared/json.h"

#include <cmath>
#include <cstring>

#include "shared/text.h"

namespace razad_shared::json {

namespace {

// Lays out the shortest round-trip digits that `to_chars(..., scientific)` produced
// ("-1.2345e-07") in the program's number form.
void layout_scientific(std::string& out, const char* first, const char* last) {
    const char* p = first;
    if (*p == '-') {
        out.push_back('-');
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
        // The sign was skipped above because from_chars does not accept a leading plus.
        std::from_chars(p, last, exp);
        if (negative) exp = -exp;
    }
    while (n > 1 && digits[n - 1] == '0') --n;

    // The digits are d.ddd times 10^exp, so the point belongs after digit exp+1: "12345" with exp
    // 3 gives 1234.5, and "15" with exp 3 gives 1500.0.
    if (exp >= -5 && exp <= 15) {
        if (exp >= 0) {
            // Whole part: the first exp+1 digits, padded with zeros.
            for (int i = 0; i <= exp; ++i) out.push_back(i < n ? digits[i] : '0');
            out.push_back('.');
            if (n > exp + 1)
                out.append(digits + exp + 1, digits + n);
            else
                out.push_back('0');
        } else {
            // With exp -5, four zeros precede the digits: "15" gives 0.000015.
            out += "0.";
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out.append(digits, digits + n);
        }
        return;
    }
    out.push_back(digits[0]);
    if (n > 1) {
        out.push_back('.');
        out.append(digits + 1, digits + n);
    }
    // The exponent is written without leading zeros: "1.5e-07" becomes 1.5e-7.
    out.push_back('e');
    out.push_back(exp < 0 ? '-' : '+');
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, exp < 0 ? -exp : exp);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

template <class F>
void append_floating(std::string& out, F v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    if (v == 0) {
        out += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    char buf[48];
    // The value keeps its own type here: widening 0.3f to double first would bring out digits the
    // float never had.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    layout_scientific(out, buf, r.ptr);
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

}  // namespace

void append_double(std::string& out, double v) { append_floating(out, v); }
void append_float(std::string& out, float v) { append_floating(out, v); }

void append_string(std::string& out, std::string_view s) {
    out.push_back('"');
    // Bytes from run up to i need no change; they are appended just before a replacement or at the
    // end.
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
            text::Utf8Step step = text::utf8_step(s, i);
            if (step.valid) {
                i += step.length;
                continue;
            }
            out.append(s.data() + run, i - run);
            out += "\xEF\xBF\xBD";
            // Only this one byte is replaced, so the scan resumes at the very next byte and valid
            // text after it survives.
            run = ++i;
            continue;
        }
        out.append(s.data() + run, i - run);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                static const char hex[] = "0123456789abcdef";
                char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(esc, 6);
            }
        }
        run = ++i;
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void Writer::newline(std::size_t depth) {
    out_.push_back('\n');
    out_.append(2 * depth, ' ');
}

}  // namespace razad_shared::json
