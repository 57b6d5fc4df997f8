/*
 * Fetches a public JSON list of notices and reduces it to those the user should still see. The job
 * started by `spawn_fetch` runs `fetch`, which hands the body to `parse`, and then `select`, which
 * filters by acknowledged ids and version. The acknowledged ids live only in a file: `mark_seen`
 * rewrites it and `load_seen` reads it afresh, so no list is kept in memory between calls.
 * Failures become an empty optional or an empty list and are not reported.
 */
#include "app/account/notice.h"

#include <algorithm>
#include <chrono>

#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "shared/json_read.h"
#include "shared/text.h"
#include "shared/version.h"

namespace veriroz_razad::notice {

namespace text = razad_shared::text;
using razad_shared::is_newer_parts;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool has_white_space(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // Steps by whole code points so that white space outside ASCII is found too; invalid bytes
        // are skipped and do not count as white space.
        auto step = text::utf8_step(s, i);
        if (step.valid && text::is_white_space(step.code)) return true;
        i += step.length;
    }
    return false;
}

}  // namespace

bool Notice::applies_to(std::string_view version) const {
    // May be empty when `version` is unreadable: the lower bound then lets the notice through,
    // while a non-blank upper bound excludes it.
    const auto v = is_newer_parts(version);
    bool lower = true;
    if (!text::trim(min_version).empty()) {
        auto min = is_newer_parts(min_version);
        if (min && v) lower = *v >= *min;
    }
    if (text::trim(max_version).empty()) return lower;
    auto max = is_newer_parts(max_version);
    if (!max || !v) return false;
    // The upper bound itself is outside: with a maximum of 2.0.0, version 2.0.0 no longer gets the
    // notice.
    return lower && *v < *max;
}

std::optional<std::string> Notice::new_server() const {
    std::string_view address = text::trim(server_url);
    while (address.ends_with('/')) address.remove_suffix(1);
    if (address.size() < 9 || !address.starts_with("https://") || has_white_space(address)) return std::nullopt;
    return std::string(address);
}

bool Notice::important() const { return text::equals_ascii_ci(level, "warning"); }

std::optional<std::vector<Notice>> parse(std::string_view body) {
    while (body.starts_with(kBom)) body.remove_prefix(kBom.size());
    auto notices = razad_shared::json::from_text<std::vector<Notice>>(body);
    if (!notices) return std::nullopt;
    return std::move(notices).value();
}

std::optional<std::vector<Notice>> fetch(const std::string& address, http::Options options) {
    options.default_headers.clear();  // a public file: nothing of the program's own goes along
    options.timeout = std::chrono::seconds(10);
    auto client = http::Client::create(std::move(options));
    if (!client) return std::nullopt;
    auto response = client->send(http::Call(http::Method::Get, address));
    if (!response || !response->success()) return std::nullopt;
    if (response->content_length() && *response->content_length() > kBodyLimit) return std::nullopt;
    auto body = response->read_all(kBodyLimit);
    if (!body) return std::nullopt;
    return parse(*body);
}

std::vector<Notice> select(const std::vector<Notice>& fetched, const std::vector<std::string>& seen,
                           std::string_view version) {
    std::vector<Notice> kept;
    for (const Notice& n : fetched) {
        // Tested before the notice is looked at. If the first two of eight are acknowledged and
        // the next five fit, the eighth is never examined.
        if (kept.size() == kMaxNotices) break;
        if (text::trim(n.id).empty()) continue;
        // Compares with the acknowledged ids only; two entries with the same id within one fetched
        // list are both kept.
        if (std::find(seen.begin(), seen.end(), n.id) != seen.end()) continue;
        if (!n.applies_to(version)) continue;
        kept.push_back(n);
    }
    return kept;
}

razad_platform::Receiver<std::vector<Notice>> spawn_fetch(std::string address, http::Options options) {
    return razad_platform::spawn_job(
        [address = std::move(address), options = std::move(options)] {
            auto fetched = fetch(address, options).value_or(std::vector<Notice>{});
            // The acknowledged ids are read after the fetch has ended, so one recorded during the
            // request still counts.
            return select(fetched, load_seen(), razad_shared::program_version());
        },
        [](const std::string&) { return std::vector<Notice>{}; });
}

std::vector<std::string> load_seen() {
    auto dir = razad_platform::config_dir();
    if (!dir) return {};
    auto bytes = razad_platform::read_bytes(*dir / kSeenFile);
    // Unlike `parse`, which strips byte-order marks, this treats a file starting with one as
    // holding no ids.
    if (!bytes || std::string_view(*bytes).starts_with(kBom)) return {};
    auto ids = razad_shared::json::from_text<std::vector<std::string>>(*bytes);
    return ids ? std::move(ids).value() : std::vector<std::string>{};
}

void mark_seen(const std::string& id) {
    auto dir = razad_platform::config_dir();
    if (!dir) return;
    std::vector<std::string> ids = load_seen();
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    // New ids are appended, so the oldest stand in front: of 201 ids the first is dropped.
    // Acknowledging a known id again does not move it.
    if (ids.size() > kMaxSeen) ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(kMaxSeen));
    // One atomic replace: a reader never sees half a list.
    (void)razad_platform::write_file_atomic(*dir / kSeenFile, razad_shared::json::compact(ids));
}

}  // namespace veriroz_razad::notice
