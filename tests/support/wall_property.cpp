// The property of one drawing: the reference and the program run side by side on its CAD page or
// its bitmap, and what each finds judged against what the drawing drew.
#include "support/wall_property.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "planer/editor/lib.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/walldetect.h"
#include "support/plan_drawing.h"
#include "support/reference_vecwalls.h"
#include "support/reference_walldetect.h"

namespace razad_test::wall_property {

namespace wf = razad_test::wall_families;
namespace vw = razad_planer::vecwalls;
namespace wd = razad_planer::walldetect;

namespace {

// Walls and openings found, in metres.
struct Finds {
    std::vector<wf::Seg> walls, openings;
};

struct Both {
    Finds reference, program;
    std::string refused;
    double reference_seconds = 0, program_seconds = 0;
};

// Runs `f` and adds the seconds it took to `seconds`.
template <class F>
auto timed(double& seconds, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    auto result = f();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

Both on_cad_page(const wf::Drawing& d) {
    const wf::CadPage page = wf::cad_page(d);
    Both out;
    const auto reference = timed(out.reference_seconds, [&] { return reference::vec_detect(page.page); });
    out.reference = {wf::walls_in_metres(reference, page), wf::openings_in_metres(reference, page)};
    // A page the program refuses gives nothing.
    if (const auto program = timed(out.program_seconds, [&] { return vw::recognise(page.page); }))
        out.program = {wf::walls_in_metres(program->walls, page), wf::openings_in_metres(program->walls, page)};
    else out.refused = program.error();
    return out;
}

// The bitmap as the editor recognises a picture of the drawing's width: the detection copy and the
// fine image of the picture, its pixels per metre and the opening radius at that scale; the
// reference on the same detection copy, fine image and scale.
Both on_bitmap(const wf::Drawing& d) {
    wd::GrayImage image = wf::bitmap(d, 100);
    plan_drawing::Sheet sheet(0, 0);
    sheet.width = image.width, sheet.height = image.height, sheet.gray = std::move(image.pixels);
    const razad_basis::image::RgbaImage rgba = sheet.rgba();
    const razad_planer::PixelCopy copy = razad_planer::grey_copy(rgba);
    const wd::GrayImage gray{static_cast<std::uint32_t>(copy.width), static_cast<std::uint32_t>(copy.height), copy.pixels};
    const auto fine = std::make_shared<const wd::GrayImage>(wd::gray_fine(rgba, 4000));
    const double ppm = static_cast<double>(copy.width) / d.width;

    Both out;
    const auto reference = timed(out.reference_seconds, [&] { return reference::raster_run(gray, fine.get(), ppm); });
    out.reference = {wf::walls_in_metres(reference, ppm), wf::openings_in_metres(reference, ppm)};
    wd::RunInput in;
    in.gray = gray;
    in.fine = fine;
    in.pixels_per_metre = ppm;
    in.radius = wd::opening_radius(ppm);
    const auto program = timed(out.program_seconds, [&] { return wd::run(std::move(in)); });
    out.program = {wf::walls_in_metres(program, ppm), wf::openings_in_metres(program, ppm)};
    return out;
}

std::string seg_text(const wf::Seg& s) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f) - (%.3f, %.3f)", s.x1, s.y1, s.x2, s.y2);
    return buf;
}

}  // namespace

std::string_view medium_name(Medium medium) { return medium == Medium::Cad ? "cad" : "raster"; }

Outcome check(const wf::Drawing& d, Medium medium) {
    const Both found = medium == Medium::Cad ? on_cad_page(d) : on_bitmap(d);
    Outcome out;
    out.refused = found.refused;
    out.reference_seconds = found.reference_seconds, out.program_seconds = found.program_seconds;
    for (const wf::DrawnWall& w : d.walls) {
        const double by_reference = wf::covered(w, found.reference.walls);
        if (by_reference < 0.9) continue;
        ++out.walls_asked;
        const double by_program = wf::covered(w, found.program.walls);
        if (by_program < 0.9) out.lost_walls.push_back({w, by_reference, by_program});
    }
    for (const wf::DrawnOpening& o : d.openings) {
        if (!wf::found_in_gap(o, found.reference.openings)) continue;
        ++out.openings_asked;
        if (!wf::found_in_gap(o, found.program.openings)) out.lost_openings.push_back(o);
    }
    out.false_finds = wf::false_finds(d, found.program.walls, found.program.openings);
    out.control_finds = wf::control_finds(d, found.program.walls, found.program.openings);
    return out;
}

std::string title(const wf::Drawing& d, Medium medium) {
    return std::string(wf::family_name(d.family)) + "-" + std::to_string(d.seed) + " " + std::string(medium_name(medium)) +
           (d.turned ? " (turned)" : "") + ": " + d.params;
}

std::vector<std::string> failures(const Outcome& outcome) {
    std::vector<std::string> out;
    char buf[96];
    for (const LostWall& l : outcome.lost_walls) {
        std::snprintf(buf, sizeof buf, ", %.3f thick: reference %.2f, program %.2f", l.wall.thickness, l.by_reference, l.by_program);
        out.push_back("lost wall \"" + l.wall.what + "\" " + seg_text(l.wall.line) + buf);
    }
    for (const wf::DrawnOpening& o : outcome.lost_openings) {
        std::snprintf(buf, sizeof buf, ", %.3f thick", o.thickness);
        out.push_back(std::string("lost ") + (o.window ? "window" : "door") + " \"" + o.what + "\" " + seg_text(o.gap) + buf);
    }
    for (const wf::Seg& f : outcome.control_finds) out.push_back("found in a control area: " + seg_text(f));
    if (!out.empty() && !outcome.refused.empty()) out.push_back("the program refused the page: " + outcome.refused);
    return out;
}

}  // namespace razad_test::wall_property
