// Draws the header of the program in each state of the sync badge and the window "Abgleich:
// Einzelheiten", logged in as a technician against the loopback server, for looking at them under
// Xvfb: sync_preview <light|dark> <folder> writes synced.png, pending.png, syncing.png, failed.png
// and log.png into the folder.
#include <optional>

#include "app_preview.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "support/api_server.h"

namespace app = veriroz_razad::app;

int main(int argc, char** argv) {
    const razad_preview::AppPreview preview{.width = 1300, .height = 560, .title = "Abgleich"};
    return preview.run(argc, argv, [](app::RazadApp& razad, razad_test::ApiServer&, const auto& frames) {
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
    });
}
