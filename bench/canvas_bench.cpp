// One frame of the plan canvas on the large project (2,000 measuring points with two measurements
// each, 5,000 walls, two origins): the decisions and the draw lists, no GPU. A frame whose key did
// not change keeps the bubble layout; the layout itself is measured apart, as it runs only when
// the view or the plan changed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "basis/kept_mesh.h"
#include "basis/theme.h"
#include "large_project.h"
#include "planer/canvas/bubbles.h"
#include "program_main.h"
#include "planer/editor/lib.h"
#include "shared/hash.h"
#include "support/headless.h"

namespace {

using razad_shared::model::Project;

const Project& project() {
    static const Project p = [] {
        Project q = razad_bench::large_project(2000, 5000);
        for (int o = 0; o < 2; ++o) {
            razad_shared::model::MeasurementPoint origin;
            origin.id = "origin-" + std::to_string(o);
            origin.label = "U" + std::to_string(o + 1);
            origin.kind = razad_shared::model::PointKind::Origin;
            origin.x = o == 0 ? 0.2 : 0.8;
            origin.y = o == 0 ? 0.25 : 0.7;
            origin.floor_id = q.floors[0].id;
            q.points.push_back(origin);
        }
        return q;
    }();
    return p;
}

struct Scene {
    Headless gui{razad_basis::theme::ThemeMode::Light, {1600, 1000}};
    razad_planer::FloorPlanEditor editor;
    explicit Scene(std::uint8_t line_mode) {
        editor.load_project(project());
        editor.plan_size = {1600, 1000};
        editor.line_mode = line_mode;
        editor.pick_filter = razad_planer::PickFilter::All;
    }
    void frame(ImVec2 pointer, bool down = false) {
        HeadlessInput in;
        in.mouse = pointer;
        in.mouse_down = down;
        gui.frame([&] {
            ImGui::SetCursorScreenPos({0, 0});
            editor.canvas({0, 0}, {1280, 800}, true);
        }, in);
    }
};

// The hash of everything the last frame drew: each draw list's vertices, indices and commands,
// and the triangles and runs of each kept mesh a command draws. Shown as the benchmark's label,
// so that runs before and after a change can be compared.
std::string frame_hash() {
    razad_shared::hash::Fnv1a h;
    auto add = [&h](const auto* data, std::size_t n) { h.add({reinterpret_cast<const char*>(data), n * sizeof *data}); };
    const ImDrawData* d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i) {
        const ImDrawList& dl = *d->CmdLists[i];
        add(dl.VtxBuffer.Data, static_cast<std::size_t>(dl.VtxBuffer.Size));
        add(dl.IdxBuffer.Data, static_cast<std::size_t>(dl.IdxBuffer.Size));
        for (const ImDrawCmd& cmd : dl.CmdBuffer) {
            add(&cmd.ClipRect, 1);
            add(&cmd.ElemCount, 1);
            add(&cmd.IdxOffset, 1);
            add(&cmd.VtxOffset, 1);
            if (const auto* mesh = razad_basis::mesh::of(cmd)) {
                add(mesh->vertices.data(), mesh->vertices.size());
                add(mesh->indices.data(), mesh->indices.size());
                for (const razad_basis::mesh::Run& r : mesh->runs) {
                    add(&r.first_index, 1), add(&r.index_count, 1), add(&r.first_vertex, 1), add(&r.vertex_count, 1);
                    add(&r.clip, 1);
                }
            }
        }
    }
    return h.hex();
}

// A steady frame: the pointer moves over the plan, nothing else changes.
void BM_CanvasFrame(benchmark::State& state) {
    Scene scene(static_cast<std::uint8_t>(state.range(0)));
    scene.frame({640, 400});  // fit and bubble layout
    float x = 0;
    for (auto _ : state) {
        x = x > 200 ? 0 : x + 3;
        scene.frame({500 + x, 400});
    }
    std::size_t vertices = 0;
    const ImDrawData* d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i) {
        vertices += static_cast<std::size_t>(d->CmdLists[i]->VtxBuffer.Size);
        for (const ImDrawCmd& cmd : d->CmdLists[i]->CmdBuffer)
            if (const auto* mesh = razad_basis::mesh::of(cmd))
                for (const razad_basis::mesh::Run& r : mesh->runs) vertices += r.vertex_count;
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.SetLabel(frame_hash());
}
// Line modes: 3 short (the default), 0 selection, 1 all, 2 none, 4 chain, 5 bundle, 6 tree.
BENCHMARK(BM_CanvasFrame)->Arg(3)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

// The first frame after the line mode was switched from "short" to the mode given (1 all, 6
// tree): its routes, line meshes and label places are worked out anew. Before each switch the
// canvas shows "selection" and then "short", so that no state of the mode switched to is left.
void BM_LineModeSwitch(benchmark::State& state) {
    Scene scene(3);
    scene.frame({5, 5});
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}}) {
            scene.editor.line_mode = mode;
            scene.frame({5, 5});
        }
        state.ResumeTiming();
        scene.editor.line_mode = static_cast<std::uint8_t>(state.range(0));
        scene.frame({5, 5});
    }
    state.SetLabel(frame_hash());
}
BENCHMARK(BM_LineModeSwitch)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

// A frame in which nothing changed: the pointer rests beside the plan.
void BM_CanvasFrameStill(benchmark::State& state) {
    Scene scene(static_cast<std::uint8_t>(state.range(0)));
    scene.frame({5, 5});
    for (auto _ : state) scene.frame({5, 5});
}
BENCHMARK(BM_CanvasFrameStill)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond);

// The pointer goes onto a point and off it by turns: in line mode "short" the point's lines are
// drawn in full while it is pointed at, and the labels in their way give way.
void BM_CanvasFrameHover(benchmark::State& state) {
    Scene scene(3);
    scene.frame({5, 5});
    const auto& p = scene.editor.points[1000];
    const ImVec2 at = scene.editor.to_screen({0, 0}, p.x, p.y);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        scene.frame(on ? at : ImVec2{5, 5});
    }
}
BENCHMARK(BM_CanvasFrameHover)->Unit(benchmark::kMillisecond);

// A frame of a drag: a measuring point, taken with the select tool, moves a few points in
// each frame (to and fro). The bubble layout stays as it is until the drag ends. Measured from
// the drag's start (0), or after the first 64 frames of the drag (1): the frames in which the
// connection lines that change with the point become known.
void BM_PointDrag(benchmark::State& state) {
    Scene scene(3);
    scene.frame({5, 5});
    const auto& p = scene.editor.points[1000];
    const ImVec2 at = scene.editor.to_screen({0, 0}, p.x, p.y);
    scene.frame(at);
    scene.frame(at, true);
    scene.frame({at.x + 12, at.y}, true);  // beyond the drag threshold
    float dx = 12;
    bool out = true;
    auto step = [&] {
        dx += out ? 3.0f : -3.0f;
        if (std::abs(dx) >= 30) out = !out;
        scene.frame({at.x + dx, at.y}, true);
    };
    if (state.range(0) == 1)
        for (int k = 0; k < 64; ++k) step();
    for (auto _ : state) step();
    if (scene.editor.drag.kind != razad_planer::Drag::Kind::Point) state.SkipWithError("no point dragged");
}
BENCHMARK(BM_PointDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One frame after a wheel step (zooming in and out by turns) or a pan of a few points. After a
// zoom the frame starts the bubble layout on a job thread and draws with the stored layout; the
// job is waited for outside the timing, so that it does not share the core with the frames
// measured. Arg 0: zoom, 1: pan, 2: pan at four times the zoom, to and fro across the edge of the
// area whose points are drawn (the worst case of a pan: the points at the edge come and go in
// every frame), 3: pan by part of a point (everything is drawn anew, as after a zoom, but the
// bubbles keep their layout), 4: pan of a few points in line mode "all", 5: zoom six steps in and
// six out (Arg 0 goes to and fro, so that each frame shows the view of the frame before the last,
// whose label places serve again; here none does, as when the wheel turns on), 6: pan by part of
// a point six steps one way and six back (as 5 to 3).
void BM_ViewStep(benchmark::State& state) {
    Scene scene(state.range(0) == 4 ? 1 : 3);
    scene.frame({640, 400});
    if (state.range(0) == 2) {
        scene.editor.zoom_about(4.0f, {640, 400});
        scene.frame({640, 400});
        // The area's left edge lies 200 points left of the canvas, rounded down to 256 in the
        // drawing's coordinates: moved to 1.5 points right of where that edge falls.
        const ImVec2 origin = scene.editor.layer_origin({0, 0});
        const float left = -origin.x - 200, edge = std::floor(left / 256) * 256;
        scene.editor.pan.x += left - edge - 1.5f;
        scene.frame({640, 400});
    }
    auto step = [&](bool in) {
        if (state.range(0) == 0 || state.range(0) == 5) scene.editor.zoom_about(in ? 1.078f : 1 / 1.078f, {640, 400});
        else if (state.range(0) == 3 || state.range(0) == 6) scene.editor.pan.x += in ? 0.25f : -0.25f;
        else scene.editor.pan.x += in ? 3.0f : -3.0f;
    };
    const float zoom = scene.editor.zoom;
    const ImVec2 pan = scene.editor.pan;
    bool in = true;
    std::size_t steps = 0;
    for (auto _ : state) {
        step(in);
        in = state.range(0) >= 5 ? ++steps / 6 % 2 == 0 : !in;
        scene.frame({640, 400});
        state.PauseTiming();
        scene.editor.settle_bubbles();
        state.ResumeTiming();
    }
    // The label: the frame of one step from the view the steps started from, its bubbles laid
    // out, so that the hash does not depend on the number of iterations.
    scene.editor.zoom = zoom;
    scene.editor.pan = pan;
    scene.frame({640, 400});
    scene.editor.settle_bubbles();
    scene.frame({640, 400});
    step(true);
    scene.frame({640, 400});
    state.SetLabel(frame_hash());
}
// The steps of a frame are drawn on several threads: real time is what the user waits for.
BENCHMARK(BM_ViewStep)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a wheel step until its bubble layout is stored: the frame of the step, the layout on its
// job thread, and the next frame, which draws with it.
void BM_ZoomSettled(benchmark::State& state) {
    Scene scene(3);
    scene.frame({640, 400});
    bool in = true;
    for (auto _ : state) {
        scene.editor.zoom_about(in ? 1.078f : 1 / 1.078f, {640, 400});
        in = !in;
        scene.frame({640, 400});
        scene.editor.settle_bubbles();
        scene.frame({640, 400});
    }
}
BENCHMARK(BM_ZoomSettled)->Unit(benchmark::kMillisecond);

// The bubble layout after a zoom: turn and slot search and separation of all bubbles of a floor.
void BM_BubbleLayout(benchmark::State& state) {
    Scene scene(3);
    scene.frame({640, 400});
    for (auto _ : state) {
        scene.editor.bubble_key.reset();
        scene.editor.refresh_bubbles({0, 0}, 1280);
    }
}
BENCHMARK(BM_BubbleLayout)->Unit(benchmark::kMillisecond);

}  // namespace

RAZAD_PROGRAM_BENCHMARK_MAIN()
