#pragma once
// The paths of server requests. Ids reach a request address only through `api_path`: an id that
// comes from outside (server answers, plan data other members wrote, files) could otherwise leave
// its path segment ("../../admin/users/u-2?" in a floor id) and send the caller's token to
// another route. Project and floor ids are checked against their rules; user, group and other ids,
// for which no rule exists, are percent-encoded so that they stay one segment. A refused id sends
// nothing: the request is answered with the German message of its id.
//
//   auto call = prepare(session, http::Method::Get,
//                       api_path({"/api/projects/", project_id(id), "/floors/", floor_id(floor)}));
//   prepare(session, http::Method::Get, "/api/templates");   // a path without ids
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace veriroz_razad::api {

// One piece of a request path: a fixed text of the program or an id of a given kind.
class PathPart {
public:
    enum class Kind : std::uint8_t { Fixed, Project, Floor, User, Group, Other, Number };

    // A fixed piece ("/api/projects/"): string literals only, so that no id slips in unchecked.
    template <std::size_t N>
    consteval PathPart(const char (&text)[N]) : kind_(Kind::Fixed), text_(text, N - 1) {}

    constexpr PathPart(Kind kind, std::string_view text, std::int64_t number = 0)
        : kind_(kind), text_(text), number_(number) {}

    Kind kind() const { return kind_; }
    std::string_view text() const { return text_; }
    std::int64_t number() const { return number_; }

private:
    Kind kind_;
    std::string_view text_;
    std::int64_t number_ = 0;
};

// A project id: 1 to 80 ASCII letters, digits and '-' ("Ungültiges Projekt: …").
constexpr PathPart project_id(std::string_view id) { return {PathPart::Kind::Project, id}; }
// A floor id: 1 to 64 ASCII letters, digits and '-' ("Ungültige Etage: …").
constexpr PathPart floor_id(std::string_view id) { return {PathPart::Kind::Floor, id}; }
// A user id, percent-encoded ("Ungültiger Benutzer: …" when empty, "." or "..").
constexpr PathPart user_id(std::string_view id) { return {PathPart::Kind::User, id}; }
// A group id, percent-encoded ("Ungültige Gruppe: …" when empty, "." or "..").
constexpr PathPart group_id(std::string_view id) { return {PathPart::Kind::Group, id}; }
// Any other id without a rule of its own, percent-encoded ("Ungültige Kennung: …").
constexpr PathPart other_id(std::string_view id) { return {PathPart::Kind::Other, id}; }
// A number in decimal (a version number).
constexpr PathPart number(std::int64_t n) { return {PathPart::Kind::Number, {}, n}; }

// A checked request path, or the message of the id that was refused.
class ApiPath {
public:
    // A path without ids ("/api/templates"): string literals only.
    template <std::size_t N>
    consteval ApiPath(const char (&text)[N]) : fixed_(text, N - 1) {}

    bool ok() const { return !error_; }
    // The path to append to the server's base address (empty when refused).
    std::string_view text() const { return built_ ? std::string_view(*built_) : fixed_; }
    // The message of the refused id ("Ungültige Etage: ../x"); empty when the path is fine.
    std::string_view error() const { return error_ ? std::string_view(*error_) : std::string_view(); }

private:
    friend ApiPath api_path(std::initializer_list<PathPart> parts);
    ApiPath() = default;

    std::string_view fixed_;
    std::optional<std::string> built_;
    std::optional<std::string> error_;
};

// The path of the pieces in order, each id checked or encoded by its kind.
ApiPath api_path(std::initializer_list<PathPart> parts);

// Whether an id passes the rule of its kind (projects and floors; the encoded kinds refuse only
// the empty id, "." and "..").
bool valid_id(PathPart::Kind kind, std::string_view id);

// The id encoded as one path segment: every byte but ASCII letters, digits, '-', '.', '_' and '~'
// as "%XX".
std::string encode_segment(std::string_view id);

}  // namespace veriroz_razad::api
