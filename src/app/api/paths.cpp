/*
 * Turns the pieces of a request path into one string, or into the message of the first id that
 * breaks its rule. api_path takes the pieces in order: valid_id checks each one before it is
 * appended, and encode_segment escapes the kinds that have no strict character rule. A refusal
 * combines the prefix from refusal with the id as cleaned by shown. No state is kept between
 * calls.
 */
#include "app/api/paths.h"

#include "shared/model_plan.h"
#include "shared/text.h"

namespace veriroz_razad::api {

namespace {

using Kind = PathPart::Kind;
namespace text = razad_shared::text;

// The longest project id the offline copies accept; server ids follow the same rule.
constexpr std::size_t kProjectIdLength = 80;
// Characters of a refused id shown in its message.
constexpr std::size_t kShownChars = 64;

std::string_view refusal(Kind kind) {
    switch (kind) {
        case Kind::Project: return "Ungültiges Projekt: ";
        case Kind::Floor: return "Ungültige Etage: ";
        case Kind::User: return "Ungültiger Benutzer: ";
        case Kind::Group: return "Ungültige Gruppe: ";
        default: return "Ungültige Kennung: ";
    }
}

// A refused id as the message shows it: control characters and broken UTF-8 as "?", at most
// 64 characters, "(leer)" for the empty id.
std::string shown(std::string_view id) {
    if (id.empty()) return "(leer)";
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < id.size(); ++chars) {
        // Tested before the next character is decoded, so an id of exactly 64 characters is shown
        // whole and only a 65th brings the "…".
        if (chars == kShownChars) return out + "…";
        text::Utf8Step step = text::utf8_step(id, i);
        const bool control = step.code < 0x20 || (step.code >= 0x7f && step.code < 0xa0);
        if (!step.valid || control)
            out += '?';
        else
            out.append(id.substr(i, step.length));
        i += step.length;
    }
    return out;
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

bool valid_id(Kind kind, std::string_view id) {
    switch (kind) {
        case Kind::Project: return text::is_plain_id(id, kProjectIdLength);
        case Kind::Floor: return razad_shared::model::valid_floor_id(id);
        case Kind::User:
        case Kind::Group:
        // Both dot names consist of unreserved characters, so encode_segment would leave them
        // unchanged and they would act as path steps; they have to be refused here.
        case Kind::Other: return !id.empty() && id != "." && id != "..";
        case Kind::Fixed:
        case Kind::Number: return true;
    }
    return false;
}

std::string encode_segment(std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(id.size());
    for (char ch : id) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside kHex.
        // Example: '/' is 0x2F, giving digits 2 and 15, so "a/b" becomes "a%2Fb".
        auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

ApiPath api_path(std::initializer_list<PathPart> parts) {
    ApiPath path;
    std::string built;
    for (const PathPart& part : parts) {
        if (!valid_id(part.kind(), part.text())) {
            // Returns with built_ unset, so text() is empty and no half-built path gets out.
            path.error_ = std::string(refusal(part.kind())) + shown(part.text());
            return path;
        }
        switch (part.kind()) {
            case Kind::Fixed:
            case Kind::Project:
            // Appended unescaped, as valid_id has already passed the id.
            case Kind::Floor: built += part.text(); break;
            case Kind::User:
            case Kind::Group:
            case Kind::Other: built += encode_segment(part.text()); break;
            case Kind::Number: built += std::to_string(part.number()); break;
        }
    }
    path.built_ = std::move(built);
    return path;
}

}  // namespace veriroz_razad::api
