// The coverage analysis on the floor-plan screen: the "Experimentell" view options, the legend box
// over the canvas, the legend rows and the level colours.
#include "planer/analysis/legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <imgui_internal.h>
#include <string>

#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/analysis/analysis.h"
#include "planer/editor/lib.h"
#include "shared/rssi.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

constexpr ImU32 kGrey = IM_COL32(190, 190, 190, 255);

// `pattern` must hold exactly one conversion for a double, such as %.2f or %g. The buffer takes 95
// bytes plus the terminator; snprintf cuts anything longer, and letters such as Ø count as two
// bytes.
std::string format(const char* pattern, double v) {
    char b[96];
    std::snprintf(b, sizeof b, pattern, v);
    return b;
}

// A text as one part of a legend's row.
void row_text(widgets::FlowRow& row, const std::string& text) {
    // The row is given the width before anything is drawn, because a line change has to happen
    // before the text is placed.
    row.next(ImGui::CalcTextSize(text.c_str()).x);
    // Lowers the text by the frame padding, so that it sits level with the colour bar of
    // `rssi_legend`, which takes up a full frame height.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.c_str());
}

}  // namespace

// The colour for a missing value is the same one `scale_box` shows beside "ohne Wert"; the two
// have to change together.
ImU32 rssi_color(std::optional<std::int32_t> dbm, std::int32_t threshold) {
    return dbm ? theme::rssi(static_cast<float>(*dbm), threshold) : IM_COL32(148, 163, 184, 255);
}

// Unlike `rssi_color`, a missing value falls back to the theme's weak text colour, so it follows
// the theme in use.
ImU32 rssi_text_color(std::optional<std::int32_t> dbm, std::int32_t threshold) {
    return dbm ? theme::rssi_text(static_cast<float>(*dbm), threshold) : theme::visuals().weak_text_colour();
}

void legend(ImU32 colour, std::string_view text, widgets::FlowRow& row) {
    const float h = ImGui::GetTextLineHeight();
    // This sum has to match what is drawn below: the 10-point dot, the spacing that SameLine
    // inserts, and the text. The text is passed with its end pointer throughout, as a string_view
    // need not be null-terminated.
    row.next(pt(10) + ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
    // The group makes dot and text one layout item, so whatever follows on the line is placed
    // after both.
    ImGui::BeginGroup();
    // Read before the Dummy, which moves the cursor on. The circle goes straight to the draw list
    // and takes no layout space itself.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({pt(10), h});
    ImGui::GetWindowDrawList()->AddCircleFilled({at.x + pt(5), at.y + h / 2}, pt(5), colour);
    ImGui::SameLine();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndGroup();
}

void rssi_legend(std::int32_t t, widgets::FlowRow& row, float width) {
    // The scale runs from 15 dB below the threshold to 20 dB above it, but up to at least −45 dBm.
    // A threshold of −75 gives −90 to −45, one of −60 gives −75 to −40. The span is thus never
    // below 35, which keeps the division for the marker valid, and 64 bits keep the sums from
    // overflowing for extreme thresholds.
    const std::int64_t lo = std::int64_t{t} - 15, hi = std::max<std::int64_t>(std::int64_t{t} + 20, -45);
    row_text(row, std::to_string(lo));
    const float w = std::min(pt(150), width), h = pt(10);
    row.next(w);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Centres the 10-point bar in the frame-high line, level with the numbers on both sides.
    const float top = at.y + (ImGui::GetFrameHeight() - h) / 2;
    ImGui::Dummy({w, ImGui::GetFrameHeight()});
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const double span = static_cast<double>(hi - lo);
    for (int m = 0; m < 50; ++m) {
        // Each of the 50 strips takes the colour of its middle. For −90 to −45 a strip covers 0.9
        // dB, so the first one is coloured for −89.55.
        const double v = static_cast<double>(lo) + (m + 0.5) * span / 50;
        const float x0 = at.x + w * static_cast<float>(m) / 50;
        // The extra half pixel makes neighbouring strips overlap, so that rounding leaves no gaps
        // between them; the next strip paints over it.
        dl->AddRectFilled({x0, top}, {x0 + w / 50 + 0.5f, top + h}, theme::rssi(static_cast<float>(v), t));
    }
    // The marker is always 15 dB from the left end, but its place depends on the span: at a
    // threshold of −75 it stands at 15/45, a third of the bar.
    const float tx = at.x + w * static_cast<float>((t - lo) / span);
    dl->AddLine({tx, top - 2}, {tx, top + h + 2}, IM_COL32_WHITE, 1.5f);
    row_text(row, std::to_string(hi) + " dBm · Grenzwert " + std::to_string(t));
}

// Unlike the signal scale this legend is fixed: three equal fields split at ±6 dB, independent of
// the threshold. A single Dummy reserves the room, and the fields and their labels are painted
// over it.
void delta_legend(widgets::FlowRow& row, float width) {
    row_text(row, "Δ Soll-Ist");
    const float w = std::min(pt(210), width), h = pt(16);
    row.next(w);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({w, h});
    widgets::hover_text("Δ = gemessen − simuliert. Blau: mehr als 6 dB besser, grün: innerhalb ±6 dB, rot: mehr als "
                        "6 dB schlechter");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static constexpr ImU32 kFill[3] = {IM_COL32(37, 99, 235, 255), IM_COL32(22, 163, 74, 255), IM_COL32(220, 38, 38, 255)};
    static constexpr const char* kText[3] = {"> +6 besser", "±6 dB", "< −6 schlechter"};
    ImFont* font = ImGui::GetFont();
    for (int i = 0; i < 3; ++i) {
        const ImVec2 a{at.x + w * static_cast<float>(i) / 3, at.y}, b{at.x + w * static_cast<float>(i + 1) / 3, at.y + h};
        dl->AddRectFilled(a, b, kFill[i], pt(2));
        // Measured at the same 10-point size it is drawn with; using the current font size instead
        // would put the label off centre.
        const ImVec2 ts = font->CalcTextSizeA(pt(10), FLT_MAX, 0, kText[i]);
        dl->AddText(font, pt(10), {(a.x + b.x - ts.x) / 2, (a.y + b.y - ts.y) / 2}, IM_COL32_WHITE, kText[i]);
    }
}

// Edits the settings in place through `experimental`, which must not be null. The copy taken at
// the start is compared at the end, so a change made by any control in between is noticed in one
// place.
void FloorPlanEditor::experimental_section(ImU32 heading) {
    razad_basis::settings::Experimental& e = *experimental;
    const razad_basis::settings::Experimental before = e;
    widgets::text("Experimentell", heading, 0, true);
    widgets::hover_text(e.visible ? "Schätzungen ohne Gewähr, ersetzen keine Messung"
                                  : "Ausgeschaltet: oben rechts „Experimentell“ einschalten");
    ImGui::BeginDisabled(!e.visible);

    // The main checkbox has no setting of its own: it counts as ticked while at least one of the
    // two layers is on.
    bool heat = e.heatmap || e.simulation;
    if (ImGui::Checkbox("Heatmap (Funksimulation)", &heat)) {
        if (heat) {
            // `heat_choice` holds heatmap, simulation and floors3d, in that order. A leading 2 is
            // never written when switching off, so it stands for no remembered choice and gives
            // the plain heatmap. With a leading 0 the heatmap comes on only if the simulation
            // stays off: {0, 1, 1} restores walls and floors, {0, 0, 0} still turns the heatmap
            // on, so that ticking the box always shows a layer.
            if (heat_choice[0] == 2) e.heatmap = true, e.simulation = false, e.floors3d = false;
            else if (heat_choice[0] == 1) e.heatmap = true, e.simulation = heat_choice[1], e.floors3d = heat_choice[2];
            else e.simulation = heat_choice[1], e.floors3d = heat_choice[2], e.heatmap = !heat_choice[1];
        } else {
            // Must be saved before the next statement clears both layers, otherwise ticking the
            // box again would have nothing to restore.
            heat_choice = {static_cast<std::uint8_t>(e.heatmap), static_cast<std::uint8_t>(e.simulation),
                           static_cast<std::uint8_t>(e.floors3d)};
            e.heatmap = e.simulation = false;
        }
    }
    widgets::hover_text("Funkabdeckung auf dem Grundriss (experimentell)");
    ImGui::Indent();
    ImGui::PushID("funk_heat");
    ImGui::BeginDisabled(!heat);
    ImGui::Checkbox("Grundriss", &e.heatmap);
    widgets::hover_text("Abdeckung aus den Messwerten über den ganzen Grundriss verteilt");
    ImGui::Checkbox("Wände", &e.simulation);
    widgets::hover_text("Ausbreitungsmodell je Ursprung mit der Dämpfung der gezeichneten Wände, an den Messungen "
                        "kalibriert (ersetzt die reine Verteilung der Messwerte)");
    // Read after the checkbox, so a click takes effect on the controls below in the same frame. It
    // governs the floors, reserve and antenna controls alike; their values are kept while they are
    // disabled.
    const bool walls_on = e.simulation;
    ImGui::BeginDisabled(!walls_on);
    ImGui::Checkbox("Stockwerkübergreifend", &e.floors3d);
    widgets::hover_text(walls_on ? "Ursprünge bis zwei Etagen darüber und darunter zählen mit 15 dB je Decke. Braucht "
                                   "„Wände“ und deckungsgleiche Pläne (Plan abgleichen)."
                                 : "Zuerst „Wände“ einschalten");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Reserve");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(140));
    ImGui::SliderInt("##reserve", &e.safety_db, 0, 15, "%d dB", ImGuiSliderFlags_AlwaysClamp);
    widgets::hover_text("Sicherheitsreserve: Die Simulation zeigt so viele dB schlechtere Werte als das Modell aus den "
                        "Messungen. So kommen geplante Verbindungen sicher zustande. Soll-Ist und gelernte "
                        "Wanddämpfung rechnen ohne Reserve.");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Antenne");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(140));
    ImGui::SliderInt("##antenna", &e.antenna_db, -20, 10, "%d dB", ImGuiSliderFlags_AlwaysClamp);
    widgets::hover_text("Antennen-Offset für alle simulierten Werte: negativ = schlechte Antenne (z. B. −10 dB für eine "
                        "Chip-Antenne im Metallgehäuse), positiv = bessere Antenne. Zum Vergleich für den Kunden, wirkt "
                        "nur auf die Simulation.");
    if (e.antenna_db != 0) {
        ImGui::SameLine();
        if (ImGui::SmallButton("0")) e.antenna_db = 0;
        widgets::hover_text("Zurück auf normale Antenne");
    }
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::Unindent();
    // Reached when the user unticks the last layer itself instead of the main box. The memory is
    // then set to the plain heatmap, so the next tick of the main box does not bring back an older
    // combination.
    if (heat && !e.heatmap && !e.simulation) heat_choice = {1, 0, 0};

    if (analysis) {
        if (analysis->refining()) {
            ImGui::BeginGroup();
            widgets::spinner(pt(10));
            ImGui::SameLine();
            widgets::text("Reflexionen werden berechnet…", kGrey);
            ImGui::EndGroup();
            widgets::hover_text("Die Heatmap zeigt schon die Reflexionen an den längsten Wänden. Mit allen Wänden wird "
                                "im Hintergrund weitergerechnet; das Bild wird danach ersetzt.");
        }
        const model::Floor* f = floor(current_floor);
        // A missing floor and a missing, zero or negative width all count as no scale, which also
        // rules out a division by zero below.
        const std::optional<double> width =
            f && f->width_m && *f->width_m > 0 ? std::optional(*f->width_m) : std::nullopt;
        if (analysis->slope && width) {
            // The slope is in dB per plan width, so dividing by the plan's width in metres gives
            // dB/m: 60 dB on a plan 20 m wide shows as 3.00 dB/m.
            widgets::text(format("Ø Dämpfung %.2f dB/m", *analysis->slope / *width), kGrey);
            widgets::hover_text("Mittlere Dämpfung je Meter, aus allen Messungen dieser Etage gerechnet (Wände "
                                "herausgerechnet). Die Heatmap rechnet damit vom Ursprung aus.");
        } else if (analysis->slope) {
            widgets::text(format("Ø Dämpfung %g dB je Planbreite", *analysis->slope), kGrey);
            widgets::hover_text("Ohne Massstab nur je Planbreite. Mit dem Werkzeug „Massstab“ eine bekannte Strecke "
                                "setzen, dann erscheint der Wert in dB/m.");
        } else if (slope_default) {
            // Comes last because a slope measured on this floor takes precedence. The default is
            // already in dB/m and needs no plan width.
            widgets::text(format("Ø Dämpfung %.2f dB/m (Standard aller Projekte)", *slope_default), kGrey);
            widgets::hover_text("Noch keine Messungen auf dieser Etage: die Heatmap nimmt den Mittelwert aller "
                                "gemessenen Etagen mit Massstab. Er passt sich mit jedem Projekt der Wirklichkeit an.");
        }
    }

    ImGui::BeginDisabled(!e.simulation);
    ImGui::Checkbox("Dämpfung: gemessen vs. simuliert", &e.compare);
    widgets::hover_text(e.simulation ? "Soll-Ist: an jedem Messpunkt die Abweichung der Messung von der Simulation in dB "
                                       "(blau besser, grün ±6 dB, rot schlechter)"
                                     : "Braucht die Simulation: oben „Wände“ einschalten");
    ImGui::EndDisabled();
    ImGui::Checkbox("Repeater-Vorschlag", &e.repeater);
    widgets::hover_text("Vorgeschlagene Standorte für Punkte unter der Schwelle; Klick auf R? zeigt seine "
                        "Funkverteilung (experimentell)");
    ImGui::BeginDisabled(!e.repeater);
    ImGui::Dummy({pt(18), 0});
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("unter");
    ImGui::SameLine();
    // Works on a copy, since the setting may be empty; the slider then starts at the project's
    // threshold.
    int limit = e.repeater_dbm.value_or(threshold_dbm);
    ImGui::SetNextItemWidth(pt(140));
    // Only a differing value is stored. With a threshold of −75, dragging to −80 stores −80, while
    // dragging back to −75 empties the setting, which from then on follows the project's threshold
    // again.
    if (ImGui::SliderInt("##repeater_dbm", &limit, -100, -50, "%d dBm", ImGuiSliderFlags_AlwaysClamp))
        e.repeater_dbm = limit != threshold_dbm ? std::optional(limit) : std::nullopt;
    widgets::hover_text("Messpunkte schwächer als dieser Wert bekommen einen Repeater-Vorschlag. Grenzwert des Projekts: " +
                        std::to_string(threshold_dbm) + " dBm");
    if (e.repeater_dbm) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Grenzwert")) e.repeater_dbm.reset();
        widgets::hover_text("Zurück auf den Grenzwert des Projekts (" + std::to_string(threshold_dbm) + " dBm)");
    }
    ImGui::EndDisabled();
    ImGui::EndDisabled();

    // The flag is only ever raised here, not cleared. Switching the repeater proposals off also
    // drops the selected one, so that no selection outlives them.
    if (e != before) {
        experimental_changed = true;
        if (!e.repeater) selected_hint.reset();
    }
}

void FloorPlanEditor::scale_box(ImRect canvas) {
    // The box sits above the window of this name if that was shown in the last frame. Otherwise,
    // as on the first frame, its place is reckoned from the canvas's lower edge. The name has to
    // match the one that window is opened with.
    const ImGuiWindow* line_box = ImGui::FindWindowByName("plan_box##2");
    const float base = line_box && line_box->WasActive ? line_box->Pos.y : canvas.Max.y - bottom_inset - pt(40);
    // The pivot {1, 1} pins the lower right corner, so the automatically sized box grows upwards
    // and to the left when legends are added.
    ImGui::SetNextWindowPos({canvas.Max.x - pt(10), base - pt(6)}, ImGuiCond_Always, {1, 1});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, pt(8));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pt(10), pt(6)});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 185));
    // NoInputs lets clicks and the mouse wheel through to the plan underneath.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##scale_box", nullptr, flags)) {
        theme::DarkPalette dark;
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
        // The room between the canvas's edges, 10 points off each, less the box's margins: a legend
        // that is wider continues on the next line rather than reaching past the canvas.
        const float room = std::max(canvas.GetWidth() - pt(40), pt(40));
        // The difference legend has a row object of its own, so the signal scale below starts on a
        // fresh line.
        if (analysis && !analysis->compare_marks.empty()) {
            widgets::FlowRow row(room);
            delta_legend(row, room);
            ImGui::Dummy({0, pt(4)});
        }
        widgets::FlowRow row(room);
        rssi_legend(threshold_dbm, row, room);
        legend(IM_COL32(148, 163, 184, 255), "ohne Wert", row);
        ImGui::PopStyleColor();
    }
    // ImGui requires End even when Begin returned false, hence its place outside the block. The
    // background colour and the three style variables were pushed before Begin and are likewise
    // popped in either case.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

}  // namespace razad_planer
