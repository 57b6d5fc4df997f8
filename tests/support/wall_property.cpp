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
    std::optional<Finds> scanned;  // the program's on the scan
    std::string refused;
    double reference_seconds = 0, program_seconds = 0, scan_seconds = 0;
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

// The picture as the editor recognises it at the drawing's width: the detection copy and the fine
// image, its pixels per metre and the opening radius at that scale.
struct Picture {
    wd::GrayImage gray;
    std::shared_ptr<const wd::GrayImage> fine;
    double ppm = 0;
};

Picture picture_of(const razad_basis::image::RgbaImage& rgba, double width_m) {
    const razad_planer::PixelCopy copy = razad_planer::grey_copy(rgba);
    return {{static_cast<std::uint32_t>(copy.width), static_cast<std::uint32_t>(copy.height), copy.pixels},
            std::make_shared<const wd::GrayImage>(wd::gray_fine(rgba, 4000)),
            static_cast<double>(copy.width) / width_m};
}

std::vector<wd::Found> program_on(const Picture& p) {
    wd::RunInput in;
    in.gray = p.gray;
    in.fine = p.fine;
    in.pixels_per_metre = p.ppm;
    in.radius = wd::opening_radius(p.ppm);
    return wd::run(std::move(in));
}

// The bitmap as the editor recognises a picture of the bitmap's width, by the program and by the
// reference on the same detection copy, fine image and scale; with a scan, the program also on the
// scan of the picture.
Both on_bitmap(const wf::Drawing& d, const std::optional<scan::Look>& look) {
    const wf::BitmapFrame frame = wf::bitmap_frame(d);
    const razad_basis::image::RgbaImage rgba = wf::picture(d);
    const Picture clean = picture_of(rgba, frame.width_m());
    // The finds on the sheet, in metres.
    auto on_sheet = [&](const std::vector<wd::Found>& found, const Picture& p) {
        return Finds{wf::walls_in_metres(found, p.ppm, frame.origin()), wf::openings_in_metres(found, p.ppm, frame.origin())};
    };

    Both out;
    const auto reference = timed(out.reference_seconds, [&] { return reference::raster_run(clean.gray, clean.fine.get(), clean.ppm); });
    out.reference = on_sheet(reference, clean);
    out.program = on_sheet(timed(out.program_seconds, [&] { return program_on(clean); }), clean);
    if (look) {
        const Picture scanned = picture_of(scan::scanned(rgba, *look), frame.width_m());
        out.scanned = on_sheet(timed(out.scan_seconds, [&] { return program_on(scanned); }), scanned);
    }
    return out;
}

std::string seg_text(const wf::Seg& s) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f) - (%.3f, %.3f)", s.x1, s.y1, s.x2, s.y2);
    return buf;
}

}  // namespace

std::string_view medium_name(Medium medium) { return medium == Medium::Cad ? "cad" : "raster"; }

Outcome check(const wf::Drawing& d, Medium medium, const std::optional<scan::Look>& look) {
    const bool scanned = look && medium == Medium::Raster;
    const Both found = medium == Medium::Cad ? on_cad_page(d) : on_bitmap(d, scanned ? look : std::nullopt);
    // What the program gave on the picture judged: the scan where there is one.
    const Finds& program = found.scanned ? *found.scanned : found.program;
    Outcome out;
    out.refused = found.refused;
    out.reference_seconds = found.reference_seconds, out.program_seconds = found.program_seconds;
    for (const wf::DrawnWall& w : d.walls) {
        Cover c{w, wf::covered(w, found.reference.walls), wf::covered(w, found.program.walls), std::nullopt};
        if (found.scanned) c.on_scan = wf::covered(w, found.scanned->walls);
        out.covers.push_back(std::move(c));
    }
    for (const Cover& c : out.covers) {
        if (c.by_reference < kKept) continue;
        ++out.walls_asked;
        const double by_program = c.on_scan.value_or(c.by_program);
        if (by_program < kKept) out.lost_walls.push_back({c.wall, c.by_reference, by_program});
    }
    for (const wf::DrawnOpening& o : d.openings) {
        if (!wf::found_in_gap(o, found.reference.openings)) continue;
        ++out.openings_asked;
        if (!wf::found_in_gap(o, program.openings)) out.lost_openings.push_back(o);
    }
    out.found_walls = program.walls, out.found_openings = program.openings;
    out.false_finds = wf::false_finds(d, program.walls, program.openings);
    out.control_finds = wf::control_finds(d, program.walls, program.openings);
    if (!found.scanned) return out;
    out.scan = look;
    out.scan_seconds = found.scan_seconds;
    for (const Cover& c : out.covers) {
        if (c.by_program < kKept) continue;
        ++out.own_walls;
        if (*c.on_scan < kKept) out.own_lost_walls.push_back({c.wall, c.by_program, *c.on_scan});
    }
    for (const wf::DrawnOpening& o : d.openings) {
        if (!wf::found_in_gap(o, found.program.openings)) continue;
        ++out.own_openings;
        if (!wf::found_in_gap(o, program.openings)) out.own_lost_openings.push_back(o);
    }
    out.clean_false = static_cast<int>(wf::false_finds(d, found.program.walls, found.program.openings).size());
    return out;
}

std::string title(const wf::Drawing& d, Medium medium, const std::optional<scan::Look>& look) {
    const bool scanned = look && medium == Medium::Raster;
    return std::string(wf::family_name(d.family)) + "-" + std::to_string(d.seed) + " " + std::string(medium_name(medium)) +
           (scanned ? " scan" : "") + (d.turned ? " (turned)" : "") + ": " + d.params + (scanned ? "; " + look->text() : "");
}

std::vector<std::string> failures(const Outcome& outcome) {
    std::vector<std::string> out;
    char buf[96];
    // A lost wall with the two coverages it was judged by, a lost opening with its wall's thickness.
    auto wall = [&](const std::string& lost, const LostWall& l, const char* first, const char* second) {
        std::snprintf(buf, sizeof buf, ", %.3f thick: %s %.2f, %s %.2f", l.wall.thickness, first, l.by_reference, second, l.by_program);
        out.push_back(lost + "wall \"" + l.wall.what + "\" " + seg_text(l.wall.line) + buf);
    };
    auto opening = [&](const std::string& lost, const wf::DrawnOpening& o) {
        std::snprintf(buf, sizeof buf, ", %.3f thick", o.thickness);
        out.push_back(lost + (o.window ? "window" : "door") + " \"" + o.what + "\" " + seg_text(o.gap) + buf);
    };
    for (const LostWall& l : outcome.lost_walls) wall("lost ", l, "reference", "program");
    for (const wf::DrawnOpening& o : outcome.lost_openings) opening("lost ", o);
    for (const LostWall& l : outcome.own_lost_walls) wall("lost on the scan: ", l, "clean", "scan");
    for (const wf::DrawnOpening& o : outcome.own_lost_openings) opening("lost on the scan: ", o);
    if (outcome.too_many_false()) {
        std::snprintf(buf, sizeof buf, "false finds on the scan: %zu, on the clean bitmap %d", outcome.false_finds.size(),
                      outcome.clean_false);
        out.push_back(buf);
    }
    for (const wf::Seg& f : outcome.control_finds) out.push_back("found in a control area: " + seg_text(f));
    if (!out.empty() && !outcome.refused.empty()) out.push_back("the program refused the page: " + outcome.refused);
    return out;
}

}  // namespace razad_test::wall_property
