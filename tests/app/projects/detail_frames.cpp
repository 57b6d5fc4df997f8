/*
 * Drives the projects detail pane headlessly: first an application state is built, then frames of
 * it are rendered and probed. `logged_in` or `offline` comes first, because it starts the
 * application that `show`, `keep_copy` and the drawing methods work on. Each drawn frame returns
 * the pane's requests as a `PaneOutput` and replaces `texts` with what was written. `locate` and
 * `click` are built on those frames, so they redraw too and leave `texts` from their last frame.
 */
#include <nlohmann/json.hpp>

#include "detail_frames.h"

#include <string_view>

#include "app/projects/pane.h"
#include "app/sync/offline.h"

namespace razad_test {

using veriroz_razad::app::PaneFlags;
using veriroz_razad::app::PaneOutput;
using veriroz_razad::app::RazadApp;
namespace model = razad_shared::model;

namespace {

constexpr const char* kTab = "##detail_tab";
constexpr const char* kAlone = "##inspectors_alone";

// A window covering the screen, as the central panel of the tab.
void begin_screen(const char* name) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    // Without saved settings no stored layout can compete with the position and size set above.
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
}

// The window the items live in: the pane's scroll area, or the window of the inspectors alone.
ImGuiWindow* item_window(bool alone) {
    // ImGui keeps windows in this list after the frame that made them, so a window from an earlier
    // draw is found without drawing again. ImGui builds a child window's name from its parent's
    // name and its own, hence the substring search for the pane; the inspectors' window is top
    // level and compares equal.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        std::string_view name = w->Name;
        if (alone ? name == kAlone : name.find("##project_detail") != std::string_view::npos) return w;
    }
    return nullptr;
}

}  // namespace

// Registers the user at the server first, since the session needs the id and token that come from
// there. `is_admin` goes only into the session; the server's user gets just the role text.
RazadApp& DetailPane::logged_in(model::Role role, bool is_admin) {
    ApiServer::User user;
    user.username = "anna";
    user.password = "geheim-geheim";
    user.display_name = "Anna Muster";
    user.role = role == model::Role::Technician ? "technician" : role == model::Role::Admin ? "admin" : "viewer";
    anna = server.add_user(user);
    auto& a = start();
    a.auto_connect = false;
    a.session = session_for(server.base(), role, is_admin);
    a.session->token = server.token_for("anna");
    // Locks are compared by user id, so the session must carry the server's id for a project
    // locked by `anna` to count as the user's own.
    a.session->user.id = anna;
    a.offline_store = veriroz_razad::offline::OfflineStore::open(server.base(), "anna");
    quiet_sync();
    return a;
}

// No user is registered here and `anna` stays empty; the store is opened with the same address and
// name as in `logged_in`.
RazadApp& DetailPane::offline() {
    auto& a = start();
    a.auto_connect = false;
    a.offline_mode = true;
    a.offline_store = veriroz_razad::offline::OfflineStore::open(server.base(), "anna");
    quiet_sync();
    return a;
}

void DetailPane::show(const model::Project& project, bool on_server) {
    if (on_server) {
        nlohmann::json record = nlohmann::json::parse(razad_shared::json::compact(project));
        server.add_project(record);
    }
    app->replace_project(project);
    app->selected = project.id;
}

// A failing ASSERT leaves only this helper, and the calling test goes on. The list of copies is
// read back from the store so that both agree.
void DetailPane::keep_copy(const veriroz_razad::offline::OfflineProject& copy) {
    ASSERT_TRUE(app->offline_store);
    ASSERT_TRUE(app->offline_store->save(copy));
    app->offline_copies = app->offline_store->list();
}

PaneFlags DetailPane::flags() const {
    PaneFlags f;
    const auto& s = app->session;
    // Offline work counts as technician even without a session: offline mode with no session gives
    // technician true, administrator and online false.
    f.technician = app->offline_mode || (s && s->user.role == model::Role::Technician);
    f.administrator = s && veriroz_razad::app::is_administrator(s->user);
    f.online = s && !app->offline_mode;
    return f;
}

PaneOutput DetailPane::draw(HeadlessInput input) {
    PaneOutput out;
    ImGui::GetIO().DisplaySize = screen;
    gui->frame(
        [&] {
            begin_screen(kTab);
            ImGui::LogToBuffer();
            app->project_detail(flags(), out);
            // The text is copied before `LogFinish`, which empties ImGui's log buffer.
            texts = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        },
        input);
    return out;
}

PaneOutput DetailPane::draw_inspectors(HeadlessInput input) {
    PaneOutput out;
    ImGui::GetIO().DisplaySize = screen;
    gui->frame(
        [&] {
            begin_screen(kAlone);
            ImGui::LogToBuffer();
            // If the selection is not in the list, the section is skipped: the window stays empty
            // and the output keeps its defaults.
            if (auto p = std::find_if(app->projects.begin(), app->projects.end(),
                                      [&](const model::Project& x) { return app->selected == x.id; });
                p != app->projects.end())
                app->inspectors_section(*p, flags(), out);
            texts = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        },
        input);
    return out;
}

std::optional<ImRect> DetailPane::locate(std::initializer_list<IdPart> path, bool alone) {
    auto redraw = [&](HeadlessInput in = {}) { return alone ? draw_inspectors(in) : draw(in); };
    ImGuiWindow* w = item_window(alone);
    // Item ids are hashed from the window's own id, so the window must exist before the path can
    // be resolved. On the first use one frame is drawn to create it.
    if (!w) {
        redraw();
        w = item_window(alone);
        if (!w) return std::nullopt;
    }
    // The navigation keeps the rectangle of its item, measured when the item is drawn.
    measure_item(w, item_id(w, path));
    redraw();
    return measured_item(w);
}

PaneOutput DetailPane::click(std::initializer_list<IdPart> path, bool alone) {
    std::optional<ImRect> rect = locate(path, alone);
    if (!rect) return {};
    auto redraw = [&](HeadlessInput in) { return alone ? draw_inspectors(in) : draw(in); };
    const ImVec2 at = rect->GetCenter();
    // The pointer first rests on the item with the button up, so that the next frame is a fresh
    // press on a hovered item. ImGui buttons normally fire on release, so the third frame's output
    // is the one returned; the last frame goes back to the default input.
    redraw({at, false});
    redraw({at, true});
    PaneOutput out = redraw({at, false});
    redraw({});
    return out;
}

}  // namespace razad_test
