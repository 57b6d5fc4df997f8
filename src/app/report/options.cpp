/*
 * Supplies the texts of the report options, joins the options into one key, and decodes a
 * document's brand pictures when its Brand is built.
 */
#include "app/report/options.h"

#include <bit>

namespace veriroz_razad::report {

const char* label(ReportLines lines) {
    switch (lines) {
        case ReportLines::All: return "Alle";
        case ReportLines::Short: return "Kurz";
        case ReportLines::Chain: return "Kette";
        case ReportLines::Bundle: return "Bündel";
        case ReportLines::Tree: return "Baum";
        case ReportLines::None: return "Aus";
    }
    // Reached just by a value outside the enumeration.
    return "Alle";
}

const char* label(ReportHeat heat) {
    switch (heat) {
        case ReportHeat::None: return "Keine";
        case ReportHeat::Measured: return "Messwerte";
        case ReportHeat::Simulated: return "Simulation";
    }
    return "Keine";
}

// The default options give "scale=1065353216;level=best;lines=Alle;heat=Keine;bubbles=1". A
// changed label changes the key too.
std::string to_text(const ReportOptions& options) {
    std::string level = "best";
    // The level's number is the index into its names, so the two orders must agree.
    if (options.level) level = razad_shared::model::json_names(*options.level)[static_cast<std::size_t>(*options.level)];
    // The scale by its bits: two options that differ in the last place are different keys.
    return "scale=" + std::to_string(std::bit_cast<std::uint32_t>(options.scale)) + ";level=" + level +
           ";lines=" + label(options.lines) + ";heat=" + label(options.heat) +
           ";bubbles=" + (options.bubbles ? "1" : "0");
}

namespace {

std::optional<razad_basis::image::RgbaImage> picture(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    auto decoded = razad_basis::image::decode(*bytes);
    // Missing and undecodable bytes end alike, so a bad logo does not stop the report.
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

}  // namespace

// The head is kept by reference and must outlive the Brand; the decoded pictures are the Brand's
// own.
Brand::Brand(const branding::ReportHead& head)
    : logo(picture(head.logo)), signature_image(picture(head.signature_image)), head(head) {}

}  // namespace veriroz_razad::report
