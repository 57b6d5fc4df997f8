// Draws the report window logged in as a technician against the loopback server, for looking at it
// under Xvfb: report_preview <light|dark> <folder> writes into the folder
//   report_window.png  the window on a project of two floors with plans, origins and measured points,
//                      once its first preview has arrived
//   report_page2.png   the same on its second page, the symbols smaller and without bubbles
#include <chrono>
#include <string>
#include <thread>

#include "app/api/api_responses.h"
#include "app/report/window.h"
#include "app_preview.h"
#include "support/api_server.h"
#include "support/images.h"

namespace app = veriroz_razad::app;
namespace model = razad_shared::model;

namespace {

// Measured values of one origin at a point.
model::Measurement measured(const char* origin, std::int32_t dbm) {
    // One reading stands for a series: -58 gives a minimum of -62, a maximum of -55, and -58 as
    // both average and last value. The offsets keep the minimum below and the maximum above the
    // average for whatever value is passed.
    model::Measurement m;
    m.origin_id = origin;
    m.original.count = 12;
    m.original.min_dbm = dbm - 4;
    m.original.max_dbm = dbm + 3;
    m.original.avg_dbm = m.original.last_dbm = dbm;
    return m;
}

// `sample` passes x and y between 0 and 1, so positions don't depend on the pixel size of the
// plan. `floor` must be the id of one of the project's floors.
model::MeasurementPoint point(std::string id, std::string label, double x, double y, const char* floor,
                              model::PointKind kind = model::PointKind::Measurement) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.x = x;
    p.y = y;
    p.floor_id = floor;
    p.kind = kind;
    return p;
}

model::Project sample() {
    model::Project p;
    p.id = "p-report";
    p.name = "Schulhaus Bümpliz, Trakt B";
    p.customer_name = "Stadt Bern";
    p.address = "Bahnhofstrasse 12, 3012 Bern";
    p.inspector = "Anna Muster";
    p.order_number = "A-2024-117";
    p.created_at = p.updated_at = "2024-05-17T08:03:12Z";
    // The ids "eg" and "og" tie three places together: the floors here, the `floor_id` of each
    // point below, and the keys of the images in `main`. A change to one needs the others changed
    // too.
    for (const auto& [id, name] : {std::pair{"eg", "Erdgeschoss"}, std::pair{"og", "1. Obergeschoss"}}) {
        model::Floor f;
        f.id = id;
        f.name = name;
        f.has_plan = true;
        p.floors.push_back(f);
    }
    p.points.push_back(point("o1", "Zentrale", 0.22, 0.35, "eg", model::PointKind::Origin));
    p.points.push_back(point("o2", "Repeater Ost", 0.78, 0.6, "eg", model::PointKind::Origin));
    // `a` is the value measured from origin o1 and `b` the one from o2. The pairs are mixed so
    // that either origin can be the stronger: Büro 1 has -58 against -81, Lager -86 against -60.
    const struct {
        const char* label;
        double x, y;
        std::int32_t a, b;
    } points[] = {{"Büro 1", 0.35, 0.25, -58, -81}, {"Büro 2", 0.5, 0.3, -66, -74}, {"Gang", 0.45, 0.62, -71, -69},
                  {"Lager", 0.7, 0.28, -86, -60}, {"Treppe", 0.62, 0.78, -79, -55}};
    // The counter numbers these points m1 to m5, which leaves the m9 of the upper floor free.
    int n = 0;
    for (const auto& q : points) {
        model::MeasurementPoint m = point("m" + std::to_string(++n), q.label, q.x, q.y, "eg");
        m.measurements = {measured("o1", q.a), measured("o2", q.b)};
        p.points.push_back(m);
    }
    p.points.push_back(point("o3", "Zentrale OG", 0.3, 0.5, "og", model::PointKind::Origin));
    model::MeasurementPoint up = point("m9", "Aula", 0.6, 0.45, "og");
    up.measurements = {measured("o3", -63)};
    p.points.push_back(up);
    return p;
}

// A floor plan: light rooms with dark walls, as a scanned plan looks.
std::string plan_file(std::uint32_t w, std::uint32_t h) {
    razad_basis::image::RgbaImage image;
    image.width = w;
    image.height = h;
    // Four bytes per pixel, all set to 250; `wall` darkens the first three and leaves the fourth
    // as it is. The cast makes the product run in `size_t` instead of 32 bits.
    image.pixels.assign(std::size_t(w) * h * 4, 250);
    auto wall = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        for (std::uint32_t y = y0; y < y1 && y < h; ++y)
            for (std::uint32_t x = x0; x < x1 && x < w; ++x)
                for (int c = 0; c < 3; ++c) image.pixels[(std::size_t(y) * w + x) * 4 + c] = 40;
    };
    wall(40, 40, w - 40, 52);
    wall(40, h - 52, w - 40, h - 40);
    wall(40, 40, 52, h - 40);
    wall(w - 52, 40, w - 40, h - 40);
    // The middle wall comes in two pieces with an opening of 80 pixels: at a width of 1600 they
    // run from 40 to 760 and from 840 to 1560.
    wall(40, h / 2, w / 2 - 40, h / 2 + 8);
    wall(w / 2 + 40, h / 2, w - 40, h / 2 + 8);
    // Partitions stand at each quarter of the width: 400, 800 and 1200 for 1600 pixels, as 1600 is
    // already past the limit of 1540. They end 50 pixels above the middle wall, which leaves a
    // passage.
    for (std::uint32_t x = w / 4; x < w - 60; x += w / 4) wall(x, 40, x + 8, h / 2 - 50);
    return razad_test::png_file(image);
}

}  // namespace

int main(int argc, char** argv) {
    const razad_preview::AppPreview preview{.width = 1400, .height = 900, .title = "Messprotokoll"};
    return preview.run(argc, argv, [](app::RazadApp& razad, razad_test::ApiServer&, const auto& frames) {
        razad.auto_connect = false;
        const model::Project project = sample();
        razad.projects = {project};
        razad.selected = project.id;
        veriroz_razad::api::Response::FloorImages images;
        images.project = project;
        images.images = {{"eg", plan_file(1600, 1000)}, {"og", plan_file(1400, 1000)}};
        // The images are handed in as an answer built here, so the window needs nothing from the
        // loopback server for its plans.
        razad.apply_answer(std::move(images));
        // Frames until the first preview has arrived.
        for (int i = 0; i < 600 && razad.preview && (razad.preview->dirty || razad.preview->preview); ++i) frames(1, nullptr);
        // The wait above stops after 600 frames at the latest, so a preview that doesn't arrive
        // can't hang the tool.
        frames(10, "report_window.png");
        if (!razad.preview) return;
        razad.preview->page = 1;
        razad.preview->scale = 0.4F;
        razad.preview->bubbles = false;
        // Both wait loops run while `dirty` or a pending preview is set. After the first wait
        // neither is, so without this flag the second would end at once and the picture would
        // still show the old page.
        razad.preview->dirty = true;
        for (int i = 0; i < 600 && razad.preview && (razad.preview->dirty || razad.preview->preview); ++i) frames(1, nullptr);
        frames(10, "report_page2.png");
    });
}
