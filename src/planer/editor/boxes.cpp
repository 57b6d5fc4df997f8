// The three view-option boxes in the corners of the canvas: "Funk", "Tastenkürzel" and
// "Linien U → M". Each shows its title until the pointer touches it and closes 3 s after it left.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <imgui_internal.h>

#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/canvas/bubbles.h"
#include "planer/editor/lib.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using razad_basis::settings::Settings;
using theme::pt;
using namespace std::chrono_literals;

namespace {

constexpr ImU32 kTitle = IM_COL32(200, 200, 200, 255);

struct LineMode {
    std::uint8_t value;
    const char* button;
    const char* setting;
    const char* hover;
};
// The rows stand in the order the buttons are drawn, not in the order of the values: "Aus" comes
// first with 2. The array size must match the rows, since a spare row would have a null button
// text.
constexpr std::array<LineMode, 7> kLineModes{{
    {2, "Aus", "none", "Keine Linien"},
    {3, "Kurz", "short", "Kurzer Ansatz in Richtung Ursprung; volle Linie zur Auswahl, unter der Maus und zum aktiven Ursprung"},
    {1, "Alle", "all", "Alle Linien; bei einer Auswahl werden die übrigen blass"},
    {0, "Auswahl", "selection", "Nur Linien zum gewählten Punkt bzw. Ursprung"},
    {4, "Kette", "chain", "Kürzeste Verbindungen Bubble zu Bubble bis zum Ursprung (kein Funkweg!)"},
    {5, "Bündel", "bundle", "Gemeinsamer Stamm je Ursprung, der sich zu den Punkten verzweigt"},
    {6, "Baum", "tree",
     "Baum: vom Ursprung aus teilen sich die Äste nach Richtung immer wieder in zwei, dicker je mehr Punkte (kein "
     "Funkweg!)"},
}};

// One settings key changed and saved at once.
template <class F>
void store(F change) {
    Settings::update(change);
}

}  // namespace

std::string FloorPlanEditor::corner_box_name(int number) { return "plan_box##" + std::to_string(number); }

// Draws box k and runs content inside it while it is open. Whether it is open is settled before
// Begin, from the rectangle the window had in the frame before and the time kept in
// corner_seen[k]. k also picks the window name and the corner, so two boxes must not share it.
void FloorPlanEditor::corner_box(int k, const char* title, ImRect r, const std::function<void()>& content) {
    const std::string name = corner_box_name(k);
    const char* id = name.c_str();
    ImGuiWindow* known = ImGui::FindWindowByName(id);
    const ImGuiIO& io = ImGui::GetIO();
    // known is null until the box has been drawn once, and WasActive rules out the stale rectangle
    // of a box that was not drawn in the last frame.
    if (known && known->WasActive && ImGui::IsMousePosValid()) {
        ImRect grown = known->Rect();
        // The margin is 4 raw pixels, not scaled by pt: a box spanning x 100 to 200 reacts from 96
        // to 204. Each frame with the pointer inside renews the time, so the 3 s count from the
        // last touch.
        grown.Expand(4);
        if (io.MousePos.x >= grown.Min.x && io.MousePos.x <= grown.Max.x && io.MousePos.y >= grown.Min.y &&
            io.MousePos.y <= grown.Max.y)
            corner_seen[static_cast<std::size_t>(k)] = now();
    }
    const auto& seen = corner_seen[static_cast<std::size_t>(k)];
    const bool open = seen && now() - *seen < 3s;
    // Closing needs a frame once the time is up, and a pointer at rest may cause none. Last
    // touched 1 s ago, the box asks for a repaint in 2 s.
    if (open)
        widgets::request_repaint(std::chrono::duration<double>(3s - (now() - *seen)).count());

    // pivot is the fraction of the window that lies at pos, so a box grows away from its corner as
    // it opens. With r.Max at (1000, 800) and pt(10) = 10, a 300 by 200 box with pivot {1, 1}
    // covers x 690 to 990 and y 590 to 790.
    ImVec2 pos, pivot;
    switch (k) {
    case 0:
        pos = {r.Min.x + pt(10), r.Min.y + pt(10)}, pivot = {0, 0};
        break;
    case 3:
        pos = {r.Min.x + pt(10), r.Max.y - pt(10)}, pivot = {0, 1};
        break;
    default:
        pos = {r.Max.x - pt(10), r.Max.y - pt(10)}, pivot = {1, 1};
        break;
    }
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
    // Begin takes padding, rounding, border and background from the style, so they are pushed
    // before it and popped right after. The pop count must equal the style variables pushed here;
    // the content gets its own spacing further down.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pt(10), pt(8)});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, pt(8));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {pt(4), pt(4)});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 185));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
    // The dark look whatever the program's theme is, with the green selection colour.
    theme::DarkPalette dark(IM_COL32(16, 185, 129, 255));
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float cell = pt(10);
        const ImVec2 c{at.x + cell / 2, at.y + ImGui::GetTextLineHeight() / 2};
        ImDrawList* painter = ImGui::GetWindowDrawList();
        if (open)
            painter->AddTriangleFilled({c.x - pt(4), c.y - pt(2.5f)}, {c.x + pt(4), c.y - pt(2.5f)}, {c.x, c.y + pt(3.5f)},
                                       kTitle);
        else
            painter->AddTriangleFilled({c.x - pt(2.5f), c.y - pt(4)}, {c.x + pt(3.5f), c.y}, {c.x - pt(2.5f), c.y + pt(4)},
                                       kTitle);
        ImGui::Dummy({cell, ImGui::GetTextLineHeight()});
        ImGui::SameLine();
        widgets::small_text(title, kTitle);
        widgets::hover_text("Öffnet bei Mausberührung, klappt 3 s danach wieder ein");
    }
    {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {pt(4), pt(4)});
        if (open) content();
        ImGui::PopStyleVar();
    }
    ImGui::End();
}

void FloorPlanEditor::overlays(ImRect r) {
    corner_box(0, "Funk", r, [&] {
        ImGui::Dummy({pt(260), 0});
        struct Level {
            const char* label;
            std::optional<model::RepeaterLevel> level;
            const char* setting;
        };
        const Level levels[] = {{"Bestes", std::nullopt, "best"},
                                {"Original (O)", model::RepeaterLevel::Original, "original"},
                                {"Level 1 (L1)", model::RepeaterLevel::Level1, "level1"},
                                {"Level 2 (L2)", model::RepeaterLevel::Level2, "level2"}};
        // unmeasured_only acts as a further choice in this group: while it is set no level shows
        // as picked, and picking a level clears it. Of the two, only the level is saved here.
        for (const Level& l : levels)
            if (ImGui::RadioButton(l.label, !unmeasured_only && shown_level == l.level)) {
                unmeasured_only = false;
                shown_level = l.level;
                store([&](Settings& s) { s.plan_level = l.setting; });
            }
        std::size_t empty = 0;
        for (const model::MeasurementPoint& p : points) {
            if (p.kind != model::PointKind::Measurement || !on_current(p.floor_id)) continue;
            // The conditional is evaluated before +=, adding 1 for an empty point. Without single
            // measurements best_rssi_dbm decides, so a point with just that value adds 0;
            // otherwise the point counts when values_at(std::nullopt) returns nothing.
            empty += p.measurements.empty() ? !p.best_rssi_dbm.has_value() : p.values_at(std::nullopt).empty();
        }
        if (ImGui::RadioButton(("Leer (" + std::to_string(empty) + ")").c_str(), unmeasured_only))
            unmeasured_only = true;
        widgets::hover_text("Nur Messpunkte ohne Messwert auf dieser Etage zeigen");
        ImGui::Separator();
        // The coverage-analysis options in a thin frame.
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The frame's size is known only once the section is laid out, yet it must lie beneath it:
        // the section goes to channel 1, the frame later to channel 0, and the merge puts 0 first.
        // ImDrawList cannot nest splits, so experimental_section must not split this list itself.
        dl->ChannelsSplit(2);
        dl->ChannelsSetCurrent(1);
        const ImVec2 start = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos({start.x + pt(6), start.y + pt(6)});
        ImGui::BeginGroup();
        experimental_section(IM_COL32(249, 80, 42, 255));
        ImGui::EndGroup();
        const ImVec2 end{ImGui::GetItemRectMax().x + pt(6), ImGui::GetItemRectMax().y + pt(6)};
        dl->ChannelsSetCurrent(0);
        dl->AddRect(start, {std::max(end.x, start.x + pt(260)), end.y}, theme::premultiplied(174, 56, 29, 179),
                    ImGui::GetStyle().FrameRounding);
        dl->ChannelsMerge();
        // The cursor goes to the frame's lower edge, and the empty Dummy makes that position count
        // towards the size of the box.
        ImGui::SetCursorScreenPos({start.x, end.y});
        ImGui::Dummy({0, 0});
    });
    corner_box(3, "Tastenkürzel", r, [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(5), pt(1)});
        if (ImGui::BeginTable("shortcuts", 2, ImGuiTableFlags_SizingFixedFit)) {
            auto row = [](std::string_view key, std::string_view meaning) {
                ImGui::TableNextColumn();
                widgets::text(key, IM_COL32_WHITE, 0, true);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(meaning.data(), meaning.data() + meaning.size());
            };
            // These rows follow the current key bindings, while the ones below are fixed text. The
            // cast needs the KeyAction values to run from 0 in the order of keys.
            for (std::size_t i = 0; i < kKeyActions; ++i)
                row(key_name(keys[i]), key_action_label(static_cast<KeyAction>(i)));
            row("Strg+Klick", "zur Auswahl hinzufügen");
            row("Entf", "Markierte löschen");
            row("Strg+Z / Strg+Y", "Zurück / Vor");
            row("Strg+S", "Speichern");
            row("Leertaste + Ziehen", "Schwenken");
            row("Mausrad", "Zoomen");
            row("Shift beim Zeichnen", "Wand waagrecht / senkrecht");
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
    });
    corner_box(2, "Linien U → M", r, [&] {
        float row = 0;
        const float limit = pt(300);
        for (const LineMode& m : kLineModes) {
            const float w = ImGui::CalcTextSize(m.button).x;
            // row is the width used in the current line, gaps included; pt(4) equals the spacing
            // corner_box pushes around the content. With pt(300) = 300, pt(4) = 4 and buttons 100
            // wide, row reaches 104, then 208; the third would end at 308 and starts a new line.
            if (row > 0 && row + w <= limit) ImGui::SameLine();
            else row = 0;
            row += w + pt(4);
            if (ImGui::Selectable(m.button, line_mode == m.value, 0, {w, 0}) && line_mode != m.value) {
                line_mode = m.value;
                store([&](Settings& s) { s.origin_lines = m.setting; });
            }
            widgets::hover_text(m.hover);
        }
        ImGui::Checkbox("Wände", &show_walls);
        ImGui::Checkbox("Punkte", &show_points);
        ImGui::Checkbox("Beschriftung", &show_labels);
        ImGui::Checkbox("Kontrast (Plan schwarz-weiss)", &mono_plan);
        widgets::hover_text("Plan ohne Farben: farbige Flächen, Linien und Schrift werden fast weiss, schwarze und "
                            "graue Striche bleiben. Wände und Messwerte heben sich so besser ab.");
        ImGui::SetNextItemWidth(pt(160));
        float percent = std::round(marker_scale * 100);
        // A slider accepts typed values outside its range, so the result is clamped. It is also
        // snapped to 5 % steps: 87 / 5 rounds to 17, giving 85 % or 0.85.
        if (ImGui::SliderFloat("Punktgrösse", &percent, 30, 300, "%.0f %%"))
            marker_scale = std::clamp(std::round(percent / 5) * 5 / 100, 0.3f, 3.0f);
        // Saves once when the slider is let go, not in every frame of a drag. The test refers to
        // the last item, so it must directly follow the slider.
        if (ImGui::IsItemDeactivatedAfterEdit())
            store([&](Settings& s) { s.plan_point_size = marker_scale; });
        ImGui::SetNextItemWidth(pt(160));
        if (ImGui::SliderFloat("Strichstärke", &line_width, 1, 10, "%.1f"))
            line_width = std::clamp(std::round(line_width * 2) / 2, 1.0f, 10.0f);
        if (ImGui::IsItemDeactivatedAfterEdit())
            store([&](Settings& s) { s.origin_line_width = line_width; });
    });
}

}  // namespace razad_planer
