#pragma once
// Level colours for marks and text, and the legend rows of the coverage analysis. UI thread only.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace razad_basis::widgets {
class FlowRow;
}  // namespace razad_basis::widgets

namespace razad_planer {

// The colour of a level on the signal scale, opaque; (148, 163, 184) without a level.
ImU32 rssi_color(std::optional<std::int32_t> dbm, std::int32_t threshold);
// The same colour made readable as text on the current style; the weak text colour without a level.
ImU32 rssi_text_color(std::optional<std::int32_t> dbm, std::int32_t threshold);

// The legends lay out their parts left to right in `row` (which continues on the next line where it
// is full), so that they keep within the room they are given; a bar is at most `width` points long.
// The signal scale from threshold − 15 to max(threshold + 20, −45) with the threshold marked.
void rssi_legend(std::int32_t threshold, razad_basis::widgets::FlowRow& row, float width);
// The three comparison colours.
void delta_legend(razad_basis::widgets::FlowRow& row, float width);
// A coloured dot and a text.
void legend(ImU32 colour, std::string_view text, razad_basis::widgets::FlowRow& row);

}  // namespace razad_planer
