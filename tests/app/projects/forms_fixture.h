#pragma once
// The projects screen's forms against the loopback server: the application logged in as a
// technician with a real session, a checked-out copy store, and frames that draw one piece of the
// detail pane in a window of its own.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>

#include "../shell/shell.h"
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
