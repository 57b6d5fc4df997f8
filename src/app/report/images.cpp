/*
 * Builds the raster parts of a report page. For a floor's heat image the project's origins,
 * samples and walls on that floor are gathered, turned into per-origin data, evaluated on a grid,
 * masked by the ignore zones and coloured. The remaining functions take finished RGBA pictures:
 * cropping and reduction prepare a plan, add_image copies the pixels into a PDFium image object on
 * the canvas's page, and place_image works out a size that fits a box before calling it. Crop
 * corners are fractions of the picture's width and height.
 */
#include "app/report/images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/report/floors.h"
#include "planer/analysis/analysis.h"
#include "planer/analysis/heatmap.h"
#include "shared/walltype.h"

namespace veriroz_razad::report {

namespace model = razad_shared::model;
namespace heatmap = razad_planer::heatmap;
using razad_basis::image::RgbaImage;

namespace {

// One grid cell becomes one pixel of the heat image, so this is also the picture's width.
constexpr std::size_t kHeatCols = 160;

// A pixel count from a computed size: rounded half away from zero, clamped to 0..4294967295, at least 1.
std::uint32_t whole_pixels(double v) {
    return std::max<std::uint32_t>(razad_planer::analysis::saturate_u32(std::round(v)), 1);
}

}  // namespace

std::optional<RgbaImage> heat_image(const model::Project& project, std::string_view floor_id,
                                    std::string_view default_floor_id, const ReportOptions& options,
                                    const RgbaImage* plan, std::span<const razad_shared::walltype::WallType> types) {
    // Later exits also give none: no origin on the floor, a grid shorter than asked for, or no
    // value left after masking.
    if (options.heat == ReportHeat::None) return std::nullopt;
    // Height over width: a plan of 2000 × 1000 gives 0.5. Without a plan the floor counts as 0.625
    // times as high as wide; the lower bound of 1 avoids dividing by a zero width.
    const double aspect = plan ? static_cast<double>(plan->height) / std::max<std::uint32_t>(plan->width, 1) : 0.625;
    const std::size_t rows = razad_planer::analysis::grid_rows(aspect);

    // Both lists grow together, so a position in origin_ids is also the index into origins that
    // samples refer to. The views point into project.points, which stays unchanged here.
    std::vector<std::string_view> origin_ids;
    std::vector<heatmap::Source> origins;
    for (const model::MeasurementPoint& p : project.points)
        if (p.kind == model::PointKind::Origin && on_floor(p.floor_id, floor_id, default_floor_id)) {
            origin_ids.push_back(p.id);
            origins.push_back({p.x, p.y});
        }
    if (origins.empty()) return std::nullopt;

    std::vector<heatmap::Sample> samples;
    for (const model::MeasurementPoint& p : project.points) {
        if (p.kind != model::PointKind::Measurement || !on_floor(p.floor_id, floor_id, default_floor_id)) continue;
        for (const model::PointValue& v : p.values_at(options.level)) {
            std::optional<std::size_t> origin;
            // A value without an origin id, or whose origin is not on this floor, is still passed
            // on, with an empty index.
            if (v.origin_id)
                if (const auto it = std::find(origin_ids.begin(), origin_ids.end(), *v.origin_id); it != origin_ids.end())
                    origin = static_cast<std::size_t>(it - origin_ids.begin());
            samples.push_back({origin, p.x, p.y, v.dbm});
        }
    }

    std::vector<heatmap::WallSeg> segs;
    for (const model::Wall& w : project.walls)
        if (on_floor(w.floor_id, floor_id, default_floor_id)) {
            const auto [loss, reflect] = razad_shared::walltype::wall_db(w, types);
            segs.push_back({w.x1, w.y1, w.x2, w.y2, loss, reflect});
        }

    // Both heat modes start from this data: the measured grid takes it whole, the simulation takes
    // just each origin's source and model.
    const std::vector<heatmap::OriginData> data = heatmap::origin_data(origins, samples, segs, aspect, std::nullopt);
    heatmap::Grid grid;
    if (options.heat == ReportHeat::Measured) {
        grid = heatmap::measured_grid(data, segs, kHeatCols, rows, aspect, 0.08, heatmap::kNoLimit);
    } else {
        std::vector<heatmap::SourceModel> sources;
        for (const heatmap::OriginData& d : data) sources.push_back({d.source, d.model});
        grid = heatmap::sim_grid(sources, segs, kHeatCols, rows, aspect, heatmap::kNoLimit);
    }
    // The steps below treat the grid as kHeatCols × rows cells, so a shorter one is given up
    // before they index it.
    if (grid.size() < kHeatCols * rows) return std::nullopt;

    std::vector<model::IgnoreZone> zones;
    for (const model::IgnoreZone& z : project.zones)
        if (on_floor(z.floor_id, floor_id, default_floor_id)) zones.push_back(z);
    // Masking comes before the test for remaining values, so a floor whose values all lie in
    // ignore zones yields no image instead of an empty one.
    heatmap::mask_zones(grid, kHeatCols, rows, zones);
    if (std::none_of(grid.begin(), grid.end(), [](const std::optional<float>& v) { return v.has_value(); }))
        return std::nullopt;

    const std::vector<std::uint8_t> rgba =
        heatmap::contour_rgba(grid, kHeatCols, rows, model::effective_threshold(project.threshold_dbm), 120, true);
    RgbaImage out;
    out.width = static_cast<std::uint32_t>(kHeatCols);
    out.height = static_cast<std::uint32_t>(rows);
    // Starts fully transparent. Pixels with alpha 0 are not copied, so their colour bytes stay 0,
    // and a shorter colour buffer leaves the rest transparent.
    out.pixels.assign(kHeatCols * rows * 4, 0);
    for (std::size_t i = 0; i + 3 < rgba.size() && i + 3 < out.pixels.size(); i += 4)
        if (rgba[i + 3] != 0) std::memcpy(out.pixels.data() + i, rgba.data() + i, 4);
    return out;
}

Status add_image(Canvas& canvas, const RgbaImage& image, float left, float top, float width, float height) {
    const pdfium::Functions& fn = canvas.fn();
    // A zero side becomes 1 so that a bitmap can still be made.
    const std::uint32_t w = std::max<std::uint32_t>(image.width, 1), h = std::max<std::uint32_t>(image.height, 1);
    // False when the buffer is too short for its stated size (10 × 10 needs 400 bytes) or the
    // picture is empty; the whole bitmap is then made transparent instead of reading past the end.
    const bool filled = image.pixels.size() >= std::size_t{w} * h * 4;
    pdfium::FPDF_BITMAP bitmap = fn.FPDFBitmap_CreateEx(static_cast<int>(w), static_cast<int>(h),
                                                        pdfium::FPDFBitmap_BGRA, nullptr, 0);
    if (!bitmap) return razad_platform::fail(err(fn.FPDF_GetLastError()));
    auto* buffer = static_cast<std::uint8_t*>(fn.FPDFBitmap_GetBuffer(bitmap));
    // PDFium allocated the memory and chose the row length itself, so rows are addressed by its
    // stride and not by w * 4.
    const auto stride = static_cast<std::size_t>(fn.FPDFBitmap_GetStride(bitmap));
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* d = buffer + y * stride + std::size_t{x} * 4;
            if (!filled) {
                std::memset(d, 0, 4);
                continue;
            }
            const std::uint8_t* s = image.pixels.data() + (std::size_t{y} * w + x) * 4;
            // RGBA to BGRA: red and blue change places, so 255, 128, 0, 255 is stored as 0, 128,
            // 255, 255.
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
        }
    pdfium::FPDF_PAGEOBJECT object = fn.FPDFPageObj_NewImageObj(canvas.doc);
    pdfium::FPDF_PAGE page = canvas.page;
    const bool set = object && fn.FPDFImageObj_SetBitmap(&page, 1, object, bitmap);
    // The bitmap is needed just until SetBitmap returns and is released on success and failure
    // alike.
    fn.FPDFBitmap_Destroy(bitmap);
    if (!set) {
        // Until it is inserted into the page, the object belongs to this function.
        if (object) fn.FPDFPageObj_Destroy(object);
        return razad_platform::fail(err(fn.FPDF_GetLastError()));
    }
    // An image object fills the unit square, which the matrix scales and moves. PDF heights grow
    // upwards, so the offset is the picture's lower edge: top 100 and height 50 put it 150 below
    // kPdfTop.
    fn.FPDFPageObj_Transform(object, width, 0, 0, height, left, kPdfTop - top - height);
    fn.FPDFPage_InsertObject(canvas.page, object);
    return {};
}

Result<float> place_image(Canvas& canvas, const RgbaImage& image, float x, float y, float max_w, float max_h) {
    const float p = static_cast<float>(std::max<std::uint32_t>(image.height, 1)) /
                    static_cast<float>(std::max<std::uint32_t>(image.width, 1));
    // The tighter side decides. A 400 × 200 picture in a 100 × 30 box has p = 0.5, so the width is
    // min(100, 60) = 60 and the height 30. Smaller pictures are enlarged the same way.
    const float width = std::min(max_w, max_h / p), height = p * width;
    if (Status placed = add_image(canvas, image, x, y, width, height); !placed) return std::move(placed).take_error();
    return width;
}

RgbaImage fit_for_print(RgbaImage image, const std::optional<model::Crop>& crop) {
    const double fx = crop ? std::abs((*crop)[2] - (*crop)[0]) : 1.0;
    const double fy = crop ? std::abs((*crop)[3] - (*crop)[1]) : 1.0;
    // Measures the longer side of the visible part, but the whole picture is scaled by the result.
    // An 8000 × 4000 plan cropped to half of each side shows 4000 pixels, so f = 0.7 and the plan
    // becomes 5600 × 2800.
    const double m = std::max({fx * image.width, fy * image.height, 1.0});
    const double f = 2800.0 / m;
    // Written as a negation so that a factor that is not a number also returns the picture
    // unchanged.
    if (!(f < 1)) return image;
    return razad_basis::image::resize(image, whole_pixels(image.width * f), whole_pixels(image.height * f),
                                      razad_basis::image::Filter::Triangle);
}

RgbaImage visible_part(const RgbaImage& image, const std::optional<model::Crop>& crop) {
    if (!crop) return image;
    const auto& [x0, y0, x1, y1] = *crop;
    // For a picture 1000 pixels wide, a crop from 0.25 to 0.75 starts at column 250 and is 500
    // wide.
    const double w = image.width, h = image.height;
    return razad_basis::image::crop(image, razad_planer::analysis::saturate_u32(std::round(x0 * w)),
                                    razad_planer::analysis::saturate_u32(std::round(y0 * h)),
                                    whole_pixels(std::max(x1 - x0, 0.02) * w), whole_pixels(std::max(y1 - y0, 0.02) * h));
}

}  // namespace veriroz_razad::report
