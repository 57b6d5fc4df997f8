// Change marks in the editor: the bar with the counts, the authors and one row per conflict, where
// the user keeps the own value or takes the other side's, and the views of the marks on the plan.
#include "planer/sync/marks.h"

#include <algorithm>
#include <array>
#include <variant>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/text.h"

namespace razad_planer {

namespace marks {

namespace theme = razad_basis::theme;
namespace model = razad_shared::model;

theme::Rgba colour(std::uint8_t change) {
    static constexpr std::array<theme::Rgba, 4> kColours{
        {{16, 185, 129, 255}, {245, 158, 11, 255}, {225, 29, 72, 255}, {147, 51, 234, 255}}};
    // The index is clamped, so a change of 7 reads entry 3 and never runs past the array. `words`
    // clamps the same way, which keeps the colour and the word of an unexpected value in step.
    return kColours[std::min<std::size_t>(change, 3)];
}

std::pair<std::string_view, std::string_view> words(std::uint8_t change) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kWords{
        {{"neu", "neu"}, {"geändert", "geändert"}, {"gelöscht", "gelöscht"}, {"Konflikt", "Konflikte"}}};
    // The pair holds views of string literals, so callers may keep it without copying.
    return kWords[std::min<std::size_t>(change, 3)];
}

std::string_view kind_label(ElemKind kind) {
    switch (kind) {
        case ElemKind::Wall: return "Wand";
        case ElemKind::Point: return "Messpunkt";
        case ElemKind::Zone: return "Bereich";
        case ElemKind::Floors: return "Etagenliste";
        case ElemKind::Devices: return "Geräteliste";
    }
    // A kind outside the five cases gives an empty label; `conflict_text` then starts with
    // "Konflikt : " instead of failing.
    return "";
}

bool other_gone(const Mark& mark) {
    // `other` is tested before it is read, so a mark that carries no value of the other side
    // answers false.
    return mark.other && std::holds_alternative<razad_shared::delta::Gone>(*mark.other);
}

std::vector<Label> summary(const std::vector<Mark>& marks) {
    // The title is there even for an empty list; counts and authors follow only when there is
    // something to show.
    std::vector<Label> out{{Label::Style::Title, "Neu seit dem letzten Abgleich:", 0}};
    std::array<std::size_t, 4> counts{};
    std::vector<std::string_view> authors;
    for (const Mark& m : marks) {
        // The bound check keeps a change of 4 or more from writing outside `counts`. Such a mark
        // adds to no count, but its author is still listed.
        if (m.change < counts.size()) ++counts[m.change];
        // The names are views into `marks`, which outlives this call; the text is copied only when
        // the label is built.
        if (!m.by.empty()) authors.push_back(m.by);
    }
    for (std::uint8_t c = 0; c < counts.size(); ++c)
        if (counts[c] > 0) {
            const auto [one, many] = words(c);
            out.push_back({Label::Style::Count, "● " + razad_shared::text::counted(counts[c], one, many), c});
        }
    if (!authors.empty()) {
        // Sorting has to come first because `std::unique` only drops neighbouring duplicates: "b,
        // a, b" becomes "a, b, b" and then "a, b".
        std::sort(authors.begin(), authors.end());
        authors.erase(std::unique(authors.begin(), authors.end()), authors.end());
        std::string text = "von ";
        for (std::size_t i = 0; i < authors.size(); ++i) (text += i ? ", " : "") += authors[i];
        out.push_back({Label::Style::Authors, std::move(text), 0});
    }
    return out;
}

// Puts the row together from kind, label, author and what the other side did. A wall without an
// author whose other value is `Gone` reads "Konflikt Wand: jemand hat gelöscht".
std::string conflict_text(const Mark& mark, const std::string* point_label) {
    std::string text = "Konflikt " + std::string(kind_label(mark.kind));
    if (point_label) text += " " + *point_label;
    text += ": ";
    text += mark.by.empty() ? std::string("jemand") : mark.by;
    text += other_gone(mark) ? " hat gelöscht" : " hat anders geändert";
    return text;
}

std::vector<MarkView> views(const std::vector<Mark>& marks) {
    std::vector<MarkView> out;
    out.reserve(marks.size());
    for (const Mark& m : marks) {
        MarkView v;
        // The number is carried over into the canvas's enum by a cast, so the order of
        // `MarkView::Change` matters here. Clamping first keeps values above 3 at the last of the
        // four kinds.
        v.change = static_cast<MarkView::Change>(std::min<std::uint8_t>(m.change, 3));
        v.id = m.id;
        switch (m.kind) {
            case ElemKind::Wall: v.element = MarkView::Element::Wall; break;
            case ElemKind::Point: v.element = MarkView::Element::Point; break;
            case ElemKind::Zone: v.element = MarkView::Element::Zone; break;
            case ElemKind::Floors:
            // Inside the switch, `continue` goes on with the next mark of the loop, so no view is
            // added. The result can therefore be shorter than `marks`, and an index into one is no
            // index into the other.
            case ElemKind::Devices: continue;  // nothing on the plan
        }
        // `stored` points into the mark's own value, so a view must not be used after the list of
        // marks was changed. It stays unset for a deleted element or a mark without another value.
        if (m.other)
            std::visit(
                [&](const auto& value) {
                    using V = std::decay_t<decltype(value)>;
                    // `V` has to be stripped of const and reference before the comparison, since
                    // `value` is a const reference and would match none of the model types.
                    if constexpr (std::is_same_v<V, model::Wall> || std::is_same_v<V, model::MeasurementPoint> ||
                                  std::is_same_v<V, model::IgnoreZone>)
                        v.stored = &value;
                },
                *m.other);
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace marks

// ---------------------------------------------------------------------------------------------
// The editor's side

void FloorPlanEditor::set_marks(std::vector<razad_shared::delta::Mark> list) {
    marks = std::move(list);
    // An empty list removes the old marks but leaves the current message standing.
    if (!marks.empty())
        message = razad_shared::text::counted(marks.size(), "neuer Unterschied", "neue Unterschiede") +
                  " seit dem letzten Abgleich (farbig markiert)";
}

std::vector<MarkView> FloorPlanEditor::mark_views() const { return marks::views(marks); }

// Drawn in the top bar's dark palette: its plain buttons, not the theme's own.
void FloorPlanEditor::marks_bar() {
    namespace widgets = razad_basis::widgets;
    namespace theme = razad_basis::theme;
    using marks::Label;
    // A click is only noted while the rows are drawn and carried out at the end. Applying it at
    // once would erase from `marks` in the middle of the loop over it.
    std::optional<marks::Choice> choice;
    const ImU32 dim = ImGui::GetColorU32(ImGuiCol_TextDisabled);

    {  // the summary row
        widgets::FlowRow row;
        for (const Label& l : marks::summary(marks)) {
            row.next(ImGui::CalcTextSize(l.text.c_str()).x);
            ImGui::AlignTextToFramePadding();
            switch (l.style) {
                case Label::Style::Title: widgets::text(l.text, ImGui::GetColorU32(ImGuiCol_Text), 0, true); break;
                case Label::Style::Count: widgets::text(l.text, theme::straight(marks::colour(l.change))); break;
                case Label::Style::Authors: widgets::text(l.text, dim); break;
            }
        }
        row.next(widgets::button_width("Ausblenden"));
        // The part after "##" is not shown; it only makes the button's ImGui id distinct.
        if (ImGui::SmallButton("Ausblenden##marks")) choice = marks::Choice{marks::Choice::Kind::HideAll, 0};
        widgets::hover_text("Markierungen entfernen (die Änderungen bleiben)");
    }

    // One row per conflict.
    const ImU32 conflict = theme::straight(marks::colour(razad_shared::delta::Mark::Conflict));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const razad_shared::delta::Mark& m = marks[i];
        if (m.change != razad_shared::delta::Mark::Conflict) continue;
        const std::string* label = nullptr;
        // The label comes from the local point. If the point no longer exists here, `label` stays
        // null and the row names only the kind.
        if (m.kind == razad_shared::delta::ElemKind::Point)
            if (auto p = point_by_id(m.id)) label = &points[*p].label;
        const std::string text = marks::conflict_text(m, label);
        const char* take = marks::other_gone(m) ? "Löschen" : "Andere übernehmen";
        // The buttons carry the same captions in every conflict row, so the mark's index is pushed
        // to tell their ids apart. Each push needs the `PopID` at the end of the row.
        ImGui::PushID(static_cast<int>(i));
        widgets::FlowRow row;
        row.next(ImGui::CalcTextSize(text.c_str()).x);
        ImGui::AlignTextToFramePadding();
        widgets::text(text, conflict);
        row.next(widgets::button_width("Meine behalten"));
        if (ImGui::SmallButton("Meine behalten")) choice = marks::Choice{marks::Choice::Kind::Keep, i};
        row.next(widgets::button_width(take));
        if (ImGui::SmallButton(take)) choice = marks::Choice{marks::Choice::Kind::Take, i};
        ImGui::PopID();
    }

    // Drawing is over and no reference into `marks` is in use any more, so the list may shrink
    // now.
    if (choice) apply_mark_choice(*choice);
}

void FloorPlanEditor::apply_mark_choice(const marks::Choice& choice) {
    switch (choice.kind) {
        case marks::Choice::Kind::Take: take_other(choice.index); break;
        case marks::Choice::Kind::Keep:
            // Keeping the own value changes nothing in the plan, because that value is already
            // there; only the mark goes. The index is checked before the erase.
            if (choice.index < marks.size()) marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(choice.index));
            break;
        case marks::Choice::Kind::HideAll: marks.clear(); break;
    }
}

void FloorPlanEditor::take_other(std::size_t index) {
    // Without a value of the other side there is nothing to apply, so both the plan and the mark
    // stay as they are.
    if (index >= marks.size() || !marks[index].other) return;
    // `m` refers into `marks`, so the mark may be erased only after its last use.
    const razad_shared::delta::Mark& m = marks[index];
    using razad_shared::delta::ElemKind;
    // Walls, points and zones are one undo step; the floor and device lists are never undone.
    const bool floor_list = m.kind == ElemKind::Floors;
    const bool undoable = m.kind == ElemKind::Wall || m.kind == ElemKind::Point || m.kind == ElemKind::Zone;
    std::vector<model::IgnoreZone> zones_before;
    // The zones are copied before they are overwritten, because `step_changed_zones` needs the
    // earlier state to compare with.
    if (m.kind == ElemKind::Zone) zones_before = zones;
    // The undo step is taken before `set_value`, so that it holds the plan as it was before the
    // other side's value came in.
    if (undoable) push_undo();
    std::vector<model::Floor> before;
    if (floor_list) before = floors;
    razad_shared::delta::set_value(m.kind, m.id, *m.other, walls, points, zones, floors, devices);
    if (m.kind == ElemKind::Zone) step_changed_zones(zones_before);
    // The incoming list replaces the floors as a whole. A floor that had `has_plan` set in
    // `before` gets it back by its id, even when the other side's entry says false.
    if (floor_list) {
        // A floor keeps what is known of its plan image here.
        for (model::Floor& f : floors)
            for (const model::Floor& old : before)
                if (old.id == f.id && old.has_plan) f.has_plan = true;
        floors_dirty = true;
        keep_shown_floor();
    }
    // The selection may name an element that was just replaced or removed, so it is dropped
    // together with the selected zone.
    clear_selection();
    zone_sel.reset();
    marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(index));
    mark_changed();
}

}  // namespace razad_planer
