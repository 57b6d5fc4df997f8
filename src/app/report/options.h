#pragma once
// The options of one report run, which the report window fills in, and the brand of one document
// (the report head with its decoded logo and signature picture).
#include <cstdint>
#include <optional>
#include <string>

#include "app/report/branding.h"
#include "basis/image.h"
#include "shared/model_measurement.h"

namespace veriroz_razad::report {

// Connection-line styles; the labels are the report window's.
enum class ReportLines : std::uint8_t { All, Short, Chain, Bundle, Tree, None };
// Which heat image lies under the plan.
enum class ReportHeat : std::uint8_t { None, Measured, Simulated };

const char* label(ReportLines lines);  // "Alle", "Kurz", "Kette", "Bündel", "Baum", "Aus"
const char* label(ReportHeat heat);    // "Keine", "Messwerte", "Simulation"

struct ReportOptions {
    // Symbol size factor; the plan page clamps it to 0.3..1.5.
    float scale = 1.0F;
    // The level whose values are shown; none: each point's best value.
    std::optional<razad_shared::model::RepeaterLevel> level;
    ReportLines lines = ReportLines::All;
    ReportHeat heat = ReportHeat::None;
    // Values as bubbles around the symbol, else in a box beside it.
    bool bubbles = true;

    bool operator==(const ReportOptions&) const = default;
};

// All five fields as text, stable within the process (part of the heat cache's key).
std::string to_text(const ReportOptions& options);

// The brand of one document. Pictures that cannot be decoded are none, without a message.
struct Brand {
    std::optional<razad_basis::image::RgbaImage> logo;
    std::optional<razad_basis::image::RgbaImage> signature_image;
    const branding::ReportHead& head;

    explicit Brand(const branding::ReportHead& head);
};

}  // namespace veriroz_razad::report
