#pragma once
// The sample plan "Musterplan": one furnished room, 22 m wide, with dimension lines in metres and
// a legend of furniture sizes, drawn by the program itself.
#include <string>
#include <string_view>

#include "basis/image.h"
#include "shared/model_plan.h"

namespace razad_planer {

inline constexpr std::string_view kSamplePlanName = "Musterplan";
inline constexpr std::uint32_t kSamplePlanW = 1327, kSamplePlanH = 1007;
// The room's 22 m dimension line spans this many of the picture's pixel columns.
inline constexpr std::uint32_t kSampleRoomPx = 988;
inline constexpr double kSamplePlanWidthM = 22.0 * kSamplePlanW / kSampleRoomPx;
// Shows the room and leaves the legend out.
inline constexpr razad_shared::model::Crop kSamplePlanCrop{0.035, 0.32, 0.845, 0.965};
// Where the room's outer corners lie, in pixels.
inline constexpr std::uint32_t kSampleRoomLeft = 90, kSampleRoomTop = 372;

// The drawing as pixels.
razad_basis::image::RgbaImage sample_plan_image();
// The drawing as a PNG file, made once; empty when it could not be encoded.
const std::string& sample_plan_png();

}  // namespace razad_planer
