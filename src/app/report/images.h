#pragma once
// The report's pictures besides the plan page drawing: a floor's stored plan file as the report
// jobs take it, the coverage heat image of a floor, a picture placed into a box on a page, and the
// reduction of a plan before it is embedded.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/report/canvas.h"
#include "app/report/options.h"
#include "basis/image.h"
#include "shared/model_plan.h"
#include "shared/model_project.h"
#include "shared/walltype.h"

namespace veriroz_razad::report {

// The plan file of one floor exactly as stored (PNG, JPEG or WebP; never decoded here).
struct FloorImage {
    std::string floor_id;
    std::string bytes;
    bool operator==(const FloorImage&) const = default;
};

// 160 columns and 10..400 rows over the whole plan (not only its crop), shared read-only.
using HeatImage = std::shared_ptr<const razad_basis::image::RgbaImage>;

// The floor's heat image, or none (no heat wanted, no origins, no cell with a value). The plan
// image serves only for its proportions; the walls weaken by the types of the wall-type library.
std::optional<razad_basis::image::RgbaImage> heat_image(const razad_shared::model::Project& project,
                                                        std::string_view floor_id, std::string_view default_floor_id,
                                                        const ReportOptions& options,
                                                        const razad_basis::image::RgbaImage* plan,
                                                        std::span<const razad_shared::walltype::WallType> types);

// The part of the plan that the crop shows: from (x0·W, y0·H), max(x1 − x0, 0.02)·W ×
// max(y1 − y0, 0.02)·H pixels, each rounded (halves away from zero), at least 1 and clipped to the
// picture; the whole picture without a crop.
razad_basis::image::RgbaImage visible_part(const razad_basis::image::RgbaImage& image,
                                           const std::optional<razad_shared::model::Crop>& crop);

// Adds the picture's pixels (transparency kept) as an image object of width × height points with its
// top-left corner at canvas (left, top).
Status add_image(Canvas& canvas, const razad_basis::image::RgbaImage& image, float left, float top, float width,
                 float height);

// Adds the picture with its top-left corner at (x, y), within max_w × max_h keeping its
// proportions; returns the width it was given.
Result<float> place_image(Canvas& canvas, const razad_basis::image::RgbaImage& image, float x, float y, float max_w,
                          float max_h);

// The plan reduced for print (unchanged when small enough).
razad_basis::image::RgbaImage fit_for_print(razad_basis::image::RgbaImage image,
                                            const std::optional<razad_shared::model::Crop>& crop);

}  // namespace veriroz_razad::report
