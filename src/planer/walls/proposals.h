#pragma once
// Wall proposals: what the wall recognisers and the wall finder found, kept on the editor as
// complete walls that the canvas draws dashed until the user takes them all over (one undo step)
// or discards them. This module holds the rules that admit found walls and the rows of the window
// "Erkannte Wände (experimentell)"; the editor's side is `FloorPlanEditor::set_found`,
// `wall_proposal_window` and `apply_proposal_choice`.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "basis/theme.h"
#include "shared/model_plan.h"
#include "shared/walltype.h"

namespace razad_planer::proposals {

namespace model = razad_shared::model;

// How far a found wall may reach beyond a limiting rectangle (plan fractions).
inline constexpr double kMargin = 0.003;
// Two walls whose end points lie together less than this apart (plan fractions) are one wall.
inline constexpr double kSameWall = 0.02;

// Whether both ends and the midpoint of the wall lie inside the rectangle (x0, y0, x1, y1) widened
// by `kMargin` on each side.
bool inside(const model::Wall& wall, const model::Crop& area);

// Whether two walls are the same wall: the smaller of the sums of their end-point distances, taken
// in the same and in the reversed orientation, is below `kSameWall`.
bool doubles(const model::Wall& a, const model::Wall& b);

// The found walls that lie inside every area and double none of the existing walls, in order.
std::vector<model::Wall> admitted(std::vector<model::Wall> found, std::span<const model::Crop> areas,
                                  std::span<const model::Wall* const> existing);

// Adds the walls to the proposals (`append`: leaving out each that doubles a proposal, also one
// added before in the same call) or puts them in place of the proposals.
void admit(std::vector<model::Wall>& proposals, std::vector<model::Wall> walls, bool append);

// One line of the proposal window: the proposals of one type (or, without a type, one material).
struct Row {
    std::string name;
    std::uint64_t count = 0;
    double thinnest = 0;  // NaN when no proposal of the group has a thickness
    double thickest = 0;
    razad_basis::theme::Rgba colour{};
};

// The lines of the window: grouped by the name of the type (else of the material) in order of first
// appearance, then the larger groups first (equal counts keep their order).
std::vector<Row> rows(std::span<const model::Wall> proposals, std::span<const razad_shared::walltype::WallType> types);

// The thickness range of a row in whole centimetres ("12 cm", "10–20 cm"); empty without one.
std::string thickness_text(const Row& row);

// What the user asked in the window this frame.
enum class Choice : std::uint8_t { None, TakeAll, Discard };

}  // namespace razad_planer::proposals
