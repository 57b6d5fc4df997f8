// The editor's side of a live session: own changes out as operations, the others' operations in,
// the pointers both ways, the periodic state check with its resync, and the status row.
#include "planer/sync/live.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/hash.h"

namespace razad_planer {

namespace live {

namespace {

std::uint64_t text_hash(std::string_view text) { return razad_shared::hash::Fnv1a().add(text).value(); }

void add_sent(Unconfirmed::Change& change, std::string_view text) {
    const std::uint64_t h = text_hash(text);
    if (change.sent.empty() || change.sent.back() != h) change.sent.push_back(h);
}

}  // namespace

bool Unconfirmed::Change::behind(const std::optional<std::string>& server) const {
    const std::optional<std::uint64_t> h = server ? std::optional(text_hash(*server)) : std::nullopt;
    return h == base || (h && std::find(sent.begin(), sent.end(), *h) != sent.end());
}

void Unconfirmed::before(Changes& changes, const std::string& id, const SentMap& sent) {
    if (changes.contains(id)) return;
    const auto it = sent.find(id);
    changes.emplace(id, Change{it == sent.end() ? std::nullopt : std::optional(text_hash(it->second)), {}});
}

void Unconfirmed::after(Changes& changes, const std::string& id, const SentMap& sent) {
    if (const auto it = sent.find(id); it != sent.end()) add_sent(changes[id], it->second);
}

void Unconfirmed::list_sent(std::optional<Change>& change, const std::string& before, const std::string& text) {
    if (!change) change = Change{text_hash(before), {}};
    add_sent(*change, text);
}

}  // namespace live

namespace shared_live = razad_shared::live;
using shared_live::LiveClientMsg;
using shared_live::LiveOp;
using namespace std::chrono_literals;

namespace {

const auto id_of = [](const auto& element) -> const std::string& { return element.id; };

// The first element of `list` with this id, if any.
template <class List>
auto find_id(const List& list, const std::string& id) {
    const std::decay_t<decltype(*std::begin(list))>* found = nullptr;
    for (const auto& e : list)
        if (e.id == id) return &e;
    return found;
}

// Whether the element `id` of `list` differs from what was last sent or received of it.
template <class List>
bool unsent(const List& list, const live::SentMap& sent, const std::string& id) {
    const auto* local = find_id(list, id);
    if (!local) return false;
    auto it = sent.find(id);
    return it == sent.end() || it->second != live::json(*local);
}

// The operations for one list, and the list's new baseline from the same texts.
template <class List, class Upsert, class Remove>
void take_list(const List& list, live::SentMap& sent, std::vector<LiveOp>& out, Upsert upsert, Remove remove) {
    const auto items = shared_live::diff_entries(list);
    for (LiveOp& op : shared_live::diff_ops(sent, items, true, upsert, remove)) out.push_back(std::move(op));
    sent.clear();
    for (const auto& e : items) sent.insert_or_assign(std::string(e.id), e.json);
}

// The upsert and the removal operation of each element kind.
template <class T>
struct Ops;
template <>
struct Ops<model::Wall> {
    static LiveOp upsert(const model::Wall& w) { return LiveOp{LiveOp::Wall{w}}; }
    static LiveOp remove(const std::string& id) { return LiveOp{LiveOp::WallGone{id}}; }
};
template <>
struct Ops<model::MeasurementPoint> {
    static LiveOp upsert(const model::MeasurementPoint& p) { return LiveOp{LiveOp::Point{p}}; }
    static LiveOp remove(const std::string& id) { return LiveOp{LiveOp::PointGone{id}}; }
};
template <>
struct Ops<model::IgnoreZone> {
    static LiveOp upsert(const model::IgnoreZone& z) { return LiveOp{LiveOp::Zone{z}}; }
    static LiveOp remove(const std::string& id) { return LiveOp{LiveOp::ZoneGone{id}}; }
};

// The own changes of one kind against its baseline as operations; the baseline then holds them,
// and `changes` what the server held before each changed element and the version that went.
template <class List, class Baseline>
void take_kind(const List& list, Baseline& sent, live::Unconfirmed::Changes& changes, std::vector<LiveOp>& ops) {
    using T = std::decay_t<decltype(list[0])>;
    std::vector<std::string> ids;
    const auto texts = [&]() -> const live::SentMap& {
        if constexpr (std::is_same_v<Baseline, live::SentMap>)
            return sent;
        else
            return sent.texts();
    };
    const auto changed = [&](const std::string& id) {
        live::Unconfirmed::before(changes, id, texts());
        ids.push_back(id);
    };
    const auto up = [&](const T& e) {
        changed(e.id);
        return Ops<T>::upsert(e);
    };
    const auto gone = [&](const std::string& id) {
        changed(id);
        return Ops<T>::remove(id);
    };
    if constexpr (std::is_same_v<Baseline, live::SentMap>)
        take_list(list, sent, ops, up, gone);
    else
        sent.take(
            list, [&](const T& e) { ops.push_back(up(e)); }, [&](const std::string& id) { ops.push_back(gone(id)); });
    for (const std::string& id : ids) live::Unconfirmed::after(changes, id, texts());
}

// The own changes against the baseline as operations, in the order walls, points, zones, floors,
// devices; the baseline then holds them, and `unconfirmed` what the server held before them and
// the versions that went.
std::vector<LiveOp> take_changes(FloorPlanEditor& ed, live::LiveSync& s) {
    using U = live::Unconfirmed;
    U& u = s.unconfirmed;
    std::vector<LiveOp> ops;
    take_kind(ed.walls, s.walls_sent, u.walls, ops);
    take_kind(ed.points, s.points_sent, u.points, ops);
    take_kind(ed.zones, s.zones_sent, u.zones, ops);
    if (std::string text = live::json(shared_live::strip_plan_flags(ed.floors)); text != s.floors_sent) {
        U::list_sent(u.floors, s.floors_sent, text);
        s.floors_sent = std::move(text);
        ops.push_back(LiveOp{LiveOp::Floors{ed.floors}});
    }
    if (std::string text = live::json(ed.devices); text != s.devices_sent) {
        U::list_sent(u.devices, s.devices_sent, text);
        s.devices_sent = std::move(text);
        ops.push_back(LiveOp{LiveOp::Devices{ed.devices}});
    }
    return ops;
}

// Which own changes of one list stand over the server's list `theirs`, as operations. For each
// element changed here, the own version (the element of `mine`; none when removed here) against
// the server's: equal, the server has it; the server's from before the change or an earlier own
// version, the change did not arrive and goes again; else another member changed it meanwhile,
// and as with their operations received during a drag an own version stays over their version,
// their removal stands over an own version, and their version over an own removal. Upserts in the
// own list's order, then removals in id order.
template <class Mine, class Theirs>
void own_over(const Mine& mine, const Theirs& theirs, const live::Unconfirmed::Changes& changes,
              std::vector<LiveOp>& out) {
    if (changes.empty()) return;
    using T = std::decay_t<decltype(mine[0])>;
    std::map<std::string_view, std::string> server;
    for (std::size_t i = 0; i < theirs.size(); ++i)
        if (changes.contains(theirs[i].id) && !server.contains(theirs[i].id))
            server.emplace(theirs[i].id, shared_live::element_text(theirs[i]));
    std::map<std::string_view, const T*> own;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (changes.contains(mine[i].id)) own.emplace(mine[i].id, &mine[i]);
    const auto stays = [&](const std::string& id, const live::Unconfirmed::Change& change, const T* element) {
        const auto it = server.find(id);
        const std::optional<std::string> now = it == server.end() ? std::nullopt : std::optional(it->second);
        const std::optional<std::string> text =
            element ? std::optional(shared_live::element_text(*element)) : std::nullopt;
        if (text == now) return false;
        return change.behind(now) || (now && text);
    };
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const T& e = mine[i];
        const auto it = changes.find(e.id);
        if (it != changes.end() && own.at(e.id) == &e && stays(it->first, it->second, &e))
            out.push_back(Ops<T>::upsert(e));
    }
    for (const auto& [id, change] : changes)
        if (!own.contains(id) && stays(id, change, nullptr)) out.push_back(Ops<T>::remove(id));
}

// Whether an own change of a whole list stands over the server's list: only when the server lacks
// it; a list changed by another member meanwhile stands, as their received lists do.
bool own_list_over(const std::optional<live::Unconfirmed::Change>& change, const std::string& mine,
                   const std::string& server) {
    return change && mine != server && change->behind(server);
}

// The own changes of the session `s` that a new server state lacks and that stand over it, as
// operations to apply to that state: those taken for sending since the last confirmation, and
// those not yet taken.
std::vector<LiveOp> unconfirmed_over(FloorPlanEditor& ed, live::LiveSync& s, const shared_live::LiveState& state) {
    if (ed.revision != s.sent_rev) take_changes(ed, s);
    const live::Unconfirmed& u = s.unconfirmed;
    std::vector<LiveOp> out;
    own_over(ed.walls, state.walls, u.walls, out);
    own_over(ed.points, state.points, u.points, out);
    own_over(ed.zones, state.zones, u.zones, out);
    // A server without floors keeps the own ones anyway.
    if (!state.floors.empty() &&
        own_list_over(u.floors, live::json(shared_live::strip_plan_flags(ed.floors)),
                      live::json(shared_live::strip_plan_flags(state.floors))))
        out.push_back(LiveOp{LiveOp::Floors{ed.floors}});
    if (own_list_over(u.devices, live::json(ed.devices), live::json(state.devices)))
        out.push_back(LiveOp{LiveOp::Devices{ed.devices}});
    return out;
}

// A text drawn with its top leaning right, as italics.
void slanted_text(ImDrawList* painter, ImFont* font, float size, ImVec2 at, ImU32 colour, std::string_view t) {
    const int first = painter->VtxBuffer.Size;
    painter->AddText(font, size, at, colour, t.data(), t.data() + t.size());
    const float base = at.y + size;
    for (int i = first; i < painter->VtxBuffer.Size; ++i)
        painter->VtxBuffer[i].pos.x += (base - painter->VtxBuffer[i].pos.y) * 0.2f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Session start, others' changes and resync

bool FloorPlanEditor::interacting() const { return drag.kind != Drag::Kind::None || wall_start.has_value(); }

void FloorPlanEditor::live_welcome(std::string you, bool can_edit, shared_live::LiveState state,
                                   std::vector<shared_live::LiveMember> members) {
    const SelectionKeys keys = selection_keys();
    // After a reconnection the own changes that the server's state lacks go over it and out again.
    std::vector<LiveOp> own;
    if (live && live->can_edit && can_edit) own = unconfirmed_over(*this, *live, state);
    live::LiveSync s;
    s.you = std::move(you);
    s.members = std::move(members);
    s.zones_sent = live::map_of(state.zones, id_of);
    // Without floors on the server the own floors stay and go out at the next comparison.
    s.floors_sent = live::json(shared_live::strip_plan_flags(state.floors));
    s.devices_sent = live::json(state.devices);
    s.sent_rev = revision;
    s.can_edit = can_edit;

    walls.assign(std::move(state.walls));
    points.assign(std::move(state.points));
    s.walls_sent.reset(walls);
    s.points_sent.reset(points);
    zones = std::move(state.zones);
    devices = std::move(state.devices);
    if (!state.floors.empty()) {
        // A floor whose plan image is known here keeps it.
        for (model::Floor& f : state.floors)
            if (const model::Floor* old = floor(f.id); old && old->has_plan) f.has_plan = true;
        floors = std::move(state.floors);
    }
    if (!own.empty()) {
        // The own floors keep what is known here of their plans.
        for (const LiveOp& op : own) shared_live::apply_op(op, walls, points, zones, floors, devices);
        s.sent_rev = revision;
        ++revision;
    }
    restore_selection(keys);
    // Indices into the replaced lists mean other elements now.
    if (zone_sel && *zone_sel >= zones.size()) zone_sel.reset();
    drag = {};
    dirty = false;
    floors_dirty = false;
    server_stamp = std::move(state.updated_at);
    live = std::move(s);
    message = can_edit ? "Live verbunden" : "Live verbunden (nur ansehen)";
}

void FloorPlanEditor::live_apply(std::vector<LiveOp> ops) {
    if (!live) return;
    if (interacting()) {
        for (LiveOp& op : ops) live->pending.push_back(std::move(op));
        return;
    }
    const SelectionKeys keys = selection_keys();
    bool removed = false;
    for (const LiveOp& op : ops) {
        std::vector<model::Floor> received;
        shared_live::apply_op(op, walls, points, zones, received, devices);
        live::LiveSync& s = *live;
        std::visit(
            [&](const auto& o) {
                using O = std::decay_t<decltype(o)>;
                // Another member's change came after an own one of the same element: it stands.
                live::Unconfirmed& u = s.unconfirmed;
                if constexpr (std::is_same_v<O, LiveOp::Wall>) {
                    s.walls_sent.set(o.wall.id, live::json(o.wall));
                    u.walls.erase(o.wall.id);
                } else if constexpr (std::is_same_v<O, LiveOp::Point>) {
                    s.points_sent.set(o.point.id, live::json(o.point));
                    u.points.erase(o.point.id);
                } else if constexpr (std::is_same_v<O, LiveOp::Zone>) {
                    s.zones_sent.insert_or_assign(o.zone.id, live::json(o.zone));
                    u.zones.erase(o.zone.id);
                } else if constexpr (std::is_same_v<O, LiveOp::WallGone>) {
                    s.walls_sent.erase(o.id);
                    u.walls.erase(o.id);
                    removed = true;
                } else if constexpr (std::is_same_v<O, LiveOp::PointGone>) {
                    s.points_sent.erase(o.id);
                    u.points.erase(o.id);
                    removed = true;
                } else if constexpr (std::is_same_v<O, LiveOp::ZoneGone>) {
                    s.zones_sent.erase(o.id);
                    u.zones.erase(o.id);
                    removed = true;
                } else if constexpr (std::is_same_v<O, LiveOp::Floors>) {
                    // Whether a floor has a plan image is known here, not taken from the sender.
                    for (model::Floor& f : received) {
                        const model::Floor* old = floor(f.id);
                        f.has_plan = old && old->has_plan;
                    }
                    floors = std::move(received);
                    if (!floor(current_floor)) switch_floor(floors.empty() ? std::string("main") : floors.front().id);
                    s.floors_sent = live::json(shared_live::strip_plan_flags(o.floors));
                    u.floors.reset();
                } else if constexpr (std::is_same_v<O, LiveOp::Devices>) {
                    s.devices_sent = live::json(o.devices);
                    u.devices.reset();
                }
            },
            op.v);
    }
    if (removed) {
        zone_sel.reset();
        drag = {};
        restore_selection(keys);
    } else if (zone_sel && *zone_sel >= zones.size()) {
        zone_sel.reset();
    }
    ++revision;
    live->sent_rev = revision;
}

void FloorPlanEditor::live_flush() {
    if (!live || live->pending.empty() || interacting()) return;
    std::vector<LiveOp> ops = std::exchange(live->pending, {});
    const std::uint64_t sent_before = live->sent_rev;
    const std::uint64_t revision_before = revision;
    // An element changed here and not yet sent keeps the own version, which goes out next.
    std::erase_if(ops, [&](const LiveOp& op) {
        const live::LiveSync& s = *live;
        if (const auto* o = std::get_if<LiveOp::Wall>(&op.v)) return unsent(walls, s.walls_sent.texts(), o->wall.id);
        if (const auto* o = std::get_if<LiveOp::Point>(&op.v)) return unsent(points, s.points_sent.texts(), o->point.id);
        if (const auto* o = std::get_if<LiveOp::Zone>(&op.v)) return unsent(zones, s.zones_sent, o->zone.id);
        return false;
    });
    live_apply(std::move(ops));
    if (sent_before != revision_before) live->sent_rev = revision_before;
}

void FloorPlanEditor::live_resync(shared_live::LiveState state) {
    if (!live) return;
    live::LiveSync& s = *live;
    if (interacting() || !s.check || s.check->second != revision || s.sent_rev != revision) {
        s.check.reset();
        return;
    }
    // The server read the own operations before the check: its state is the answer to them.
    s.unconfirmed = {};
    auto cursors = std::move(s.cursors);
    live_welcome(s.you, s.can_edit, std::move(state), s.members);
    live->cursors = std::move(cursors);
    zone_sel.reset();
    drag = {};
    ++revision;
    live->sent_rev = revision;
    live->check = std::pair{now(), revision};
    message = "Live: Stand mit dem Server abgeglichen";
}

// ---------------------------------------------------------------------------------------------
// Members and pointers

void FloorPlanEditor::live_members(std::vector<shared_live::LiveMember> members) {
    if (!live) return;
    std::erase_if(live->cursors, [&](const auto& entry) {
        return std::none_of(members.begin(), members.end(),
                            [&](const shared_live::LiveMember& m) { return m.conn == entry.first; });
    });
    live->members = std::move(members);
}

void FloorPlanEditor::live_cursor(const std::string& from, std::string floor, double x, double y) {
    if (live) live->cursors.insert_or_assign(from, live::Pointer{std::move(floor), x, y});
}

void FloorPlanEditor::live_cursor_gone(const std::string& from) {
    if (live) live->cursors.erase(from);
}

bool FloorPlanEditor::live_active() const { return live.has_value(); }

bool FloorPlanEditor::live_waiting() const { return live && !live->pending.empty(); }

void FloorPlanEditor::set_own_cursor(std::optional<live::Pointer> cursor) {
    if (live) live->cursor = std::move(cursor);
}

std::vector<RemoteCursor> FloorPlanEditor::remote_cursors() const {
    std::vector<RemoteCursor> out;
    if (!live) return out;
    for (const auto& [conn, pointer] : live->cursors)
        for (const shared_live::LiveMember& m : live->members)
            if (m.conn == conn) {
                const auto& [floor_id, x, y] = pointer;
                out.push_back(RemoteCursor{floor_id, x, y, m.name, m.color});
                break;
            }
    return out;
}

// ---------------------------------------------------------------------------------------------
// What goes out

std::vector<LiveOp> FloorPlanEditor::live_take_ops(bool force) {
    if (!live || !live->can_edit || live->lost || interacting() || revision == live->sent_rev) return {};
    live::LiveSync& s = *live;
    const Instant t = now();
    if (!force && s.ops_at && t - *s.ops_at < 500ms) return {};
    s.ops_at = t;
    s.sent_rev = revision;
    std::vector<LiveOp> ops = take_changes(*this, s);
    // The server keeps the plan: nothing is left to save.
    dirty = false;
    floors_dirty = false;
    return ops;
}

namespace {

// Whether the own pointer differs from the one last reported: moved by 1e-4 of the plan or more,
// onto another floor, onto or off the plan.
bool pointer_moved(const live::LiveSync& s) {
    const std::optional<live::Pointer> sent = s.sent_cursor();
    if (!s.cursor || !sent) return s.cursor.has_value() != sent.has_value();
    const auto& [floor_id, x, y] = *s.cursor;
    return std::get<0>(*sent) != floor_id || std::fabs(x - std::get<1>(*sent)) >= 1e-4 ||
           std::fabs(y - std::get<2>(*sent)) >= 1e-4;
}

}  // namespace

std::optional<LiveClientMsg> FloorPlanEditor::live_take_cursor() {
    if (!live || live->lost) return std::nullopt;
    live::LiveSync& s = *live;
    const Instant t = now();
    if (s.cursor_at && t - *s.cursor_at < 80ms) return std::nullopt;
    if (s.members.size() < 2 || !pointer_moved(s)) return std::nullopt;
    std::optional<LiveClientMsg> msg;
    if (s.cursor) {
        const auto& [floor_id, x, y] = *s.cursor;
        msg = LiveClientMsg{LiveClientMsg::Cursor{floor_id, x, y}};
    } else {
        msg = LiveClientMsg{LiveClientMsg::CursorGone{}};
    }
    s.set_sent_cursor(s.cursor);
    s.cursor_at = t;
    return msg;
}

std::optional<LiveClientMsg> FloorPlanEditor::live_take_check() {
    if (!live) return std::nullopt;
    live::LiveSync& s = *live;
    if (s.hashing.valid()) {
        if (s.hashing.wait_for(0s) != std::future_status::ready) return std::nullopt;
        std::string hash = std::exchange(s.hashing, {}).get();
        if (!hash.empty()) s.hashed = std::pair{std::move(s.hashing_state), hash};
        // A hash of a state that no longer holds here is of no use; the next quiet moment checks anew.
        if (hash.empty() || s.lost || !s.check || s.check->second != revision || s.sent_rev != revision) {
            s.check.reset();
            return std::nullopt;
        }
        return LiveClientMsg{LiveClientMsg::Check{std::move(hash)}};
    }
    if (interacting() || s.lost || revision != s.sent_rev) return std::nullopt;
    const Instant t = now();
    if (s.ops_at && t - *s.ops_at < 1s) return std::nullopt;
    if (s.check && t - s.check->first < 5s) return std::nullopt;
    s.check = std::pair{t, revision};
    live::HashedState state{walls.generation(), points.generation(), zones, floors, devices};
    if (s.hashed && s.hashed->first == state) return LiveClientMsg{LiveClientMsg::Check{s.hashed->second}};
    // Hashing the whole plan takes far longer than a frame: it runs on copies of the lists (which
    // share the elements) on a thread of its own.
    s.hashing = std::async(std::launch::async, [walls = walls, points = points, zones = state.zones,
                                                floors = state.floors, devices = state.devices]() noexcept {
                    try {
                        return shared_live::state_hash(walls, points, zones, floors, devices);
                    } catch (...) {
                        return std::string();
                    }
                }).share();
    s.hashing_state = std::move(state);
    return std::nullopt;
}

std::optional<Instant> FloorPlanEditor::live_due() const {
    // A lost connection's news and others' messages wake the frame loop themselves; a drag or a
    // wall being drawn brings frames with its input.
    if (!live || live->lost || interacting()) return std::nullopt;
    const live::LiveSync& s = *live;
    const Instant t = now();
    if (s.hashing.valid()) return t + 50ms;
    std::optional<Instant> due;
    const auto soonest = [&](Instant at) {
        if (!due || at < *due) due = at;
    };
    if (revision != s.sent_rev) {
        if (s.can_edit) soonest(s.ops_at ? *s.ops_at + 500ms : t);
    } else {
        Instant check = t;
        if (s.ops_at) check = std::max(check, *s.ops_at + 1s);
        if (s.check) check = std::max(check, s.check->first + 5s);
        soonest(check);
    }
    if (s.members.size() >= 2 && pointer_moved(s)) soonest(s.cursor_at ? *s.cursor_at + 80ms : t);
    return due;
}

// ---------------------------------------------------------------------------------------------
// Loss and end

void FloorPlanEditor::live_lost(std::string reason) {
    if (!live) return;
    // Own changes the server may not have go the automatic save's way while the connection is
    // down (also when the program ends before it is back), like the edits made meanwhile.
    if (const live::LiveSync& s = *live; !s.lost && (!s.unconfirmed.empty() || s.sent_rev != revision)) {
        dirty = true;
        if (s.unconfirmed.floors || live::json(shared_live::strip_plan_flags(floors)) != s.floors_sent)
            floors_dirty = true;
    }
    live->lost = std::move(reason);
    live->cursors.clear();
}

void FloorPlanEditor::live_off() { live.reset(); }

// ---------------------------------------------------------------------------------------------
// The status row

void FloorPlanEditor::live_bar(float width) {
    namespace widgets = razad_basis::widgets;
    namespace theme = razad_basis::theme;
    if (!live) return;
    const live::LiveSync& s = *live;
    ImGui::BeginGroup();
    if (s.lost) {
        ImGui::AlignTextToFramePadding();
        widgets::text("● Live getrennt", theme::notice_colour());
        widgets::hover_text(*s.lost + "\nNeuer Versuch alle 3 s");
        ImGui::EndGroup();
        return;
    }
    widgets::FlowRow row(width);
    const char* title = "● Live";
    row.next(ImGui::CalcTextSize(title).x);
    {  // bold text is painted at the cursor: lowered by hand onto the buttons' text line
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::BeginGroup();
        ImGui::SetCursorScreenPos({at.x, at.y + ImGui::GetStyle().FramePadding.y});
        widgets::text(title, theme::done_colour(), 0, true);
        ImGui::EndGroup();
    }
    widgets::hover_text("Änderungen gehen sofort an alle, die das Projekt offen haben, und werden auf dem Server gespeichert");

    ImFont* font = theme::font(theme::TextStyle::Body);
    const float size = ImGui::GetFontSize();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    for (std::size_t i = 0; i < s.members.size(); ++i) {
        const shared_live::LiveMember& m = s.members[i];
        const std::string label = m.conn == s.you ? m.name + " (du)" : m.name;
        const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0, label.c_str(), label.c_str() + label.size());
        const ImVec2 box{ts.x + 2 * pad.x + (m.can_edit ? 0 : size * 0.2f), ImGui::GetFrameHeight()};
        row.next(box.x);
        ImGui::PushID(static_cast<int>(i));
        ImGui::InvisibleButton("##member", box);  // clicking does nothing
        ImGui::PopID();
        const ImVec2 at = ImGui::GetItemRectMin();
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(at, {at.x + box.x, at.y + box.y}, IM_COL32(m.color[0], m.color[1], m.color[2], 255), 10);
        const ImVec2 text_at{at.x + pad.x, at.y + (box.y - ts.y) / 2};
        if (m.can_edit)
            painter->AddText(font, size, text_at, IM_COL32_WHITE, label.c_str(), label.c_str() + label.size());
        else
            slanted_text(painter, font, size, text_at, IM_COL32_WHITE, label);
        widgets::hover_text(m.can_edit ? "bearbeitet mit" : "sieht zu");
    }
    if (!s.can_edit) {
        row.next(ImGui::CalcTextSize("nur ansehen").x);
        ImGui::AlignTextToFramePadding();
        widgets::text("nur ansehen", ImGui::GetColorU32(ImGuiCol_TextDisabled));
    }
    ImGui::EndGroup();
}

}  // namespace razad_planer
