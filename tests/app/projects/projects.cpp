/*
 * Runs the complete application in a test, one frame at a time, against the loopback server.
 * online() or offline() must come first, since both start the application that the other methods
 * use. Pointer actions are built from step(), and find() scans with it until ImGui reports the
 * wanted item as hovered. The positions come from windows as they were last drawn, so a frame has
 * to precede them. Worker answers are taken in by settle(), which load_list() calls after its
 * request.
 */
#include <nlohmann/json.hpp>

#include "projects.h"

#include <chrono>
#include <thread>

#include "app/api/api.h"
#include "app/api/api_responses.h"
#include "app/sync/offline.h"

namespace razad_test {

using namespace std::chrono_literals;
using veriroz_razad::app::RazadApp;

RazadApp& ProjectsFixture::online(razad_shared::model::Role role) {
    std::string role_name = role == razad_shared::model::Role::Technician ? "technician"
                            : role == razad_shared::model::Role::Admin   ? "admin"
                                                                         : "viewer";
    anna_id = server.add_user({"", "anna", "Anna-Passwort-12", "Anna Muster", role_name, std::nullopt});
    auto& a = start();
    a.auto_connect = false;
    // The session's token and user id are replaced by those of the user just added to the server,
    // so requests and comparisons with the session user refer to the same Anna.
    a.session = session_for(server.base(), role);
    a.session->token = server.token_for("anna");
    a.session->user.id = anna_id;
    a.offline_store = veriroz_razad::offline::OfflineStore::open(server.base(), "anna");
    a.offline_copies = a.offline_store->list();
    a.leftovers_done = true;
    quiet_sync();
    return a;
}

RazadApp& ProjectsFixture::offline() {
    auto& a = start();
    a.auto_connect = false;
    a.login_server = server.base();
    a.login_user = "anna";
    a.start_offline();
    quiet_sync();
    return a;
}

std::string ProjectsFixture::add(const std::string& name, nlohmann::json extra) {
    nlohmann::json p = {{"name", name}, {"customer_name", ""}, {"address", ""}, {"inspector", ""}, {"description", ""},
                        {"points", nlohmann::json::array()},  {"walls", nlohmann::json::array()},
                        {"has_plan", false}, {"created_at", "2024-05-17T08:03:12Z"},
                        {"updated_at", "2024-05-17T08:03:12Z"}};
    // Keys in `extra` replace the defaults whole: an `extra` with "points" takes the place of the
    // empty array, while keys it doesn't name keep their default.
    p.update(extra);
    return server.add_project(p);
}

void ProjectsFixture::load_list() {
    app->refresh();
    settle();
}

void ProjectsFixture::step(HeadlessInput input) {
    ImGui::GetIO().DisplaySize = {1280, 820};
    gui->frame([&] { app->update(window); }, input);
}

void ProjectsFixture::click(ImVec2 at) {
    HeadlessInput in;
    in.mouse = at;
    step(in);
    in.mouse_down = true;
    step(in);
    in.mouse_down = false;
    step(in);
}

bool ProjectsFixture::hover(ImVec2 at) {
    HeadlessInput in;
    in.mouse = at;
    for (int i = 0; i < 3; ++i) step(in);
    return tooltip_shown();
}

void ProjectsFixture::settle() {
    // The loop ends after 2000 rounds of at most 5 ms waiting each, about 10 s, even if something
    // is still pending. While only jobs remain, the wait serves as the pause between polls.
    for (int i = 0; i < 2000 && (app->requests_in_flight > 0 || !app->jobs.empty()); ++i) {
        if (auto answer = app->api.responses.recv_for(5ms)) app->apply_answer(std::move(*answer));
        app->poll_background();
    }
}

ImRect ProjectsFixture::row(std::size_t index) {
    ImGuiWindow* rows = window_named("/##project_rows_");
    if (!rows) throw std::runtime_error("no project list drawn");
    // Rows are 44 high plus the item spacing: with a spacing of 4, row 2 starts 96 below the
    // first. Scrolling moves it up, possibly out of the visible part.
    const float pitch = 44 + ImGui::GetStyle().ItemSpacing.y;
    const float top = rows->Pos.y - rows->Scroll.y + pitch * static_cast<float>(index);
    return {{rows->Pos.x, top}, {rows->WorkRect.Max.x, top + 44}};
}

ImVec2 ProjectsFixture::live_bar(std::size_t index) {
    ImRect r = row(index);
    return {r.Max.x - 38, r.Min.y + 13};
}

ImVec2 ProjectsFixture::offline_bar(std::size_t index) {
    ImRect r = row(index);
    return {r.Max.x - 38, r.Min.y + 31};
}

ImVec2 ProjectsFixture::row_text(std::size_t index) {
    ImRect r = row(index);
    return {r.Min.x + 30, r.Min.y + 22};
}

std::optional<ImVec2> ProjectsFixture::find(std::string_view name, const char* label, ImVec2 from, ImVec2 to) {
    ImGuiWindow* w = window_named(name);
    if (!w) return std::nullopt;
    const ImGuiID id = w->GetID(label);
    // One step covers at most 3 pixels of the longer axis: 118 pixels give 39 + 1 = 40 steps and
    // up to 41 frames. The added 1 keeps the division below valid when both ends are equal.
    const int steps = static_cast<int>(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 3) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        HeadlessInput in;
        in.mouse = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
        step(in);
        if (ImGui::GetHoveredID() == id) return in.mouse;
    }
    return std::nullopt;
}

std::optional<ImVec2> ProjectsFixture::dialog_button(const char* title, const char* label) {
    ImGuiWindow* w = window_named(title);
    if (!w) return std::nullopt;
    // The middle of the last line: a window from y 100 with height 200, padding 8 and frame height
    // 20 gives 300 - 8 - 10 = 282.
    const float y = w->Pos.y + w->Size.y - ImGui::GetStyle().WindowPadding.y - ImGui::GetFrameHeight() / 2;
    return find(title, label, {w->Pos.x + 2, y}, {w->Pos.x + w->Size.x - 2, y});
}

std::optional<ImVec2> ProjectsFixture::create_button() {
    step();  // the form's height of the frame before decides the list's
    ImGuiWindow* side = window_named("/##projects_side_");
    if (!side) return std::nullopt;
    const float x = side->Pos.x + 20;
    return find("/##projects_side_", "Projekt anlegen", {x, side->Pos.y + side->Size.y - 120},
                {x, side->Pos.y + side->Size.y - 2});
}

}  // namespace razad_test
