// The "Grundriss" screen: the side panel, the central panel with the canvas, the bars and boxes
// laid over it and the floating windows, the drop zone, the page-import dialog and the question
// before a floor with content is deleted.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "basis/pdf_page.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/sync/live.h"
#include "planer/walls/wallfind.h"
#include "platform/file_drag.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace image = razad_basis::image;
using razad_basis::settings::Settings;
using theme::pt;

namespace {

// The import dialog's confirm button takes its hover and pressed shades from this blue, and each
// import card gets it as an argument.
constexpr ImU32 kAccent = IM_COL32(37, 99, 235, 255);

// A floating box over the canvas: not movable, re-placed every frame with its pivot at `pos`.
bool begin_box(const char* id, ImVec2 pos, ImVec2 pivot, ImU32 fill, ImVec2 padding, float width,
               float rounding = 0, bool inputs = true) {
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
    // Equal lower and upper limits fix the width, while the open height range lets the auto-resize
    // flag fit the box to its content.
    ImGui::SetNextWindowSizeConstraints({width, 0}, {width, FLT_MAX});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // The style's own minimum window size could otherwise keep a low or narrow box larger than its
    // content.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoFocusOnAppearing;
    if (!inputs) flags |= ImGuiWindowFlags_NoInputs;
    bool shown = ImGui::Begin(id, nullptr, flags);
    // Begin() has read the colour and the four variables by now, so they are popped at once and do
    // not reach the box's content.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
    // As with Begin(), the caller has to call End() whatever is returned here.
    return shown;
}

// The picture of an image file: fitted into 1200 × 1200, smaller pictures enlarged.
image::RgbaImage import_thumbnail(const image::RgbaImage& img) {
    // The smaller of the two ratios makes both sides fit: 2400 × 800 gives min(0.5, 1.5) = 0.5 and
    // so 1200 × 400, and 300 × 200 gives min(4, 6) = 4 and so 1200 × 800.
    const double f = std::min(1200.0 / img.width, 1200.0 / img.height);
    const auto w = static_cast<std::uint32_t>(std::max(1.0, std::round(img.width * f)));
    // The lower limit of 1 matters for very long strips: 5000 × 1 has the factor 0.24, and its
    // height would round to 0.
    const auto h = static_cast<std::uint32_t>(std::max(1.0, std::round(img.height * f)));
    return image::resize(img, w, h);
}

// The side panel's left edge (its top and height) with the grip; the panel's width after this
// frame's drag of it.
float side_edge(ImVec2 top, float height, float width) {
    // The edge takes the pointer in an area of its own over the side panel and the canvas: the
    // toolkit lets only the topmost area under the pointer be hovered, and both panels are areas.
    ImGui::SetCursorScreenPos({top.x - pt(4), top.y});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    // The height is kept at 1 or more because a child size of 0 means "the rest of the room" to
    // the toolkit, and an invisible button must not have a side of 0.
    ImGui::BeginChild("##side_edge", {pt(8), std::max(height, 1.0f)}, false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::InvisibleButton("##side_grip", {pt(8), std::max(height, 1.0f)});
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // The panel lies to the right of the edge, so a pull to the left widens it: at width 300 a
    // movement of -12 gives 312. The button stays active while the mouse button is held, even when
    // the pointer leaves the narrow strip. The limits are the same as in ui().
    if (ImGui::IsItemActive()) width = std::clamp(width - ImGui::GetIO().MouseDelta.x, 210.0f, 700.0f);
    {  // the grip, a decoration only, over both panels
        ImDrawList* fg = ImGui::GetWindowDrawList();
        const theme::Visuals& v = theme::visuals();
        const float x = top.x, cy = top.y + height / 2;
        // The grip is 14 pixels wide whatever the scale, and the area around it may be narrower,
        // so the area's own clip rectangle could cut it off.
        fg->PushClipRectFullScreen();
        fg->AddRectFilled({x - 7, cy - 20}, {x + 7, cy + 20}, v.inactive.weak_bg_fill, 5);
        fg->AddRect({x - 7, cy - 20}, {x + 7, cy + 20}, v.noninteractive.bg_stroke.colour, 5, 0, 1);
        fg->AddTriangleFilled({x - 4, cy - 6}, {x + 2, cy - 10}, {x + 2, cy - 2}, v.text_colour());
        fg->AddTriangleFilled({x + 4, cy + 6}, {x - 2, cy + 2}, {x - 2, cy + 10}, v.text_colour());
        fg->PopClipRect();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return width;
}

// The boxes over the canvas ("plan_box" areas).
bool is_box(const ImGuiWindow* w) {
    // A box is known by its name alone, so the id given to begin_box() has to start with one of
    // these two prefixes. With another id boxes_below_windows() would lift the box together with
    // the floating windows.
    return std::string_view(w->Name).starts_with("##plan_box") || std::string_view(w->Name).starts_with("plan_box##");
}

// Every floating window that was shown in the last frame, or already in this one (a menu that
// has just opened), goes above the boxes, in its order.
void boxes_below_windows() {
    // The windows are collected first because bringing one to the front reorders the very list
    // that is being walked.
    std::vector<ImGuiWindow*> keep;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if ((w->WasActive || w->Active) && !(w->Flags & ImGuiWindowFlags_ChildWindow) &&
            !(w->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) && !is_box(w))
            keep.push_back(w);
    // Raising them one after the other from back to front keeps their order among themselves: A,
    // box, B becomes box, A, B.
    for (ImGuiWindow* w : keep) ImGui::BringWindowToDisplayFront(w);
}

}  // namespace

// Draws the whole screen for one frame and returns at most one action. A requested save goes
// first; a request noted by one of the parts is then not fetched in this frame, because
// take_request() is not reached.
std::optional<EditorAction> FloorPlanEditor::ui(bool can_edit) {
    // While a live session has lost its connection the plan only shows: edits made now would be
    // replaced unseen by the server's state after the reconnection.
    poll_detect();
    drop_stale_floor_message();
    const bool editable = can_edit && !(live && live->lost);
    // The tools named here fall back to selecting when the plan may not be edited. Others, such as
    // Crop and Scale, stay chosen, and the parts that draw them get `editable` to go by.
    if (!editable && (tool == Tool::Wall || tool == Tool::Point || tool == Tool::Origin || tool == Tool::Note))
        tool = Tool::Select;
    keep_plan_coming();

    // The position and the room are read before anything is drawn, since each child area moves the
    // cursor and both panels are placed from these values.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 end{origin.x + avail.x, origin.y + avail.y};

    // Side panel at the right edge, resized by dragging its left edge; its width lives in the
    // toolkit's memory while the edge is dragged.
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID live_id = ImGui::GetID("side_live");
    // `side_width` counts only until the memory holds a value, which is from the end of the first
    // frame on. The limits also catch a start value outside the range.
    const float width = std::clamp(memory->GetFloat(live_id, side_width), 210.0f, 700.0f);
    const float side_x = end.x - width;
    ImGui::SetCursorScreenPos({side_x, origin.y});
    ImGui::PushStyleColor(ImGuiCol_ChildBg, theme::visuals().panel_fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pt(8), pt(2)});
    ImGui::BeginChild("##side", {width, avail.y}, false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    side_body(editable);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImDrawList* fg = ImGui::GetWindowDrawList();
    fg->AddLine({side_x, origin.y}, {side_x, end.y}, ImGui::GetColorU32(ImGuiCol_Separator));

    // Central panel: the rest.
    const model::Floor* shown = floor(current_floor);
    // Settled before central_panel() draws the floor tabs, so a floor switched there gains or
    // loses its version bar in the next frame. An id that belongs to no floor gives no bar.
    const bool versions_flag = server_backed && shown && shown->has_plan;
    central_panel({origin, {side_x, end.y}}, editable, versions_flag);

    // Called after both panels so that its area lies on top of them. They are already laid out
    // with `width`, so the dragged width shows in the next frame.
    const float dragged = side_edge({side_x, origin.y}, avail.y, width);
    memory->SetFloat(live_id, dragged);
    // Stored once the button is let go.
    if (std::abs(dragged - side_width) > 1.0f && !ImGui::IsAnyMouseDown()) {
        // Once this is set the difference is 0 and the settings are not written again. A start
        // value outside the limits is replaced here even without a drag: 800 is shown as 700, and
        // the difference of 100 stores it.
        side_width = dragged;
        Settings::update([&](Settings& s) { s.plan_side_width = dragged; });
    }

    // A pending image file becomes a one-page import.
    if (pending_image) {
        // The file is taken out and the member cleared before decoding, so an unreadable picture
        // is reported once and not tried again in each frame.
        std::string bytes = std::move(*pending_image);
        pending_image.reset();
        image::Caps caps;
        caps.max_bytes = kPlanFileLimit;
        auto decoded = image::decode(bytes, caps);
        if (!decoded) {
            std::string cause = decoded.error();
            // The prefix is added only when the decoder's text does not already start with it, so
            // it does not appear twice.
            const std::string prefix = "Bild nicht lesbar: ";
            message = cause.starts_with(prefix) ? cause : prefix + cause;
        } else {
            // The page gets the file's own bytes along with the thumbnail, so the scaling affects
            // only the latter.
            razad_basis::PdfPage page{std::move(bytes), import_thumbnail(decoded.value()), 1};
            std::vector<razad_basis::PdfPage> pages;
            // Moved in rather than listed in braces, because an initializer list would copy the
            // page with the whole file in it.
            pages.push_back(std::move(page));
            set_pdf_pages(std::move(pages));
        }
    }
    if (import_pages) pdf_dialog();
    delete_floor_window();

    if (save_requested) {
        // Cleared before returning, so one request leads to one save.
        save_requested = false;
        return EditorAction::Save{};
    }
    return take_request();
}

// `c` is the whole central area and `r` the part between the bars. The canvas is drawn over all of
// `c` with the bars lying on it as windows of their own, so a bar that changes its height does not
// resize the canvas; the boxes and the drop zone keep to `r`.
void FloorPlanEditor::central_panel(ImRect c, bool editable, bool versions_flag) {
    // The bars' inner width: the area less their padding of 8 points on either side, but at least
    // 50 points.
    const float w = std::max(c.GetWidth() - pt(16), pt(50));
    // The heights of the bars are known only after they have been drawn, so these insets are the
    // ones noted in the last frame.
    const ImRect r{{c.Min.x, c.Min.y + top_inset}, {c.Max.x, c.Max.y - bottom_inset}};

    // 1. Canvas.
    ImGui::SetCursorScreenPos(c.Min);
    ImGui::BeginChild("##central", c.GetSize(), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    canvas(c.Min, c.Max, editable);
    ImGui::EndChild();

    // 2. Top bar: floor tabs, tool rows, the message.
    const ImU32 bar_fill = IM_COL32(0, 0, 0, 205);
    if (begin_box("##plan_box4", c.Min, {0, 0}, bar_fill, {pt(8), pt(4)}, c.GetWidth())) {
        theme::DarkPalette dark;
        ImGui::Dummy({w, 0});
        floor_tabs(editable);
        ImGui::Separator();
        // The space the toolkit leaves before a part that follows on the same line: parts placed
        // after it end at the bar's right edge.
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        {  // row 1: the live bar, then the tool part at the right end; a tool part wider than the bar
           // has a line of its own, begins at the left and wraps
            ImGuiStorage* memory = ImGui::GetStateStorage();
            const ImGuiID tool_w = ImGui::GetID("tool_part_w");
            // The width noted in the last frame, or 260 points before there is one, so the row
            // settles one frame after a change.
            const float t = memory->GetFloat(tool_w, pt(260));
            const float right = ImGui::GetCursorScreenPos().x + w;
            const bool beside = t + gap < w;
            // With w = 1000, t = 260 and a gap of 8 the tool part fits beside, and 732 is left for
            // the live bar. With w = 250 it does not fit, and the live bar gets the full 250 on a
            // line of its own.
            const float left = beside ? w - t - gap : w;
            if (live) {
                const float from = ImGui::GetCursorScreenPos().x;
                live_bar(left);
                if (beside) {
                    ImGui::SameLine(0, 0);
                    // Fills up what the live bar did not use, so that the tool part begins at the
                    // same place however wide the live bar is. The lower limit of 0 covers a live
                    // bar that ran past its share.
                    ImGui::Dummy({std::max(0.0f, from + left - ImGui::GetCursorScreenPos().x), ImGui::GetFrameHeight()});
                }
            } else if (beside) {
                ImGui::Dummy({left, ImGui::GetFrameHeight()});
            }
            // This adds the gap that was taken off `left`, which brings the tool part's end
            // exactly to `right`.
            if (beside) ImGui::SameLine();
            const float start = ImGui::GetCursorScreenPos().x;
            ImGui::BeginGroup();
            ImGui::AlignTextToFramePadding();
            widgets::text("Werkzeuge", ImGui::GetColorU32(ImGuiCol_TextDisabled));
            ImGui::SameLine();
            const float icons_x = ImGui::GetCursorScreenPos().x;
            const float line = tool_icons(editable, right - icons_x);
            ImGui::EndGroup();
            // The measured size of the group would not do: once the part wraps, the group can be
            // narrow enough to count as fitting, and the row would jump back and forth between the
            // two layouts.
            memory->SetFloat(tool_w, icons_x - start + line);
        }
        if (tool == Tool::Select || tool == Tool::Wall || tool == Tool::Point || tool == Tool::Origin ||
            tool == Tool::Crop || tool == Tool::Scale) {
            // Right-aligned while it fits on one line; a longer row begins at the left and wraps.
            auto width_key = [](Tool t) {
                // Each tool has a key of its own, because the rows differ in width and one tool's
                // measure would misplace the row of the next.
                return ImGui::GetID(("sub_row_w" + std::to_string(static_cast<int>(t))).c_str());
            };
            ImGuiStorage* memory = ImGui::GetStateStorage();
            const float s = memory->GetFloat(width_key(tool), pt(400));
            const float right = ImGui::GetCursorScreenPos().x + w;
            if (s + gap < w) {
                // With w = 1000, s = 400 and a gap of 8 the filler is 592 wide; SameLine() adds
                // the 8, and the row runs from 600 to 1000.
                ImGui::Dummy({w - s - gap, 1});
                ImGui::SameLine();
            }
            // Kept so that the width is stored under the tool whose row was drawn, even if that
            // row changes `tool`.
            const Tool drawn = tool;
            ImGui::BeginGroup();
            const float line = tool_sub_row(editable, r, right - ImGui::GetCursorScreenPos().x);
            ImGui::EndGroup();
            memory->SetFloat(width_key(drawn), line);
        }
        if (message) {  // wrapped at the bar's edge
            ImGui::PushTextWrapPos(0);
            widgets::text(*message, IM_COL32(190, 190, 190, 255));
            ImGui::PopTextWrapPos();
        }
        if (!marks.empty()) {
            ImGui::Separator();
            marks_bar();
        }
    }
    // Read before End(), while the bar is still the current window; after it the call would give
    // the height of the surrounding one.
    top_inset = ImGui::GetWindowHeight();
    ImGui::End();

    // 3. Version bar.
    if (versions_flag) {
        // The bar's top is placed by its last known height. When the bar first appears that height
        // is 0 and it starts at the lower edge; with a height of 60 and the edge at 900 it then
        // stands at 840.
        if (begin_box("##plan_box5", {c.Min.x, c.Max.y - bottom_inset}, {0, 0}, bar_fill, {pt(8), pt(4)},
                      c.GetWidth())) {
            theme::DarkPalette dark;
            ImGui::PushTextWrapPos(0);
            ImGui::Dummy({w, 0});
            versions_bar(editable);
            ImGui::PopTextWrapPos();
        }
        bottom_inset = ImGui::GetWindowHeight();
        ImGui::End();
    } else {
        // Gives the space back to `r`, and makes the bar start from 0 when it returns.
        bottom_inset = 0;
    }

    // 4.–7. The view-option boxes, then every window above them.
    overlays(r);
    capture_box(r);
    if (wall_types_window()) save_wall_types();
    scale_box(r);
    // A window that is new or has been clicked goes to the front, and that holds for the boxes
    // too. This runs after the boxes above have been submitted, so they cannot end up covering an
    // open window.
    boxes_below_windows();
    readings_window();
    manual_entry_window();

    // 13.–19. Windows: the scale, what the wall recognition found, the alignment, the versions.
    scale_window();
    scale_offer_window();
    page_pick_window();
    apply_proposal_choice(wall_proposal_window(r));
    align_window();
    replaced_window();
    version_window(editable);

    // 20. Drop zone: shown while files are dragged over the window, above every window.
    if (editable && !pdf_pending && !import_pages && razad_platform::file_drag::files_over()) {
        // The zone has the same conditions as the handling of the drop below, so it is offered
        // only when a dropped file would be taken.
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        painter->AddRectFilled(r.Min, r.Max, IM_COL32(0, 0, 0, 150));
        painter->AddRect({r.Min.x + pt(12), r.Min.y + pt(12)}, {r.Max.x - pt(12), r.Max.y - pt(12)}, IM_COL32(96, 165, 250, 255),
                         pt(12), 0, pt(2));
        ImFont* font = theme::font(theme::Family::Proportional, 20);
        const float size = pt(20);
        const std::string_view lines[] = {"Grundriss hier ablegen", "PNG, JPEG, WebP oder PDF"};
        // Half the block's height above the centre: two lines of 20 points begin 20 points above
        // it.
        float y = r.GetCenter().y - size * static_cast<float>(std::size(lines)) / 2;
        for (std::string_view line : lines) {
            // The end is passed explicitly, here and when drawing, because a string_view need not
            // end with a null character.
            const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, line.data(), line.data() + line.size());
            painter->AddText(font, size, {r.GetCenter().x - extent.x / 2, y}, IM_COL32_WHITE, line.data(), line.data() + line.size());
            y += size;
        }
    }
    if (editable && !pdf_pending && !import_pages && !dropped_files.empty()) {
        for (const std::string& path : dropped_files)
            if (!path.empty()) {
                // Only the first path that is not empty is opened; the loop ends after it even
                // when it leads to no action.
                if (auto action = open_plan_path(path)) request(std::move(*action));
                break;
            }
    }
    // Emptied in every case, so files dropped while editing is off or an import is open are
    // discarded and do not open later.
    dropped_files.clear();
}

// Draws the dialog from a copy of the pages' targets made at the start of the frame, so the
// counts, the button's text and the error line follow a change on a card one frame later. The
// clicks are only noted while drawing and carried out after End().
void FloorPlanEditor::pdf_dialog() {
    if (!import_pages) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const std::vector<import::FloorChoice> choices = floor_choices();
    std::vector<import::ImportTarget> targets;
    for (const import::ImportPage& p : *import_pages) targets.push_back(p.target);
    const std::optional<std::string> problem = import::targets_problem(targets, floors.size());
    const auto taken = static_cast<std::size_t>(std::count_if(
        targets.begin(), targets.end(), [](const auto& t) { return t.kind != import::ImportTarget::Kind::Skip; }));
    const std::size_t skipped = targets.size() - taken;
    auto floor_name = [&](const std::string& id) {
        for (const auto& f : choices)
            if (f.id == id) return f.name;
        // Stands in for an id that is not among the choices.
        return std::string("?");
    };

    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    // The size is set only when the dialog appears, so the user can change it, while the position
    // is held to the centre in each frame. A window 1000 wide gives 850; at 700 wide, 85 % would
    // be 595, and at scale 1 the minimum of 640 applies.
    ImGui::SetNextWindowSize({std::max(0.85f * vp->Size.x, pt(640)), std::max(0.85f * vp->Size.y, pt(520))},
                             ImGuiCond_Appearing);
    bool open = true, confirm = false, cancel = false;
    std::optional<std::vector<import::ImportTarget>> bulk;
    if (ImGui::Begin("Grundriss übernehmen", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        const theme::Visuals& v = theme::visuals();
        widgets::text(plan_file.value_or(""), v.text_colour(), 0, true);
        ImGui::SameLine();
        widgets::text("· " + razad_shared::text::counted(import_pages->size(), "Seite", "Seiten"), v.weak_text_colour());
        widgets::small_text("Je Seite ein Ziel wählen. Beim Ersetzen bleiben Punkte, Wände und Bereiche erhalten; "
                            "danach den neuen Plan mit „Plan abgleichen“ einpassen.",
                            v.weak_text_colour());
        // The ending is compared in lower case, so "PLAN.PDF" counts as well. The checkbox writes
        // straight into `wall_find`, which therefore has to exist by now.
        if (plan_file && razad_shared::text::to_lower(*plan_file).ends_with(".pdf")) {
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(249, 80, 42, 255));
            ImGui::Checkbox("Wände gleich erkennen und eintragen (experimentell)", &wall_find->detect_walls_now);
            ImGui::PopStyleColor();
            widgets::hover_text(
                "Liest jede gewählte Seite aus dem CAD-PDF und trägt die erkannten Wände direkt auf ihrer Etage ein (Typ "
                "aus Schraffur oder Dicke). Nur Etagen ohne Wände; Strg+Z macht es rückgängig. Eingescannte Seiten haben "
                "keine Linien, dort „Wände erkennen“ nutzen.");
        }
        ImGui::Dummy({0, pt(4)});
        const bool any = taken > 0;
        const std::string label = import::confirm_text(targets, choices);
        // A disabled button returns false, so confirm_import() is reached only with at least one
        // page to take and no problem reported for the targets.
        ImGui::BeginDisabled(!any || problem.has_value());
        ImGui::PushStyleColor(ImGuiCol_Button, kAccent);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::mix_towards(kAccent, 255, 0.15f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::mix_towards(kAccent, 0, 0.15f));
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
        confirm = ImGui::Button(label.c_str());
        ImGui::PopStyleColor(4);
        ImGui::EndDisabled();
        ImGui::SameLine();
        cancel = widgets::button("Abbrechen");
        if (import_pages->size() >= 2) {
            ImGui::SameLine(0, pt(6));
            if (widgets::button("Der Reihe nach ersetzen")) {
                std::vector<std::string> ids;
                for (const auto& f : choices) ids.push_back(f.id);
                bulk = import::sequential_targets(targets, ids);
            }
            widgets::hover_text("Seite 1 → erste Etage, Seite 2 → zweite Etage …; überzählige Seiten werden neue Etagen");
            ImGui::SameLine();
            if (widgets::button("Alle als neue Etagen"))
                bulk = std::vector<import::ImportTarget>(targets.size(), import::ImportTarget::new_floor());
            ImGui::SameLine();
            if (widgets::button("Keine"))
                bulk = std::vector<import::ImportTarget>(targets.size(), import::ImportTarget::skip());
        }
        ImGui::SameLine(0, pt(6));
        ImGui::AlignTextToFramePadding();
        widgets::small_text("Grösse", v.weak_text_colour());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(pt(140));
        // The empty format hides the number. The value is in points and is turned into pixels by
        // pt() below.
        ImGui::SliderFloat("##card_width", &import_card_width, 160, 520, "");
        if (import_failed) {  // pages of the file that could not be drawn, one line each
            ImGui::PushTextWrapPos(0);
            widgets::text(*import_failed, theme::alarm_colour());
            ImGui::PopTextWrapPos();
        }
        // A problem takes the place of the note about skipped pages, so at most one of the two
        // lines is shown.
        if (problem)
            widgets::text(*problem, theme::alarm_colour());
        else if (skipped > 0)
            widgets::small_text(razad_shared::text::counted(skipped, "Seite ausgelassen", "Seiten ausgelassen"),
                                v.weak_text_colour());
        ImGui::Separator();
        // The cards scroll in an area of their own, so the buttons above them stay in view.
        ImGui::BeginChild("##cards");
        const float card = pt(import_card_width);
        // The last card in a row needs no gap after it, hence the 10 added to the room. At scale 1
        // with 900 of room and cards of 200, 910 / 226 gives 4 columns, which take 894; without
        // the addition it would be 3. At least one column is kept, since the loop divides by this
        // number.
        const auto columns = static_cast<std::size_t>(
            std::max(1.0f, std::floor((ImGui::GetContentRegionAvail().x + pt(10)) / (card + pt(16) + pt(10)))));
        for (std::size_t i = 0; i < import_pages->size(); ++i) {
            if (i % columns != 0) ImGui::SameLine(0, pt(10));
            else if (i > 0) ImGui::Dummy({0, pt(10)});
            import::import_card((*import_pages)[i], card, choices, floor_name, kAccent);
        }
        ImGui::EndChild();
    }
    ImGui::End();
    // Applied after the cards have been drawn, so a bulk button replaces whatever was chosen on
    // them.
    if (bulk)
        for (std::size_t i = 0; i < import_pages->size() && i < bulk->size(); ++i) (*import_pages)[i].target = (*bulk)[i];
    // Closing the dialog by its title bar counts as cancelling. This comes last because both calls
    // end the use of the pages drawn above.
    if (!open || cancel)
        cancel_import();
    else if (confirm)
        confirm_import();
}

// Shown for as long as `delete_prompt` is set. The window has no close button, so it is left only
// by one of its two buttons.
void FloorPlanEditor::delete_floor_window() {
    if (!delete_prompt) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    bool yes = false, no = false;
    if (ImGui::Begin("Etage löschen?", nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        // The numbers are those stored with the question and are not counted again here. The
        // reference must not be used after the prompt is reset below.
        const FloorDeletion& d = *delete_prompt;
        widgets::text("„" + d.name + "“ enthält:", theme::visuals().text_colour(), 0, true);
        namespace text = razad_shared::text;
        const auto line = [](const std::string& t) { ImGui::TextUnformatted(t.c_str()); };
        // Kinds with a count of zero get no line.
        if (d.points) line(text::counted(d.points, "Punkt", "Punkte") + " (Messpunkte, Ursprünge, Notizen)");
        if (d.walls) line(text::counted(d.walls, "Wand", "Wände"));
        if (d.zones) line(text::counted(d.zones, "ignorierter Bereich", "ignorierte Bereiche"));
        if (d.has_plan) ImGui::TextUnformatted("den Plan dieser Etage");
        widgets::text("Alles wird mit der Etage entfernt; Rückgängig ist danach nicht mehr möglich.",
                      theme::alarm_colour());
        ImGui::PushStyleColor(ImGuiCol_Text, theme::alarm_colour());
        yes = widgets::button("Etage löschen");
        ImGui::PopStyleColor();
        ImGui::SameLine();
        no = widgets::button("Abbrechen");
    }
    ImGui::End();
    if (yes) {
        // Copied first, because the reset destroys the prompt that holds the id.
        const std::string id = delete_prompt->floor_id;
        delete_prompt.reset();
        remove_floor(id);
    } else if (no) {
        delete_prompt.reset();
    }
}

}  // namespace razad_planer
