#pragma once
// One row of the project list: a 44-point card with the project's name, a subtitle line and the
// two state bars "Live" and "Offline" on its right edge, through which a project is opened live,
// checked out and checked in. The row keeps no state; it reports what was clicked.
//
// The decisions (which bar is available, its colour, its hover text) are plain functions, so that
// they can be checked without drawing. UI thread only.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basis/theme.h"
#include "shared/model.h"

namespace veriroz_razad::project_row {

// What the list knows of one project in this frame.
struct RowInfo {
    std::string name;
    // "{customer or –} · {n} Punkte".
    std::string subtitle;
    // The user who has the project checked out elsewhere (only when this device has no copy).
    std::optional<std::string> lock_holder;
    // The other users editing the project live.
    std::vector<std::string> live_names;
    // The brightness of the pulsing "Live" bar in this frame, 0.10 .. 1.00.
    float pulse = 1.0f;
    bool selected = false;
    // This device holds a local copy (checked out here, or created offline).
    bool has_copy = false;
    // A session exists and the program is not in offline mode.
    bool online = false;
    // Offline mode, or the session's user is a technician.
    bool technician = false;
};

// The row of a project: `user_id` is the session user's (none without a session), `has_copy`
// whether this device holds a copy of the project, `points` the number of its points as the user has
// them where that is not the listed number (the open project's in the editor).
RowInfo row_info(const razad_shared::model::Project& project, bool has_copy, const std::string* user_id, bool selected,
                 float pulse, bool online, bool technician, std::optional<std::size_t> points = std::nullopt);

enum class RowAction : std::uint8_t {
    Nothing,
    Select,   // the row was clicked
    Open,     // the available "Live" bar was clicked
    Offline,  // the available "Offline" bar was clicked
};

// The project can be opened live from this row.
bool live_available(const RowInfo& info);
// The project can be checked out (or, with a copy here, checked in) from this row.
bool offline_available(const RowInfo& info);

// The colours of the two bars, as (red, green, blue, alpha) with the factor applied to all four.
razad_basis::theme::Rgba live_colour(const RowInfo& info);
razad_basis::theme::Rgba offline_colour(const RowInfo& info);

// The hover texts of the "Live" and the "Offline" bar.
struct BarTexts {
    std::string live;
    std::string offline;
};
BarTexts bar_texts(const RowInfo& info);

// A rectangle in screen pixels.
struct Box {
    ImVec2 min;
    ImVec2 max;
};

// What a bar did in this frame.
struct BarState {
    bool hovered = false;
    bool clicked = false;
};

// Lays out and paints one row at the cursor of the current window (the list) and returns what was
// clicked in this frame.
RowAction project_row(ImDrawList* painter, const RowInfo& info);

// One state bar over the row: its own clickable area, a rounded rectangle in `colour` with the
// white label centred; the pointer becomes a hand over it.
BarState bar(ImDrawList* painter, const Box& row, const Box& rect, std::string_view label, ImU32 colour);

}  // namespace veriroz_razad::project_row
