// Wall proposals: admitting found walls, the window "Erkannte Wände (experimentell)" that sums them
// up by type, and taking them over into the project or dropping them.
#include "planer/walls/proposals.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "planer/walls/walltypes.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace walltype = razad_shared::walltype;
using theme::pt;

namespace {

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// Between the low and the high edge, each widened by the margin; edges the wrong way round hold nothing.
bool within(double v, double lo, double hi) { return lo - proposals::kMargin <= v && v <= hi + proposals::kMargin; }

bool point_inside(double x, double y, const model::Crop& r) { return within(x, r[0], r[2]) && within(y, r[1], r[3]); }

}  // namespace

bool proposals::inside(const model::Wall& w, const model::Crop& area) {
    return point_inside(w.x1, w.y1, area) && point_inside(w.x2, w.y2, area) &&
           point_inside((w.x1 + w.x2) / 2, (w.y1 + w.y2) / 2, area);
}

// Both orientations are tried because the same wall may be drawn from either end. Ends 0.008 apart
// at each side sum to 0.016 and make one wall; 0.012 each sum to 0.024 and make two.
bool proposals::doubles(const model::Wall& a, const model::Wall& b) {
    const double same = distance(a.x1, a.y1, b.x1, b.y1) + distance(a.x2, a.y2, b.x2, b.y2);
    const double reversed = distance(a.x1, a.y1, b.x2, b.y2) + distance(a.x2, a.y2, b.x1, b.y1);
    // A sum that is not a number is passed over in favour of the other one. If neither is a
    // number, the comparison below is false and the walls count as different.
    const double nearest = std::isnan(reversed) ? same : std::isnan(same) ? reversed : std::min(same, reversed);
    return nearest < kSameWall;
}

// Without areas no wall is dropped for its place. The found walls are not compared with each other
// here, so two alike can both come through.
std::vector<model::Wall> proposals::admitted(std::vector<model::Wall> found, std::span<const model::Crop> areas,
                                             std::span<const model::Wall* const> existing) {
    std::erase_if(found, [&](const model::Wall& w) {
        return std::any_of(areas.begin(), areas.end(), [&](const model::Crop& r) { return !inside(w, r); }) ||
               std::any_of(existing.begin(), existing.end(), [&](const model::Wall* e) { return doubles(w, *e); });
    });
    return found;
}

// Replacing takes the new walls as they are, without looking for doubles among them. Appending
// checks against the growing list, so of two alike in one call the first stays.
void proposals::admit(std::vector<model::Wall>& list, std::vector<model::Wall> walls, bool append) {
    if (!append) {
        list = std::move(walls);
        return;
    }
    for (model::Wall& w : walls)
        if (std::none_of(list.begin(), list.end(), [&](const model::Wall& p) { return doubles(w, p); }))
            list.push_back(std::move(w));
}

std::vector<proposals::Row> proposals::rows(std::span<const model::Wall> list,
                                            std::span<const walltype::WallType> types) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::vector<Row> out;
    for (const model::Wall& w : list) {
        const walltype::WallType* type = walltype::type_of(w, types);
        // Rows are keyed by this name alone, so walls whose type or material label reads the same
        // share a row.
        const std::string name = type ? type->name : std::string(model::label(w.material));
        auto row = std::find_if(out.begin(), out.end(), [&](const Row& r) { return r.name == name; });
        if (row == out.end()) {
            const double t = w.thickness_m.value_or(kNone);
            // The first wall of a group sets the row's colour; later ones change only the count
            // and the range.
            out.push_back({name, 1, t, t, FloorPlanEditor::wall_color(w, type)});
            continue;
        }
        ++row->count;
        // A wall without a thickness is counted but leaves the range alone.
        if (!w.thickness_m) continue;
        const double t = *w.thickness_m;
        // The first known thickness has to replace the NaN outright, as `std::min` and `std::max`
        // would keep a NaN given as their first argument.
        row->thinnest = std::isnan(row->thinnest) ? t : std::min(row->thinnest, t);
        row->thickest = std::isnan(row->thickest) ? t : std::max(row->thickest, t);
    }
    // The sort must be stable to keep groups of equal count in order of first appearance.
    std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.count > b.count; });
    return out;
}

std::string proposals::thickness_text(const Row& row) {
    // Rounding a NaN to an integer has no defined result, so a row without thickness leaves here
    // with an empty text.
    if (!std::isfinite(row.thinnest) || !std::isfinite(row.thickest)) return {};
    // The ends are compared after rounding: 0.118 and 0.122 both become 12 and read "12 cm", not a
    // range.
    const long long a = std::llround(row.thinnest * 100), b = std::llround(row.thickest * 100);
    return a == b ? std::to_string(a) + " cm" : std::to_string(a) + "–" + std::to_string(b) + " cm";
}

// ---------------------------------------------------------------------------------------------
// The editor's side

std::uint64_t FloorPlanEditor::set_found(std::vector<model::Wall> found, bool append) {
    // A found wall must lie within both the floor's crop and its detection area where both are
    // set; with neither, place does not matter.
    std::vector<model::Crop> areas;
    if (const model::Floor* f = floor(current_floor); f && f->crop) areas.push_back(*f->crop);
    if (const auto it = detect_areas.find(current_floor); it != detect_areas.end()) areas.push_back(it->second);
    // These point into `walls`, which must not change until `admitted` has returned.
    std::vector<const model::Wall*> existing;
    for (const model::Wall& w : walls)
        if (belongs_to(w.floor_id, current_floor)) existing.push_back(&w);
    proposals::admit(proposals, proposals::admitted(std::move(found), areas, existing), append);
    // The count covers the whole list, so after appending it includes the proposals that were
    // there before.
    return proposals.size();
}

// Only reports the click; the proposals stay untouched until the choice is handed to
// `apply_proposal_choice`.
proposals::Choice FloorPlanEditor::wall_proposal_window(ImRect canvas) {
    if (proposals.empty()) return proposals::Choice::None;
    const std::vector<proposals::Row> rows = proposals::rows(proposals, wall_types);
    const theme::Visuals& v = theme::visuals();
    proposals::Choice choice = proposals::Choice::None;
    // At the top right of the canvas, clear of the rows the recognition was started from; it stays
    // there while the bar above finds its height, until the user moves it (then it is no longer
    // where it was put).
    constexpr const char* kTitle = "Erkannte Wände (experimentell)";
    // Fetched before `Begin`, so the storage and both ids belong to the window this is called
    // from, and the position is looked up in the same place each frame.
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID placed_x = ImGui::GetID("proposals_at_x"), placed_y = ImGui::GetID("proposals_at_y");
    const ImGuiWindow* known = ImGui::FindWindowByName(kTitle);
    // The window is placed again when it is new, was not shown in the last frame, or still stands
    // exactly where it was last put.
    const bool follows = !known || !known->WasActive ||
                        (known->Pos.x == memory->GetFloat(placed_x, NAN) &&
                         known->Pos.y == memory->GetFloat(placed_y, NAN));
    // The pivot {1, 0} puts the window's top right corner on this point, so it grows to the left
    // and down as its content changes.
    if (follows) ImGui::SetNextWindowPos({canvas.Max.x - pt(10), canvas.Min.y + pt(10)}, ImGuiCond_Always, {1, 0});
    const bool open = ImGui::Begin(kTitle, nullptr,
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings);
    // NaN equals nothing, so once the user has moved the window the test above keeps failing and
    // the window stays put, until it has been gone for a frame.
    const ImVec2 at = follows ? ImGui::GetWindowPos() : ImVec2{NAN, NAN};
    memory->SetFloat(placed_x, at.x);
    memory->SetFloat(placed_y, at.y);
    if (open) {
        widgets::window_shadow();
        ImGui::TextUnformatted(razad_shared::text::counted(proposals.size(), "Wand gefunden", "Wände gefunden").c_str());
        if (widgets::begin_grid("##proposal_rows", 3, {12, 2})) {
            for (const proposals::Row& row : rows) {
                const ImU32 colour = theme::straight(row.colour);
                ImGui::TableNextColumn();
                walltypes::colour_square(row.colour, pt(12));
                ImGui::SameLine();
                widgets::text(row.name, colour);
                ImGui::TableNextColumn();
                widgets::text(std::to_string(row.count), colour, 0, true);
                ImGui::TableNextColumn();
                widgets::text(proposals::thickness_text(row), v.weak_text_colour());
            }
            widgets::end_grid();
        }
        const model::Floor* shown = floor(current_floor);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(360));
        widgets::small_text(shown && shown->width_m
                                ? "Typ aus der Schraffur (SIA 400), sonst aus der gemessenen Dicke; nach dem Übernehmen "
                                  "einzeln anpassbar."
                                : "Ohne Massstab: Typ aus der Schraffur, sonst grob aus der Füllung; nach dem "
                                  "Übernehmen einzeln anpassbar.",
                            v.weak_text_colour());
        ImGui::PopTextWrapPos();
        ImGui::PushFont(theme::font(theme::TextStyle::Button));
        if (widgets::button("Alle übernehmen")) choice = proposals::Choice::TakeAll;
        ImGui::PopFont();
        ImGui::SameLine();
        // The button stands first in the condition because it must be drawn in every frame,
        // whatever the choice is by then.
        if (widgets::button("Verwerfen") && choice == proposals::Choice::None) choice = proposals::Choice::Discard;
    }
    // `End` has to follow `Begin` even when that returned false, so it stands outside the block.
    ImGui::End();
    return choice;
}

void FloorPlanEditor::apply_proposal_choice(proposals::Choice choice) {
    if (choice == proposals::Choice::None) return;
    if (choice == proposals::Choice::Discard) {
        proposals.clear();
        unsay(About::Proposals);
        return;
    }
    // Leaving before `push_undo` keeps an empty list from adding an undo step that changes
    // nothing.
    if (proposals.empty()) return;
    // Called once, before the first wall is added, so that a single undo takes back the whole
    // batch.
    push_undo();
    // The count, like the floor below, is read before the walls are moved out and the list is
    // cleared.
    const std::size_t n = proposals.size();
    // Found on another floor than the one shown (the recognition ran on while the user went on),
    // they are taken onto theirs, and the message names it.
    const std::string found_on = proposals.front().floor_id.value_or(default_floor_id());
    for (model::Wall& w : proposals) walls.push_back(std::move(w));
    proposals.clear();
    std::string text = razad_shared::text::counted(n, "Wand übernommen", "Wände übernommen") +
                       " (Strg+Z macht es rückgängig).";
    // The first proposal's floor stands for the whole batch in the message; the name is put in
    // front only if that floor exists and is not the one shown.
    if (const model::Floor* f = floor(found_on); f && found_on != current_floor) text = f->name + ": " + text;
    say(std::move(text), About::Step, found_on);
    mark_changed();
}

}  // namespace razad_planer
