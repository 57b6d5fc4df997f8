#pragma once
// The editor's side of a live session: what it last sent or received of the plan (the baseline),
// the members and their pointers, its own pointer, the operations held back during a drag, and the
// moments of its last comparison, pointer report and state check. The editor's methods
// (`FloorPlanEditor::live_welcome`, `live_apply`, `live_take_ops`, …) are in live.cpp beside these.
// Used on the UI thread only (the state check hashes copies of the lists on a thread of its own);
// nothing here talks to the network.
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "planer/editor/cow_list.h"
#include "platform/clock.h"
#include "shared/json.h"
#include "shared/live.h"

namespace razad_planer::live {

using razad_shared::live::LiveClientMsg;
using razad_shared::live::LiveMember;
using razad_shared::live::LiveOp;
using razad_shared::live::LiveState;
using razad_shared::live::SentMap;

// A pointer on the plan: floor id, x and y as fractions of the plan's width and height.
using Pointer = std::tuple<std::string, double, double>;

// The baseline of a shared list, each element's text by id as last sent or received, together with
// what the last comparison learnt: a copy of the list as it was then, and which of its elements
// matched their id's text. The copy keeps those elements alive, and the list copies an element
// before writing it while a copy shares it; so an element of the current list that is still the
// copy's element is unchanged, and its text is neither written nor compared again.
template <class T>
class Baseline {
public:
    // Id → text; a later element with the same id wins.
    const SentMap& texts() const { return texts_; }

    // The baseline of a list taken over whole: every element's text.
    void reset(const CowList<T>& list) {
        texts_.clear();
        touched_.clear();
        seen_ = {};
        matched_.clear();
        take(list, [](const T&) {}, [](const std::string&) {});
    }

    // One element's text as received from elsewhere, or its id gone.
    void set(const std::string& id, std::string text) {
        texts_.insert_or_assign(id, std::move(text));
        touched_.insert(id);
    }
    void erase(const std::string& id) {
        texts_.erase(id);
        touched_.insert(id);
    }

    // Compares the list with the baseline: `changed(element)` for each element, in list order,
    // whose text differs from its id's text or whose id has none; then `gone(id)` for each id of
    // the baseline, in id order, that no element has. Afterwards the baseline is the list's texts.
    template <class Changed, class Gone>
    void take(const CowList<T>& list, Changed changed, Gone gone) {
        Scan scan = compare(list);
        for (std::size_t i : scan.differing) changed(list[i]);
        std::vector<std::string> vanished;
        for (const auto& [id, text] : texts_)
            if (!scan.last.contains(id)) vanished.push_back(id);
        for (const std::string& id : vanished) gone(id);
        for (const std::string& id : vanished) texts_.erase(id);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (scan.written[i] && scan.last.at(list[i].id) == i)
                texts_.insert_or_assign(list[i].id, std::move(*scan.written[i]));
        remember(list, scan);
    }

private:
    struct Scan {
        // Id → the last place where it occurs.
        std::unordered_map<std::string_view, std::size_t> last;
        // The texts written for elements not known to match, by place.
        std::vector<std::optional<std::string>> written;
        // The places whose text differs from their id's text, in order.
        std::vector<std::size_t> differing;
    };

    Scan compare(const CowList<T>& list) const {
        Scan scan;
        const std::size_t n = list.size();
        scan.last.reserve(n);
        for (std::size_t i = 0; i < n; ++i) scan.last.insert_or_assign(std::string_view(list[i].id), i);
        scan.written.resize(n);
        std::unordered_map<const T*, std::size_t> seen_at;  // built only when the lists do not line up
        const auto matched = [&](std::size_t i) {
            const T* e = &list[i];
            if (!touched_.empty() && touched_.contains(e->id)) return false;
            if (i < seen_.size() && &seen_[i] == e) return bool(matched_[i]);
            if (seen_at.empty())
                for (std::size_t k = 0; k < seen_.size(); ++k) seen_at.emplace(&seen_[k], k);
            const auto it = seen_at.find(e);
            return it != seen_at.end() && bool(matched_[it->second]);
        };
        for (std::size_t i = 0; i < n; ++i) {
            if (matched(i)) continue;
            std::string text = razad_shared::live::element_text(list[i]);
            const auto it = texts_.find(list[i].id);
            if (it == texts_.end() || it->second != text) scan.differing.push_back(i);
            scan.written[i] = std::move(text);
        }
        return scan;
    }

    // Keeps the list as the copy of the last comparison, with the elements that match their id's
    // text now: the last element of each id.
    void remember(const CowList<T>& list, const Scan& scan) {
        std::vector<char> matched(list.size(), 0);
        for (std::size_t i = 0; i < list.size(); ++i) matched[i] = scan.last.at(list[i].id) == i;
        matched_ = std::move(matched);
        seen_ = list;
        touched_.clear();
    }

    SentMap texts_;
    // Ids whose text was set from elsewhere since the last comparison.
    std::set<std::string, std::less<>> touched_;
    CowList<T> seen_;
    std::vector<char> matched_;
};

// Own changes taken for sending that no state from the server has shown yet. The server confirms
// no single operation: only the full state of a welcome or resync tells what it holds. Each
// changed element is kept by id with what the server held of it before the own change and the own
// versions sent since, as hashes of their texts; the own version that counts is the editor's
// current one. The floor and device lists likewise, as whole lists.
struct Unconfirmed {
    struct Change {
        // The server's element before the own change; none when it held no element of that id.
        std::optional<std::uint64_t> base;
        // The own versions sent since, oldest first.
        std::vector<std::uint64_t> sent;

        // Whether the server's element (its text; none when it holds none) is the one from before
        // or an own version: then the server lacks the latest own change.
        bool behind(const std::optional<std::string>& server) const;
    };
    using Changes = std::map<std::string, Change, std::less<>>;

    Changes walls;
    Changes points;
    Changes zones;
    std::optional<Change> floors;
    std::optional<Change> devices;

    bool empty() const { return walls.empty() && points.empty() && zones.empty() && !floors && !devices; }

    // Before the own change of element `id` is taken (`sent`: the baseline before): the first
    // since the last confirmation keeps the server's element from before.
    static void before(Changes& changes, const std::string& id, const SentMap& sent);
    // After it is taken (`sent`: the baseline now): the own version that went, if not a removal.
    static void after(Changes& changes, const std::string& id, const SentMap& sent);
    // A whole list: its text before and the own text that went.
    static void list_sent(std::optional<Change>& change, const std::string& before, const std::string& text);
};

// What a state hash was worked out from: the generations of the wall and point lists (equal
// generations mean equal contents) and copies of the small lists. An equal key is an equal state,
// whose hash still holds.
struct HashedState {
    std::uint64_t walls = 0;
    std::uint64_t points = 0;
    std::vector<razad_shared::model::IgnoreZone> zones;
    std::vector<razad_shared::model::Floor> floors;
    std::vector<razad_shared::model::FoundDevice> devices;

    bool operator==(const HashedState&) const = default;
};

struct LiveSync {
    // Own connection id.
    std::string you;
    // All members, oneself included, in the server's order.
    std::vector<LiveMember> members;
    // The other members' last pointers by connection id.
    std::map<std::string, Pointer, std::less<>> cursors;
    // The baseline: each element's compact JSON as last sent or received.
    Baseline<razad_shared::model::Wall> walls_sent;
    Baseline<razad_shared::model::MeasurementPoint> points_sent;
    SentMap zones_sent;
    // The floor list (without its plan flags) and the device list as last sent or received.
    std::string floors_sent;
    std::string devices_sent;
    // The own pointer, kept up to date by the canvas; absent while the pointer is off the plan.
    std::optional<Pointer> cursor;
    // Why the connection was lost; present from a loss until the next welcome.
    std::optional<std::string> lost;
    // Other members' operations received during a drag or while a wall is being drawn.
    std::vector<LiveOp> pending;
    // Own changes sent (or about to be) that the server has not shown yet; a new connection's
    // welcome gets them again.
    Unconfirmed unconfirmed;
    // The editor's revision that the baseline reflects.
    std::uint64_t sent_rev = 0;
    bool can_edit = false;
    std::optional<razad_platform::Clock::time_point> cursor_at;
    std::optional<razad_platform::Clock::time_point> ops_at;
    // When the last state check was made, and the revision then.
    std::optional<std::pair<razad_platform::Clock::time_point, std::uint64_t>> check;
    // The hash of that check's state while it is worked out beside the UI thread (empty text when
    // it could not be); the check goes out once it is ready.
    std::shared_future<std::string> hashing;
    // The state being hashed, and the last state hashed with its hash: a check of a plan that has
    // not changed since sends that hash again without hashing the whole plan anew.
    HashedState hashing_state;
    std::optional<std::pair<HashedState, std::string>> hashed;

    // The own pointer as last reported.
    std::optional<Pointer> sent_cursor() const { return sent_cursor_; }
    void set_sent_cursor(std::optional<Pointer> pointer) { sent_cursor_ = std::move(pointer); }

private:
    std::optional<Pointer> sent_cursor_;
};

// The compact JSON text of a record or list, as its writer produces it.
template <class T>
std::string json(const T& value) {
    return razad_shared::json::compact(value);
}

// Id → `json` of each element of a list (a later element with the same id wins).
template <class List, class Id>
SentMap map_of(const List& list, Id id) {
    SentMap out;
    for (const auto& e : list) out.insert_or_assign(std::string(id(e)), json(e));
    return out;
}

}  // namespace razad_planer::live
