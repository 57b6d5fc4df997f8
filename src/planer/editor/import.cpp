/*
 * Assigns the pages of a PDF to floors and draws a card per page on which that choice can be
 * changed. suggest_targets and sequential_targets build lists with one target per page, and
 * import_pages pairs such a list with the pages by index. import_card then edits the target and
 * name inside its ImportPage directly. targets_problem and confirm_text judge and sum up a whole
 * list of targets, and a shared helper decides for the texts and badges whether a floor's plan is
 * replaced or is its first.
 */
#include "planer/editor/import.h"

#include <algorithm>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"

namespace razad_planer::import {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

// A single page goes to the current floor even if that replaces its plan. Of several pages only
// the first may go there, and only while the floor has no plan: three pages then give floor, new,
// new, otherwise three new floors. An unknown current_floor makes all of them new.
std::vector<ImportTarget> suggest_targets(std::size_t pages, const std::vector<FloorChoice>& floors,
                                          const std::string& current_floor) {
    const FloorChoice* cur = nullptr;
    for (const FloorChoice& f : floors)
        if (f.id == current_floor) {
            cur = &f;
            break;
        }
    std::vector<ImportTarget> out;
    for (std::size_t i = 0; i < pages; ++i)
        out.push_back(cur && (pages == 1 || (i == 0 && !cur->has_plan)) ? ImportTarget::floor(cur->id)
                                                                        : ImportTarget::new_floor());
    return out;
}

// Skipped pages stay skipped and use up no floor; earlier floor choices are overwritten. Skip,
// new, floor X, new with the ids A and B becomes skip, A, B, new.
std::vector<ImportTarget> sequential_targets(const std::vector<ImportTarget>& targets,
                                             const std::vector<std::string>& floor_ids) {
    std::vector<ImportTarget> out;
    std::size_t next = 0;
    for (const ImportTarget& t : targets) {
        if (t.kind == ImportTarget::Kind::Skip)
            out.push_back(t);
        else if (next < floor_ids.size())
            out.push_back(ImportTarget::floor(floor_ids[next++]));
        else
            out.push_back(ImportTarget::new_floor());
    }
    return out;
}

std::optional<std::string> targets_problem(const std::vector<ImportTarget>& targets, std::size_t floor_count) {
    std::vector<std::string_view> seen;
    std::size_t fresh = 0;
    for (const ImportTarget& t : targets) {
        if (t.kind == ImportTarget::Kind::NewFloor) ++fresh;
        if (t.kind != ImportTarget::Kind::Floor) continue;
        if (std::find(seen.begin(), seen.end(), t.floor_id) != seen.end())
            return "Eine Etage ist mehreren Seiten zugeordnet.";
        seen.push_back(t.floor_id);
    }
    // New floors count on top of the existing ones: 38 floors and 2 new ones pass, a third is
    // refused.
    if (floor_count + fresh > 40) return "Höchstens 40 Etagen.";
    return std::nullopt;
}

std::vector<ImportPage> import_pages(std::vector<razad_basis::PdfPage> pages, const std::vector<ImportTarget>& targets) {
    std::vector<ImportPage> out;
    // Stops at the shorter list, so pages without a target get no card. The page is moved into its
    // card last, because the thumbnail and number are read from it before.
    for (std::size_t i = 0; i < pages.size() && i < targets.size(); ++i) {
        ImportPage card;
        card.texture = razad_basis::texture::upload(pages[i].thumb);
        card.name = "Etage " + std::to_string(pages[i].number);
        card.target = targets[i];
        card.page = std::move(pages[i]);
        out.push_back(std::move(card));
    }
    return out;
}

namespace {

// A floor without a plan gets its first one; only a floor with a plan has one replaced.
bool replaces(const ImportTarget& t, const std::vector<FloorChoice>& floors) {
    if (t.kind != ImportTarget::Kind::Floor) return false;
    auto it = std::find_if(floors.begin(), floors.end(), [&](const FloorChoice& f) { return f.id == t.floor_id; });
    // An id missing from floors counts as replacing.
    return it == floors.end() || it->has_plan;
}

std::string floor_text(bool replacing, const std::string& name) {
    return replacing ? "Ersetzt: " + name : "Auf " + name + " (noch ohne Plan)";
}

void small_text(std::string_view text, ImU32 colour) {
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    widgets::text(text, colour);
    ImGui::PopFont();
}

}  // namespace

// Two new floors, one floor without a plan and one with a plan give "Übernehmen (2 neu, 1 erster
// Plan, 1 ersetzt)". The middle part is left out at zero, and skipped pages are not counted.
std::string confirm_text(const std::vector<ImportTarget>& targets, const std::vector<FloorChoice>& floors) {
    std::size_t fresh = 0, first = 0, replaced = 0;
    for (const ImportTarget& t : targets) {
        fresh += t.kind == ImportTarget::Kind::NewFloor;
        if (t.kind == ImportTarget::Kind::Floor) ++(replaces(t, floors) ? replaced : first);
    }
    if (fresh + first + replaced == 0) return "Nichts gewählt";
    std::string text = "Übernehmen (" + std::to_string(fresh) + " neu, ";
    if (first > 0) text += std::to_string(first) + (first == 1 ? " erster Plan, " : " erste Pläne, ");
    return text + std::to_string(replaced) + " ersetzt)";
}

std::string target_text(const ImportTarget& t, const std::vector<FloorChoice>& floors,
                        const std::function<std::string(const std::string&)>& floor_name) {
    switch (t.kind) {
    case ImportTarget::Kind::Skip:
        return "Nicht übernehmen";
    case ImportTarget::Kind::NewFloor:
        return "Neue Etage";
    case ImportTarget::Kind::Floor:
        return floor_text(replaces(t, floors), floor_name(t.floor_id));
    }
    return {};
}

void import_card(ImportPage& page, float card_width, const std::vector<FloorChoice>& floors,
                 const std::function<std::string(const std::string&)>& floor_name, ImU32 accent) {
    const theme::Visuals& v = theme::visuals();
    // Taken before the widgets run, so a click in this frame changes the border and tint from the
    // next frame on, while the combo and name field below read the new target at once.
    const bool skipped = page.target.kind == ImportTarget::Kind::Skip;
    widgets::Frame frame;
    frame.inner_margin = {8, 8};
    frame.rounding = 8;
    frame.stroke = skipped ? theme::Stroke{1, v.noninteractive.bg_stroke.colour} : theme::Stroke{2, accent};
    // The cards use the same widget names, so the page number keeps their ImGui ids apart and must
    // differ between cards.
    ImGui::PushID(static_cast<int>(page.page.number));
    widgets::begin_frame(frame);
    ImGui::BeginGroup();
    ImGui::Dummy({card_width, 0});

    widgets::text("Seite " + std::to_string(page.page.number), v.text_colour(), 0, true);
    ImGui::SameLine();
    switch (page.target.kind) {
    case ImportTarget::Kind::Skip:
        small_text("ausgelassen", v.weak_text_colour());
        break;
    case ImportTarget::Kind::NewFloor:
        small_text("neu", IM_COL32(22, 163, 74, 255));
        break;
    case ImportTarget::Kind::Floor:
        if (replaces(page.target, floors)) small_text("ersetzt", IM_COL32(234, 88, 12, 255));
        else small_text("erster Plan", IM_COL32(22, 163, 74, 255));
        break;
    }

    const float w = static_cast<float>(page.texture.width()), h = static_cast<float>(page.texture.height());
    // Fits the thumbnail into card_width by 1.2 times card_width and keeps its proportions: at
    // width 200, a 400 by 800 image gets min(0.5, 0.3) = 0.3 and is drawn 120 by 240. The lower
    // bound of 1 avoids dividing by zero.
    const float f = std::min(card_width / std::max(w, 1.0f), 1.2f * card_width / std::max(h, 1.0f));
    const ImVec2 at = ImGui::GetCursorScreenPos(), size{w * f, h * f};
    // ImGui does not accept a button of size zero, hence the minimum of 1. Skipping forgets a
    // chosen floor: a second click makes the page a new floor.
    if (ImGui::InvisibleButton("thumb", {std::max(size.x, 1.0f), std::max(size.y, 1.0f)}))
        page.target = skipped ? ImportTarget::new_floor() : ImportTarget::skip();
    ImGui::GetWindowDrawList()->AddImageRounded(page.texture.id(), at, {at.x + size.x, at.y + size.y}, {0, 0},
                                                {1, 1}, skipped ? IM_COL32(90, 90, 90, 255) : IM_COL32_WHITE,
                                                pt(4));
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        const float big = std::min(pt(640) / std::max(w, 1.0f), pt(640) / std::max(h, 1.0f));
        ImGui::Image(page.texture.id(), {w * big, h * big});
        small_text("Klick: übernehmen / auslassen", v.weak_text_colour());
        ImGui::EndTooltip();
    }

    ImGui::SetNextItemWidth(card_width);
    ImGui::PushID("import_target");
    if (ImGui::BeginCombo("##target", target_text(page.target, floors, floor_name).c_str())) {
        if (ImGui::Selectable("Neue Etage", page.target.kind == ImportTarget::Kind::NewFloor))
            page.target = ImportTarget::new_floor();
        for (const FloorChoice& fl : floors) {
            std::string label = floor_text(fl.has_plan, fl.name);
            // Floors may share a name, so the id keeps their entries apart.
            ImGui::PushID(fl.id.c_str());
            if (ImGui::Selectable(label.c_str(), page.target == ImportTarget::floor(fl.id)))
                page.target = ImportTarget::floor(fl.id);
            ImGui::PopID();
        }
        if (ImGui::Selectable("Nicht übernehmen", page.target.kind == ImportTarget::Kind::Skip))
            page.target = ImportTarget::skip();
        ImGui::EndCombo();
    }
    ImGui::PopID();
    // The name stays in the page while the field is hidden and is there again when the target
    // returns to a new floor.
    if (page.target.kind == ImportTarget::Kind::NewFloor) {
        ImGui::SetNextItemWidth(card_width);
        ImGui::InputTextWithHint("##name", "Name der Etage", &page.name);
    }
    ImGui::EndGroup();
    widgets::end_frame();
    ImGui::PopID();
}

}  // namespace razad_planer::import
