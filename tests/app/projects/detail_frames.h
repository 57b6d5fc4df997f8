#pragma once
// The detail pane of the projects screen in tests: the application logged in at the loopback
// server (or working offline), a shown project, frames of the pane with the texts they drew, and
// clicks and drags with the pointer on the pane's items, found by their identity.
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>

#include "../shell/shell.h"
#include "support/api_server.h"
#include "support/windows.h"

namespace razad_test {

class DetailPane : public AppFixture {
protected:
    // The application logged in at the loopback server as "anna" with this role.
    veriroz_razad::app::RazadApp& logged_in(razad_shared::model::Role role = razad_shared::model::Role::Technician,
                                            bool is_admin = false);
    // The application in offline mode with anna's store of the loopback server.
    veriroz_razad::app::RazadApp& offline();
    // Puts the project on the server (when `on_server`), into the list, and selects it.
    void show(const razad_shared::model::Project& project, bool on_server = true);
    // Puts a local copy of the project into the store and the list of copies.
    void keep_copy(const veriroz_razad::offline::OfflineProject& copy);
    // The frame's flags as the projects tab computes them.
    veriroz_razad::app::PaneFlags flags() const;

    // One frame of the pane; the texts it drew are in `texts`.
    veriroz_razad::app::PaneOutput draw(HeadlessInput input = {});
    // The section of the inspectors alone.
    veriroz_razad::app::PaneOutput draw_inspectors(HeadlessInput input = {});
    bool shown(std::string_view text) const { return texts.find(text) != std::string::npos; }

    // The rectangle of the item with this identity path inside the pane (in the window of the
    // inspectors alone with `alone`), none when the item is not drawn.
    std::optional<ImRect> locate(std::initializer_list<IdPart> path, bool alone = false);
    // Clicks the item: pointer over it, pressed, released; what the release frame asked for.
    // Nothing happens (and the output is empty) when the item is not drawn.
    veriroz_razad::app::PaneOutput click(std::initializer_list<IdPart> path, bool alone = false);

    ApiServer server;
    std::string anna;  // anna's user id at the server
    std::string texts;
    ImVec2 screen{1280, 2400};
};

}  // namespace razad_test
