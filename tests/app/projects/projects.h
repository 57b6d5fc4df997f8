#pragma once
// The projects tab in tests: the whole application logged in against the loopback server (or in
// offline mode), driven frame by frame with the pointer, and ways to find the tab's rows, buttons
// and dialogs on the screen.
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../shell/shell.h"
#include "support/api_server.h"
#include "support/windows.h"

namespace razad_test {

class ProjectsFixture : public AppFixture {
protected:
    // The application logged in at the loopback server as Anna with this role, the offline store
    // of that server and user open; nothing of the automatic pass is due.
    veriroz_razad::app::RazadApp& online(razad_shared::model::Role role = razad_shared::model::Role::Technician);
    // The application in offline mode with the store of the same server and user.
    veriroz_razad::app::RazadApp& offline();
    // Adds a project to the server; returns its id.
    std::string add(const std::string& name, nlohmann::json extra = nlohmann::json::object());
    // Asks for the project list and applies the answers.
    void load_list();

    // One frame of the whole application with the pointer as given.
    void step(HeadlessInput input = {});
    // Moves the pointer to `at`, presses and releases it there (three frames).
    void click(ImVec2 at);
    // Three frames with the pointer at `at`, the last one hovering; whether a hover text is shown.
    bool hover(ImVec2 at);
    // Applies the worker's answers and the finished jobs until nothing is in flight.
    void settle();

    // The screen rectangle of row `index` of the project list (as drawn in the last frame).
    ImRect row(std::size_t index);
    // The centres of a row's "Live" and "Offline" bars and of its text.
    ImVec2 live_bar(std::size_t index);
    ImVec2 offline_bar(std::size_t index);
    ImVec2 row_text(std::size_t index);
    // Moves the pointer over the window's area from `from` to `to` in small steps until the item
    // labelled `label` (in that window's ID stack) is hovered; the point found, none when it is not
    // there. Each step is a frame.
    std::optional<ImVec2> find(std::string_view window, const char* label, ImVec2 from, ImVec2 to);
    // A button in the last line of a dialog window.
    std::optional<ImVec2> dialog_button(const char* title, const char* label);
    // The create form's button "Projekt anlegen" (scanned in the lower part of the side panel).
    std::optional<ImVec2> create_button();

    ApiServer server;
    std::string anna_id;
};

}  // namespace razad_test
