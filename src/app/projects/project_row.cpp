/*
 * Turns one project into a painted, clickable list row. row_info condenses the project and the
 * session into a RowInfo; availability, bar colours and hover texts are derived from that record
 * alone, and project_row paints the card and maps a click to a RowAction. Colours and clicks rest
 * on the same two availability functions, so a bar dimmed to 0.35 never triggers an action.
 */
#include "app/projects/project_row.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "app/shell/app_ui.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::project_row {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;
using theme::Rgba;

namespace {

constexpr Rgba kGreen{16, 185, 129, 255};
constexpr Rgba kRose{251, 113, 133, 255};
constexpr Rgba kGrey{110, 110, 110, 255};
constexpr Rgba kBlue{59, 130, 246, 255};

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

}  // namespace

RowInfo row_info(const razad_shared::model::Project& project, bool has_copy, const std::string* user_id, bool selected,
                 float pulse, bool online, bool technician, std::optional<std::size_t> points) {
    RowInfo info;
    info.name = project.name;
    // An explicit `points` of 0 is shown as 0; the project's own list counts only when no number
    // was given.
    info.subtitle = (project.customer_name.empty() ? std::string("–") : project.customer_name) + " · " +
                    razad_shared::text::counted(points.value_or(project.points.size()), "Punkt", "Punkte");
    // Without a session any lock counts as someone else's. A missing holder name becomes "?",
    // because the mere presence of lock_holder blocks both bars.
    if (project.locked_by && (!user_id || *project.locked_by != *user_id) && !has_copy)
        info.lock_holder = project.locked_by_name.value_or("?");
    for (const auto& live : project.live_users)
        if (!user_id || live.user_id != *user_id) info.live_names.push_back(live.name);
    info.pulse = pulse;
    info.selected = selected;
    info.has_copy = has_copy;
    info.online = online;
    info.technician = technician;
    return info;
}

bool live_available(const RowInfo& info) { return info.online && !info.has_copy && !info.lock_holder; }

// With a copy the bar means check-in, which needs a connection and a technician. Without one it
// means check-out, which needs all that live editing needs, plus a technician and no other live
// user: with one colleague live, "Live" is available and "Offline" is not.
bool offline_available(const RowInfo& info) {
    if (info.has_copy) return info.online && info.technician;
    return live_available(info) && info.technician && info.live_names.empty();
}

Rgba live_colour(const RowInfo& info) {
    if (!live_available(info)) return theme::scaled(kGrey, 0.35f);
    return theme::scaled(info.live_names.empty() ? kGreen : kRose, info.pulse);
}

// Blue tells that a copy is here, not that check-in is possible: without a connection the bar
// stays blue, yet a click does nothing.
Rgba offline_colour(const RowInfo& info) {
    if (info.has_copy) return kBlue;
    return theme::scaled(kGrey, offline_available(info) ? 0.7f : 0.35f);
}

BarTexts bar_texts(const RowInfo& info) {
    if (info.lock_holder) {
        std::string locked = "Gesperrt: offline bei " + *info.lock_holder;
        return {locked, locked};
    }
    if (info.has_copy)
        return {"Hier offline ausgecheckt: zuerst einchecken (blauer Balken)",
                "Einchecken: Änderungen hochladen und für alle freigeben"};
    const std::string check_out = info.technician ? "Offline: auf dieses Gerät laden und für andere sperren"
                                                  : "Offline nur für Prüfer";
    // While others are live this text replaces the check-out hint, since their session is what
    // blocks the check-out.
    const std::string live_busy =
        info.live_names.empty() ? std::string() : "Live-Sitzung aktiv (" + joined(info.live_names) + "): Offline erst danach";
    if (info.online) {
        if (!info.live_names.empty()) return {"Live-Sitzung beitreten (" + joined(info.live_names) + ")", live_busy};
        return {"Live öffnen: Änderungen gehen sofort an alle", check_out};
    }
    return {"Ohne Verbindung kein Live", info.live_names.empty() ? check_out : live_busy};
}

BarState bar(ImDrawList* painter, const Box& row, const Box& rect, std::string_view label, ImU32 colour) {
    // Both labels recur in each row, so the row's top edge goes into the id to tell one row's bars
    // from the next.
    ImGui::PushID(static_cast<int>(row.min.y));
    const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
    ImGui::PopID();
    const ImRect bb(rect.min, rect.max);
    BarState state;
    if (ImGui::ItemAdd(bb, id)) {
        bool held = false;
        state.clicked = ImGui::ButtonBehavior(bb, id, &state.hovered, &held);
    }
    painter->AddRectFilled(rect.min, rect.max, colour, pt(4));
    ImFont* font = theme::font(theme::Family::Proportional, 10.5f);
    const float px = pt(10.5f);
    const ImVec2 extent = font->CalcTextSizeA(px, FLT_MAX, 0, label.data(), label.data() + label.size());
    const ImVec2 at{(rect.min.x + rect.max.x - extent.x) / 2, (rect.min.y + rect.max.y - extent.y) / 2};
    painter->AddText(font, px, at, IM_COL32_WHITE, label.data(), label.data() + label.size());
    if (state.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return state;
}

RowAction project_row(ImDrawList* painter, const RowInfo& info) {
    const theme::Visuals& v = theme::visuals();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const Box r{at, {at.x + width, at.y + pt(44)}};
    const ImRect row_bb(r.min, r.max);
    // The space is claimed before the visibility test: rows scrolled out of view must still move
    // the cursor on, or the list would lose height and its scroll range.
    ImGui::ItemSize(row_bb);
    if (!ImGui::IsRectVisible(r.min, r.max)) return RowAction::Nothing;

    // Tested by geometry, because the row's own button is registered only after the fill is
    // painted. The card therefore stays lit while the pointer is on one of its bars.
    const bool pointer_over = ImGui::IsMouseHoveringRect(r.min, r.max) && ImGui::IsWindowHovered();
    const ImU32 fill = info.selected  ? theme::fade(v.selection_fill, 0.35f)
                       : pointer_over ? v.hovered.bg_fill
                                      : v.inactive.bg_fill;
    painter->AddRectFilled(r.min, r.max, fill, pt(6));
    painter->AddRect(r.min, r.max, v.noninteractive.bg_stroke.colour, pt(6), 0, pt(1));

    // The 84 points are the left inset of 10, the 70 from the bars' left edge to the row's right
    // edge, and a gap of 4. A row 300 points wide leaves 216 for text, which ends at 226, before
    // the bars at 230.
    const float text_w = std::max(r.max.x - r.min.x - pt(84), pt(20));
    const std::string name = widgets::shorten(info.name, 14, text_w);
    const std::string subtitle = widgets::shorten(info.subtitle, 11.5f, text_w);
    painter->AddText(theme::font(theme::Family::Proportional, 14), pt(14), {r.min.x + pt(10), r.min.y + pt(6)},
                     app::ui::strong_colour(), name.c_str());
    painter->AddText(theme::font(theme::Family::Proportional, 11.5f), pt(11.5f), {r.min.x + pt(10), r.min.y + pt(25)},
                     app::ui::weak_colour(), subtitle.c_str());

    // The bars lie over the row: they are registered first, so that the row does not take the
    // pointer from them.
    const float left = r.max.x - pt(70), right = r.max.x - pt(6);
    const BarState live = bar(painter, r, {{left, r.min.y + pt(5)}, {right, r.min.y + pt(21)}}, "Live",
                              theme::straight(live_colour(info)));
    if (live.hovered) widgets::hover_text(bar_texts(info).live);
    const BarState offline = bar(painter, r, {{left, r.min.y + pt(23)}, {right, r.min.y + pt(39)}}, "Offline",
                                 theme::straight(offline_colour(info)));
    if (offline.hovered) widgets::hover_text(bar_texts(info).offline);
    // The text is the same for each row, so the ids differ only through the caller's id stack,
    // which must hold something unique per row.
    const ImGuiID row_id = ImGui::GetID("##row");
    bool row_hovered = false, row_clicked = false;
    if (ImGui::ItemAdd(row_bb, row_id)) {
        bool held = false;
        row_clicked = ImGui::ButtonBehavior(row_bb, row_id, &row_hovered, &held);
    }
    if (row_hovered) widgets::hover_text(info.name);

    // A click on an unavailable bar ends as Nothing, not as Select, since the bar has already
    // taken the pointer from the row.
    if (live.clicked && live_available(info)) return RowAction::Open;
    if (offline.clicked && offline_available(info)) return RowAction::Offline;
    if (row_clicked) return RowAction::Select;
    return RowAction::Nothing;
}

}  // namespace veriroz_razad::project_row
