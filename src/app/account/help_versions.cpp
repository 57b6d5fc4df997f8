// The help chapter "Versionen": the installed version and the release notes of every release.
#include <imgui.h>

#include "app/account/help.h"
#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "shared/text.h"
#include "shared/version.h"

namespace veriroz_razad::help {

namespace {

// Keeps the release notes as built-in text and draws them as a help chapter with one collapsible
// section per release. The path is one way: the table gives one long string per release,
// note_lines cuts it into items, and versions_chapter prints every item behind a bullet. Nothing
// here changes at run time; ImGui remembers which sections are open. The order of the entries
// counts, because the first one is the section that starts open, so a new release goes on top.
// Adjacent literals join without any character between them, so only "\n" ends an item and a
// wrapped literal needs its own space.
const ReleaseNotes kNotes[] = {
    {"0.8",
     "- Wandtypen nach SIA 400: 15 feste Typen mit Normfarbe, Schraffur und Dämpfung; Admins legen unter „Wandtypen …“ "
     "eigene an; Simulation und Bericht rechnen mit der Dämpfung des Typs.\n"
     "- Formen im Wandwerkzeug: Rund, Viereck, Vieleck, gefüllt (Stütze) oder nur Umriss; als Ganzes verschoben und "
     "gelöscht.\n"
     "- Planer: Auswahl und Schwenken vereint: Element ziehen verschiebt es, freie Fläche ziehen schwenkt, Strg+Ziehen "
     "zieht ein Auswahlrechteck auf.\n"
     "- Planer: Kopieren und Einfügen (Strg+C / Strg+V), auch auf eine andere Etage an dieselbe Stelle.\n"
     "- Planer: Etagenleiste oben mit Plan-Knöpfen und Pfeilen; Etagenreiter durch Ziehen ordnen (links das "
     "unterste, rechts das oberste Stockwerk).\n"
     "- Planer: Werkzeugsymbole oben rechts in der Live-Zeile; der Messmodus als eigenes Feld (Handeingabe ohne "
     "Empfänger).\n"
     "- Planer: erwarteter dBm-Wert unter der Maus; Luftlinie vom Ursprung zum Messpunkt in Metern (mit Massstab).\n"
     "- Planer: Shift kurz allein wechselt zwischen Messpunkt und Empfänger.\n"
     "- Ziehen bleibt lokal: Heatmap und Änderungen anderer warten, bis die Maus losgelassen wird.\n"
     "- Statuszeile: eine Meldung bleibt 8 s, Drehsymbol und Balken erst nach 0,5 s; ein Klick öffnet das Fenster "
     "„Meldungen“ (die letzten 300).\n"
     "- Linien vom Ursprung zum Punkt: neuer Modus „Baum“ mit geraden Ästen, die sich nach Richtung teilen; auch im "
     "Bericht.\n"
     "- Heatmap: weiche Farben mit dünnen, scharfen, beschrifteten Höhenlinien alle 10 dB (−50 bis −90 dBm) und bei "
     "−95 dBm, höchstens −45 dBm, unter −95 dBm hellgrau „kein Empfang“; einfache Reflexionen sofort an den 24 "
     "längsten Wänden und mit allen Wänden im Hintergrund (Hinweis „Reflexionen werden berechnet …“ im Kasten "
     "Funk).\n"
     "- Schnellerer Export: Plan und Heatmap je Etage zwischengespeichert, der Plan als JPEG im PDF, die Dauer jedes "
     "Schritts in der Meldung; Kästchen „Messtabelle“.\n"
     "- Kundenseite (Web-Ansicht): Zoomen und Schwenken wie im Programm (Mausrad, Ziehen, zwei Finger); Feld "
     "„Darstellung“ mit Punktgrösse, Beschriftung, Linien Empfänger zu Messpunkt und Strichstärke.\n"
     "- Live oder offline je Projekt über die Balken in der Projektliste; beides schliesst sich aus; beim "
     "Wiederverbinden gilt der Stand des Servers.\n"
     "- Abgleich per Delta-Liste (Erprobung): offline bearbeitete Kopien werden Element für Element "
     "zusammengeführt, Änderungen anderer farbig markiert.\n"
     "- Kein Hängen mehr: Vorschau, PDF, Export, Wanderkennung und die Mitnahme-Kopie laufen im Hintergrund.\n"
     "- Planversionen lassen sich löschen; Server-Konsole mit den Befehlen „user list“, „set-password“ und "
     "„disable-2fa“.\n"
     "- Das Handbuch als PDF (Knopf „Handbuch“).\n"
     "- Schutz vor auffälliger Nutzung (Bots, Skripte, KI-Agenten): Grenze je Konto, zuerst nur Warnung im "
     "Audit-Log, auf Wunsch automatische Sperre; Admins und Gruppen mit „nie sperren“ sind ausgenommen; Freigabe "
     "in der Verwaltung.\n"
     "- Server-Schnittstelle 21: ältere Programme zuerst aktualisieren.\n"
     "- Heatmap: Hinweis „Heatmap wird berechnet …“ oben in der Mitte, solange die Reflexionen mit allen Wänden im "
     "Hintergrund laufen; Soll-Ist-Legende und Funkskala in Weiss, Text in den Farbfeldern.\n"
     "- Wandtypen: ähnliche Typen zusammengelegt (Mauerwerk, Beton, Holz, Leichtbau / Gips), dafür drei Türen (Holz, "
     "Vollholz / Brandschutz, Stahl-Brandschutztür) und drei Gläser (dünn, dick, beschichtet); Liste nach Dämpfung "
     "sortiert; alte Typen in bestehenden Plänen auf den neuen Typ umgeleitet.\n"
     "- Simulation mit Sicherheitsreserve: standardmässig 6 dB schlechter als das Modell aus den Messungen; Regler "
     "„Reserve“ (0–15 dB) im Kasten Funk unter „Wände“; Soll-Ist und gelernte Wanddämpfung ohne Reserve "
     "gerechnet.\n"
     "- Antennenkorrektur für die Simulation: Regler „Antenne“ (−20 bis +10 dB) im Kasten Funk verschiebt alle "
     "simulierten Werte; Knopf „0“ setzt ihn zurück.\n"
     "- Planer: die Auswahl (Punkt, Wand, Mehrfachauswahl) bleibt über das automatische Speichern und Neuladen "
     "erhalten.\n"
     "- Die Auswahl übersteht auch die Zusammenarbeit live: Löschungen anderer und das Wiederverbinden entfernen "
     "nur, was nicht mehr existiert; F12 zählt Ereignisse (Neuladen, live verbunden, Änderung live) mit ihrer "
     "Dauer.\n"
     "- Der Planer ruckelt nicht mehr: während der Zusammenarbeit live wurde die Mitnahme-Kopie des offenen "
     "Projekts in jedem Bild geprüft und neu geladen; jetzt beim Öffnen und höchstens alle 5 Minuten.\n"
     "- Flüssigeres Programm: Einstellungen werden nicht mehr in jedem Bild von der Festplatte gelesen "
     "(Zwischenspeicher, 2 s).\n"
     "- Hochladen, Einchecken und die Prüfung der Mitnahme-Kopien lesen die Festplatte im Hintergrund statt im "
     "Bildtakt; F12 zeigt die Wartezeit bis zur Bildgrenze.\n"
     "- Bildrate auf die Bildwiederholrate des Bildschirms begrenzt (60, 120, 144 Hz …).\n"
     "- Schnelleres Verpacken der Versionen.\n"
     "- Kein Ruckeln bei der Wahl eines Ursprungs: die Heatmap wird ganz im Hintergrund berechnet, das alte Bild "
     "bleibt bis zum neuen; Kopfzeile 7 ms schneller (die Update-Prüfung schrieb in jedem Bild eine Testdatei).\n"
     "- Die Heatmap verschwindet im Live-Betrieb nicht mehr kurz; sie wird nur bei einer echten Änderung neu "
     "berechnet.\n"
     "- Dokumentation: neuer Abschnitt „Performance“.\n"
     "- Leistungsanzeige mit F12: Bilder pro Sekunde (Mittel, Minimum, Maximum), langsamstes Bild, Rechenzeit und "
     "Anteil des Planers, mit einer Kurve der letzten 300 Bilder.\n"},
    {"0.7",
     "- Planer: Wanderkennung im Plan (experimentell, lokal): gestrichelte Vorschläge, Material grob aus der "
     "Füllung, übernommen erst nach Prüfung; Text, farbige Flächen und freistehende Symbole werden ausgefiltert.\n"
     "- Planer: neuer Import-Dialog mit Kacheln: je Seite eine neue Etage, eine bestehende ersetzen oder "
     "überspringen; ganze Plansätze der Reihe nach ersetzt; eine Datei auf den Planer ziehen.\n"
     "- Planer: „Plan abgleichen …“ nach einem neuen Plan: zwei Stellen alt zu neu, Vorschau mit Massstab und "
     "Drehung, dann wird alles auf der Etage verschoben.\n"
     "- Planer: Werkzeug „Massstab“: bekannte Strecke ziehen, Länge in Metern eingeben; Wandlängen und Abstand zum "
     "Ursprung in Metern.\n"
     "- Planer: Linien weichen in allen Modi anderen Punkten aus.\n"
     "- Planer: ignorierte Bereiche lassen sich an Rändern und Ecken anpassen, verschieben und mit einem X "
     "löschen.\n"
     "- Heatmap und Simulation rechnen bei jeder Änderung neu, auch während Wände, Punkte und Bereiche gezogen "
     "werden.\n"
     "- Die Heatmap nutzt eine mittlere Dämpfung in dB/m aus allen Messungen der Etage; neue Projekte nehmen einen "
     "Standardwert, den der Server aus allen Projekten lernt.\n"
     "- Simulation mit einfachen Reflexionen: neben dem direkten Weg zählt der Weg über eine Reflexion an einer der "
     "längsten Wände (Verlust je Material).\n"
     "- Heatmap mit Höhenlinien alle 10 dB (−50 bis −90 dBm), höchstens −45 dBm; unter −90 dBm hellgrau „kein "
     "Empfang“.\n"
     "- Mit der Heatmap wird der Plan schwarz-weiss gezeichnet.\n"
     "- Werkzeugkasten breiter und flacher mit allen Symbolen in einer Reihe; der Knopf des Werkzeugs „Massstab“ "
     "ist sichtbar.\n"
     "- Planer: Knopf „Musterplan“ legt einen Beispielgrundriss mit Massstab auf eine leere Etage.\n"
     "- Sync: ein Knopf mit Sprechblase neben „Nicht synchronisiert“ zeigt, welcher Teil nicht abgeglichen ist und warum.\n"
     "- Handy als Scanner: zeigt oben, ob der ZOD300 am Laptop verbunden ist (grün) oder nicht (rot).\n"
     "- Simulation über Stockwerke (experimentell): Ursprünge der Nachbaretagen mit 15 dB je Decke.\n"
     "- Kasten Funk: „Heatmap (Funksimulation)“ mit den Schaltern Grundriss, Wände und Stockwerkübergreifend.\n"
     "- Bericht: Werte als Bubbles wie im Planer (Schalter in der Vorschau); ignorierte Bereiche auch in der "
     "Heatmap des Berichts und im PNG.\n"
     "- Projekt: Auftragsnummer, Gebäude und eigenes Logo; neuer Bereich „Projektdaten bearbeiten“.\n"
     "- Firmenvorlagen: Admins teilen Berichtsvorlagen mit allen, alle können sie übernehmen.\n"
     "- Kundenlink als Webseite mit Plan, farbigen Punkten und Tabelle (/s/…).\n"
     "- Reiter Live: Langzeit-Logger (bis 168 h in eine CSV-Datei) und Subtelegramme je Telegramm; Excel mit neuem "
     "Blatt „Stückliste“.\n"
     "- Benutzermenü: lokale Daten beim Abmelden löschen; Schutz vor Bildschirmaufnahmen (auch beim Teilen in "
     "Teams), in der Verwaltung für alle vorschreibbar; Admins können ihn 15 Minuten aussetzen.\n"
     "- Verwaltung: längste Sitzung einstellbar; Link „Web-App“ auf der Startseite ein- und ausschaltbar.\n"
     "- Hilfe: Kapitel „Versionen“ mit allen Versionshinweisen; das Hochladen zeigt seine Schritte.\n"
     "- Server: strengere Grenzen beim Speichern, geheime Werte im Log maskiert, Sicherung ausser Haus.\n"
     "- Planversionen: das Ersetzen eines Plans behält den alten Stand (Plan, Wände, Punkte, Bereiche) als "
     "Version; Leiste „Versionen“ unter dem Plan mit Vorschau und Wiederherstellen.\n"
     "- Sofort-Sync: Änderungen anderer (Rechte, Pläne, Messpunkte, Sperren) erscheinen in etwa einer Sekunde, mit "
     "einer kurzen Änderungsabfrage statt der ganzen Projektliste alle 30 s.\n"
     "- Handy als Scanner: „Handy koppeln …“ zeigt einen QR-Code; das Handy meldet Geräte per QR-Code, NFC "
     "(Android) oder von Hand, und sie erscheinen sofort im Planer.\n"
     "- Daten übernehmen: lokale Änderungen älterer Versionen werden vor dem Hochladen geprüft; ungültige Punkte "
     "stehen im Fenster und lassen sich von Hand berichtigen.\n"
     "- Zusammenarbeit live im Planer (Erprobung): mehrere Personen bearbeiten denselben Plan gleichzeitig, "
     "Änderungen und Mauszeiger erscheinen sofort.\n"
     "- Projekte werden beim Öffnen nicht mehr automatisch gesperrt; das Auschecken von Hand bleibt für die Arbeit "
     "ohne Netz.\n"
     "- Server-Schnittstelle 18: ältere Programme zuerst aktualisieren.\n"},
    {"0.6",
     "- Export als CSV, Excel (Blätter auch mit Einzelmessungen und Geräten), Word und ODT direkt aus der "
     "Berichtsvorschau; Word und ODT mit dem Grundriss je Etage.\n"
     "- Berichtsvorlagen: Firma, Kontakt, Farbe, Logo, Fusszeile und eine Schlussseite mit Unterschrift; je Bericht "
     "Auftrag und Bemerkung.\n"
     "- Bericht: der PDF-Ausschnitt des Planers gilt überall und wird vergrössert gezeigt; eine Übersicht je Etage "
     "statt einer Seite je Ursprung; Linienmodus (Alle, Kurz, Kette, Bündel, Aus) wählbar.\n"
     "- Spalte „Quelle“ (ZOD300, ZODSniffer, Hand) statt einer Handmarke an den Werten.\n"
     "- COM-Weiterleitung: der Stick lässt sich über com0com an ZODView weitergeben, so messen beide Programme "
     "gleichzeitig.\n"
     "- Nach einem Programm-Update bleibt man angemeldet (sicher verschlüsselt, nur kurz gültig).\n"
     "- Planer: Bubbles naher Punkte weichen einander aus; die unteren Kästen öffnen bei Mauskontakt und klappen "
     "nach 3 Sekunden zu; Kästen liegen unter Fenstern wie der Hilfe.\n"
     "- Leistungsschätzung mit Hilfslinien und Werten an den Balken (Wh/kWh).\n"
     "- Bildlaufleisten statt abgeschnittener Inhalte in Fenstern, Menüs und Ansichten.\n"
     "- Neu: Knopf „Experimentell“ oben mit Heatmap, Simulation durch Wände, Soll-Ist-Vergleich und "
     "Repeater-Vorschlag; einzeln schaltbar oder ganz ausgeblendet.\n"
     "- Neu: Web-App unter /app/ (erste Version, nur ansehen): Projekte, Grundrisse mit Zwei-Finger-Zoom und "
     "Messwerten, auch als App auf dem Handy.\n"
     "- Heatmap (experimentell) auch im Bericht und als PNG je Etage.\n"
     "- Senderliste mit Favoriten, Sortierung und Filtern (Pfad, Typ, Grenzwert).\n"
     "- Klartext der Telegramme: Taster, Fenstergriff, Kontakt, Temperatur und Feuchte.\n"
     "- Reiter Live: Funklast (Telegramme pro Sekunde, Kanalbelegung, mögliche Kollisionen) und Empfangsstatistik "
     "je Sender (direkt, über Repeater).\n"
     "- Projektrechte über Gruppen: je Projekt und Gruppe ansehen, messen und bearbeiten oder verwalten, dazu "
     "Export, Gastlink und Web-App; ein Konto kann in mehreren Gruppen sein; Projekte ohne Freigabe sehen nur "
     "Admins, der Ersteller und zugeteilte Prüfer.\n"
     "- Projekte lassen sich in der Web-App ausblenden.\n"
     "- Gastlink mit Gültigkeit in Tagen und höchster Zahl an Aufrufen.\n"
     "- Die Seitenleiste des Grundrisses bricht bei schmaler Breite um (ab 200 px).\n"
     "- Projektrechte auch für einzelne Personen; gesicherte Telegramme in der Senderliste erkennbar.\n"
     "- Reiter Live: Spalte EEP mit Kurzbezeichnung; ein Klick auf einen Sender zeigt seine Werte neben der "
     "Funklast.\n"
     "- Einzelmessungen: jeder Messpunkt speichert jede Messung einzeln (Zeit, Pfad, Stärke, alle Subtelegramme, "
     "Inhalt, Empfänger, Person); eine Ansicht je Punkt und ein eigenes Excel-Blatt.\n"
     "- Von Hand gemessen ohne Gerät: Adresse „Hand“, keine Subtelegramme, Symbol Hand (änderbar).\n"
     "- Beim Messen gefundene Geräte werden im Projekt gespeichert; Typ und Profil der Sender bleiben bei ihnen "
     "(Excel-Blatt „Geräte“).\n"
     "- Planer: Kasten „Funk“ (früher Funk-Level) mit Schaltern für Heatmap und Repeater-Vorschlag; ein Klick auf "
     "einen Vorschlag „R?“ zeigt seine Funkverteilung.\n"
     "- Neues Werkzeug „Ignorierter Bereich“: Rechtecke, die Heatmap, Simulation und Repeater-Vorschlag "
     "auslassen.\n"
     "- Server-Schnittstelle 15: ältere Programme zuerst aktualisieren.\n"},
    {"0.5",
     "- Messen wie in der früheren Web-App: Senderliste, Ursprung (U1, U2 …), Messpunkte (M1, M2 …), Werte je Pfad "
     "(„Original“, Repeater L1, L2) mit Minimum, Mittel, Maximum, Subtelegrammen und RSSI-Verlauf.\n"
     "- Ein Messpunkt lässt sich von mehreren Ursprüngen aus messen: ein Reiter je Ursprung, Farben je Ursprung, "
     "Werte daneben in der Farbe der Linie; „+“ fügt einen Ursprung hinzu, „–“ löst ihn.\n"
     "- Handwerte je Ursprung, Notizen im Plan, Mehrfachauswahl mit Rechteck und Strg+Klick.\n"
     "- Gerätekategorien mit Symbol (Taster, Fenster/Tür, Raumklima, Präsenz, Schalt- und Dimmaktor, Storen, "
     "Zähler), erkannt am Einlerntelegramm oder von Hand gewählt.\n"
     "- Messprotokoll und PDF: Übersicht mit allen Linien, eine Seite je Ursprung, eine Tabelle mit Bewertung; "
     "Vorschau mit einstellbarer Symbolgrösse.\n"
     "- Grenzwert je Projekt (Standard −85 dBm).\n"
     "- Die Fusszeile zeigt den Empfänger (ZOD300 oder ZODSniffer) mit seiner Firmware-Version.\n"
     "- Sichereres Speichern: Projekte lassen sich nur mit einer zum Server passenden Programmversion speichern; "
     "ältere Programme zuerst aktualisieren.\n"
     "- Neue Kartensteuerung: vier klappbare Kästen (Funk-Level, Werkzeuge mit Symbolen, Linien, Tastenkürzel), "
     "alle Punkte gleich gross, PDF-Ausschnitt je Etage.\n"},
    {"0.4",
     "- Neues Aussehen: hell, dunkel oder automatisch wie Windows (Menü „Aa“), neue Farben und Schriften, Funkwerte "
     "in einer durchgehenden Farbskala von Rot bis Grün.\n"
     "- Anmeldung und Startseite des Servers mit Logo und einem dBm-Hintergrund, der um den Mauszeiger "
     "aufleuchtet.\n"
     "- Schnellere Server-Updates: der Server lädt ein fertig gebautes und geprüftes Programm, statt sich selbst zu "
     "übersetzen; er schaut alle 5 Minuten nach; tagsüber installiert er nur kleine Updates und nur, wenn niemand "
     "speichert; grössere Versionen kommen nachts oder auf Knopfdruck.\n"},
    {"0.3",
     "- Erste Version des neu entwickelten Windows-Programms und Servers, auf einem eigenen Server statt der "
     "früheren Web-App; die Daten bleiben ganz beim Betrieb.\n"
     "- Eigener Server mit Anmeldung, Zwei-Faktor-Schutz, Audit-Log, Aufbewahrungsfristen und automatischem "
     "Update.\n"
     "- Windows-Programm mit direktem Zugriff auf den ZOD300, Grundriss-Editor mit Etagen und PDF-Plänen sowie "
     "Arbeit ohne Netz.\n"},
};

}  // namespace

// Passes on the label built by the shared version code, so the format of the version and commit is
// decided there and not in the help.
std::string installed_version() { return razad_shared::version_label(); }

// The span refers to the constant table itself, which exists for the whole run, so callers may
// keep it and need not copy. Its length comes from the array type, so a new entry needs no count
// to be adjusted.
std::span<const ReleaseNotes> release_notes() { return kNotes; }

// Eats the text from the front, one line per pass; notes is a view passed by value, so the
// caller's text and view stay as they are. Example: "- A\r\n\n- - B" gives "A" and "B": the first
// line loses its carriage return and its marker, the blank line is skipped, and the last line
// loses two markers.
std::vector<std::string> note_lines(std::string_view notes) {
    std::vector<std::string> out;
    // Every pass removes at least one character, so the loop ends. Empty input gives an empty
    // list, and a line break at the very end leaves nothing to read, so it adds no further item.
    while (!notes.empty()) {
        // Gives npos for a last line without a line break; the next two lines both have to cope
        // with that. Searching for a single byte is fine in UTF-8 text, since a line feed byte
        // never occurs inside a multi-byte character such as "ä" or "„".
        std::size_t end = notes.find('\n');
        // With npos, substr returns everything that is left, so the last line needs no branch of
        // its own. The line must be taken before the prefix is removed, otherwise it would come
        // from the text after it; the view itself stays valid, because only notes moves on and not
        // the characters.
        std::string_view line = notes.substr(0, end);
        // The + 1 also skips the line feed. For "- A\n- B" the feed is at 3, so 4 characters go
        // and "- B" remains; the next search finds none and all 3 go. The npos case must be
        // separate: npos + 1 wraps around to 0, nothing would be removed and the loop would never
        // end.
        notes.remove_prefix(end == std::string_view::npos ? notes.size() : end + 1);
        // Text with Windows line ends still has the carriage return after the split at the line
        // feed. At most one is dropped here, and only at the end of the line.
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Trimming has to come before the marker test below, because an indented "  - A" does not
        // start with "- " until its leading spaces are gone. The marker is the hyphen together
        // with its space, so "- -5 dB" becomes "-5 dB" and keeps its minus sign.
        line = razad_shared::text::trim(line);
        while (line.starts_with("- ")) line.remove_prefix(2);
        // Skipping empty lines avoids a bullet without text. The view is copied into a string of
        // its own here, so the result does not depend on how long the notes text lives.
        if (!line.empty()) out.emplace_back(line);
    }
    // The items keep the order of the text, and repeated lines stay repeated.
    return out;
}

// Has to run inside an open ImGui window and is called again for every frame in which the chapter
// is visible. It builds the strings anew each time and keeps no state of its own between frames.
void versions_chapter() {
    // The joined string is a temporary that lives until the end of this statement, which is long
    // enough because ImGui turns the text into drawing data during the call.
    ImGui::TextUnformatted(("Installiert: " + installed_version()).c_str());
    app::ui::space(4);
    // Marks the first entry of the table, not the highest version number; the versions are never
    // compared.
    bool first = true;
    for (const ReleaseNotes& release : kNotes) {
        // The stronger colour is meant for the section title only. The colour stack must be
        // balanced again within this pass, whichever way the pass ends.
        ImGui::PushStyleColor(ImGuiCol_Text, app::ui::strong_colour());
        // ImGui also derives the identity of the section from this label, for example "Version
        // 0.8". Two entries with the same version would therefore share one identity and one open
        // state, so each version may appear only once in the table.
        const std::string header = std::string("Version ") + release.version;
        // The flag supplies only the state used while ImGui has none stored for this section. Once
        // the user has clicked the title, the stored state wins, so a newest section that was
        // closed is not forced open again in the next frame.
        const bool open = ImGui::CollapsingHeader(header.c_str(), first ? ImGuiTreeNodeFlags_DefaultOpen : 0);
        // Stands before the jump for closed sections; after it, each closed section would leave a
        // colour on the stack. It also returns the notes below to the normal text colour.
        ImGui::PopStyleColor();
        // Must be cleared even when the section is closed. If this came after the jump, closing
        // the newest release would pass the default on to the next one, which would then open by
        // itself.
        first = false;
        // A closed section ends here, so its notes are not even split; only open sections cost
        // work in a frame.
        if (!open) continue;
        // The loop keeps the returned list alive until it ends, so the references to its items
        // stay valid. The split is repeated in each frame while the section is open.
        for (const std::string& line : note_lines(release.notes)) {
            // The bullet is an item of its own and not part of the text, so the further lines of a
            // wrapped note start below the note's first word and not below the bullet.
            ImGui::TextUnformatted("•");
            // Without this the note would start on the line under its bullet.
            ImGui::SameLine();
            // Unformatted text does not wrap by itself, and many notes are longer than the window
            // is wide. A position of 0 means wrapping at the right edge of the content area, so
            // the break follows when the window is resized.
            ImGui::PushTextWrapPos(0.0f);
            // The unformatted call prints the note as it is; with a printf-style call, a percent
            // sign in a note would be read as a format instruction.
            ImGui::TextUnformatted(line.c_str());
            // Each push in this loop needs its pop in the same pass, otherwise the wrap stack
            // would grow with every note and the setting would carry over to later text in the
            // window.
            ImGui::PopTextWrapPos();
        }
    }
}

}  // namespace veriroz_razad::help
