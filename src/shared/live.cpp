#include "shared/live.h"

#include <algorithm>

#include "shared/hash.h"
#include "shared/json_read.h"

namespace razad_shared::live {

namespace {

using json::Element;
using json::ElementType;

[[noreturn]] void unreadable(const char* why) { throw json::ReadError(why); }

// The wire names of a variant's alternatives, in order: `name` of an operation, `tag` of a message.
template <class Variant>
struct Names;
template <class... A>
struct Names<std::variant<A...>> {
    static constexpr std::array<std::string_view, sizeof...(A)> list = [] {
        if constexpr ((requires { A::name; } && ...))
            return std::array<std::string_view, sizeof...(A)>{A::name...};
        else
            return std::array<std::string_view, sizeof...(A)>{A::tag...};
    }();
};

// The position of a name among a variant's names; none for any other text.
template <class Variant>
std::optional<std::size_t> name_index(std::string_view name) {
    const auto& names = Names<Variant>::list;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return std::nullopt;
}

// The alternative a tag value names: a string that is one of the names exactly, or (where numbers
// are allowed) a whole number that is the position of one.
template <class Variant>
std::size_t tag_index(Element e, bool numbers) {
    constexpr std::size_t n = std::variant_size_v<Variant>;
    if (e.type() == ElementType::STRING) {
        if (auto i = name_index<Variant>(e.get_string().value_unsafe())) return *i;
    } else if (numbers && e.type() == ElementType::INT64) {
        std::int64_t i = e.get_int64().value_unsafe();
        if (i >= 0 && static_cast<std::uint64_t>(i) < n) return static_cast<std::size_t>(i);
    }
    unreadable("unknown tag");
}

// Makes alternative `index` the variant's value and hands it to `fn`.
template <class Variant, class Fn>
void emplace_index(Variant& var, std::size_t index, Fn&& fn) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((I == index && (fn(var.template emplace<I>()), true)) || ...);
    }(std::make_index_sequence<std::variant_size_v<Variant>>{});
}

// Reads a record's fields by position from the array elements after the first `skip`; the array
// must hold exactly one element per field.
template <class T>
void read_positional(simdjson::dom::array arr, std::size_t skip, T& out) {
    static constexpr auto fields = T::json_fields();
    if (arr.size() != skip + std::tuple_size_v<decltype(fields)>) unreadable("wrong number of elements");
    auto it = arr.begin();
    for (std::size_t i = 0; i < skip; ++i) ++it;
    json::detail::find_field(fields, [&](const auto& f, std::size_t) {
        json::detail::read_field(*it, out, f);
        ++it;
        return false;
    });
}

// Reads a value that names its alternative: an object whose key `tag_key` (anywhere, exactly once)
// holds the name and whose other keys are the alternative's fields, or an array of the name
// followed by the fields in order.
template <class Variant>
void read_tagged(Element e, std::string_view tag_key, bool numbers, Variant& out) {
    if (e.type() == ElementType::OBJECT) {
        std::optional<Element> tag;
        for (auto kv : json::as_object(e)) {
            if (kv.key != tag_key) continue;
            if (tag) unreadable("tag given twice");
            tag = kv.value;
        }
        if (!tag) unreadable("no tag");
        emplace_index(out, tag_index<Variant>(*tag, numbers),
                      [&](auto& alt) { json::detail::read_record(e, alt); });
        return;
    }
    if (e.type() == ElementType::ARRAY) {
        auto arr = json::as_array(e);
        if (arr.size() == 0) unreadable("empty array");
        emplace_index(out, tag_index<Variant>(*arr.begin(), numbers),
                      [&](auto& alt) { read_positional(arr, 1, alt); });
        return;
    }
    unreadable("neither object nor array");
}

// Writes {"<key>":"<name>", fields…}; `key_text` is the key as `,"key":`.
template <class Alt>
void write_tagged(json::Writer& w, std::string_view key_text, std::string_view name, const Alt& alt) {
    w.begin_object();
    w.declared_key(key_text);
    w.string(name);
    if constexpr (std::tuple_size_v<decltype(Alt::json_fields())> > 0) json::write_fields(w, alt);
    w.end_object();
}

// Calls `fn` with the text of each element in hash order: ascending by id, equal ids by text.
template <class T, class Fn>
void each_sorted(std::vector<const T*> elems, Fn&& fn) {
    std::sort(elems.begin(), elems.end(), [](const T* a, const T* b) { return a->id < b->id; });
    std::string text;  // one buffer for every element with an id of its own
    std::vector<std::string> same;
    for (std::size_t i = 0; i < elems.size();) {
        std::size_t end = i + 1;
        while (end < elems.size() && elems[end]->id == elems[i]->id) ++end;
        if (end == i + 1) {
            text.clear();
            json::append_compact(text, *elems[i]);
            fn(text);
        } else {
            same.clear();
            for (std::size_t k = i; k < end; ++k) same.push_back(json::compact(*elems[k]));
            std::sort(same.begin(), same.end());
            for (const std::string& t : same) fn(t);
        }
        i = end;
    }
}

template <class T>
std::vector<std::string> sorted_texts(std::vector<const T*> elems) {
    std::vector<std::string> out;
    out.reserve(elems.size());
    each_sorted(std::move(elems), [&](const std::string& text) { out.push_back(text); });
    return out;
}

}  // namespace

std::string element_text(const model::Wall& wall) { return json::compact(wall); }
std::string element_text(const model::MeasurementPoint& point) { return json::compact(point); }
std::string element_text(const model::IgnoreZone& zone) { return json::compact(zone); }

namespace detail {

OpValue op_value(const LiveOp& op) {
    using delta::ElemKind;
    return std::visit(
        [](const auto& alt) -> OpValue {
            using A = std::decay_t<decltype(alt)>;
            if constexpr (std::is_same_v<A, LiveOp::Wall>) return {ElemKind::Wall, alt.wall.id, alt.wall};
            else if constexpr (std::is_same_v<A, LiveOp::WallGone>) return {ElemKind::Wall, alt.id, delta::Gone{}};
            else if constexpr (std::is_same_v<A, LiveOp::Point>) return {ElemKind::Point, alt.point.id, alt.point};
            else if constexpr (std::is_same_v<A, LiveOp::PointGone>) return {ElemKind::Point, alt.id, delta::Gone{}};
            else if constexpr (std::is_same_v<A, LiveOp::Zone>) return {ElemKind::Zone, alt.zone.id, alt.zone};
            else if constexpr (std::is_same_v<A, LiveOp::ZoneGone>) return {ElemKind::Zone, alt.id, delta::Gone{}};
            else if constexpr (std::is_same_v<A, LiveOp::Floors>) return {ElemKind::Floors, {}, alt.floors};
            else return {ElemKind::Devices, {}, alt.devices};
        },
        op.v);
}

std::vector<std::string> sorted(std::vector<const model::Wall*> walls) { return sorted_texts(std::move(walls)); }
std::vector<std::string> sorted(std::vector<const model::MeasurementPoint*> points) {
    return sorted_texts(std::move(points));
}
std::vector<std::string> sorted(std::vector<const model::IgnoreZone*> zones) { return sorted_texts(std::move(zones)); }

std::string state_hash(std::vector<const model::Wall*> walls, std::vector<const model::MeasurementPoint*> points,
                       std::vector<const model::IgnoreZone*> zones, const std::vector<model::Floor>& floors,
                       const std::vector<model::FoundDevice>& devices) {
    hash::Fnv1a h;
    // Every text of the stream is followed by one zero byte.
    auto feed = [&h](std::string_view text) { h.add(text).add(std::string_view("\0", 1)); };
    each_sorted(std::move(walls), feed);
    feed("|p");
    each_sorted(std::move(points), feed);
    feed("|z");
    each_sorted(std::move(zones), feed);
    feed("|f");
    feed(json::compact(strip_plan_flags(floors)));
    feed("|d");
    feed(json::compact(devices));
    return h.hex();
}

}  // namespace detail

std::vector<model::Floor> strip_plan_flags(const std::vector<model::Floor>& floors) {
    std::vector<model::Floor> out = floors;
    for (model::Floor& f : out) {
        f.has_plan = false;
        f.plan_hash.reset();
    }
    return out;
}

std::string write_client(const LiveClientMsg& msg) {
    std::string out;
    json::Writer w(out);
    std::visit([&](const auto& alt) { write_tagged(w, ",\"t\":", alt.tag, alt); }, msg.v);
    return out;
}

std::optional<LiveServerMsg> read_server(std::string_view text) {
    try {
        LiveServerMsg msg;
        read_tagged(json::parse(text), "t", false, msg.v);
        return msg;
    } catch (const json::ReadError&) {
        return std::nullopt;
    }
}

}  // namespace razad_shared::live

namespace razad_shared::json {

void Codec<live::LiveOp>::write(Writer& w, const live::LiveOp& op) {
    std::visit([&](const auto& alt) { live::write_tagged(w, ",\"op\":", alt.name, alt); }, op.v);
}

void Codec<live::LiveOp>::read(Element e, live::LiveOp& op) { live::read_tagged(e, "op", true, op.v); }

void Codec<std::unique_ptr<live::LiveState>>::write(Writer& w, const std::unique_ptr<live::LiveState>& state) {
    if (state)
        write_value(w, *state);
    else
        w.null();
}

void Codec<std::unique_ptr<live::LiveState>>::read(Element e, std::unique_ptr<live::LiveState>& state) {
    auto read = std::make_unique<live::LiveState>();
    read_value(e, *read);
    state = std::move(read);
}

}  // namespace razad_shared::json
