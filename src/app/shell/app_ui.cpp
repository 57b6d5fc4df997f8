#include "app/shell/app_ui.h"

#include "basis/theme.h"

namespace veriroz_razad::app::ui {

namespace theme = razad_basis::theme;

namespace {

ImU32 by_theme(ImU32 dark, ImU32 light) { return theme::visuals().dark_mode ? dark : light; }

}  // namespace

ImU32 notice_colour() { return by_theme(IM_COL32(251, 191, 36, 255), IM_COL32(180, 83, 9, 255)); }
ImU32 done_colour() { return by_theme(IM_COL32(52, 211, 153, 255), IM_COL32(4, 120, 87, 255)); }
ImU32 alarm_colour() { return by_theme(IM_COL32(251, 113, 133, 255), IM_COL32(190, 18, 60, 255)); }
ImU32 weak_colour() { return theme::visuals().weak_text_colour(); }
ImU32 strong_colour() { return theme::visuals().active.fg_stroke.colour; }

void text(std::string_view t, ImU32 colour, float size, bool bold) {
    if (size <= 0 && !bold) {  // a plain text item, aligned with the row like any other
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextUnformatted(t.data(), t.data() + t.size());
        ImGui::PopStyleColor();
        return;
    }
    ImFont* font = size > 0 ? theme::font(theme::Family::Proportional, size) : ImGui::GetFont();
    float px = size > 0 ? theme::pt(size) : ImGui::GetFontSize();
    ImVec2 extent = font->CalcTextSizeA(px, FLT_MAX, 0, t.data(), t.data() + t.size());
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddText(font, px, at, colour, t.data(), t.data() + t.size());
    if (bold) painter->AddText(font, px, {at.x + px / 24, at.y}, colour, t.data(), t.data() + t.size());
    ImGui::Dummy({extent.x + (bold ? px / 24 : 0), extent.y});
}

void small_weak(std::string_view t) {
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    text(t, weak_colour());
    ImGui::PopFont();
}

void centred(std::string_view t, ImU32 colour, float size, bool bold) {
    float px = size > 0 ? theme::pt(size) : ImGui::GetFontSize();
    ImFont* font = size > 0 ? theme::font(theme::Family::Proportional, size) : ImGui::GetFont();
    float width = font->CalcTextSizeA(px, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
    float avail = ImGui::GetContentRegionAvail().x;
    if (width < avail) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) / 2);
    text(t, colour, size, bold);
}

void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + theme::pt(points)); }

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding, bool scroll) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
    if (scroll) flags &= ~ImGuiWindowFlags_NoScrollbar & ~ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin(id, nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

void end_panel() { ImGui::End(); }

}  // namespace veriroz_razad::app::ui
