#pragma once
// Every kind of request of the API worker once, with the answer kind it must get, for the tests
// that run them all (order, server down, hostile servers).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/api/api_requests.h"
#include "app/api/api_responses.h"

namespace razad_test {

namespace api = veriroz_razad::api;

inline constexpr const char* kPassword = "Richtig-Passwort-1";
// The answer of requests whose work belongs to a module that is not part of this version yet.
inline constexpr const char* kLater = "In dieser Programmversion noch nicht verfügbar";

template <class T, class V>
constexpr std::size_t index_in() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        std::size_t found = 0;
        (void)((std::is_same_v<T, std::variant_alternative_t<I, V>> ? (found = I, true) : false) || ...);
        return found;
    }(std::make_index_sequence<std::variant_size_v<V>>{});
}

// A request, the answer kind it must get, and whether its work belongs to a module that is not
// part of this program version yet.
struct Job {
    api::Request request;
    std::size_t answer;
    const char* name;
    bool later = false;
    // The failure the request gets whether the server is up or down (refused before sending).
    const char* refused = nullptr;
    // Its work stays on this device: it calls no server.
    bool local = false;
};
template <class A>
Job job(api::Request r, const char* name, bool later = false) {
    return Job{std::move(r), index_in<A, api::Response::Variant>(), name, later};
}

// The failure message an answer carries; none for a success or an answer without payload.
std::optional<std::string> failure_of(api::Response& answer);
// "Fehler: " and the failure message, the success text of an answer that carries one, else "ok".
std::string answer_text(api::Response& answer);

// Every request kind once, in the order of the request table: sessions `s` (and `other` for the
// logout), the group id, and a folder with "backup.zip" for the restore.
std::vector<Job> every_request(const api::Session& s, const api::Session& other, const std::string& group,
                               const std::filesystem::path& dir);

}  // namespace razad_test
