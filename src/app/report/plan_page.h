#pragma once
// The content of a floor's plan page: plan picture, frame, heat image, connection lines from each
// origin to its points, symbols, value bubbles and labels.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/report/canvas.h"
#include "app/report/images.h"
#include "app/report/options.h"
#include "basis/image.h"
#include "shared/model_plan.h"
#include "shared/model_project.h"

namespace veriroz_razad::report {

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
