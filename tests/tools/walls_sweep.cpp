// Runs the property of the wall recognisers over any number of drawings of the wall families: on
// each, whatever the plain reference keeps of the drawn walls, doors and windows, the program
// keeps too, and in a control it finds nothing in the control's line work. Prints per family and
// medium the drawings checked, the walls and openings asked and lost and the false finds, then per
// family, medium and wall body the walls drawn and kept by each, and writes each failing drawing
// with a line of what it lost.
//
//   walls_sweep [cad] [raster] [--family NAME …] [--seeds N] [--from S] [--scan] [--jobs J] [--out DIR]
//
// See `kUsage` below.
#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/images.h"
#include "support/support.h"
#include "support/wall_families.h"
#include "support/wall_property.h"

namespace {

namespace wf = razad_test::wall_families;
namespace wp = razad_test::wall_property;

// Printed to stderr as it stands whenever `parse` rejects the command line. The options, defaults
// and family names in it are plain text, so a change to `Options`, `parse` or the families has to
// be repeated here by hand.
constexpr const char* kUsage = R"(walls_sweep [cad] [raster] [--family NAME …] [--seeds N] [--from S] [--scan] [--jobs J] [--out DIR]

Checks the wall recognisers on the drawings of the wall families: every drawn wall the reference
keeps (covers along 90 % of it), the program keeps; every drawn door and window the reference
finds in its gap, the program finds there; in a control the program finds nothing in the control
areas. Prints per family and medium:
  drawings   the drawings checked
  walls      the drawn walls the reference keeps, and those of them the program loses
  openings   the drawn doors and windows the reference finds, and those the program loses
  false      the program's false finds (walls along nothing drawn, openings in no drawn gap, and
             anything in a control area), and those in control areas
  failing    the drawings on which the property fails
and the seconds the reference and the program took (summed over the threads). Then per family,
medium and wall body (filled black, dark grey, light grey, hatched 45°, outlined): the walls
drawn, and those the reference and the program keep (cover along 90 % of them), with --scan
also those the program keeps on the scan.

  cad, raster     only that medium (both without)
  --family NAME   only these families (parallel, doors, piers, stubs, patterns, controls, grey,
                  hatched); may be given several names, or several times
  --seeds N       N seeds per family (default 100); an odd seed is its even twin turned
  --from S        the first seed (default 0)
  --scan          the bitmaps also as scans (a look drawn from the drawing's seed: grey paper,
                  grey ink, uneven light, blur, noise, JPEG): the program on the scan keeps what
                  the reference keeps on the clean bitmap, and what it keeps and finds right on
                  the clean bitmap itself, with at most one more false find; prints besides
                  "own" (the drawn walls and openings the program keeps on the clean bitmap),
                  "lost" (of them on the scan) and "clean" (its false finds on the clean bitmap)
  --jobs J        J threads (default 4)
  --out DIR       each failing drawing into DIR (<family>-<seed>.pdf, .png, .txt) and a line per
                  failure into DIR/lost.txt
)";

// Neither medium set, or an empty family list, stands for "all of them" only until `parse` has
// filled both in. The code after it can rely on at least one medium and on families without
// repeats.
struct Options {
    bool cad = false, raster = false, scan = false;
    std::vector<wf::Family> families;
    std::uint64_t seeds = 100, from = 0;
    unsigned jobs = 4;
    std::optional<std::filesystem::path> out;
};

// Exact, case-sensitive match against the names of `kFamilies`. An unknown name gives nothing,
// which `parse` turns into the usage text.
std::optional<wf::Family> family_named(const std::string& name) {
    for (const wf::Family f : wf::kFamilies)
        if (wf::family_name(f) == name) return f;
    return std::nullopt;
}

// Accepts a text only if the number reaches its end: "12" gives 12, while "12x" stops at the x and
// an empty text leaves `end` at the start, so both give nothing.
std::optional<std::uint64_t> number(const char* text) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') return std::nullopt;
    return v;
}

// Reads the arguments from left to right and gives up at the first one it doesn't understand, so a
// mistyped option never starts a long sweep with the defaults. For an option given twice, the last
// value counts, except that families add up.
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves `i` on to the option's value, so the loop doesn't read that value again as an
        // argument of its own. With no argument left it gives nothing, the same as for a text that
        // is no number.
        auto value = [&]() -> std::optional<std::uint64_t> { return i + 1 < argc ? number(argv[++i]) : std::nullopt; };
        if (a == "cad") o.cad = true;
        else if (a == "raster") o.raster = true;
        else if (a == "--scan") o.scan = true;
        else if (a == "--family") {
            // Takes names until an argument starting with '-' or the end: `--family doors piers
            // --seeds 20` takes two. A medium placed directly after the names would be read as a
            // family too, so `cad` and `raster` belong before `--family` or behind another option.
            const int first = i;
            while (i + 1 < argc && argv[i + 1][0] != '-') {
                const auto f = family_named(argv[++i]);
                if (!f) return std::nullopt;
                o.families.push_back(*f);
            }
            // `i` hasn't moved, so no name followed the option.
            if (i == first) return std::nullopt;
        } else if (a == "--seeds" || a == "--from" || a == "--jobs") {
            const auto v = value();
            if (!v) return std::nullopt;
            if (a == "--seeds") o.seeds = *v;
            else if (a == "--from") o.from = *v;
            else o.jobs = static_cast<unsigned>(std::clamp<std::uint64_t>(*v, 1, 256));
        } else if (a == "--out" && i + 1 < argc) o.out = argv[++i];
        else return std::nullopt;
    }
    if (!o.cad && !o.raster) o.cad = o.raster = true;
    if (o.families.empty()) o.families.assign(wf::kFamilies.begin(), wf::kFamilies.end());
    // `std::unique` only drops neighbours that are equal, hence the sort. A family left in twice
    // would have its drawings checked and counted twice, and two threads could write the same
    // output files.
    std::sort(o.families.begin(), o.families.end());
    o.families.erase(std::unique(o.families.begin(), o.families.end()), o.families.end());
    return o;
}

// The picture with the program's finds drawn over it: walls in red, doors and windows in blue.
razad_basis::image::RgbaImage with_finds(razad_basis::image::RgbaImage picture, const wf::BitmapFrame& frame, const wp::Outcome& r) {
    auto draw = [&](const std::vector<wf::Seg>& segs, std::array<std::uint8_t, 3> colour) {
        for (const wf::Seg& s : segs) {
            // At least one step, so the division by `n` below holds for a segment of length 0 as
            // well. The steps are shorter than a pixel, so the line has no gaps: a length of 2.5
            // at 10 pixels per unit gives 26 steps over 25 pixels.
            const int n = static_cast<int>(s.length() * frame.ppm) + 1;
            for (int k = 0; k <= n; ++k) {
                const double x = (frame.x0 + s.x1 + (s.x2 - s.x1) * k / n) * frame.ppm;
                const double y = (frame.y0 + s.y1 + (s.y2 - s.y1) * k / n) * frame.ppm;
                // A square of 3 by 3 pixels around each point, so that the line stands out in the
                // picture.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const long px = std::lround(x) + dx, py = std::lround(y) + dy;
                        // A find may lie at or beyond the edge. Without this test the index below
                        // would run into a neighbouring row or out of the buffer.
                        if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
                        // Rows of `width` pixels, 4 bytes each. The colour has three bytes, so the
                        // fourth byte of the pixel keeps its value.
                        std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(py) * picture.width + static_cast<std::size_t>(px)) * 4;
                        std::copy(colour.begin(), colour.end(), p);
                    }
            }
        }
    };
    draw(r.found_walls, {230, 0, 0});
    // Drawn after the walls, so blue stays visible where an opening lies on a found wall.
    draw(r.found_openings, {0, 60, 255});
    return picture;
}

// Counts for one drawing on one medium, or sums of such counts. A new field must go into `add` as
// well, or it stays at 0 in the printed rows.
struct Tally {
    long drawings = 0, walls = 0, walls_lost = 0, openings = 0, openings_lost = 0, false_finds = 0, in_controls = 0, failing = 0;
    long own = 0, own_lost = 0, clean_false = 0;
    double reference_s = 0, program_s = 0;
    void add(const Tally& t) {
        drawings += t.drawings, walls += t.walls, walls_lost += t.walls_lost, openings += t.openings;
        openings_lost += t.openings_lost, false_finds += t.false_finds, in_controls += t.in_controls, failing += t.failing;
        own += t.own, own_lost += t.own_lost, clean_false += t.clean_false;
        reference_s += t.reference_s, program_s += t.program_s;
    }
};

// Per family, medium and wall body: the walls drawn and those each keeps.
struct Kept {
    // The worker in `main` fills these by position, so their order matters there.
    long drawn = 0, reference = 0, program = 0, scan = 0;
    void add(const Kept& k) { drawn += k.drawn, reference += k.reference, program += k.program, scan += k.scan; }
};

void print_kept(const std::string& family, const std::string& medium, wf::Body body, const Kept& k, bool scan) {
    // Share of the walls drawn, not of those the reference keeps: 36 of 40 give 90.0. With no
    // walls drawn it gives 0 instead of dividing by zero.
    auto share = [&](long n) { return k.drawn > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(k.drawn) : 0.0; };
    std::printf("%-10s %-7s %s %7ld %7ld %5.1f %% %7ld %5.1f %%", family.c_str(), medium.c_str(),
                razad_test::padded(std::string(wf::body_name(body)), 13).c_str(), k.drawn, k.reference, share(k.reference), k.program,
                share(k.program));
    if (scan) std::printf(" %7ld %5.1f %%", k.scan, share(k.scan));
    std::printf("\n");
}

void print_row(const std::string& family, const std::string& medium, const Tally& t, bool scan) {
    // The widths match the heading printed in `main`, with the scan columns between "failing" and
    // the seconds. Change both together.
    std::printf("%-10s %-7s %8ld %7ld %6ld %8ld %6ld %7ld %8ld %8ld", family.c_str(), medium.c_str(), t.drawings, t.walls, t.walls_lost,
                t.openings, t.openings_lost, t.false_finds, t.in_controls, t.failing);
    if (scan) std::printf(" %6ld %6ld %6ld", t.own, t.own_lost, t.clean_false);
    std::printf(" %9.1f %8.1f\n", t.reference_s, t.program_s);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Options& o = *options;
    std::vector<wp::Medium> media;
    if (o.cad) media.push_back(wp::Medium::Cad);
    if (o.raster) media.push_back(wp::Medium::Raster);
    // Done before any thread starts, so the workers find the directory in place.
    if (o.out) std::filesystem::create_directories(*o.out);

    const auto start = std::chrono::steady_clock::now();
    // One running number covers all the work: `k / per_family` picks the family and `k %
    // per_family` the seed. With 100 seeds from 500, k = 250 is the third family at seed 550.
    const std::uint64_t per_family = o.seeds, total = per_family * o.families.size();
    // Each increment hands a number to one thread only, so no drawing is checked twice and a slow
    // drawing doesn't hold up the other threads.
    std::atomic<std::uint64_t> next{0};
    // Guards `tallies`, `kept` and `lost` while the workers run.
    std::mutex mutex;
    // Ordered maps, so the rows come out in the same order whichever thread finishes first.
    std::map<std::pair<wf::Family, wp::Medium>, Tally> tallies;
    std::map<std::tuple<wf::Family, wp::Medium, wf::Body>, Kept> kept;
    struct Lost {
        wf::Family family;
        std::uint64_t seed;
        wp::Medium medium;
        std::string line;
        // Leaves `line` out, so the lines of one drawing and medium count as equal and the stable
        // sort at the end keeps them in the order `failures` gave.
        bool operator<(const Lost& o) const { return std::tie(family, seed, medium) < std::tie(o.family, o.seed, o.medium); }
    };
    std::vector<Lost> lost;  // a line per failure
    // Set by a worker that hits an exception. The others finish the drawing they are on and then
    // stop.
    std::atomic<bool> broken{false};

    // The body of every thread. It catches exceptions itself, since one leaving a thread's
    // function would end the whole program through `std::terminate`.
    auto work = [&] {
        try {
            for (std::uint64_t k = next++; k < total && !broken; k = next++) {
                const wf::Family family = o.families[k / per_family];
                const wf::Drawing d = wf::generate(family, o.from + k % per_family);
                // Depends on the drawing's seed alone, so a failing scan can be had again by
                // running just that seed with `--scan`.
                const std::optional<razad_test::scan::Look> look =
                    o.scan ? std::optional(razad_test::scan::look_of(d.seed)) : std::nullopt;
                bool failed = false;
                std::optional<wp::Outcome> raster;  // the outcome on the bitmap, for a failing drawing's picture
                for (const wp::Medium m : media) {
                    // The costly part runs before the lock is taken, so the threads check side by
                    // side and wait for each other only to add up.
                    const wp::Outcome r = wp::check(d, m, look);
                    if (m == wp::Medium::Raster) raster = r;
                    const std::vector<std::string> lines = wp::failures(r);
                    Tally t;
                    t.drawings = 1, t.walls = r.walls_asked, t.walls_lost = static_cast<long>(r.lost_walls.size());
                    t.openings = r.openings_asked, t.openings_lost = static_cast<long>(r.lost_openings.size());
                    t.false_finds = static_cast<long>(r.false_finds.size()), t.in_controls = static_cast<long>(r.control_finds.size());
                    // Under `--scan` the time on the scan counts towards the program's seconds.
                    t.failing = !r.holds(), t.reference_s = r.reference_seconds, t.program_s = r.program_seconds + r.scan_seconds;
                    t.own = r.own_walls + r.own_openings;
                    t.own_lost = static_cast<long>(r.own_lost_walls.size() + r.own_lost_openings.size());
                    t.clean_false = r.clean_false;
                    failed = failed || !r.holds();
                    const std::lock_guard lock(mutex);
                    tallies[{family, m}].add(t);
                    // One entry per drawn wall, each comparison adding 0 or 1. By the 90 % rule, a
                    // wall covered along 95 % by the reference and 60 % by the program adds 1
                    // drawn, 1 reference, 0 program. A wall without a scan value counts as covered
                    // along 0 there.
                    for (const wp::Cover& c : r.covers)
                        kept[{family, m, c.wall.body}].add({1, c.by_reference >= wp::kKept, c.by_program >= wp::kKept,
                                                            c.on_scan.value_or(0) >= wp::kKept});
                    for (const std::string& line : lines) lost.push_back({family, d.seed, m, wp::title(d, m, look) + ": " + line});
                }
                // Outside the lock: file names carry family and seed, so threads write different
                // files.
                if (failed && o.out) {
                    wf::write(d, *o.out);
                    // The drawing itself is written for a failure on either medium, but the
                    // picture with the finds only if the bitmap failed, since the CAD finds aren't
                    // kept.
                    if (raster && !raster->holds()) {
                        // The picture the program was judged on, with its finds.
                        const std::string name = std::string(wf::family_name(d.family)) + "-" + std::to_string(d.seed);
                        razad_basis::image::RgbaImage picture = wf::picture(d);
                        // The same look the check was given, so the finds are laid over the scan
                        // and not over the clean bitmap.
                        if (look) picture = razad_test::scan::scanned(picture, *look);
                        razad_test::write_text(*o.out / (name + (look ? "-scan-found.png" : "-found.png")),
                                               razad_test::png_file(with_finds(std::move(picture), wf::bitmap_frame(d), *raster)));
                    }
                }
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "walls_sweep: %s\n", e.what());
            broken = true;
        }
    };
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < o.jobs; ++j) threads.emplace_back(work);
    // After the joins only this thread is left, so the maps and `lost` are read below without the
    // lock.
    for (std::thread& t : threads) t.join();
    // Stops before the tables, as the counts cover only part of the drawings.
    if (broken) return 1;
    // Elapsed time, unlike the seconds in the rows, which add up over the threads and can exceed
    // it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("seeds %llu to %llu per family, %u threads\n", static_cast<unsigned long long>(o.from),
                static_cast<unsigned long long>(o.from + per_family - 1), o.jobs);
    std::printf("%-10s %-7s %8s %7s %6s %8s %6s %7s %8s %8s", "family", "medium", "drawings", "walls", "lost", "openings", "lost",
                "false", "controls", "failing");
    if (o.scan) std::printf(" %6s %6s %6s", "own", "lost", "clean");
    std::printf(" %9s %8s\n", "ref s", "prog s");
    // Sums over the families for the "all" rows, one per medium.
    std::map<wp::Medium, Tally> sums;
    for (const auto& [key, t] : tallies) {
        print_row(std::string(wf::family_name(key.first)), std::string(wp::medium_name(key.second)), t, o.scan);
        sums[key.second].add(t);
    }
    for (const auto& [m, t] : sums) print_row("all", std::string(wp::medium_name(m)), t, o.scan);
    std::printf("%.1f s\n", seconds);

    std::printf("\nwalls kept by wall body (covered along 90 %%)\n%-10s %-7s %s %7s %15s %15s", "family", "medium",
                razad_test::padded("body", 13).c_str(), "drawn", "reference", "program");
    if (o.scan) std::printf(" %15s", "on the scan");
    std::printf("\n");
    std::map<std::pair<wp::Medium, wf::Body>, Kept> by_body;
    for (const auto& [key, k] : kept) {
        const auto& [family, medium, body] = key;
        // Scans are made from bitmaps, so the CAD rows leave the scan columns out.
        print_kept(std::string(wf::family_name(family)), std::string(wp::medium_name(medium)), body, k, o.scan && medium == wp::Medium::Raster);
        by_body[{medium, body}].add(k);
    }
    for (const auto& [key, k] : by_body)
        print_kept("all", std::string(wp::medium_name(key.first)), key.second, k, o.scan && key.first == wp::Medium::Raster);

    // Lines arrive in the order the threads finish. Sorting by family, seed and medium lets the
    // files of two runs be compared line by line.
    std::stable_sort(lost.begin(), lost.end());
    // Without `--out` the single lines are dropped and only the counts are shown. With it the file
    // is written even when nothing failed, with an empty text.
    if (o.out) {
        std::string text;
        for (const Lost& l : lost) text += l.line + "\n";
        razad_test::write_text(*o.out / "lost.txt", text);
    }
    // Also returned when drawings fail the property: the status tells only that the sweep ran to
    // its end, so a caller has to read the "failing" column or `lost.txt`.
    return 0;
}
