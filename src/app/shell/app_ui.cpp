/*
 * Wraps theme, widget and ImGui calls into the shell's colours, text styles and panels. The text
 * helpers draw at the current cursor of the open window. Whatever a helper pushes on ImGui's font
 * and style stacks it pops again before it returns. begin_panel leaves its window open, and the
 * items that follow go into it until end_panel.
 */
#include "app/shell/app_ui.h"

#include "basis/theme.h"
#include "basis/widgets.h"

namespace veriroz_razad::app::ui {

namespace theme = razad_basis::theme;

ImU32 notice_colour() { return theme::notice_colour(); }
ImU32 done_colour() { return theme::done_colour(); }
ImU32 alarm_colour() { return theme::alarm_colour(); }
ImU32 weak_colour() { return theme::visuals().weak_text_colour(); }
ImU32 strong_colour() { return theme::visuals().active.fg_stroke.colour; }

void text(std::string_view t, ImU32 colour, float size, bool bold) { razad_basis::widgets::text(t, colour, size, bold); }

void small_weak(std::string_view t) { razad_basis::widgets::small_text(t, weak_colour()); }

void small_weak_wrapped(const char* t) {
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ImGui::PushStyleColor(ImGuiCol_Text, weak_colour());
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    ImGui::TextWrapped("%s", t);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void centred(std::string_view t, ImU32 colour, float size, bool bold) {
    float px = size > 0 ? theme::pt(size) : ImGui::GetFontSize();
    ImFont* font = size > 0 ? theme::font(theme::Family::Proportional, size) : ImGui::GetFont();
    float width = font->CalcTextSizeA(px, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
    float avail = ImGui::GetContentRegionAvail().x;
    // Text wider than the space starts at the cursor. With 300 pixels available and 100 of text,
    // the cursor moves right by 100.
    if (width < avail) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) / 2);
    text(t, colour, size, bold);
}

void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + theme::pt(points)); }

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding, bool scroll) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    // Begin reads these values, so they are pushed before it and popped right after it; otherwise
    // windows opened inside the panel would inherit them.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
    // NoDecoration includes NoScrollbar, so a scrolling panel has to take that flag out again.
    if (scroll) flags &= ~ImGuiWindowFlags_NoScrollbar & ~ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin(id, nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

// ImGui needs End after every Begin, whatever Begin returned.
void end_panel() { ImGui::End(); }

}  // namespace veriroz_razad::app::ui
