// Frames of the "Projekte" tab on an ImGui context without a renderer: the list of 500 projects
// (the budget is 2 ms per frame), the same with long names in a narrow list (every row shortens its
// texts), with a project's detail pane, also of a large project open in the editor, and frames while
// a name is typed into the create form.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app_frames.h"
#include "large_project.h"
#include "planer/editor/lib.h"
#include "support/windows.h"

namespace {

namespace app = veriroz_razad::app;
using razad_test::window_named;

// The application in offline mode with `n` projects, some locked elsewhere, some edited live.
void fill(app::RazadApp& a, int n, bool long_names) {
    a.offline_mode = true;
    a.tab = app::Tab::Projekte;
    for (int i = 0; i < n; ++i) {
        razad_shared::model::Project p;
        p.id = "p-" + std::to_string(i);
        p.name = "Projekt " + std::to_string(i) +
                 (long_names ? " – Überbauung Schönberg-Ost, Haus A bis F mit Tiefgarage und Gewerbe" : "");
        p.customer_name = i % 3 ? "Kunde " + std::to_string(i % 11) : "";
        p.points.resize(static_cast<std::size_t>(i % 40));
        if (i % 13 == 5) {
            p.locked_by = "u-beat";
            p.locked_by_name = "Beat Meier";
        }
        if (i % 17 == 3) p.live_users.push_back({"u-carla", "Carla Rossi"});
        a.projects.push_back(std::move(p));
    }
}

void ListFrames(benchmark::State& state, bool long_names, float side, bool select = false, bool open = false) {
    razad_bench::AppFrames frames;
    fill(*frames.app, 500, long_names);
    // With a project of 39 points selected, the detail pane and its measurement table are drawn too.
    if (select) frames.app->selected = "p-39";
    // Or that project with 300 points and 1,000 walls, open in the editor: the pane and its row show
    // it as the editor holds it.
    if (open) {
        razad_shared::model::Project large = razad_bench::large_project(300, 1000);
        large.id = "p-39";
        frames.app->editor.load_project(large);
        frames.app->projects[39] = std::move(large);
    }
    frames.frame();
    if (!window_named("/##project_rows_")) {
        state.SkipWithError("no project list drawn");
        return;
    }
    // The side panel's width as a drag would leave it.
    if (ImGuiWindow* content = window_named("##content"))
        content->StateStorage.SetFloat(content->GetID("projects_side_width"), side);
    for (auto _ : state) frames.frame();
}
BENCHMARK_CAPTURE(ListFrames, list_500, false, 300.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListFrames, list_500_long_names_narrow, true, 160.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListFrames, list_500_with_detail, false, 300.0f, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListFrames, list_500_with_open_large_detail, false, 300.0f, true, true)
    ->Unit(benchmark::kMillisecond);

// A character typed into the create form's name field in every frame.
void TypingFrames(benchmark::State& state) {
    razad_bench::AppFrames frames;
    fill(*frames.app, 500, false);
    frames.app->show_create = true;
    frames.frame();
    ImGuiWindow* side = window_named("/##projects_side_");
    if (!side) {
        state.SkipWithError("no side panel");
        return;
    }
    const ImGuiID name_id = side->GetID("##name");
    HeadlessInput in;
    in.mouse = {side->Pos.x + 40, side->Pos.y + side->Size.y - 240};
    for (; in.mouse.y < side->Pos.y + side->Size.y && ImGui::GetHoveredID() != name_id; in.mouse.y += 3)
        frames.gui.frame([&] { frames.app->update(frames.window); }, in);
    const ImVec2 field = in.mouse;
    auto click = [&](ImVec2 at) {
        in.mouse = at;
        in.mouse_down = true;
        frames.gui.frame([&] { frames.app->update(frames.window); }, in);
        in.mouse_down = false;
        frames.gui.frame([&] { frames.app->update(frames.window); }, in);
    };
    // Leaves the field (with an empty name) and clicks into it again.
    auto focus = [&] {
        click({side->Pos.x + side->Size.x + 400, side->Pos.y + 300});
        frames.app->project_form.name.clear();
        click(field);
    };
    focus();
    if (ImGui::GetActiveID() != name_id) {
        state.SkipWithError("the name field was not found");
        return;
    }
    int typed = 0;
    for (auto _ : state) {
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned>('a' + typed % 26));
        frames.gui.frame([&] { frames.app->update(frames.window); }, in);
        if (++typed % 64 == 0) {
            state.PauseTiming();
            frames.app->project_form.name.clear();
            focus();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(TypingFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
