// The editor's state and lifecycle, undo and redo with the change mark, and the floors.
#include "planer/editor/lib.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "basis/settings.h"
#include "basis/widgets.h"
#include "planer/analysis/analysis.h"
#include "planer/canvas/bubbles.h"
#include "planer/canvas/clip.h"
#include "planer/editor/align.h"
#include "planer/editor/import.h"
#include "planer/editor/versions.h"
#include "planer/measure/measure.h"
#include "planer/sync/live.h"
#include "planer/walls/detect_run.h"
#include "planer/walls/wallfind.h"
#include "platform/uuid.h"
#include "shared/walllearn.h"

namespace razad_planer {

using razad_basis::settings::Settings;
using namespace std::chrono_literals;

namespace {

// Holds the editor's working copy of a project and the rules for replacing, changing and undoing
// it. load_project swaps in a fresh editor and puts back what outlives a project; reload builds on
// it and also keeps the floor, the view and the selection. An undoable edit calls push_undo first,
// then changes the lists, then calls mark_changed, whose time stamp autosave_due reads. Work for
// the application is queued in requests and taken out one at a time. Walls, points and zones
// without a floor id belong to the first floor.
model::Floor default_floor() {
    model::Floor f;
    f.id = "main";
    f.name = "Grundriss";
    return f;
}

// A missing or unknown text gives nullopt, so no level is forced by a setting that cannot be read.
std::optional<model::RepeaterLevel> level_from_setting(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    if (*text == "original") return model::RepeaterLevel::Original;
    if (*text == "level1") return model::RepeaterLevel::Level1;
    if (*text == "level2") return model::RepeaterLevel::Level2;
    return std::nullopt;
}

// The mode is the position in this list, so the order of the names must not change: "chain" gives
// 4. A missing or unknown text gives 3, which is "short".
std::uint8_t line_mode_from_setting(const std::optional<std::string>& text) {
    static constexpr std::array<std::string_view, 7> names{"selection", "all", "none", "short",
                                                           "chain", "bundle", "tree"};
    if (text)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (*text == names[i]) return static_cast<std::uint8_t>(i);
    return 3;
}

// "f-" and the first 12 hex digits of a random UUID; the random part begins at the first digit.
std::string new_floor_id() {
    // In a version 4 UUID the 13th hex digit is the fixed version number, so the first 12 digits
    // are all random.
    std::string hex;
    for (char c : razad_platform::new_uuid_v4())
        if (c != '-') hex += c;
    return "f-" + hex.substr(0, 12);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle

FloorPlanEditor::FloorPlanEditor() {
    // From here on there is a first floor, which load_project relies on when a project brings no
    // floors.
    floors.push_back(default_floor());
    const Settings s = Settings::load();
    line_width = s.origin_line_width.value_or(3.0f);
    shown_level = level_from_setting(s.plan_level);
    keys = load_keys(s);
    side_width = std::clamp(s.plan_side_width.value_or(340.0f), 210.0f, 700.0f);
    // std::clamp already brings infinities to a bound but passes NaN through, because each
    // comparison with NaN is false. This check catches that case, and so does the one for
    // marker_scale.
    if (!std::isfinite(side_width)) side_width = 340;
    marker_scale = std::clamp(s.plan_point_size.value_or(1.0f), 0.3f, 3.0f);
    if (!std::isfinite(marker_scale)) marker_scale = 1.0f;
    line_mode = line_mode_from_setting(s.origin_lines);
}

// Made here, where every part of the editor is complete, so that a file that includes the editor
// does not compile them.
FloorPlanEditor::FloorPlanEditor(FloorPlanEditor&&) = default;
FloorPlanEditor& FloorPlanEditor::operator=(FloorPlanEditor&&) = default;
FloorPlanEditor::~FloorPlanEditor() = default;

// Replaces the whole editor by a new one, so undo steps, selection, textures and requests go. A
// member that is to survive must be saved before that assignment and put back after it. Returns
// true when the first floor's plan has to be loaded; the state is then Loading, but the request
// itself is left to the caller or to keep_plan_coming.
bool FloorPlanEditor::load_project(const model::Project& project) {
    // What survives the change of project: the tool and the view options.
    const Tool kept_tool = tool;
    const model::WallMaterial kept_material = wall_tool_material;
    const std::uint8_t kept_mode = line_mode;
    const float kept_width = line_width, kept_side = side_width, kept_scale = marker_scale;
    const bool kept_backed = server_backed;
    const std::optional<model::RepeaterLevel> kept_level = shown_level;
    const razad_platform::Clock* kept_clock = clock_;
    const bool kept_keys_open = keys_open;
    const std::optional<KeyAction> kept_rebinding = rebinding;
    // The measuring work carries over; a capture and the active origin only within one project.
    MeasureState kept_measure = std::move(*measure);
    // project_id still names the old project here; after the assignment below this comparison
    // would no longer be possible.
    if (project_id != project.id) {
        kept_measure.capture.reset();
        kept_measure.active_origin.reset();
        kept_measure.readings_target.reset();
    }
    std::string kept_search = std::move(sender_search);
    const std::uint8_t kept_path = manual_path;
    // The server's values of all projects stay as well.
    std::optional<double> kept_slope = slope_default;
    std::vector<razad_shared::walllearn::WallLearned> kept_learned = std::move(wall_learned_all);
    // So do the company's wall types.
    std::vector<razad_shared::walltype::WallType> kept_types = std::move(wall_types), kept_own = std::move(custom_wall_types);

    *this = FloorPlanEditor();
    *measure = std::move(kept_measure);
    sender_search = std::move(kept_search);
    manual_path = kept_path;
    slope_default = kept_slope;
    wall_learned_all = std::move(kept_learned);
    wall_types = std::move(kept_types);
    custom_wall_types = std::move(kept_own);
    tool = kept_tool;
    wall_tool_material = kept_material;
    line_mode = kept_mode;
    line_width = kept_width;
    side_width = kept_side;
    marker_scale = kept_scale;
    server_backed = kept_backed;
    shown_level = kept_level;
    clock_ = kept_clock;
    keys_open = kept_keys_open;
    rebinding = kept_rebinding;

    project_id = project.id;
    server_stamp = project.updated_at;
    walls.assign(project.walls);
    points.assign(project.points);
    devices = project.devices;
    zones = project.zones;
    zone_sel.reset();
    threshold_dbm = set_threshold(project.threshold_dbm);
    merge_devices();
    // A project without floors keeps the default floor from the constructor, so front() is valid
    // on the next line.
    if (!project.floors.empty()) floors = project.floors;
    current_floor = floors.front().id;
    if (floors.front().has_plan || project.has_plan) {
        plan_state = {PlanState::Kind::Loading, {}};
        return true;
    }
    return false;
}

// Takes in a new state of the project without disturbing the view. Returns the floor whose plan
// has to be fetched, or nullopt when the shown plan is still right or there is none.
std::optional<std::string> FloorPlanEditor::reload(const model::Project& project) {
    const std::string kept_floor = current_floor;
    const float kept_zoom = zoom;
    const ImVec2 kept_pan = pan, kept_size = plan_size;
    // Texture, selection keys, plan hash and requests are taken out before load_project, which
    // replaces all of them. The hash is copied, because the pointer to the old floor does not
    // survive that call.
    razad_basis::texture::Texture texture = std::move(plan_texture);
    // The selection by stable keys: a point by its id, a wall by its floor and ends.
    const SelectionKeys sel_keys = selection_keys();
    const model::Floor* old = floor(kept_floor);
    const std::optional<std::string> old_hash = old ? old->plan_hash : std::nullopt;
    // Requests not yet taken belong to this project and stay.
    std::deque<EditorAction> kept_requests = std::move(requests);

    load_project(project);
    requests = std::move(kept_requests);
    // If the floor is gone, the first floor chosen by load_project stays.
    if (floor(kept_floor)) current_floor = kept_floor;
    restore_selection(sel_keys);
    zoom = kept_zoom;
    pan = kept_pan;
    // A pending fit would throw away the zoom and pan just restored.
    fit_pending = false;

    const model::Floor* shown = floor(current_floor);
    if (!shown || !shown->has_plan) {
        plan_state = {};
        return std::nullopt;
    }
    // The old picture stays visible while a changed plan is fetched, so the plan does not blink
    // out on each reload.
    plan_texture = std::move(texture);
    plan_size = kept_size;
    if (!plan_texture) {
        plan_state = {PlanState::Kind::Loading, {}};
        return current_floor;
    }
    plan_state = {PlanState::Kind::Ready, {}};
    // The plan counts as unchanged only when the same floor is shown and both hashes are known and
    // equal. A missing hash leads to a new fetch.
    const bool same = current_floor == kept_floor && old_hash && shown->plan_hash && !old_hash->empty() &&
                      *old_hash == *shown->plan_hash;
    if (same) return std::nullopt;
    return current_floor;
}

// Ignored while this editor has floor changes of its own that are not saved, since the incoming
// list would overwrite them.
void FloorPlanEditor::update_floors(const model::Project& project) {
    if (!project_id || *project_id != project.id || floors_dirty || project.floors.empty()) return;
    floors = project.floors;
}

std::optional<std::vector<model::Floor>> FloorPlanEditor::changed_floors() const {
    if (!floors_dirty) return std::nullopt;
    return floors;
}

void FloorPlanEditor::set_server_stamp(const model::Project& project) {
    if (project_id && *project_id == project.id) server_stamp = project.updated_at;
}

// A value outside -100 to -50 is not moved to the nearest bound but replaced by the default: -40
// becomes -85. Returns the value in use.
std::int32_t FloorPlanEditor::set_threshold(std::int32_t threshold) {
    threshold_dbm = threshold >= -100 && threshold <= -50 ? threshold : -85;
    return threshold_dbm;
}

void FloorPlanEditor::set_message(std::string text) { message = std::move(text); }

// Shows a text and remembers in floor_message what it depends on, so that it can be taken back
// later. A message about a step is tied to the newest undo step, so it must be said after the
// push_undo of that edit.
void FloorPlanEditor::say(std::string text, About about, const std::optional<std::string>& floor) {
    floor_message = FloorMessage{text, about, floor.value_or(current_floor), std::nullopt, std::nullopt};
    if (about == About::Step && !undo_stack.empty()) floor_message->step = undo_stack.back().step;
    message = std::move(text);
}

// The width is kept with the message; drop_stale_floor_message takes the text back once the floor
// has another width.
void FloorPlanEditor::say_scale(std::string text, std::string floor_id, double width_m) {
    say(std::move(text), About::Floor, floor_id);
    floor_message->width_m = width_m;
}

// Without a floor the message goes whichever floor it speaks of.
void FloorPlanEditor::unsay(About about, const std::optional<std::string>& floor) {
    if (floor_message && floor_message->about == about && (!floor || floor_message->floor == *floor))
        take_back_floor_message();
}

void FloorPlanEditor::take_back_floor_message() {
    // If another text has been shown since, that newer text stays and only the record is dropped.
    if (floor_message && message == floor_message->text) message.reset();
    floor_message.reset();
}

void FloorPlanEditor::drop_stale_floor_message() {
    if (!floor_message) return;
    // A message said since then, or one that went, is no longer this one.
    if (message != floor_message->text) {
        floor_message.reset();
        return;
    }
    const model::Floor* f = floor(floor_message->floor);
    // Applies only to messages with a width. A floor that no longer exists counts as changed.
    if (floor_message->width_m && !(f && f->width_m == floor_message->width_m)) take_back_floor_message();
}

void FloorPlanEditor::set_wall_learned_all(std::vector<razad_shared::walllearn::WallLearned> list) {
    wall_learned_all = std::move(list);
}

std::string FloorPlanEditor::default_floor_id() const { return floors.empty() ? "main" : floors.front().id; }

// An entry without a floor id belongs to the first floor: with the floors f-1 and f-2 it is on
// f-1. When there are no floors, "main" takes that place.
bool FloorPlanEditor::belongs_to(const std::optional<std::string>& floor_id, std::string_view id) const {
    if (floor_id) return *floor_id == id;
    return floors.empty() ? id == "main" : floors.front().id == id;
}

bool FloorPlanEditor::on_current(const std::optional<std::string>& floor_id) const {
    return belongs_to(floor_id, current_floor);
}

// The pointer is valid only until the list of floors changes.
const model::Floor* FloorPlanEditor::floor(std::string_view id) const {
    for (const model::Floor& f : floors)
        if (f.id == id) return &f;
    return nullptr;
}

model::Floor* FloorPlanEditor::floor(std::string_view id) {
    return const_cast<model::Floor*>(std::as_const(*this).floor(id));
}

std::optional<std::string> FloorPlanEditor::plan_name(const std::string& floor_id) const {
    const model::Floor* f = floor(floor_id);
    return f ? f->plan_name : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Requests

void FloorPlanEditor::request(EditorAction action) {
    // The same request twice in a row asks for nothing more.
    if (auto* plan = std::get_if<EditorAction::RequestPlan>(&action.v))
        for (const EditorAction& queued : requests)
            if (auto* q = std::get_if<EditorAction::RequestPlan>(&queued.v); q && q->floor_id == plan->floor_id)
                return;
    // Only plan requests are compared with the queue, and with all of it; other actions are added
    // each time, even when an equal one is waiting.
    requests.push_back(std::move(action));
}

std::optional<EditorAction> FloorPlanEditor::take_request() {
    if (requests.empty()) return std::nullopt;
    EditorAction action = std::move(requests.front());
    requests.pop_front();
    // One request is handed out per call, so another frame is asked for while more are waiting.
    if (!requests.empty()) razad_basis::widgets::request_repaint();
    return action;
}

// Asks again for a plan that is still Loading, in case the first request led to nothing. It stays
// quiet while the application is busy or a plan request is already queued.
void FloorPlanEditor::keep_plan_coming() {
    if (plan_state.kind != PlanState::Kind::Loading || !project_id) return;
    // Without input no new frame might come, and then the plan would not be asked for again.
    razad_basis::widgets::request_repaint(5.0);
    if (app_busy) return;
    for (const EditorAction& queued : requests)
        if (std::holds_alternative<EditorAction::RequestPlan>(queued.v) ||
            std::holds_alternative<EditorAction::ReplacePlan>(queued.v))
            return;
    const Instant t = now();
    // The same floor is asked for at most once in 5 seconds; another floor does not have to wait.
    if (plan_asked && plan_asked->first == current_floor && t - plan_asked->second < 5s) return;
    plan_asked = std::pair{current_floor, t};
    request(EditorAction::RequestPlan{current_floor});
}

// ---------------------------------------------------------------------------------------------
// Undo, redo and the change mark

namespace {

// Turns the zones of `change.id` from what the step left (`after`) back into what it found
// (`before`); nothing when they are no longer as the step left them. The change that undoes this.
std::optional<ZoneChange> turn_back(std::vector<model::IgnoreZone>& zones, const ZoneChange& change) {
    // Several zones may share an id, so positions are collected for all of them. Number and
    // contents are checked before anything is moved, so a refusal leaves the list untouched.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (zones[i].id == change.id) at.push_back(i);
    if (at.size() != change.after.size()) return std::nullopt;
    for (std::size_t k = 0; k < at.size(); ++k)
        if (zones[at[k]] != change.after[k]) return std::nullopt;
    ZoneChange back{change.id, {}, {}};
    // Erasing from the back keeps the smaller positions valid, and inserting at the front puts the
    // record in rising order again.
    for (std::size_t k = at.size(); k-- > 0;) {
        back.before.insert(back.before.begin(), {at[k], std::move(zones[at[k]])});
        zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(at[k]));
    }
    // The positions rise, so each zone lands where it was. For a step that deleted X from A, X, B,
    // before holds (1, X) and after is empty: X goes back in at 1, and the returned change has X
    // as its after. If the list has become shorter, the zone goes to its end.
    for (const auto& [index, zone] : change.before) {
        zones.insert(zones.begin() + static_cast<std::ptrdiff_t>(std::min(index, zones.size())), zone);
        back.after.push_back(zone);
    }
    return back;
}

}  // namespace

// Restores two rules: there is at least one floor, and current_floor names one of them.
void FloorPlanEditor::keep_shown_floor() {
    if (floors.empty()) floors.push_back(default_floor());
    if (!floor(current_floor)) show_floor(floors.front().id);
}

// Must be called before the edit, because it stores walls and points as they are now. A new edit
// ends what could be redone, and at the limit the oldest step is dropped.
void FloorPlanEditor::push_undo() {
    if (undo_stack.size() >= kUndoLimit) undo_stack.pop_front();
    undo_stack.push_back(Snapshot{walls, points, {}, {}, ++steps_});
    redo_stack.clear();
}

// Called after push_undo and after the zones were changed, with the list as it was before. Zones
// are not part of the snapshot; only the ids whose zones differ are added to the newest step.
void FloorPlanEditor::step_changed_zones(const std::vector<model::IgnoreZone>& before) {
    if (undo_stack.empty()) return;
    std::vector<std::string> ids;
    for (const std::vector<model::IgnoreZone>* list : {&before, &std::as_const(zones)})
        for (const model::IgnoreZone& z : *list)
            if (std::find(ids.begin(), ids.end(), z.id) == ids.end()) ids.push_back(z.id);
    for (const std::string& id : ids) {
        ZoneChange change{id, {}, {}};
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i].id == id) change.before.emplace_back(i, before[i]);
        for (const model::IgnoreZone& z : zones)
            if (z.id == id) change.after.push_back(z);
        // Compares contents and not positions, so a zone that only moved up because another was
        // deleted is not recorded.
        const bool same = change.before.size() == change.after.size() &&
                          std::equal(change.after.begin(), change.after.end(), change.before.begin(),
                                     [](const model::IgnoreZone& a, const auto& b) { return a == b.second; });
        if (!same) undo_stack.back().zones.push_back(std::move(change));
    }
}

// Called once the new width is set, since it reads the new value from the floor. An unchanged
// width adds nothing to the step.
void FloorPlanEditor::step_changed_width(const std::string& floor_id, std::optional<double> before) {
    const model::Floor* f = floor(floor_id);
    if (undo_stack.empty() || !f || f->width_m == before) return;
    undo_stack.back().widths.push_back({floor_id, before, f->width_m});
}

void FloorPlanEditor::clear_selection() {
    selection.reset();
    selected.clear();
}

// Applies a step and returns its opposite with the same step number, so undo and redo can share
// it. The current walls and points move into the result before the stored ones take their place.
Snapshot FloorPlanEditor::step_over(Snapshot step) {
    Snapshot replaced{std::move(walls), std::move(points), {}, {}, step.step};
    walls = std::move(step.walls);
    points = std::move(step.points);
    // Taken back in the reverse order of the step, so that the positions it recorded hold.
    for (auto change = step.zones.rbegin(); change != step.zones.rend(); ++change)
        if (std::optional<ZoneChange> back = turn_back(zones, *change)) {
            replaced.zones.insert(replaced.zones.begin(), std::move(*back));
            zone_sel.reset();
        }
    // A width is turned back only while the floor still has the value the step gave it; one set
    // since then stays. The returned entry has before and after swapped.
    for (auto change = step.widths.rbegin(); change != step.widths.rend(); ++change)
        if (model::Floor* f = floor(change->floor_id); f && f->width_m == change->after) {
            f->width_m = change->before;
            floors_dirty = true;
            replaced.widths.insert(replaced.widths.begin(), {change->floor_id, change->after, change->before});
        }
    return replaced;
}

void FloorPlanEditor::undo() {
    if (undo_stack.empty()) return;
    Snapshot s = std::move(undo_stack.back());
    undo_stack.pop_back();
    // What was said of the edit is over with it.
    if (floor_message && floor_message->step == s.step) take_back_floor_message();
    // Goes straight onto the redo stack, since push_undo would clear it. The selection is emptied
    // afterwards, because its indices belong to the replaced lists.
    redo_stack.push_back(step_over(std::move(s)));
    clear_selection();
    mark_changed();
}

void FloorPlanEditor::redo() {
    if (redo_stack.empty()) return;
    Snapshot s = std::move(redo_stack.back());
    redo_stack.pop_back();
    undo_stack.push_back(step_over(std::move(s)));
    clear_selection();
    mark_changed();
}

// The time stamp restarts the waiting time of the autosave with each change.
void FloorPlanEditor::mark_changed() {
    dirty = true;
    ++revision;
    changed_at = now();
}

// The extra mark makes changed_floors return the list and keeps update_floors from overwriting it.
void FloorPlanEditor::mark_floors_changed() {
    floors_dirty = true;
    mark_changed();
}

// Waits until no drag, wall, renaming or import is under way and 2 seconds have passed since the
// last change. After changes at 10.0 s and 11.5 s it is due at 13.5 s.
bool FloorPlanEditor::autosave_due() const {
    if (!dirty || drag.kind != Drag::Kind::None || wall_start || rename || import_pages) return false;
    return !changed_at || now() - *changed_at >= 2s;
}

// ---------------------------------------------------------------------------------------------
// Floors

std::optional<std::string> FloorPlanEditor::add_floor(std::string name) {
    if (floors.size() >= kFloorLimit) {
        message = "Höchstens " + std::to_string(kFloorLimit) + " Etagen.";
        return std::nullopt;
    }
    std::string id = append_floor(std::move(name));
    mark_floors_changed();
    return id;
}

// Checks no limit and marks nothing as changed; a caller has to do both, as add_floor does.
std::string FloorPlanEditor::append_floor(std::string name) {
    model::Floor f;
    f.id = new_floor_id();
    f.name = std::move(name);
    floors.push_back(f);
    return f.id;
}

void FloorPlanEditor::switch_floor(std::string id) {
    // Showing the same floor again would reset the view, the selection and a wall being drawn.
    if (id == current_floor) return;
    show_floor(std::move(id));
}

// Sets current_floor first, since the crop, the message check and the plan request below depend on
// it. Whatever was started on the previous floor is dropped.
void FloorPlanEditor::show_floor(std::string id) {
    current_floor = std::move(id);
    const model::Floor* f = floor(current_floor);
    crop_edit = tool == Tool::Crop && f ? f->crop : std::nullopt;
    selection.reset();
    wall_start.reset();
    drag = {};
    fit_pending = true;
    // An alignment belongs to the floor it was started on: it does not come back with that floor.
    // A message about a floor goes once another floor is shown, and does not come back either; on
    // the floor it speaks of it stays.
    align.reset();
    if (floor_message && floor_message->floor != current_floor) take_back_floor_message();
    // A floor whose texture is cached is ready at once and needs no request.
    if (auto cached = plan_textures.find(current_floor); cached != plan_textures.end()) {
        plan_texture = cached->second.first;
        plan_size = cached->second.second;
        plan_state = {PlanState::Kind::Ready, {}};
        return;
    }
    plan_texture = {};
    plan_size = {1600, 1000};
    if (f && f->has_plan) {
        plan_state = {PlanState::Kind::Loading, {}};
        request(EditorAction::RequestPlan{current_floor});
    } else {
        plan_state = {};
    }
}

// Without its cached texture the floor's plan is requested again the next time it is shown.
void FloorPlanEditor::release_floor_caches(const std::string& floor_id) {
    plan_textures.erase(floor_id);
    mono_textures.erase(floor_id);
    plan_pixels.erase(floor_id);
    gray_pixels.erase(floor_id);
    fine_pixels.erase(floor_id);
}

// The last floor cannot be removed. The id must not refer to a string inside the floor list,
// because it is still read after the floor has been erased.
void FloorPlanEditor::remove_floor(const std::string& id) {
    if (floors.size() < 2) return;
    // Copied before the erase, because entries without a floor id belong to this floor: they go
    // when the first floor is removed and stay when another one is.
    const std::string first = floors.front().id;
    // The snapshots hold walls and points of all floors but not the floors themselves, so an undo
    // would bring back entries of a floor that is gone.
    undo_stack.clear();
    redo_stack.clear();
    auto on_it = [&](const std::optional<std::string>& floor_id) { return floor_id.value_or(first) == id; };
    walls.erase_if([&](const model::Wall& w) { return on_it(w.floor_id); });
    points.erase_if([&](const model::MeasurementPoint& p) { return on_it(p.floor_id); });
    // Its ignore zones, detection area and image caches go with it (the same membership rule).
    std::erase_if(zones, [&](const model::IgnoreZone& z) { return on_it(z.floor_id); });
    detect_areas.erase(id);
    std::erase_if(floors, [&](const model::Floor& f) { return f.id == id; });
    release_floor_caches(id);
    std::erase(align_waiting, id);
    // Indices into the lists may have moved.
    clear_selection();
    zone_sel.reset();
    mark_floors_changed();
    if (id == current_floor) show_floor(floors.empty() ? std::string("main") : floors.front().id);
}

// An empty floor is removed at once; a prompt with the counts appears only when points, walls,
// zones or a plan would be lost.
void FloorPlanEditor::ask_remove_floor(const std::string& id) {
    const model::Floor* f = floor(id);
    if (!f || floors.size() < 2) return;
    FloorDeletion d{id, f->name, 0, 0, 0, f->has_plan};
    for (const model::MeasurementPoint& p : points) d.points += belongs_to(p.floor_id, id);
    for (const model::Wall& w : walls) d.walls += belongs_to(w.floor_id, id);
    for (const model::IgnoreZone& z : zones) d.zones += belongs_to(z.floor_id, id);
    if (d.points + d.walls + d.zones == 0 && !d.has_plan) {
        remove_floor(id);
        return;
    }
    delete_prompt = std::move(d);
}

// ---------------------------------------------------------------------------------------------
// Wall types

const razad_shared::walltype::WallType* FloorPlanEditor::wall_type_by_id(std::string_view id) const {
    // The given id is brought to its canonical form first, so that other spellings known to
    // canonical_id find the type too. The pointer holds only until wall_types changes.
    const std::string_view wanted = razad_shared::walltype::canonical_id(id);
    for (const auto& t : wall_types)
        if (t.id == wanted) return &t;
    return nullptr;
}

// A wall without a group stands alone. An index past the end comes back as it is, so a caller has
// to check the range before using the result.
std::vector<std::size_t> FloorPlanEditor::group_of(std::size_t wall) const {
    if (wall >= walls.size() || !walls[wall].group) return {wall};
    const std::optional<std::string>& group = walls[wall].group;
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (walls[i].group == group) out.push_back(i);
    return out;
}

void FloorPlanEditor::set_walls_type(const std::vector<std::size_t>& chosen, const std::string& type_id) {
    const razad_shared::walltype::WallType* type = wall_type_by_id(type_id);
    // An unknown type leaves everything as it is and makes no undo step.
    if (!type) return;
    const razad_shared::walltype::WallType t = *type;
    push_undo();
    std::vector<std::size_t> all;
    for (std::size_t w : chosen)
        if (w < walls.size())
            for (std::size_t i : group_of(w)) all.push_back(i);
    // Two chosen walls of one group each bring in the whole group: 2 and 5 from the group 2, 5, 7
    // give six entries, and three remain after sorting and removing repeats.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (std::size_t i : all) {
        model::Wall& w = walls.edit(i);
        // Type and material are set together so that they agree; a thickness of the wall's own is
        // left untouched.
        w.wall_type = t.id;
        w.material = t.base;
    }
    wall_tool_type = t.id;
    wall_tool_material = t.base;
    mark_changed();
}

// Changes the whole group and makes no undo step, so that a drag can call it in each frame; the
// caller has to call push_undo first. With nullopt the walls lose their own thickness and the
// type's default applies.
void FloorPlanEditor::set_wall_thickness(std::size_t wall, std::optional<double> thickness_m) {
    if (wall >= walls.size()) return;
    for (std::size_t i : group_of(wall)) walls.edit(i).thickness_m = thickness_m;
    // The analysis was made with the old thickness, so it is dropped.
    analysis.reset();
    mark_changed();
}

}  // namespace razad_planer
