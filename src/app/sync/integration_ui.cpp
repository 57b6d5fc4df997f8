// The upload check dialog: the comparison rows with the user's choices, the repairs of invalid
// points, and the decision to upload, keep the server's state or postpone.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>

#include "app/shell/app_ui.h"
#include "app/sync/integration.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::integration {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace ui = app::ui;

namespace {

// Items side by side that continue on the next line when the space left in the row (a table cell
// included) is too narrow.
class Flow {
public:
    // Before an item `width` pixels wide.
    void item(float width) { row_.next(width); }
    // The width is measured before drawing because the row must decide on a line break first.
    // Without a colour the text takes the current ImGui text colour, so a pushed style still
    // applies.
    void text(const std::string& t, std::optional<ImU32> colour = std::nullopt) {
        item(ImGui::CalcTextSize(t.c_str()).x);
        if (colour)
            ui::text(t, *colour);
        else
            ImGui::TextUnformatted(t.c_str());
    }
    bool button(const char* label) {
        item(widgets::button_width(label));
        return widgets::button(label);
    }
    bool small_button(const char* label) {
        // `true` leaves out what follows "##" in a label, as the drawn button does. A small button
        // keeps its side padding, hence twice FramePadding.x: a 40 px text with 4 px padding takes
        // 48 px.
        item(ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2);
        return ImGui::SmallButton(label);
    }
    // The width of a check box or radio button: a square of frame height, the inner gap and the
    // label, e.g. 20 + 4 + 36 = 60 px. Static, so that the grid can size its column before a row's
    // Flow exists.
    static float check_width(const char* label) {
        return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(label, nullptr, true).x;
    }

private:
    // Holds the position within one run of items, so each group or table cell starts with a Flow
    // of its own.
    widgets::FlowRow row_;
};

ImU32 green() { return ui::done_colour(); }
ImU32 amber() { return ui::notice_colour(); }
ImU32 red() { return ui::alarm_colour(); }

struct Symbol {
    const char* text;
    // None: the current text colour.
    std::optional<ImU32> colour;
};
Symbol symbol(Status::Tag tag) {
    switch (tag) {
        case Status::Same: return {"✓", green()};
        case Status::New: return {"＋", std::nullopt};
        case Status::Differs: return {"≠", amber()};
        case Status::ServerOnly: return {"☁", std::nullopt};
        case Status::Invalid: return {"✗", red()};
    }
    // Reached only with a value outside the five tags.
    return {"", std::nullopt};
}

// The separator depends on whether anything has been written yet: {"a", "b"} gives "a, b", an
// empty list gives "".
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out;
}

void small_wrapped(const std::string& t) {
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    ImGui::TextWrapped("%s", t.c_str());
    ImGui::PopFont();
}

}  // namespace

// Offers a widget per defect, tested anew each frame, so a field disappears once its defect is
// gone. The point itself is not touched here; the request goes to the caller through `fix`.
void point_fix_ui(const model::MeasurementPoint& p, const std::vector<model::Floor>& floors,
                  std::optional<std::pair<std::string, PointFix>>& fix) {
    // emplace replaces an earlier request, so if several widgets report in one frame, the last one
    // counts. The grid passes the same `fix` for every point.
    auto put = [&](PointFix f) { fix.emplace(p.id, std::move(f)); };
    Flow flow;
    ImGui::PushID(p.id.c_str());
    if (razad_shared::text::char_count(p.label) > 100) {
        flow.text("Bezeichnung:");
        // InputText edits this copy and returns true on each change, so every keystroke sends the
        // whole text as a correction.
        std::string label = p.label;
        flow.item(theme::pt(160));
        ImGui::SetNextItemWidth(theme::pt(160));
        if (ImGui::InputText("##label", &label)) put({PointFix::SetLabel{label}});
    }
    for (std::size_t i = 0; i < p.measurements.size(); ++i) {
        const auto& sender = p.measurements[i].sender_id;
        // A measurement without a sender id is fine and gets no field. "12AB" gets one, "12AB34CD"
        // does not.
        if (!sender || valid_sender(*sender)) continue;
        // "##sender" and "leeren" recur for each measurement; the index keeps their ImGui ids
        // apart.
        ImGui::PushID(static_cast<int>(i));
        flow.text("Sender-ID Messung " + std::to_string(i + 1) + ":");
        std::string typed = *sender;
        flow.item(theme::pt(90));
        ImGui::SetNextItemWidth(theme::pt(90));
        if (ImGui::InputTextWithHint("##sender", "8 Hex-Zeichen", &typed)) put({PointFix::SetSender{typed, i}});
        if (flow.small_button("leeren")) put({PointFix::ClearSender{i}});
        ImGui::PopID();
    }
    // A point on no floor does not count as gone. With an empty floor list any floor id does; then
    // no floor buttons appear and "automatisch" is the way out.
    const bool floor_gone = p.floor_id && std::none_of(floors.begin(), floors.end(),
                                                       [&](const model::Floor& f) { return f.id == *p.floor_id; });
    if (floor_gone) {
        flow.text("Etage:");
        for (std::size_t i = 0; i < floors.size(); ++i) {
            // Ids by position let two floors with the same name work as separate buttons; the
            // offset keeps them clear of the measurement indices used above.
            ImGui::PushID(static_cast<int>(1000 + i));
            if (flow.small_button(floors[i].name.c_str())) put({PointFix::SetFloor{floors[i].id}});
            ImGui::PopID();
        }
    }
    // The request carries its own copy of the floors. Sender ids are not corrected by it, so a
    // wrong one still needs its field or "leeren".
    if (flow.small_button("automatisch")) put({PointFix::AutoFix{floors}});
    widgets::hover_text("In den Plan holen, Texte kürzen, Etage setzen");
    ImGui::PopID();
}

// One pass counts all rows and picks those to show. With 7 equal, 2 differing and 1 invalid row
// the counts add up to 10, while the filter leaves 3 rows and the label reads "Noch 1 ungültig".
IntegrationView Integration::view() const {
    IntegrationView v;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // The tag serves as the index, so a new Status::Tag needs a larger `counts` array.
        ++v.counts[r.status.tag];
        // An invalid row set to "lokal" or "Server" stays open; a repair or "verwerfen" releases
        // it.
        if (r.status.tag == Status::Invalid && r.choice != Choice::Discard) ++v.open_invalid;
        // Must come after the counting, or hidden rows would be missing from the totals.
        if (only_differences && r.status.tag == Status::Same) continue;
        // "Server" only where the server has the element.
        const bool on_server = r.status.tag == Status::Same || r.status.tag == Status::Differs ||
                               r.status.tag == Status::ServerOnly ||
                               (r.status.tag == Status::Invalid && server_has(r.kind, r.id));
        // `i` is the position in `rows`, not in the filtered list, so the dialog can write a
        // choice back to the right row. An invalid row was not compared, which is why its server
        // side is looked up by kind and id.
        v.rows.push_back({i, r.status.tag != Status::ServerOnly, on_server, true});
    }
    v.main_label = v.open_invalid > 0 ? "Noch " + std::to_string(v.open_invalid) + " ungültig"
                                      : std::string("Übernehmen und hochladen");
    // Uploading waits for the server's answer, but `error` does not block it: once `loading` is
    // false, the local check is enough.
    v.main_enabled = v.open_invalid == 0 && !loading;
    // Counts discarded invalid rows too, so the repair stays on offer for them.
    v.fix_all = v.counts[Status::Invalid] > 0;
    v.keep_server = server.has_value();
    return v;
}

std::optional<IntegrationAction> Integration::ui() {
    // A copy, because the repairs change `local` while they and the point editor still read the
    // floors.
    const std::vector<model::Floor> floors = local.floors;
    bool open = true;
    std::optional<IntegrationAction> result;

    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // The larger of a share of the screen and a minimum, and only while ImGui has no stored size,
    // so the user's resizing is kept.
    ImGui::SetNextWindowSize({std::max(0.75f * screen.x, theme::pt(640)), std::max(0.8f * screen.y, theme::pt(480))},
                             ImGuiCond_FirstUseEver);
    // ImGui takes the window's identity from the part after "###", so size and position do not
    // depend on the project's name.
    const std::string title = "Daten übernehmen: " + local.name + "###integration";
    if (ImGui::Begin(title.c_str(), &open)) {
        const IntegrationView v = view();
        small_wrapped(reason);
        small_wrapped("Prüfen, korrigieren, dann übernehmen. Erst dann wird hochgeladen; der Server legt beim Ersetzen "
                      "von Plänen eine Version an, nichts geht verloren.");
        if (loading) {
            widgets::spinner();
            ImGui::SameLine();
            ImGui::TextUnformatted("Server-Stand wird geladen …");
        }
        if (error) {
            ImGui::PushStyleColor(ImGuiCol_Text, amber());
            ImGui::TextWrapped("Server-Stand nicht verfügbar (%s); nur lokale Prüfung.", error->c_str());
            ImGui::PopStyleColor();
        }

        Flow counts;
        counts.text("✓ " + razad_shared::text::counted(v.counts[Status::Same], "passt", "passen"), green());
        counts.text("＋ " + std::to_string(v.counts[Status::New]) + " neu");
        counts.text("≠ " + std::to_string(v.counts[Status::Differs]) + " verschieden", amber());
        counts.text("☁ " + std::to_string(v.counts[Status::ServerOnly]) + " nur auf dem Server");
        counts.text("✗ " + std::to_string(v.counts[Status::Invalid]) + " ungültig", red());

        Flow actions;
        ImGui::BeginDisabled(!v.main_enabled);
        // The merge runs only on the click and takes the choices as they stand at that moment.
        if (actions.button(v.main_label.c_str())) result = IntegrationAction{IntegrationAction::Upload{merge_for_upload()}};
        ImGui::EndDisabled();
        if (v.fix_all) {
            // Changes `rows` at once, so `v.rows` may no longer fit them; below this, only
            // `v.keep_server` is still read from `v`.
            if (actions.button("Ungültige automatisch korrigieren")) fix_all(floors);
            widgets::hover_text("Punkte in den Plan holen, zu lange Texte kürzen, unbekannte Etage auf die erste Etage. "
                                "Ungültige Sender-IDs bleiben zum Nachtragen.");
        }
        if (v.keep_server) {
            if (actions.button("Server-Stand behalten")) result = IntegrationAction{IntegrationAction::KeepServer{}};
            widgets::hover_text("Lokale Änderungen dieses Projekts verwerfen");
        }
        if (actions.button("Später")) result = IntegrationAction{IntegrationAction::Later{}};
        widgets::hover_text("Bleibt lokal, bis es übernommen wird");
        actions.item(actions.check_width("Nur Abweichungen zeigen"));
        ImGui::Checkbox("Nur Abweichungen zeigen", &only_differences);
        ImGui::Separator();

        // Collected while drawing and applied after the grid: applying it inside the loop would
        // rebuild `rows` while `r` still refers into them.
        std::optional<std::pair<std::string, PointFix>> fix;
        // Size 0 fills the rest of the window, so the rows scroll and the buttons above stay in
        // view. EndChild is due even when this returns false, unlike EndTable.
        if (ImGui::BeginChild("rows", {0, 0})) {
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, theme::pt(ImVec2{5, 2}));
            if (ImGui::BeginTable("grid", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
                // The symbol and the choices keep their width; element and note share the rest.
                const float choices = Flow::check_width("lokal") + Flow::check_width("Server") +
                                     Flow::check_width("verwerfen") + 3 * ImGui::GetStyle().ItemSpacing.x;
                ImGui::TableSetupColumn("Stand", ImGuiTableColumnFlags_WidthFixed);
                ImGui::TableSetupColumn("Element", ImGuiTableColumnFlags_WidthStretch, 2);
                ImGui::TableSetupColumn("Hinweis / Korrektur", ImGuiTableColumnFlags_WidthStretch, 3);
                // Wide enough for all three choices side by side; a radio button is as wide as a
                // check box with the same label.
                ImGui::TableSetupColumn("Übernehmen", ImGuiTableColumnFlags_WidthFixed, choices);
                ImGui::TableHeadersRow();
                // The rows as they are now: a repair in this frame already shows in the grid, while
                // the counts and buttons above follow in the next frame.
                for (const IntegrationView::RowView& rv : view().rows) {
                    Row& r = rows[rv.index];
                    // The choices have the same labels in each row. The index in `rows` keeps
                    // their ids apart and does not shift when the filter is switched.
                    ImGui::PushID(static_cast<int>(rv.index));
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    Symbol s = symbol(r.status.tag);
                    if (s.colour)
                        ui::text(s.text, *s.colour);
                    else
                        ImGui::TextUnformatted(s.text);
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted((std::string(kind_name(r.kind)) + " · " + r.label).c_str());
                    ImGui::TableNextColumn();
                    switch (r.status.tag) {
                        case Status::Same: break;
                        case Status::New: ImGui::TextUnformatted("nur lokal, wird angelegt"); break;
                        case Status::Differs: ImGui::TextUnformatted("lokal und Server verschieden"); break;
                        case Status::ServerOnly: ImGui::TextUnformatted("auf dem Server dazugekommen"); break;
                        case Status::Invalid: {
                            ImGui::PushStyleColor(ImGuiCol_Text, red());
                            ImGui::TextWrapped("%s", joined(r.status.issues).c_str());
                            ImGui::PopStyleColor();
                            // Walls and zones have no editor of their own; "Ungültige automatisch
                            // korrigieren" or "verwerfen" deals with them.
                            if (r.kind != Kind::Point) break;
                            auto p = std::find_if(local.points.begin(), local.points.end(),
                                                  [&](const model::MeasurementPoint& q) { return q.id == r.id; });
                            if (p != local.points.end()) point_fix_ui(*p, floors, fix);
                            break;
                        }
                    }
                    ImGui::TableNextColumn();
                    Flow radios;
                    auto radio = [&](const char* label, Choice value) {
                        radios.item(radios.check_width(label));
                        // Writes straight into the state without a new comparison; the upload
                        // button's label and lock follow in the next frame.
                        if (ImGui::RadioButton(label, r.choice == value)) r.choice = value;
                    };
                    if (rv.local) radio("lokal", Choice::Local);
                    if (rv.server) radio("Server", Choice::Server);
                    radio("verwerfen", Choice::Discard);
                    ImGui::PopID();
                }
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
        }
        ImGui::EndChild();
        if (fix) apply_fix(fix->first, fix->second);
    }
    // Must be called even when Begin returned false for a collapsed window.
    ImGui::End();
    // Closing the window counts as "Später" and takes precedence over a button pressed in the same
    // frame.
    if (!open) return IntegrationAction{IntegrationAction::Later{}};
    return result;
}

}  // namespace veriroz_razad::integration
