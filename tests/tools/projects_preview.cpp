// Draws the "Projekte" tab logged in as a technician against the loopback server, for looking at it
// under Xvfb: projects_preview <light|dark> <folder> writes into the folder
//   list_empty.png   no projects yet
//   list_3.png       three projects (one name too long for the row), the create form open
//   list_300.png     300 projects: free, locked elsewhere, edited live by others, one checked out here
//   detail_data.png  a selected project with its section "Projektdaten bearbeiten" open
//   detail_access.png  the same with "Zugriff (Gruppen und Web-App)" open
//   detail_open.png  the same project after two origins and four values entered by hand in the editor
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/api/api_requests.h"
#include "app/sync/offline.h"
#include "app_preview.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "support/api_server.h"
#include "support/windows.h"

namespace app = veriroz_razad::app;
using nlohmann::json;

namespace {

json project(const std::string& name, const std::string& customer) {
    return {{"name", name},         {"customer_name", customer},       {"address", "Bahnhofstrasse 12, 3012 Bern"},
            {"inspector", ""},      {"description", ""},               {"points", json::array()},
            {"walls", json::array()}, {"has_plan", false},             {"created_at", "2024-05-17T08:03:12Z"},
            {"updated_at", "2024-05-17T08:03:12Z"}};
}

// Opens or closes the collapsing header `label` of the detail pane, kept under (`scope`, project
// id), as a click on it would.
void set_section(const char* scope, const std::string& project_id, const char* label, bool open) {
    ImGuiWindow* detail = nullptr;  // the innermost window of the pane (not a text field's child)
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        const std::string_view name(w->Name);
        const std::string_view last = name.substr(name.rfind('/') + 1);
        if (w->Active && last.starts_with("##project_detail") &&
            (!detail || std::strlen(w->Name) > std::strlen(detail->Name)))
            detail = w;
    }
    if (!detail) return;
    const ImGuiID id = ImHashStr(label, 0, ImHashStr(project_id.c_str(), 0, ImHashStr(scope, 0, detail->ID)));
    detail->StateStorage.SetInt(id, open ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    const razad_preview::AppPreview preview{
        .width = 1400, .height = 900, .title = "Projekte", .appdata_by_theme = true,
        .fill = [](razad_test::ApiServer& server) {
            server.add_user({"", "beat", "Beat-Passwort-123", "Beat Meier", "technician", std::nullopt});
        }};
    return preview.run(argc, argv, [](app::RazadApp& razad, razad_test::ApiServer& server, const auto& frames) {
        razad.offline_store = veriroz_razad::offline::OfflineStore::open(server.base(), "anna");
        razad.auto_connect = false;
        frames(20, "list_empty.png");

        json managed = project("Schulhaus Bümpliz, Trakt B", "Stadt Bern");
        managed["my_access"] = {{"level", "manage"}, {"export", true}, {"share", true}, {"web", true}};
        std::string first = server.add_project(managed);
        json locked = project("Überbauung Schönberg-Ost, Haus A bis F mit Tiefgarage und Gewerbe", "Immobilien AG");
        locked["locked_by"] = "u-beat";
        locked["locked_by_name"] = "Beat Meier";
        server.add_project(locked);
        json live = project("Alterszentrum Viktoria", "");
        live["live_users"] = json::array({{{"user_id", "u-carla"}, {"name", "Carla Rossi"}}});
        server.add_project(live);
        razad.refresh();
        razad.show_create = true;
        razad.project_form.name = "Werkhof Nord";
        razad.project_form.customer_name = "Gemeinde Köniz";
        frames(20, "list_3.png");
        razad.show_create = false;

        for (int i = 0; i < 297; ++i) {
            json p = project("Projekt " + std::to_string(i + 4) + (i % 7 == 0 ? " – Erweiterung Nordflügel" : ""),
                             i % 3 == 0 ? "" : "Kunde " + std::to_string(i % 11));
            if (i % 13 == 5) {
                p["locked_by"] = "u-beat";
                p["locked_by_name"] = "Beat Meier";
            }
            if (i % 17 == 3) p["live_users"] = json::array({{{"user_id", "u-carla"}, {"name", "Carla Rossi"}}});
            server.add_project(p);
        }
        razad.refresh();
        frames(20, nullptr);
        // The second row is checked out onto this device, the first selected.
        const std::string out_here = razad.projects.size() > 1 ? razad.projects[1].id : first;
        razad.send(veriroz_razad::api::Request::CheckOut{*razad.session, out_here});
        if (!razad.projects.empty()) razad.select_now(razad.projects[0].id);
        frames(20, "list_300.png");

        // The project this user manages, neither checked out nor locked.
        razad.select_now(first);
        frames(6, nullptr);
        set_section("project_data", first, "Projektdaten bearbeiten", true);
        frames(6, "detail_data.png");
        set_section("project_data", first, "Projektdaten bearbeiten", false);
        set_section("project_access", first, "Zugriff (Gruppen und Web-App)", true);
        frames(10, "detail_access.png");
        set_section("project_access", first, "Zugriff (Gruppen und Web-App)", false);

        // Back from the editor, where values were entered by hand and not saved yet.
        razad_planer::FloorPlanEditor& editor = razad.editor;
        editor.place_origin(0.1, 0.1);
        editor.place_origin(0.9, 0.1);
        for (int k = 0; k < 4; ++k) {
            editor.place_measurement_point(0.2 + 0.15 * k, 0.5);
            if (editor.manual_entry) editor.apply_manual_entry(*editor.manual_entry, 0, 61 + k);
        }
        // The list scrolled to that project's row.
        const auto row = std::find_if(razad.projects.begin(), razad.projects.end(),
                                      [&](const auto& p) { return p.id == first; });
        if (ImGuiWindow* rows = razad_test::window_named("/##project_rows_"); rows && row != razad.projects.end())
            ImGui::SetScrollY(rows, rows->ContentSize.y * static_cast<float>(row - razad.projects.begin()) /
                                        static_cast<float>(razad.projects.size()));
        frames(10, "detail_open.png");
    });
}
