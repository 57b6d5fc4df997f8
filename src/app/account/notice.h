#pragma once
// The maker's notices: a public JSON list fetched on a background thread, filtered by the
// program's version and by what the user has already acknowledged ("notices-seen.json" in the
// configuration folder), at most five handed to the application. Every failure of the fetch is
// silent: it yields no notices, and the next scheduled fetch tries again.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/api/http.h"
#include "platform/channel.h"
#include "shared/json.h"

namespace veriroz_razad::notice {

// The published list.
inline constexpr std::string_view kAddress = "https://git.veriroz.ch/veriroz/razad/raw/branch/main/notice.json";
// The largest body read, in bytes.
inline constexpr std::size_t kBodyLimit = 65536;
// Notices handed over per fetch, and acknowledged ids remembered.
inline constexpr std::size_t kMaxNotices = 5;
inline constexpr std::size_t kMaxSeen = 200;
inline constexpr std::string_view kSeenFile = "notices-seen.json";

struct Notice {
    std::string id;
    std::string title;
    std::string text;
    std::string server_url;
    std::string min_version;
    std::string max_version;
    std::string level;

    // Whether `version` lies from `min_version` (inclusive) below `max_version` (exclusive); an
    // unreadable lower bound does not restrict, an unreadable upper bound excludes.
    bool applies_to(std::string_view version) const;
    // The announced server address: `server_url` trimmed and without trailing "/", when it starts
    // with "https://", holds more than that and has no white space.
    std::optional<std::string> new_server() const;
    // "warning" in any letter case.
    bool important() const;

    bool operator==(const Notice&) const = default;
    static constexpr std::string_view json_name = "Notice";
    template <class R = Notice>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("title", &R::title),
                          field("text", &R::text),
                          field("server_url", &R::server_url),
                          field("min_version", &R::min_version),
                          field("max_version", &R::max_version),
                          field("level", &R::level)};
    }
};

// The notices of a body: one JSON array (after any byte-order marks); none when anything in it
// is faulty.
std::optional<std::vector<Notice>> parse(std::string_view body);

// One GET of the notice file (10 s for the whole request, body at most 64 KiB, reading stops at
// the limit); none on every failure. `options` may name the authorities to trust (tests).
std::optional<std::vector<Notice>> fetch(const std::string& address, http::Options options = {});

// The notices to show, in list order: ids that are not blank, not acknowledged (exact bytes) and
// meant for `version`; at most five, the rest of the list unexamined.
std::vector<Notice> select(const std::vector<Notice>& fetched, const std::vector<std::string>& seen,
                           std::string_view version);

// Starts one detached thread that fetches, selects for this program's version and sends one list
// (empty on every failure), then ends.
razad_platform::Receiver<std::vector<Notice>> spawn_fetch(std::string address = std::string(kAddress),
                                                          http::Options options = {});

// The acknowledged ids; empty when there is no configuration folder or the file is missing or
// not a JSON array of texts.
std::vector<std::string> load_seen();
// Records the id as acknowledged (the newest 200 kept) and replaces the file in one step;
// failures are silent.
void mark_seen(const std::string& id);

}  // namespace veriroz_razad::notice
