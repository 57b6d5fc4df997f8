// Draws the detail pane's forms of the projects screen (the project data form with a logo and a
// message, the address map, the access editor and the measurement summary) into a PNG, for
// looking at them under Xvfb (a screen of at least 1400 × 1250): forms_preview <light|dark> <out.png>.
#include <string>

#include "app/projects/detail.h"
#include "app/projects/pane.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app_preview.h"
#include "basis/theme.h"
#include "shared/base64.h"
#include "support/images.h"

namespace app = veriroz_razad::app;
namespace model = razad_shared::model;

namespace {

model::MeasurementPoint point(std::string id, std::string label, model::PointKind kind = model::PointKind::Measurement) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.kind = kind;
    return p;
}

// Gives the summary differing cases: an origin, a point with two measurements, one with only a
// value of its own and one with no reading at all.
model::Project sample() {
    model::Project p;
    p.id = "p-1";
    p.name = "Schulhaus Linde";
    p.customer_name = "Gemeinde Linde";
    p.address = "Bahnhofstrasse 1, 8001 Zürich";
    p.order_number = "A-2026-117";
    p.building = "Trakt B";
    p.description = "Sanierung 2. OG\nFunkempfänger im Technikraum";
    p.logo = razad_shared::base64::encode(razad_test::png_file(razad_test::gradient(160, 80)));
    p.points.push_back(point("o1", "Sender Flur", model::PointKind::Origin));
    model::MeasurementPoint kitchen = point("k", "Küche");
    // This reference is used only up to the next emplace_back, which may move the measurements and
    // leave it dangling.
    model::Measurement& m = kitchen.measurements.emplace_back();
    m.origin_id = "o1";
    m.sender_id = "0581A2B3";
    m.category = model::DeviceCategory::Climate;
    // The counts passed below (2 and 1) must match these array lengths, as the pointers carry
    // none.
    const std::int32_t first[] = {-62, -70}, second[] = {-66};
    m.record_telegram(model::RepeaterLevel::Original, first, 2, 0);
    m.record_telegram(model::RepeaterLevel::Original, second, 1, 0);
    m.manual[1] = -78;
    // Holds only a value entered by hand, with neither origin nor sender set, while the first
    // measurement has telegrams and a manual value together.
    model::Measurement& hand = kitchen.measurements.emplace_back();
    hand.manual[2] = -90;
    hand.category = model::DeviceCategory::Hand;
    p.points.push_back(kitchen);
    model::MeasurementPoint cellar = point("c", "Keller");
    // No measurements here: the value and its level sit on the point itself.
    cellar.best_rssi_dbm = -80;
    cellar.repeater_level = model::RepeaterLevel::Level1;
    p.points.push_back(cellar);
    p.points.push_back(point("e", "Estrich"));
    return p;
}

void heading(const char* text) {
    app::ui::space(8);
    app::ui::text(text, razad_basis::theme::visuals().text_colour(), 0, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // Any word other than "dark" gives the light theme.
    const bool dark = std::string(argv[1]) == "dark";
    const std::filesystem::path shot = argv[2];
    razad_preview::preview_appdata(shot.parent_path() / "appdata-forms", dark);
    // Declared before the app and so destroyed after it: the GL context still exists while the app
    // lets go of its map texture.
    razad_preview::PreviewGl gl(1400, 1250, "Projekt");
    if (!gl.ok()) return 1;
    razad_basis::theme::install(razad_basis::theme::ThemeMode::Light);

    app::RazadApp a(razad_preview::preview_services());
    a.auto_connect = false;
    razad_basis::theme::set_mode(dark ? razad_basis::theme::ThemeMode::Dark : razad_basis::theme::ThemeMode::Light);
    const model::Project p = sample();
    // The form's state starts from the project and then departs from it in two fields; p is const
    // and keeps the old values.
    a.data_edit = std::pair{p.id, p.to_input()};
    a.data_edit->second.customer_name = "Gemeinde Linde (Schulverwaltung)";
    a.data_edit->second.order_number = std::string(101, '7');
    // Entered directly as Ready, with a gradient for the picture. The upload needs the uploader
    // that PreviewGl's constructor installed.
    a.map = app::MapState{app::MapState::State::Ready, razad_basis::texture::upload(razad_test::gradient(560, 240)), "",
                          p.id, p.address, 0};
    a.access_for = p.id;
    a.groups = {{"g1", "Team Bern", 4, false}, {"g2", "Messgeräte", 2, false}, {"g3", "Planung", 3, false}};
    a.user_names = {{"u1", "anna", "Anna Muster"}, {"u2", "ben", "Ben Beispiel"}};
    model::ProjectAccessList list;
    list.groups.resize(2);
    list.groups[0].group_id = "g1";
    list.groups[0].level = model::AccessLevel::Edit;
    list.groups[0].share = true;
    list.groups[0].share_max_days = 30;
    // No group in a.groups has this id, so the list also holds an entry whose name can't be looked
    // up there.
    list.groups[1].group_id = "weg";
    list.users.resize(1);
    list.users[0].user_id = "u2";
    list.users[0].level = model::AccessLevel::Manage;
    list.users[0].share_max_opens = 20;
    a.access = std::pair{p.id, list};

    // Pointers into p.points, taken once for all frames; they stay valid because p is const and
    // outlives the loop.
    const std::vector<const model::MeasurementPoint*> rows = app::detail::measurement_points(p.points);
    // ImGui settles sizes and layout over several frames, so six are drawn and only the last is
    // saved.
    for (int frame = 0; frame < 6; ++frame) {
        gl.begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        // Without decoration there is no scrollbar either: whatever doesn't fit the window's
        // height is missing from the picture.
        ImGui::Begin("Projekt", nullptr, ImGuiWindowFlags_NoDecoration);
        heading("Projektdaten bearbeiten");
        // Empty again in each frame and never read afterwards, so nothing the form hands over is
        // carried out; the same holds for `out` below.
        std::optional<std::pair<std::string, model::ProjectInput>> handover;
        a.project_data_ui(p, true, handover);
        heading("Karte");
        app::PaneOutput out;
        a.map_section(p, out);
        heading("Zugriff (Gruppen und Web-App)");
        a.project_access_ui(p);
        heading("Messungen");
        a.measurement_summary(rows, p.points, p.threshold());
        ImGui::End();
        // The 5 is the loop's last index and has to change along with its bound, or the wrong
        // frame or none is saved.
        gl.end_frame(ImGui::GetStyle().Colors[ImGuiCol_WindowBg], frame == 5 ? &shot : nullptr);
    }
    return 0;
}
