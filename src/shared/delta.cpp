#include "shared/delta.h"

#include <algorithm>

#include "shared/hash.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/live.h"

namespace razad_shared::delta {

namespace {

// The hash text of a value's compact JSON, written into the reused buffer `text`.
template <class T>
std::string hash_of(std::string& text, const T& value) {
    text.clear();
    json::append_compact(text, value);
    return hash::fnv1a_hex(text);
}

}  // namespace

void Lists::set(ElemKind kind, std::string_view id, ElemValue value) {
    set_value(kind, id, std::move(value), walls, points, zones, floors, devices);
}

ElemHashes elem_hashes(const std::vector<model::Wall>& walls, const std::vector<model::MeasurementPoint>& points,
                       const std::vector<model::IgnoreZone>& zones, const std::vector<model::Floor>& floors,
                       const std::vector<model::FoundDevice>& devices) {
    ElemHashes out;
    out.reserve(walls.size() + points.size() + zones.size() + 2);
    std::string text;  // one buffer for every element's text
    auto each = [&](ElemKind kind, const auto& list) {
        for (const auto& e : list) out.insert_or_assign(ElemKey{kind, e.id}, hash_of(text, e));
    };
    each(ElemKind::Wall, walls);
    each(ElemKind::Point, points);
    each(ElemKind::Zone, zones);
    out.insert_or_assign(ElemKey{ElemKind::Floors, ""}, hash_of(text, live::strip_plan_flags(floors)));
    out.insert_or_assign(ElemKey{ElemKind::Devices, ""}, hash_of(text, devices));
    return out;
}

namespace {

// What the merge needs to know of one local element before any change is applied: its hash as
// `elem_hashes` gives it (none when the lists do not hold it) and, for a deletion, the element as
// it was.
struct Before {
    std::optional<std::string> hash;
    std::optional<ElemValue> value;
    std::size_t first = 0;  // position of the first element with the id
    bool deletion = false;  // a deletion of it is among the changes
};

using BeforeMap = std::unordered_map<ElemKey, Before, ElemKeyHash>;

// Fills `Before` of every element of `list` that a change names. The merge looks only at these
// elements, so only they are hashed: the outcome is that of hashing every element.
template <class T>
void survey(ElemKind kind, const std::vector<T>& list, BeforeMap& before, std::string& text) {
    std::unordered_map<std::string_view, Before*> named;
    for (auto& [key, b] : before)
        if (key.first == kind) named.emplace(key.second, &b);
    if (named.empty()) return;
    std::unordered_map<Before*, std::size_t> last;
    for (std::size_t i = list.size(); i-- > 0;) {
        auto it = named.find(list[i].id);
        if (it == named.end()) continue;
        it->second->first = i;  // the scan runs backwards: the last write is the first element
        last.try_emplace(it->second, i);
    }
    for (auto [b, i] : last) {
        b->hash = hash_of(text, list[i]);
        if (b->deletion) b->value.emplace(std::in_place_type<T>, list[b->first]);
    }
}

// The server's value of a change that is not a deletion, from the delta's lists; none when the
// delta does not carry it.
std::optional<ElemValue> server_value(const ProjectDelta& d, const ElemChange& c) {
    auto first = [&](const auto& list) -> std::optional<ElemValue> {
        for (const auto& e : list)
            if (e.id == c.id) return ElemValue(e);
        return std::nullopt;
    };
    switch (c.kind) {
        case ElemKind::Wall: return first(d.walls);
        case ElemKind::Point: return first(d.points);
        case ElemKind::Zone: return first(d.zones);
        case ElemKind::Floors: return d.floors ? std::optional<ElemValue>(*d.floors) : std::nullopt;
        case ElemKind::Devices: return d.devices ? std::optional<ElemValue>(*d.devices) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

Merged merge(const ElemHashes& base, Lists local, const ProjectDelta& delta) {
    std::vector<const ElemChange*> order;
    order.reserve(delta.changes.size());
    for (const ElemChange& c : delta.changes) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const ElemChange* a, const ElemChange* b) { return a->seq < b->seq; });

    // The local hashes (and former values) of the named elements, all taken before any change.
    BeforeMap before;
    for (const ElemChange* c : order) before[ElemKey{c->kind, c->id}].deletion |= c->deleted;
    std::string text;
    survey(ElemKind::Wall, local.walls, before, text);
    survey(ElemKind::Point, local.points, before, text);
    survey(ElemKind::Zone, local.zones, before, text);
    if (auto it = before.find(ElemKey{ElemKind::Floors, ""}); it != before.end()) {
        it->second.hash = hash_of(text, live::strip_plan_flags(local.floors));
        if (it->second.deletion) it->second.value = ElemValue(local.floors);
    }
    if (auto it = before.find(ElemKey{ElemKind::Devices, ""}); it != before.end()) {
        it->second.hash = hash_of(text, local.devices);
        if (it->second.deletion) it->second.value = ElemValue(local.devices);
    }

    Merged out{std::move(local), {}};
    for (const ElemChange* c : order) {
        const Before& now = before.at(ElemKey{c->kind, c->id});
        auto b = base.find(ElemKey{c->kind, c->id});
        const std::string* was = b == base.end() ? nullptr : &b->second;
        auto mark = [&](std::uint8_t change, std::optional<ElemValue> other) {
            out.marks.push_back(Mark{c->kind, c->id, change, c->by, std::move(other)});
        };
        if (c->deleted) {
            if (!now.hash) continue;  // not here: nothing to delete
            if (was && *was == *now.hash) {
                out.lists.set(c->kind, c->id, Gone{});
                mark(Mark::Deleted, now.value);
            } else {
                mark(Mark::Conflict, ElemValue(Gone{}));
            }
            continue;
        }
        if (now.hash && *now.hash == c->hash) continue;  // already the server's value
        std::optional<ElemValue> value = server_value(delta, *c);
        if (!value) continue;
        if (!now.hash && !was) {
            out.lists.set(c->kind, c->id, std::move(*value));
            mark(Mark::New, std::nullopt);
        } else if (now.hash && was && *now.hash == *was) {
            out.lists.set(c->kind, c->id, std::move(*value));
            mark(Mark::Changed, std::nullopt);
        } else {
            mark(Mark::Conflict, std::move(value));
        }
    }
    return out;
}

}  // namespace razad_shared::delta

namespace razad_shared::json {

template void write_value<delta::ProjectDelta>(Writer&, const delta::ProjectDelta&);
template void read_value<delta::ProjectDelta>(Element, delta::ProjectDelta&);

}  // namespace razad_shared::json
