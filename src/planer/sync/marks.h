#pragma once
// The change marks of a merge as the editor shows them: the colour and word of each kind of change,
// the summary row and the conflict rows of the bar above the plan, what the user chose in the bar,
// and the views the canvas paints. The editor's side (`FloorPlanEditor::set_marks`, `marks_bar`,
// `take_other`) is in marks.cpp beside these. Marks live in memory only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basis/theme.h"
#include "planer/canvas/feeds.h"
#include "shared/delta.h"

namespace razad_planer::marks {

using razad_shared::delta::ElemKind;
using razad_shared::delta::Mark;

// The colour of a change (0 new, 1 changed, 2 deleted, 3 conflict; beyond: the conflict colour).
razad_basis::theme::Rgba colour(std::uint8_t change);
// The word of a change after a count of one and after any other: "neu", "geändert", "gelöscht",
// "Konflikt" / "Konflikte".
std::pair<std::string_view, std::string_view> words(std::uint8_t change);
// "Wand", "Messpunkt", "Bereich", "Etagenliste", "Geräteliste".
std::string_view kind_label(ElemKind kind);
// Whether the other side deleted the element of a conflict.
bool other_gone(const Mark& mark);

// One label of the summary row, left to right.
struct Label {
    enum class Style : std::uint8_t { Title, Count, Authors };
    Style style = Style::Title;
    std::string text;
    std::uint8_t change = 0;  // the colour of a count
    bool operator==(const Label&) const = default;
};
// The title, one count per kind of change present ("● 3 neu") and the distinct authors ("von a, b").
std::vector<Label> summary(const std::vector<Mark>& marks);
// The text of a conflict row: "Konflikt Messpunkt P 3: anna hat anders geändert"; `point_label` is
// the label of the local point the mark names, null when there is none.
std::string conflict_text(const Mark& mark, const std::string* point_label);

// What the user clicked in the bar in one frame.
struct Choice {
    enum class Kind : std::uint8_t { Keep, Take, HideAll };
    Kind kind = Kind::HideAll;
    std::size_t index = 0;  // the mark of Keep and Take
    bool operator==(const Choice&) const = default;
};

// The marks of walls, points and zones as the canvas paints them (views into `marks`).
std::vector<MarkView> views(const std::vector<Mark>& marks);

}  // namespace razad_planer::marks
