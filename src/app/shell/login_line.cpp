/*
 * Maps what is known of the server to the text, hover text and tone of one status line, without
 * keeping any state.
 */
#include "app/shell/login_line.h"

namespace veriroz_razad::app {

ServerLine login_server_line(bool has_address, Reach reach, bool restarting) {
    using Tone = ServerLine::Tone;
    // Checked first, because without an address the reach value has no meaning.
    if (!has_address) return {"● keine Serveradresse", "Die Adresse des Servers eintragen; sie wird dann geprüft.", Tone::Weak};
    switch (reach) {
    case Reach::Unknown:
        return {"● prüfe …", "", Tone::Weak};
    case Reach::Unreachable:
        // An earlier update report changes only the unreachable case; every other state ignores
        // it.
        if (restarting) return {"● Server startet neu …", "", Tone::Offline};
        return {"● Offline-Modus", "Server nicht erreichbar. Ausgecheckte Projekte lassen sich offline bearbeiten.",
                Tone::Offline};
    case Reach::Updating:
        return {"● Update läuft",
                "Der Server wird gerade aktualisiert und startet gleich neu. Anmelden geht danach wieder.", Tone::Offline};
    case Reach::Online:
        return {"● Online", "", Tone::Online};
    }
    // Reached only by a value outside the enumeration.
    return {};
}

}  // namespace veriroz_razad::app
