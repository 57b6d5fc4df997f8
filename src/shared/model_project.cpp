/*
 * Derives what a project shows from what it stores: the usable threshold, origin colours, the
 * fallback floor and the editable header. Origin colours are not stored but follow from the order
 * of the point list, and the header passes through `to_input` with its threshold already
 * corrected. The JSON code for whole projects and delta items is instantiated at the end.
 */
#include "shared/model_project.h"

#include <algorithm>
#include <array>

#include "shared/json_read.h"
#include "shared/model_sync.h"
#include "shared/text.h"

namespace razad_shared::model {

std::int32_t effective_threshold(std::int32_t threshold_dbm) {
    // Values outside the range are replaced, not limited: -101 gives -85 rather than -100, and so
    // does 0.
    return threshold_dbm >= -100 && threshold_dbm <= -50 ? threshold_dbm : -85;
}

rssi::Rgb origin_palette(std::size_t n) {
    static constexpr std::array<rssi::Rgb, 8> palette{{{37, 99, 235},
                                                       {147, 51, 234},
                                                       {219, 39, 119},
                                                       {8, 145, 178},
                                                       {146, 64, 14},
                                                       {79, 70, 229},
                                                       {192, 38, 211},
                                                       {71, 85, 105}}};
    return palette[n % palette.size()];
}

rssi::Rgb origin_rgb(std::span<const MeasurementPoint> points, std::string_view origin_id) {
    // Counts only the origins before the match: in measurement, origin A, note, origin B, B gets
    // entry 1. Removing or reordering origins therefore changes the colours of later ones.
    std::size_t n = 0;
    for (const auto& p : points) {
        if (p.kind != PointKind::Origin) continue;
        if (p.id == origin_id) return origin_palette(n);
        ++n;
    }
    return origin_palette(0);
}

// The view points into the first floor's id, so it must not outlive the project or a change to
// `floors`.
std::string_view Project::first_floor_id() const { return floors.empty() ? std::string_view("main") : floors.front().id; }

ProjectInput Project::to_input() const {
    // Filled by position: the order must match the fields of `ProjectInput`, as two swapped
    // strings would still compile.
    return ProjectInput{name, customer_name, address, inspector, description, threshold(), order_number, building, logo};
}

std::optional<std::string> ProjectInput::validate_extra() const {
    if (text::char_count(order_number) > 100) return "Auftragsnummer: höchstens 100 Zeichen";
    if (text::char_count(building) > 200) return "Gebäude: höchstens 200 Zeichen";
    // A missing or empty logo passes. The limit counts base64 characters, so 400000 of them hold
    // about 300000 bytes of image.
    if (logo && !logo->empty()) {
        auto base64 = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                   c == '/' || c == '=';
        };
        if (!std::all_of(logo->begin(), logo->end(), base64) || logo->size() > 400000)
            return "Logo zu gross oder ungültig";
    }
    return std::nullopt;
}

}  // namespace razad_shared::model

namespace razad_shared::json {

// The optional and the vector are types of their own to the templates, so each needs its own pair
// beside the plain project.
template void write_value<model::Project>(Writer&, const model::Project&);
template void read_value<model::Project>(Element, model::Project&);
template void write_value<std::optional<model::Project>>(Writer&, const std::optional<model::Project>&);
template void read_value<std::optional<model::Project>>(Element, std::optional<model::Project>&);
template void write_value<std::vector<model::Project>>(Writer&, const std::vector<model::Project>&);
template void read_value<std::vector<model::Project>>(Element, std::vector<model::Project>&);
template void write_value<model::ProjectDeltaItem>(Writer&, const model::ProjectDeltaItem&);
template void read_value<model::ProjectDeltaItem>(Element, model::ProjectDeltaItem&);
template void write_value<std::vector<model::ProjectDeltaItem>>(Writer&, const std::vector<model::ProjectDeltaItem>&);
template void read_value<std::vector<model::ProjectDeltaItem>>(Element, std::vector<model::ProjectDeltaItem>&);

}  // namespace razad_shared::json
