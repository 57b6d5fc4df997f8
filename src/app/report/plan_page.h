#pragma once
// The content of a floor's plan page: plan picture, frame, heat image, connection lines from each
// origin to its points, symbols, value bubbles and labels; and the geometry it is laid out with.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/report/canvas.h"
#include "app/report/images.h"
#include "app/report/options.h"
#include "basis/image.h"
#include "planer/canvas/lines.h"
#include "shared/model_plan.h"
#include "shared/model_project.h"

namespace veriroz_razad::report {

// A box on the page (canvas points): smallest and largest x and y.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Box&) const = default;
};

// The top-left corner of a w × h label box beside the symbol of radius r at (x, y), where it
// overlaps `occupied` least (right, left, above, below, then the four diagonals; the first without
// overlap at once, else the least, the earlier on a tie). The box is appended to `occupied`.
ImVec2 free_label(float x, float y, float r, float w, float h, std::vector<Box>& occupied);

// A connection line: page points and the factor its stroke widths are multiplied by.
struct Path {
    std::vector<ImVec2> points;
    float width = 1.0F;
};

// The connection lines of one origin at `origin` to its targets in the line style `lines`, around
// `obstacles` where the style routes; `s` is the symbol factor.
std::vector<Path> origin_paths(ReportLines lines, ImVec2 origin, std::span<const ImVec2> targets,
                               std::span<const razad_planer::Obstacle> obstacles, float s);

// One value bubble of a point: its origin and dBm, either none.
struct Bubble {
    std::optional<std::string_view> origin_id;
    std::optional<std::int32_t> dbm;
    bool operator==(const Bubble&) const = default;
};

// One bubble per value in order; a single empty bubble when there are none.
std::vector<Bubble> bubbles(std::span<const razad_shared::model::PointValue> values);

// The row of one value beside a point: "-72 (L1)" in the origin's colour made paler, white without origin.
struct ValueText {
    std::string text;
    Rgb colour;
    bool operator==(const ValueText&) const = default;
};
std::vector<ValueText> value_texts(std::span<const razad_shared::model::PointValue> values,
                                   std::span<const razad_shared::model::MeasurementPoint> points);

// Draws the plan page content (the header, footer and origin legend are the document's). `points`
// are the floor's points of every kind in project order; `plan_object` is the embedded plan picture
// (an image object not yet inserted, taken over by the page) or null, in which case `plan` is drawn
// itself when given. Records the steps "Heatmap einpassen", "Linien" and "Symbole und Werte".
Status plan_page(Canvas& canvas, pdfium::FPDF_FONT font, const razad_shared::model::Project& project,
                 std::span<const razad_shared::model::MeasurementPoint* const> points,
                 const razad_basis::image::RgbaImage* plan, pdfium::FPDF_PAGEOBJECT plan_object,
                 const ReportOptions& options, const std::optional<razad_shared::model::Crop>& crop,
                 const HeatImage& heat);

}  // namespace veriroz_razad::report
