#pragma once
// Level colours for marks and text, and the legend rows of the coverage analysis. UI thread only.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace razad_planer {

// The colour of a level on the signal scale, opaque; (148, 163, 184) without a level.
ImU32 rssi_color(std::optional<std::int32_t> dbm, std::int32_t threshold);
// The same colour made readable as text on the current style; the weak text colour without a level.
ImU32 rssi_text_color(std::optional<std::int32_t> dbm, std::int32_t threshold);

// One row: the signal scale from threshold − 15 to max(threshold + 20, −45) with the threshold marked.
void rssi_legend(std::int32_t threshold);
// One row: the three comparison colours.
void delta_legend();
// One row: a coloured dot and a text.
void legend(ImU32 colour, std::string_view text);

}  // namespace razad_planer
