/*
 * Builds plans and scripted pointer input for the canvas tests. Walls and points go straight into
 * the editor's lists, with pixel coordinates divided by 1000 to give plan fractions. Input then
 * takes one of two ways: single PointerInput records handed directly to handle_pointer, or whole
 * ImGui frames in which the editor draws its canvas. The bubble layout left in the editor can be
 * condensed into a hash and two counts, so that layouts compare cheaply.
 */
#include "canvas.h"

#include "planer/canvas/input.h"
#include "planer/editor/lib.h"
#include "shared/hash.h"

namespace razad_test {

using razad_planer::PointerInput;

void CanvasTest::SetUp() {
    EditorTest::SetUp();
    ed->plan_size = {1000, 1000};
    ed->zoom = 1;
    ed->pan = {0, 0};
    // A canvas frame with this still set would fit the plan and replace the zoom and pan above.
    ed->fit_pending = false;
}

// The id comes from the count before adding, so the first wall is "w0"; after a removal a later
// wall can repeat an id.
std::size_t CanvasTest::wall(float x1, float y1, float x2, float y2, std::optional<std::string> group) {
    model::Wall w = wall_on(ed->current_floor, x1 / 1000.0, y1 / 1000.0, x2 / 1000.0, y2 / 1000.0);
    w.id = "w" + std::to_string(ed->walls.size());
    w.group = std::move(group);
    ed->walls.push_back(std::move(w));
    return ed->walls.size() - 1;
}

std::size_t CanvasTest::point(model::PointKind kind, float x, float y, std::string id) {
    if (id.empty()) id = "p" + std::to_string(ed->points.size());
    model::MeasurementPoint p = point_on(ed->current_floor, id, x / 1000.0, y / 1000.0);
    p.kind = kind;
    ed->points.push_back(std::move(p));
    return ed->points.size() - 1;
}

void crowd(razad_planer::FloorPlanEditor& ed) {
    auto add = [&](model::PointKind kind, float x, float y, std::string id) {
        model::MeasurementPoint p = point_on(ed.current_floor, std::move(id), x / 1000.0, y / 1000.0);
        p.kind = kind;
        ed.points.push_back(std::move(p));
        return ed.points.size() - 1;
    };
    std::uint32_t seed = 99;
    // The unsigned product wraps, so the sequence is the same everywhere; dropping the low 8 bits
    // skips the least random ones. Results run from 0 to 0.9999.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<float>((seed >> 8) % 10000) / 10000; };
    add(model::PointKind::Origin, 300, 250, "o1");
    add(model::PointKind::Origin, 900, 700, "o2");
    add(model::PointKind::Origin, 150, 850, "o3");
    for (int i = 0; i < 500; ++i) {
        std::vector<std::string> origins{"o1", "o2"};
        if (i % 5 == 0) origins.push_back("o3");
        // One draw per statement: the order in which a call's arguments are worked out differs
        // between compilers, and the plan must be the same whichever built the test.
        const float y = 60 + 880 * next();
        const float x = 60 + 1080 * next();
        const std::size_t at = add(model::PointKind::Measurement, x, y, "m" + std::to_string(i));
        for (const std::string& o : origins) ed.points.edit(at).measurements.emplace_back().origin_id = o;
    }
}

// ImGui derives clicks from successive frames, so a click takes several runs: pointer over, button
// down, button up.
ImDrawData* FrameTest::run(HeadlessInput input) {
    return gui.frame([&] {
        ImGui::SetCursorScreenPos({0, 0});
        ed->canvas({0, 0}, {1200, 800}, true);
    }, input);
}

// Walks the points, not the maps, so entries whose id belongs to no point are left out.
BubblePrint bubble_print(const razad_planer::FloorPlanEditor& ed) {
    razad_shared::hash::Fnv1a h;
    // Hashes raw bytes, so 0 and -0 differ; a type with padding would make the hash unreliable.
    auto add = [&](const auto& v) { h.add(std::string_view(reinterpret_cast<const char*>(&v), sizeof v)); };
    BubblePrint out;
    for (const auto& p : ed.points) {
        h.add(p.id);
        if (auto t = ed.bubble_turns.find(p.id); t != ed.bubble_turns.end()) add(t->second), ++out.turned;
        if (auto s = ed.bubble_slots.find(p.id); s != ed.bubble_slots.end())
            for (std::size_t v : s->second) add(v);
        // An entry counts as shifted even if its list is empty or its shifts are zero.
        if (auto s = ed.bubble_shifts.find(p.id); s != ed.bubble_shifts.end()) {
            ++out.shifted;
            for (const ImVec2& v : s->second) add(v.x), add(v.y);
        }
    }
    out.hash = h.hex();
    return out;
}

void CanvasTest::press(ImVec2 at, ImVec2 to, bool shift, bool ctrl) {
    PointerInput in;
    in.hovered = true;
    in.pos = in.latest = to;
    in.press_origin = at;
    in.drag_started = in.dragging = true;
    in.primary_down = true;
    in.delta = {to.x - at.x, to.y - at.y};
    in.shift = shift;
    in.ctrl = ctrl;
    ed->handle_pointer(in, canvas, editable);
    last_ = to;
}

void CanvasTest::move(ImVec2 to, ImVec2 delta, bool shift, bool ctrl) {
    PointerInput in;
    in.hovered = true;
    in.pos = in.latest = to;
    in.dragging = true;
    in.primary_down = true;
    in.delta = delta;
    in.shift = shift;
    in.ctrl = ctrl;
    ed->handle_pointer(in, canvas, editable);
    last_ = to;
}

void CanvasTest::release(ImVec2 at, bool shift, bool ctrl) {
    PointerInput in;
    in.hovered = true;
    in.pos = in.latest = at;
    in.drag_stopped = true;
    in.shift = shift;
    in.ctrl = ctrl;
    ed->handle_pointer(in, canvas, editable);
}

// One record stands for the whole click, with no press or release around it.
void CanvasTest::click(ImVec2 at, bool ctrl) {
    PointerInput in;
    in.hovered = true;
    in.pos = in.latest = at;
    in.clicked = true;
    in.ctrl = ctrl;
    ed->handle_pointer(in, canvas, editable);
}

// Pressing without movement leaves the whole way to the move: from (100, 100) to (160, 130) the
// deltas are (0, 0), then (60, 30).
void CanvasTest::drag(ImVec2 from, ImVec2 to, bool shift, bool ctrl) {
    press(from, from, shift, ctrl);
    move(to, {to.x - from.x, to.y - from.y}, shift, ctrl);
    release(to, shift, ctrl);
}

}  // namespace razad_test
