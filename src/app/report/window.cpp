/*
 * Turns stored settings into the start values of a report window, and the window's state into the
 * inputs of a job. `ReportStart::from` reads the settings, and the constructor takes its result
 * over into fields that the controls change later. `inputs()` calls `options()` and `head()`
 * afresh each time, so a job gets the state as it is at the moment of the call.
 */
#include "app/report/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "basis/settings.h"
#include "shared/base64.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace model = razad_shared::model;
using report::ReportHeat;
using report::ReportLines;

ReportStart ReportStart::from(const razad_basis::settings::Settings& settings) {
    ReportStart start;
    // A plan point size wins over the report's own symbol scale: 1.0 gives 0.6, while 3.0 gives
    // 1.8 and is cut to 1.5 by the clamp below.
    if (settings.plan_point_size)
        start.scale = *settings.plan_point_size * 0.6F;
    else if (settings.report_symbol_scale)
        start.scale = *settings.report_symbol_scale;
    start.scale = std::clamp(start.scale, 0.3F, 1.5F);
    const std::string level = settings.plan_level.value_or("");
    if (level == "original")
        start.level = model::RepeaterLevel::Original;
    else if (level == "level1")
        start.level = model::RepeaterLevel::Level1;
    else if (level == "level2")
        start.level = model::RepeaterLevel::Level2;
    const std::string lines = settings.origin_lines.value_or("");
    const std::pair<const char*, ReportLines> named[] = {{"short", ReportLines::Short},
                                                        {"chain", ReportLines::Chain},
                                                        {"bundle", ReportLines::Bundle},
                                                        {"tree", ReportLines::Tree},
                                                        {"none", ReportLines::None}};
    for (const auto& [name, mode] : named)
        if (lines == name) start.lines = mode;
    // Simulation wins when both flags are set. A hidden object leaves `heat` at none too, so no
    // heat choice is active that the window does not offer.
    if (const auto& experimental = settings.experimental) {
        start.show_heat = experimental->visible;
        if (experimental->visible)
            start.heat = experimental->simulation ? ReportHeat::Simulated
                         : experimental->heatmap  ? ReportHeat::Measured
                                                  : ReportHeat::None;
    }
    return start;
}

std::string scale_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", value * 100);
    return text;
}

// `bubbles`, `tables` and `dirty` keep their defaults from the class; `dirty` being true is what
// makes the first `refresh()` start a preview.
ReportPreview::ReportPreview(model::Project project_, std::vector<report::FloorImage> images_,
                             branding::Templates templates_, const ReportStart& start, bool may_share_)
    : project(std::move(project_)),
      images(std::move(images_)),
      templates(std::move(templates_)),
      scale(start.scale),
      show_heat(start.show_heat),
      may_share(may_share_),
      heat(start.heat),
      level(start.level),
      lines(start.lines) {}

report::ReportOptions ReportPreview::options() const {
    report::ReportOptions o;
    o.scale = scale;
    o.level = level;
    o.lines = lines;
    o.heat = heat;
    o.bubbles = bubbles;
    return o;
}

branding::ReportHead ReportPreview::head() const {
    const std::size_t active = templates.active_index();
    const branding::Template fallback = branding::Template::make("Standard");
    // An index past the list, as with an empty list, gives the standard template. `t` is a
    // reference, so `fallback` has to be a named object that lives as long.
    const branding::Template& t = active < templates.list.size() ? templates.list[active] : fallback;
    const bool own_order = !razad_shared::text::trim(order_number).empty();
    branding::ReportHead head =
        branding::ReportHead::from_template(t, project.inspector, own_order ? order_number : project.order_number, remark);
    // A logo that does not decode leaves `head.logo` as `from_template` set it.
    if (project.logo)
        if (auto logo = razad_shared::base64::decode(*project.logo)) head.logo = std::move(*logo);
    head.skip_tables = !tables;
    return head;
}

report::ReportInputs ReportPreview::inputs() const {
    return {project, images, options(), head(), razad_shared::walltype::library(wall_types)};
}

}  // namespace veriroz_razad::app
