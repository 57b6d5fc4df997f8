// Draws the header of the program in each state of the sync badge and the window "Abgleich:
// Einzelheiten", logged in as a technician against the loopback server, for looking at them under
// Xvfb: sync_preview <light|dark> <folder> writes synced.png, pending.png, syncing.png, failed.png
// and log.png into the folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_preview.h"
#include "basis/theme.h"
#include "support/api_server.h"

namespace app = veriroz_razad::app;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool dark = std::string(argv[1]) == "dark";
    const std::filesystem::path out = argv[2];
    razad_preview::preview_appdata(out / "appdata", dark);

    razad_test::ApiServer server;
    const std::string anna = server.add_user({"", "anna", "Anna-Passwort-12", "Anna Muster", "technician", std::nullopt});

    razad_preview::PreviewGl gl(1300, 560, "Abgleich");
    if (!gl.ok()) return 1;
    razad_preview::PreviewWindow window(gl.window());
    {
        app::RazadApp razad(razad_preview::preview_services());
        razad_basis::theme::set_mode(dark ? razad_basis::theme::ThemeMode::Dark : razad_basis::theme::ThemeMode::Light);
        auto frames = [&](int n, const char* shot) {
            razad_preview::app_frames(gl, razad, window, n, shot ? out / shot : std::filesystem::path());
        };

        razad.session = razad_preview::preview_session(server.base(), server.token_for("anna"), anna, "anna", "Anna Muster",
                                                       razad_shared::model::Role::Technician);
        razad.auto_connect = false;
        frames(20, nullptr);  // the first project list arrives: synchronised now
        frames(2, "synced.png");

        razad_shared::model::Project p;
        p.id = "p1";
        p.name = "Schulhaus Bümpliz";
        razad.editor.load_project(p);
        razad.editor.mark_changed();
        frames(2, "pending.png");
        razad.editor.dirty = false;

        razad.saving = 1;
        frames(2, "syncing.png");
        razad.saving.reset();

        razad.sync_fail("Grundriss speichern", "p1", "Zeitüberschreitung nach 30 s (Server antwortet nicht)");
        razad.sync_fail("Ausgecheckte Änderungen hochladen", "p-unbekannt",
                        "Der Server hat die Änderungen abgelehnt (422): Wand w-17 liegt ausserhalb des Grundrisses "
                        "und kann nicht übernommen werden; bitte im Grundriss prüfen");
        razad.sync_fail("Projektliste holen", std::nullopt, "Verbindung fehlgeschlagen: Verbindung abgelehnt");
        razad.experimental.visible = true;
        frames(2, "failed.png");

        razad.sync.sync_log_open = true;
        frames(12, "log.png");
        razad.sync.sync_issues.clear();
        razad.sync.last_failure.reset();
        frames(4, "log_empty.png");
        razad.on_exit();
    }
    return 0;
}
