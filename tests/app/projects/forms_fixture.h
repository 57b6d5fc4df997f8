#pragma once
// The projects screen's forms against the loopback server: the application logged in as a
// technician with a real session, a checked-out copy store, and frames that draw one piece of the
// detail pane in a window of its own.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../shell/shell.h"
#include "app/sync/offline.h"
#include "support/api_server.h"

namespace razad_test {

class FormsFixture : public AppFixture {
protected:
    // The application with a session of "anna" at the loopback server and its offline store.
    veriroz_razad::app::RazadApp& online() {
        server.add_user({"u-1", "anna", "Richtig-Passwort-1", "Anna Muster", "technician", std::nullopt});
        auto& a = start();
        a.auto_connect = false;
        auto s = session_for(server.base(), razad_shared::model::Role::Technician);
        s.token = server.token_for("anna");
        a.session = s;
        a.offline_store = veriroz_razad::offline::OfflineStore::open(server.base(), "anna");
        a.offline_copies = a.offline_store->list();
        quiet_sync();
        return a;
    }
    // One frame drawing `body` in a window that fills the screen; returns what was drawn.
    ImDrawData* draw(const std::function<void()>& body) {
        return gui->frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1280, 820});
            ImGui::Begin("Projekte", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            body();
            ImGui::End();
        });
    }
    // One frame with the pointer at `at`, its button held or not.
    ImDrawData* draw_at(const std::function<void()>& body, ImVec2 at, bool down) {
        HeadlessInput input;
        input.mouse = at;
        input.mouse_down = down;
        return gui->frame(
            [&] {
                ImGui::SetNextWindowPos({0, 0});
                ImGui::SetNextWindowSize({1280, 820});
                ImGui::Begin("Projekte", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                body();
                ImGui::End();
            },
            input);
    }
    // The id scopes an item lies in, as the drawing code pushes them: texts and numbers (rows).
    using Scope = std::vector<std::variant<std::string, int>>;
    // Where the pointer is over the item `label` of the window (inside the id scopes `scope`),
    // found by moving the pointer over the window frame by frame; none when it is not drawn or
    // cannot be hovered (disabled).
    std::optional<ImVec2> find(const std::function<void()>& body, const Scope& scope, const char* label) {
        ImGuiID target = 0;
        const auto with_id = [&] {
            for (const auto& id : scope) {
                if (const auto* text = std::get_if<std::string>(&id))
                    ImGui::PushID(text->c_str());
                else
                    ImGui::PushID(std::get<int>(id));
            }
            target = ImGui::GetID(label);
            for (std::size_t i = 0; i < scope.size(); ++i) ImGui::PopID();
            body();
        };
        for (float y = 3; y < 820; y += 7)
            for (float x = 5; x < 1000; x += 18) {
                draw_at(with_id, {x, y}, false);
                if (ImGui::GetCurrentContext()->HoveredId == target) return ImVec2{x, y};
            }
        return std::nullopt;
    }
    // Presses and lets go of the pointer at `at`: a click.
    void click(const std::function<void()>& body, ImVec2 at) {
        draw_at(body, at, false);
        draw_at(body, at, true);
        draw_at(body, at, false);
    }
    // Clicks the item `label` (see `find`); false when it is not there.
    bool click(const std::function<void()>& body, const Scope& scope, const char* label) {
        auto at = find(body, scope, label);
        if (at) click(body, *at);
        return at.has_value();
    }
    // The start of the content of the open popup, none without one.
    static std::optional<ImVec2> popup_content() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) return w->DC.CursorStartPos;
        return std::nullopt;
    }
    // A project with an id and name as the server lists it.
    static razad_shared::model::Project project(const std::string& id, const std::string& address = {}) {
        razad_shared::model::Project p;
        p.id = id;
        p.name = "Projekt " + id;
        p.address = address;
        p.created_at = p.updated_at = "2024-05-17T08:03:12Z";
        return p;
    }

    ScopedEnv local{"LOCALAPPDATA", dir.path().string()};
    ApiServer server;
};

}  // namespace razad_test
