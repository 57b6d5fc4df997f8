#pragma once
// The editor's wall-type catalogue: the display names of hatches and kinds, a new company type,
// the learned values offered per type, and the window "Wandtypen" in which administrators edit the
// company's own types (`FloorPlanEditor::wall_types_window`, `set_custom_wall_types`,
// `sync_custom_wall_types`).
#include <optional>
#include <string>
#include <string_view>

#include "basis/theme.h"
#include "shared/model_plan.h"
#include "shared/walllearn.h"
#include "shared/walltype.h"

namespace razad_planer::walltypes {

namespace walltype = razad_shared::walltype;

// "keine", "schräg nach rechts", …, "leer (Umriss)".
std::string_view hatch_name(walltype::Hatch hatch);
// "Wand", "Tür", "Fenster".
std::string_view opening_name(walltype::Opening opening);
// The material and, for a door or window, its kind: "Ziegel", "Holz, Tür".
std::string kind_text(const walltype::WallType& type);

// A new company type: id "eigen-" and 32 random hex digits, "Neuer Wandtyp", 8 dB, brick.
walltype::WallType new_custom_type();

// A colour square (`side` points, corner radius 2) in front of the next item of the row.
void colour_square(razad_basis::theme::Rgba colour, float side);

// The most company types the window lets the user make.
inline constexpr std::size_t kMaxCustomTypes = 100;

// What the window offers as learned for one type: the text of the cell ("–" without a value) and
// the value to take over, rounded to 0.5 dB.
struct Learned {
    std::string text;
    std::optional<double> value;
};
// From the value of the shown floor's analysis (`here`) and over all projects (`all`).
Learned learned(const std::optional<razad_shared::walllearn::WallLearned>& here,
                const std::optional<razad_shared::walllearn::WallLearned>& all);

// The attenuation cell of a built-in type: "25.0 dB (Richtwert 20)" when the value differs from
// the catalogue's default, else "20 dB".
std::string attenuation_text(double value, double standard);

}  // namespace razad_planer::walltypes
