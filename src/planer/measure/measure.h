#pragma once
// The state of the measuring work (the sender list heard since the editor was made, favourites,
// the chosen sender and origin, the running capture, the choices of the measuring panels) and the
// pure rules behind it: labels of new points, teach-in profiles, sender filters and sort, text
// parsers of manual values, the time texts. The editor's operations on it are declared in
// planer/editor/lib.h.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "shared/esp3.h"
#include "shared/model.h"

// The toolkit's rectangle (<imgui_internal.h>, which the sources that use it include).
struct ImRect;

namespace razad_planer {

// One row of the sender list.
struct SenderEntry {
    std::string id;  // upper case
    std::optional<std::string> eep;
    std::optional<std::string> text;
    razad_platform::Clock::time_point last_seen{};
    std::uint32_t telegrams = 0;     // saturating
    std::uint32_t subtelegrams = 0;  // saturating
    std::array<std::uint32_t, 3> per_path{};  // direct, one repeater, two repeaters; saturating
    std::int32_t last_dbm = 0;
    std::int32_t best_dbm = 0;
    std::optional<std::uint8_t> energy;
    std::uint8_t last_path = 0;  // 0..3, 3 for every higher level
    razad_shared::model::DeviceCategory category = razad_shared::model::DeviceCategory::Unknown;
    std::uint8_t rorg = 0;
    bool operator==(const SenderEntry&) const = default;
};

// The order of the sender list.
enum class SenderSort : std::uint8_t { Newest, Strongest, MostTelegrams, ById };

// The capture of one measurement of a point.
struct Capture {
    std::string point_id;
    std::optional<razad_platform::Clock::time_point> deadline;
    std::size_t measurement = 0;
    bool operator==(const Capture&) const = default;
};

// One measurement of a point, by the point's id and the measurement's index.
struct MeasurementRef {
    std::string point_id;
    std::size_t measurement = 0;
    bool operator==(const MeasurementRef&) const = default;
};

// The manual entry window: the point, the measurement it was opened for (none: the point had no
// measurement then) and the text typed so far.
struct ManualEntry {
    std::string point_id;
    std::string text;
    std::optional<std::size_t> measurement;
    bool operator==(const ManualEntry&) const = default;
};

inline constexpr std::size_t kSenderLimit = 300;
inline constexpr std::size_t kDeviceLimit = 2000;

// The measurement-capture state of the editor.
struct MeasureState {
    std::vector<SenderEntry> senders;  // in order of first reception
    std::vector<std::string> visible_order;
    std::optional<std::string> selected;
    std::optional<Capture> capture;
    // The origin that new measurements refer to, by id.
    std::optional<std::string> active_origin;
    // Loaded from the settings when first needed.
    std::optional<std::set<std::string>> favorites;
    std::optional<MeasurementRef> readings_target;
    std::optional<std::uint8_t> hop_filter;
    std::optional<std::uint8_t> rorg_filter;
    bool only_favorites = false;
    bool above_threshold = false;
    SenderSort sort = SenderSort::Newest;
    // The measurement shown in the inspector of the selected point.
    std::size_t shown_measurement = 0;
    // The pointer is over the visible part of the sender list (as the last frame ended, or as
    // this one begins); the list's window and that part, as the last frame laid them out.
    bool list_hovered = false;
    ImGuiID list_window = 0;
    ImVec4 list_area{0, 0, 0, 0};  // min x, min y, max x, max y
    // A mouse button pressed in the sender list is still held.
    bool list_pressed = false;
    razad_shared::model::CaptureMode default_capture_mode = razad_shared::model::CaptureMode::Continuous;
};

namespace measure {

// The number of a label of a point of this kind ("M7", "MP 7", "M-7" → 7), none when it has none.
std::optional<std::uint32_t> label_number(std::string_view label, razad_shared::model::PointKind kind);
// The one-letter prefix of a kind: "M", "U" or "N".
std::string_view label_prefix(razad_shared::model::PointKind kind);

// The label for a new point of the kind: its prefix and the highest number in use plus one.
template <class Points>
std::string next_label(const Points& points, razad_shared::model::PointKind kind) {
    std::uint64_t highest = 0;
    for (const auto& p : points)
        if (p.kind == kind)
            if (auto n = label_number(p.label, kind); n && *n > highest) highest = *n;
    return std::string(label_prefix(kind)) + std::to_string(highest + 1);
}

// `a + b`, held at the largest 32-bit value.
constexpr std::uint32_t add_sat(std::uint32_t a, std::uint64_t b) {
    const std::uint64_t sum = std::uint64_t{a} + b;
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}
// A float brought to a whole number in lo..hi: rounded, held at the ends, NaN gives `lo`.
std::int32_t round_clamped(double v, std::int32_t lo, std::int32_t hi);

// The profile (RORG, FUNC, TYPE) a teach-in telegram carries: UTE with 7 data bytes, or 4BS with
// the learn bit clear and the profile flag set; none otherwise.
std::optional<std::array<std::uint8_t, 3>> teach_in_eep(const razad_shared::esp3::Erp1Telegram& telegram);
// RORG and FUNC of a profile text "A5-02-05" (three hexadecimal parts 0..255, "+" and leading
// zeros allowed, further parts ignored); none when it does not read.
std::optional<std::array<std::uint8_t, 2>> parse_eep(std::string_view eep);

// The category and profile of a listed sender (exact id); (unknown, none) when not listed.
std::pair<razad_shared::model::DeviceCategory, std::optional<std::string>> sender_category(
    const std::vector<SenderEntry>& senders, std::string_view id);
// Fills what a measurement does not know yet: the category when unknown, the profile when none.
void fill_category(razad_shared::model::Measurement& m, razad_shared::model::DeviceCategory category,
                   std::optional<std::string> eep);

// Milliseconds since 1970-01-01 UTC (0 before 1970).
std::uint64_t now_ms();
// "05.03.2024 14:07:09": the local time of the stamp, in the UTC offset in force at that stamp
// (UTC when unknown); empty after the year 9999.
std::string local_time_ms(std::uint64_t ms);

// The display label of a RORG ("RPS (Taster)"), empty for others.
std::string_view rorg_label(std::uint8_t rorg);
// The label of a sort order ("Neueste zuerst").
std::string_view sort_label(SenderSort sort);
// The search text reduced to ASCII letters and digits, upper case.
std::string reduce_search(std::string_view search);
// Whether the reduced search offers "{} als Sender wählen": 8 hexadecimal digits, not selected.
bool offers_choice(std::string_view reduced, const std::optional<std::string>& selected);
// The indices of the senders shown, in display order (filters, favourites first, the sort, and
// the rows kept in place while the pointer rests on the list or a button pressed there is held);
// updates `visible_order`.
std::vector<std::size_t> visible_senders(MeasureState& state, std::string_view search, std::int32_t threshold);

// A typed manual value of the point panel ("64", "-64", "−64", "64 dBm"): −|number| held in
// −95..−40; none when it is no number.
std::optional<std::int32_t> parse_panel_value(std::string_view text);
// The entry of the manual entry window ("64", "- 64", "+64"): the number when it lies in 40..95.
std::optional<std::int32_t> parse_entry(std::string_view text);

// The favourite star: a 16 × 16 area; true when clicked.
bool star(bool favourite);
// One row of the readings table: the path name and min, Ø, max in their level colours.
void hop_row(std::string_view name, const razad_shared::model::HopStats& stats, std::int32_t threshold);
// The reception history of a measurement: dots per path over the level bands, the threshold
// dashed, the hover text of the nearest reading and a legend row.
void rssi_chart(const std::vector<razad_shared::model::TimelineSample>& timeline, std::int32_t threshold);

// The chart's pure parts, for the hover text: the path label and the mapping of a sample.
std::string_view chart_path_label(std::uint8_t hop);
struct ChartMap {
    std::uint64_t t0 = 0;
    double span = 1;  // seconds
    ImVec2 at(const ImRect& plot, const razad_shared::model::TimelineSample& s) const;
    double offset(const razad_shared::model::TimelineSample& s) const;
};
ChartMap chart_map(const std::vector<razad_shared::model::TimelineSample>& timeline);
// The hover text of a sample: "-67 dBm · Repeater L1 · 3 Sub. · 1.5 s".
std::string chart_hover_text(const razad_shared::model::TimelineSample& s, double offset);
// The sample nearest to `pointer` by |dx| + |dy| (the earlier on a tie); none for no samples.
std::optional<std::size_t> nearest_sample(const std::vector<razad_shared::model::TimelineSample>& timeline,
                                          const ImRect& plot, ImVec2 pointer);

}  // namespace measure
}  // namespace razad_planer
