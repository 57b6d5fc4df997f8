// Scores the program's wall recognition on the benchmark set of drawn plans: each layout as a CAD
// PDF page imported with "Wände gleich erkennen und eintragen" and as a bitmap recognised with
// "Wände erkennen" at its true width. Prints per plan the precision and recall by wall length, the
// doors and windows found, the wrong door and window entries and the time, then the totals by
// length over the set (with --all for the tuning and the held-out layouts each), the recall by
// kind of wall and by cause, and the median and longest time per page; with several door styles,
// the doors found per style; with --scan, each bitmap also as a scan, clean and scanned side by
// side.
//
//   walls_score [cad] [raster] [PLAN …] [-v] [--png DIR] [--clean] [--doors STYLE] [--scan] [--holdout | --all]
//
// See `usage` below.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "basis/image.h"
#include "support/images.h"
#include "support/pdf_maker.h"
#include "support/plan_bench.h"
#include "support/plan_bench_run.h"
#include "support/scan.h"
#include "support/support.h"

namespace pb = razad_test::plan_bench;

namespace {

// Printed unchanged by -h and --help. Nothing ties the text to the parsing in `main`, so an option
// or door style changed there has to be changed here by hand.
constexpr const char* kUsage = R"(walls_score [cad] [raster] [PLAN …] [-v] [--png DIR] [--clean] [--doors STYLE] [--scan] [--holdout | --all]

Scores the wall recognition on the benchmark set's drawings against their true walls, doors and
windows: precision and recall by wall length, doors and windows found, wrong entries, the metres
found twice and outside the building, and the recall by kind of wall and by cause ("aussen kurz
< 4 Dicken", "Trennwand Stift 0.25", "Zweitbau", "vom Achsraster gekreuzt", "innen kurz < 2 m",
"Geländer", "endet frei im Raum", "Abteile", "zwischen Fliesenböden", "Trennwand freistehend").
With -v, wrong wall length is told by what lies beneath it ("Masskette", "Massstabsbalken",
"Fliesenraster", "Türbogen" …).

"doppelt" (found twice): metres of found wall that one wall of the plan gets more than once.
The found walls are taken thickest first, then longest first; a part of one counts where its
centre line lies inside the band of a wall taken before it that runs within 5° of it (within
half that wall's thickness of its centre line, between its ends: two or three finds across one
wall at different offsets), and the whole of one counts where it lies wholly inside the band of
a crossing wall taken before it (a partition's end poking through an outer wall, a pier found
both along and across). A band is as thick as
the program takes the wall (its own thickness, else its type's). A wall found twice counts one
find, found three times two; a wall found once and walls meeting in a junction count nothing.
"ausserh" (outside the building): metres of found wall more than 10 cm beyond the outer faces of
the house and of the second building (on a scale bar, the title block, the frame, the chains).
Both are given per plan in metres, with -v and in the totals also as a share of the found wall
length.

  cad, raster   only that medium (both without)
  PLAN          only the plans whose name starts with it
  -v            per plan: what wrong walls lie on, their types, the recall by kind and cause,
                the door and window entries on walls and over open floor; for CAD the wall
                finder's example click on a hatched wall
  --png DIR     each bitmap, PDF page and its rendering into DIR, and each with the truth (green),
                found walls (magenta), doors (blue) and windows (cyan) drawn over it (…-found.png)
  --clean       the clean drawings: walls, doors and windows only
  --doors STYLE how hinged doors are drawn: both (leaf and swing arc, the default), arc (the
                swing arc alone), leaf (the leaf alone) or all (each of the three in turn, then
                per style the totals, the doors found and the wrong door entries among all door
                entries); a double door draws its two arcs or its two leaves, a sliding door is
                always its two panels
  --scan        each bitmap also as a scanner gives it back (grey paper and ink, uneven light,
                blur, noise, JPEG, in a look drawn from the bitmap's name, the same on every run):
                after the bitmaps' table, per plan the precision, recall and time on the clean
                bitmap and on its scan side by side, the scan's look, and the totals and the time
                per page of both; with --png DIR also the scans (…-gescannt.png) and their finds
  --holdout     the held-out layouts (H…) instead of the tuning layouts (A…)
  --all         both, with a total for each

The held-out layouts check that what was tuned on the tuning layouts holds on plans it was not
tuned on. Whoever tunes a recogniser must never run or look at the held-out scores (--holdout,
--all): they are scored only at the end, by whoever hands out the work.
)";

// Which layouts `main` keeps, judged by their `tuning` flag. When --holdout and --all are both
// given, the later one wins.
enum class Set { Tuning, HeldOut, All };

// `cad` and `raster` both false means that neither was named; `main` turns that into both after
// parsing. `styles` holds at least one entry, and each medium is run once per entry. An unset
// `png` means that no pictures are kept.
struct Options {
    bool cad = false, raster = false, verbose = false, clean = false, scan = false;
    Set set = Set::Tuning;
    std::vector<pb::DoorStyle> styles{pb::DoorStyle::LeafAndArc};
    std::vector<std::string> plans;
    std::optional<std::filesystem::path> png;
};

// The door styles an argument of --doors names; none for an unknown one.
std::optional<std::vector<pb::DoorStyle>> door_styles(const std::string& a) {
    using S = pb::DoorStyle;
    if (a == "both") return std::vector{S::LeafAndArc};
    if (a == "arc") return std::vector{S::ArcAlone};
    if (a == "leaf") return std::vector{S::LeafAlone};
    if (a == "all") return std::vector{S::LeafAndArc, S::ArcAlone, S::LeafAlone};
    // `main` reports the unknown name and leaves with exit code 2, before anything is drawn.
    return std::nullopt;
}

// What a file of the style's drawing is named after: the layout's name, with the style but for
// leaf and arc.
std::string file_name(const std::string& name, pb::DoorStyle style) {
    // The suffix keeps the three drawings of one layout apart when --doors all writes them into
    // the same folder: name.pdf, name-Bogen.pdf and name-Blatt.pdf.
    switch (style) {
        case pb::DoorStyle::LeafAndArc: return name;
        case pb::DoorStyle::ArcAlone: return name + "-Bogen";
        case pb::DoorStyle::LeafAlone: return name + "-Blatt";
    }
    return name;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode matters because PNG and PDF bytes must not go through newline translation.
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A line of the given width and colour drawn into the picture, from plan fractions.
void paint(razad_basis::image::RgbaImage& img, const pb::Seg& s, double width, std::array<std::uint8_t, 3> rgb) {
    // Fractions become pixels here, so one segment fits a picture of any size: x1 = 0.25 lies at
    // pixel 300 in a picture 1200 wide.
    const double x1 = s.x1 * img.width, y1 = s.y1 * img.height, x2 = s.x2 * img.width, y2 = s.y2 * img.height;
    // About one step per pixel of length leaves no gaps. The minimum of 1 keeps the division by
    // `steps` below defined for a segment of no length, which then paints a single spot.
    const int steps = std::max(1, static_cast<int>(std::hypot(x2 - x1, y2 - y1)));
    // The brush is a square of 2r + 1 pixels, with r rounded down: a width of 3 gives r = 1 and 3
    // pixels, a width of 4.8 gives r = 2 and 5 pixels.
    const int r = static_cast<int>(width / 2);
    for (int i = 0; i <= steps; ++i) {
        const long cx = std::lround(x1 + (x2 - x1) * i / steps), cy = std::lround(y1 + (y2 - y1) * i / steps);
        for (long y = cy - r; y <= cy + r; ++y)
            for (long x = cx - r; x <= cx + r; ++x) {
                // The brush may reach over the edge of the picture, and a segment may lie partly
                // outside it. The coordinates are signed so that a negative one is caught here
                // before it is cast for the index.
                if (x < 0 || y < 0 || x >= static_cast<long>(img.width) || y >= static_cast<long>(img.height)) continue;
                auto* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4];
                p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
            }
    }
}

// The drawing with the truth and what was found drawn over it, as a PNG file.
std::string overlay(const std::string& picture, const pb::Layout& l, const pb::Placing& placing, const std::vector<pb::Found>& found) {
    auto decoded = razad_basis::image::decode(picture);
    if (!decoded) return {};
    razad_basis::image::RgbaImage img = std::move(decoded).value();
    // The line width grows with the picture but stays at 3 pixels or more: a picture 2400 wide
    // gets 4. True walls are painted three times as wide and before the finds, so a find lying on
    // its wall shows as a thin line with green on both sides. Of the truth just the walls are
    // drawn, not the doors or windows.
    const double w = std::max(3.0, img.width / 600.0);
    for (const pb::Found& t : pb::truth_as_found(l, placing))
        if (t.kind == pb::Found::Kind::Wall) paint(img, t.line, w * 3, {120, 220, 120});
    for (const pb::Found& f : found) {
        // Doors and windows are painted 1.6 times as wide as walls, so they stay visible where
        // they lie on a found wall.
        const bool wall = f.kind == pb::Found::Kind::Wall, door = f.kind == pb::Found::Kind::Door;
        paint(img, f.line, wall ? w : w * 1.6, wall ? std::array<std::uint8_t, 3>{230, 0, 200} : door ? std::array<std::uint8_t, 3>{0, 60, 255} : std::array<std::uint8_t, 3>{0, 200, 230});
    }
    return razad_test::png_file(img);
}

std::string pct(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Share of the found wall length.
double share_of_found(const pb::Score& s, double length) { return s.found > 0 ? 100 * length / s.found : 0; }

void found_twice_or_outside(const pb::Score& s) {
    std::printf("    doppelt gefunden %.1f m (%.1f %% der gefundenen Wandlänge), ausserhalb des Gebäudes %.1f m (%.1f %%)\n", s.doubled,
                share_of_found(s, s.doubled), s.outside, share_of_found(s, s.outside));
}

void details(const pb::Score& s) {
    // `total` works as a switch: above 0 the values are printed as metres, otherwise as whole
    // counts. Values under 0.05 are dropped, as they would show as 0.0 m; a count of 1 or more
    // passes. A list with nothing left prints no line at all.
    auto list = [](const char* title, const auto& map, double total) {
        std::vector<std::pair<double, std::string>> rows;
        for (const auto& [k, v] : map)
            if (v >= 0.05) rows.emplace_back(static_cast<double>(v), k);
        if (rows.empty()) return;
        // Sorting through reverse iterators puts the largest value first; equal values are ordered
        // by name, descending.
        std::sort(rows.rbegin(), rows.rend());
        std::printf("    %s:", title);
        for (const auto& [v, k] : rows) {
            if (total > 0) std::printf(" %s %.1f m;", k.c_str(), v);
            else std::printf(" %s %d;", k.c_str(), static_cast<int>(v));
        }
        std::printf("\n");
    };
    // The keys come from the true lengths, so a kind of which nothing was found still appears,
    // with 0.00. With 10 m true and 8.5 m covered the entry reads "0.85 (10.0 m)".
    auto recall = [](const char* title, const std::map<std::string, double>& truth, const std::map<std::string, double>& covered) {
        if (truth.empty()) return;
        std::printf("    %s:", title);
        for (const auto& [k, v] : truth) {
            const auto c = covered.find(k);
            std::printf(" %s %.2f (%.1f m);", k.c_str(), c == covered.end() ? 0.0 : c->second / v, v);
        }
        std::printf("\n");
    };
    list("falsch auf", s.wrong_on, 1);
    list("falsch als", s.wrong_type, 1);
    recall("gefunden nach Wandart", s.truth_by, s.covered_by);
    recall("gefunden nach Ursache", s.truth_cause, s.covered_cause);
    list("Türen und Fenster", s.entered_as, 1);
    list("falsche Einträge", s.wrong_entries, 0);
}

// One medium's table: a row per plan, then the totals by length, the median and longest time and
// the weakest plans.
class Table {
public:
    // The heading is printed on construction and each row as soon as it is scored, so a long run
    // shows its progress. A table must therefore be created just when its output is due, and
    // nothing else should print between its rows.
    Table(const char* title, bool verbose) : verbose_(verbose) {
        std::printf("\n%s\n", title);
        std::printf("%-20s %-14s %7s %7s %7s %7s %7s %7s %7s %7s %8s %s\n", "Plan", "Zeichnung", "Genau", "Vollst", "Türen", "T.falsch",
                    "Fenster", "F.falsch", "doppelt", "ausserh", "Zeit s", "");
    }
    // Prints one drawing and adds it to the sums of its set, which stay apart so that tuning and
    // held-out results never mix. `extra` ends the row itself, while `note` is appended to the
    // recogniser's message and so appears with -v alone.
    void row(const std::string& name, bool tuning, const std::string& drawing, const pb::Score& s, const pb::Recognised& r,
             const std::string& extra, const std::string& note) {
        std::printf("%-20s %-14s %7s %7s %3d/%-3d %7d %3d/%-3d %7d %7.1f %7.1f %8.2f %s\n", name.c_str(), drawing.c_str(),
                    pct(s.precision()).c_str(), pct(s.recall()).c_str(), s.doors_found, s.doors, s.wrong_doors, s.windows_found,
                    s.windows, s.wrong_windows, s.doubled, s.outside, r.seconds, extra.c_str());
        if (verbose_) {
            std::printf("    Meldung: %s%s\n", r.message.c_str(), note.c_str());
            found_twice_or_outside(s);
            details(s);
        }
        (tuning ? tuning_ : held_out_) += s;
        (tuning ? tuning_plans_ : held_out_plans_) += 1;
        times_.push_back(r.seconds);
        // Precision times recall ranks the plans, so a plan must do well in both: 0.9 and 0.8 give
        // 0.72, while 1.0 and 0.5 give 0.50.
        worst_.emplace_back(s.precision() * s.recall(), name);
    }
    // Call it once, after the last row. It sorts the times and the ranking in place but leaves the
    // sums alone, so they can still be read afterwards.
    void finish() {
        const bool both = tuning_plans_ > 0 && held_out_plans_ > 0;
        if (tuning_plans_ > 0) total(both ? "Gesamt Abstimmung" : "Gesamt (nach Länge)", tuning_);
        if (held_out_plans_ > 0) total(both ? "Gesamt zurückgehalten" : "Gesamt zurückgehalten (nach Länge)", held_out_);
        // Without rows there is no median and no longest time to index, so the table ends here.
        if (times_.empty()) return;
        std::sort(times_.begin(), times_.end());
        // With an even number of pages this takes the upper of the two middle values: the third
        // shortest of four. Times and the weakest plans are taken over both sets together.
        std::printf("Zeit je Seite: Median %.2f s, längste %.2f s\n", times_[times_.size() / 2], times_.back());
        std::sort(worst_.begin(), worst_.end());
        std::printf("Schwächste (Genau × Vollst):");
        for (std::size_t i = 0; i < std::min<std::size_t>(3, worst_.size()); ++i)
            std::printf(" %s %.2f;", worst_[i].second.c_str(), worst_[i].first);
        std::printf("\n");
        // The breakdown of the totals is printed with or without -v; the option governs the
        // breakdown per plan.
        if (tuning_plans_ > 0) {
            std::printf("Summen%s:\n", both ? " Abstimmung" : "");
            details(tuning_);
        }
        if (held_out_plans_ > 0) {
            std::printf("Summen zurückgehalten:\n");
            details(held_out_);
        }
    }

    const pb::Score& tuning() const { return tuning_; }
    const pb::Score& held_out() const { return held_out_; }
    // A set counts as present when it had at least one row, not by its score, so a set in which
    // nothing was found is still reported.
    bool has_tuning() const { return tuning_plans_ > 0; }
    bool has_held_out() const { return held_out_plans_ > 0; }

private:
    // The title is 35 wide to span the first two columns of a row: 20 for the plan, a space and 14
    // for the drawing. The numbers then stand under those of the plans.
    static void total(const char* title, const pb::Score& t) {
        std::printf("%-35s %7s %7s %3d/%-3d %7d %3d/%-3d %7d %7.1f %7.1f\n", title, pct(t.precision()).c_str(), pct(t.recall()).c_str(),
                    t.doors_found, t.doors, t.wrong_doors, t.windows_found, t.windows, t.wrong_windows, t.doubled, t.outside);
        // Two different lengths count as hits: `correct` is part of the found walls, `covered`
        // part of the true walls. They can differ, for example when one true wall is found twice.
        std::printf("    gefundene Wandlänge %.1f m, davon richtig %.1f m; wahre Wandlänge %.1f m, davon gefunden %.1f m\n", t.found,
                    t.correct, t.truth, t.covered);
        found_twice_or_outside(t);
    }

    bool verbose_;
    // Adding whole scores and taking precision and recall from the sum weights each plan by its
    // wall length, where an average of the plans' ratios would count a small plan as much as a
    // large one.
    pb::Score tuning_, held_out_;
    int tuning_plans_ = 0, held_out_plans_ = 0;
    std::vector<double> times_;
    std::vector<std::pair<double, std::string>> worst_;
};

// The look of a bitmap's scan, drawn from a seed of its name (FNV-1a): the same on every run.
razad_test::scan::Look scan_look(const std::string& name) {
    // Each byte is XORed in before the multiplication, and the product wraps at 64 bits as the
    // hash intends. The cast to `unsigned char` keeps bytes above 127 from being sign-extended,
    // which would make the seed depend on whether the platform's `char` is signed.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return razad_test::scan::look_of(h);
}

// The bitmap as a scanner gives it back in the look, as a PNG file.
pb::Bitmap scanned(const pb::Bitmap& b, const razad_test::scan::Look& look) {
    // The copy keeps the name, the true width and the placing of the clean bitmap; just the
    // picture and its extension are replaced. The scan is thus recognised and scored under the
    // same terms as its original.
    pb::Bitmap out = b;
    const auto picture = razad_basis::image::decode(b.file);
    // There is no scan to compare without a picture, so the bitmap's name goes into the error
    // instead of a row into the table.
    if (!picture) throw std::runtime_error(b.name + ": " + picture.error());
    out.file = razad_test::png_file(razad_test::scan::scanned(*picture, look));
    out.ext = ".png";
    return out;
}

// The bitmaps clean and as scans side by side: per plan the precision, recall and time of both and
// the scan's look, then the totals by length and the time per page of both.
class ScanTable {
public:
    // Rows are collected here and printed later, because `Table` is writing its own rows to the
    // output while these come in.
    void row(const std::string& name, bool tuning, const pb::Score& clean, double clean_s, const pb::Score& scan, double scan_s,
             const std::string& look) {
        rows_.push_back({name, clean, scan, clean_s, scan_s, look});
        Sums& sums = tuning ? tuning_ : held_out_;
        sums.clean += clean, sums.scan += scan, ++sums.plans;
    }
    void print(const std::string& title) const {
        // The second heading line centres nothing but spans: 24 characters are the three columns
        // of 7, 7 and 8 with their two spaces, so "sauber" and "als Scan" end flush with their
        // group.
        std::printf("\n%s\n%-20s %7s %7s %8s   %7s %7s %8s  %s\n", title.c_str(), "Plan", "Genau", "Vollst", "Zeit s", "Genau", "Vollst",
                    "Zeit s", "Scan");
        std::printf("%-20s %24s   %24s\n", "", "sauber", "als Scan");
        std::vector<double> clean_times, scan_times;
        for (const Row& r : rows_) {
            std::printf("%-20s %7s %7s %8.2f   %7s %7s %8.2f  %s\n", r.name.c_str(), pct(r.clean.precision()).c_str(),
                        pct(r.clean.recall()).c_str(), r.clean_s, pct(r.scan.precision()).c_str(), pct(r.scan.recall()).c_str(), r.scan_s,
                        r.look.c_str());
            clean_times.push_back(r.clean_s);
            scan_times.push_back(r.scan_s);
        }
        const bool both = tuning_.plans > 0 && held_out_.plans > 0;
        if (tuning_.plans > 0) total(both ? "Gesamt Abstimmung" : "Gesamt (nach Länge)", tuning_);
        if (held_out_.plans > 0) total(both ? "Gesamt zurückgehalten" : "Gesamt zurückgehalten (nach Länge)", held_out_);
        // Leaves before `times`, which divides by the number of rows and reads the last element.
        if (rows_.empty()) return;
        // Takes its list by value because it sorts it; the rows keep the order in which they were
        // scored. For 1, 2, 3 and 10 s it prints a mean of 4 s, a median of 3 s, a longest of 10 s
        // and 16 s together.
        auto times = [](const char* what, std::vector<double> t) {
            double sum = 0;
            for (const double v : t) sum += v;
            std::sort(t.begin(), t.end());
            std::printf("%s: Mittel %.2f s, Median %.2f s, längste %.2f s, zusammen %.1f s", what, sum / static_cast<double>(t.size()),
                        t[t.size() / 2], t.back(), sum);
        };
        std::printf("Zeit je Seite ");
        times("sauber", clean_times);
        std::printf("; ");
        times("als Scan", scan_times);
        std::printf("\n");
    }

private:
    struct Row {
        std::string name;
        pb::Score clean, scan;
        double clean_s = 0, scan_s = 0;
        std::string look;
    };
    // `plans` counts rows, so a layout with a plain and a noisy bitmap adds two. Zero means that
    // the set was not run and gets no total line.
    struct Sums {
        pb::Score clean, scan;
        int plans = 0;
    };
    // The empty field of 8 holds the place of the clean time, so that the scan's values stay under
    // their own columns.
    static void total(const char* title, const Sums& t) {
        std::printf("%s %7s %7s %8s   %7s %7s\n", razad_test::padded(title, 20).c_str(), pct(t.clean.precision()).c_str(),
                    pct(t.clean.recall()).c_str(), "", pct(t.scan.precision()).c_str(), pct(t.scan.recall()).c_str());
    }

    std::vector<Row> rows_;
    Sums tuning_, held_out_;
};

// The totals of one medium drawn in one door style.
struct StyleTotal {
    // Holds copies of a table's sums, as the table itself ends with its pass of the loop in `main`
    // while the comparison of styles comes after all passes.
    std::string medium;
    pb::DoorStyle style;
    bool has_tuning = false, has_held_out = false;
    pb::Score tuning, held_out;
};

// Per door style: precision and recall, the doors found, the wrong door entries among all door
// entries, the share of the found wall length found twice and the windows, so that a goal per
// style can be read off.
void door_styles_summary(const std::vector<StyleTotal>& totals) {
    using razad_test::padded;
    std::printf("\nTüren nach Zeichenart\n%s%s%s  Genau  Vollst  %s%s%s Fenster\n", padded("Medium", 9).c_str(), padded("Türen", 17).c_str(),
                padded("Pläne", 15).c_str(), padded("Türen gefunden", 16).c_str(), padded("falsche Türeinträge", 20).c_str(),
                padded("doppelt", 9).c_str());
    for (const StyleTotal& t : totals)
        for (const bool tuning : {true, false}) {
            // Each entry gives up to two lines, tuning first, then held-out; a set that was not
            // scored is left out instead of showing zeros.
            if (!(tuning ? t.has_tuning : t.has_held_out)) continue;
            const pb::Score& s = tuning ? t.tuning : t.held_out;
            // An empty whole gives 0 rather than a division by zero, for instance when no door was
            // entered. 18 of 24 gives 75.
            auto share = [](int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
            char doors[32], wrong[32];
            std::snprintf(doors, sizeof doors, "%d/%d (%.0f %%)", s.doors_found, s.doors, share(s.doors_found, s.doors));
            // The base differs from the column before: found doors are measured against the true
            // doors, wrong ones against all door entries made. 3 wrong among 20 entries are 15 %,
            // however many doors the plan has.
            std::snprintf(wrong, sizeof wrong, "%d von %d (%.0f %%)", s.wrong_doors, s.door_entries, share(s.wrong_doors, s.door_entries));
            char twice[16];
            std::snprintf(twice, sizeof twice, "%.1f %%", share_of_found(s, s.doubled));
            std::printf("%s%s%s%7s %7s  %s%s%s %d/%d\n", padded(t.medium, 9).c_str(), padded(std::string(pb::door_style_name(t.style)), 17).c_str(),
                        padded(tuning ? "Abstimmung" : "zurückgehalten", 15).c_str(), pct(s.precision()).c_str(), pct(s.recall()).c_str(),
                        padded(doors, 16).c_str(), padded(wrong, 20).c_str(), padded(twice, 9).c_str(), s.windows_found, s.windows);
        }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Whatever matches no option is kept as the beginning of a plan name. Options with a value
    // advance `i` themselves, so the error message below can name the rejected style as `argv[i]`.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "cad") o.cad = true;
        else if (a == "raster") o.raster = true;
        else if (a == "-v") o.verbose = true;
        else if (a == "--png" && i + 1 < argc) o.png = argv[++i];
        else if (a == "--clean") o.clean = true;
        else if (a == "--scan") o.scan = true;
        else if (a == "--doors" && i + 1 < argc) {
            const auto styles = door_styles(argv[++i]);
            if (!styles) {
                std::fprintf(stderr, "--doors: both, arc, leaf oder all, nicht %s\n", argv[i]);
                return 2;
            }
            o.styles = *styles;
        } else if (a == "--holdout") o.set = Set::HeldOut;
        else if (a == "--all") o.set = Set::All;
        else if (a == "-h" || a == "--help") {
            std::printf("%s", kUsage);
            return 0;
        } else o.plans.push_back(a);
    }
    // Has to wait until all arguments are read, since just then is it known that neither medium
    // was named.
    if (!o.cad && !o.raster) o.cad = o.raster = true;
    if (o.png) std::filesystem::create_directories(*o.png);

    std::vector<pb::Layout> layouts;
    for (pb::Layout& l : pb::layouts()) {
        // The set is checked before the names, so a prefix alone can't bring in a held-out layout:
        // without --holdout or --all, those are dropped whatever PLAN says.
        if (o.set != Set::All && l.tuning != (o.set == Set::Tuning)) continue;
        if (o.plans.empty() || std::any_of(o.plans.begin(), o.plans.end(), [&](const std::string& p) { return l.name.starts_with(p); }))
            layouts.push_back(std::move(l));
    }
    const pb::Drawing drawing = o.clean ? pb::Drawing::Clean : pb::Drawing::Full;
    // The PDFs of the CAD pass are written in here for the recogniser to open, so the folder has
    // to outlive the loops.
    razad_test::TempDir dir;
    pb::Recogniser recogniser;
    std::vector<StyleTotal> totals;
    // The style is named in a title when several are run or when the one chosen isn't the default;
    // a plain run keeps the short title.
    auto title = [&](const char* what, pb::DoorStyle style) {
        return std::string(what) + (o.styles.size() > 1 || style != pb::DoorStyle::LeafAndArc
                                        ? ", Türen " + std::string(pb::door_style_name(style))
                                        : "");
    };
    auto keep = [&](const char* medium, pb::DoorStyle style, const Table& table) {
        totals.push_back({medium, style, table.has_tuning(), table.has_held_out(), table.tuning(), table.held_out()});
    };

    for (const pb::DoorStyle style : o.styles) {
        // Checked before the table is created, as creating it would already print a heading.
        if (!o.cad) break;
        Table table(title("CAD-PDF, importiert mit «Wände gleich erkennen und eintragen»", style).c_str(), o.verbose);
        for (const pb::Layout& l : layouts) {
            const pb::CadSheet sheet = pb::draw_cad(l, drawing, style);
            const std::string name = file_name(l.name, style);
            const std::string path = razad_test::write_pdf((dir / (name + ".pdf")).string(), sheet.pdf);
            // Stays empty without --png. The overlay at the end of the pass needs it, and is
            // written under the same condition.
            std::string page;
            if (o.png) {
                std::filesystem::copy_file(path, *o.png / (name + ".pdf"), std::filesystem::copy_options::overwrite_existing);
                page = recogniser.page_png(path);
                write_file(*o.png / (name + "-pdf.png"), page);
            }
            // The example click on the middle of the longest hatched wall, when the plan has one.
            std::optional<std::array<double, 2>> click;
            // Outer and inner walls have their own fill, and either way of drawing a hatch counts.
            // A plan with neither hatched gets no click, and its row no click result.
            const bool hatched_outer = l.cad.outer == pb::Fill::HatchStrokes || l.cad.outer == pb::Fill::HatchPath;
            const bool hatched_inner = l.cad.inner == pb::Fill::HatchStrokes || l.cad.inner == pb::Fill::HatchPath;
            const pb::TrueWall* longest = nullptr;
            for (const pb::TrueWall& w : l.walls)
                if ((w.outer ? hatched_outer : hatched_inner) && (!longest || w.line.length() > longest->line.length())) longest = &w;
            // The middle of the wall is taken in the layout's coordinates, then scaled and shifted
            // onto the page by the sheet's placing. With x from 2 to 6, a scale of 0.05 and an
            // offset of 0.1, the click lands at 4 * 0.05 + 0.1 = 0.3.
            if (longest)
                click = std::array<double, 2>{(longest->line.x1 + longest->line.x2) / 2 * sheet.placing.sx + sheet.placing.ox,
                                              (longest->line.y1 + longest->line.y2) / 2 * sheet.placing.sy + sheet.placing.oy};
            const pb::Recognised r = recogniser.cad(path, click);
            // The click's suggestions come back in `clicked`, apart from `found`, so they don't
            // enter this score or the totals.
            const pb::Score s = pb::score(l, sheet.placing, r.found);
            std::string extra;
            if (click) {
                // Scored against the same truth just to learn how many metres of the suggestions
                // lie on walls; the rest of this score is not used.
                const pb::Score c = pb::score(l, sheet.placing, r.clicked);
                extra = "Klick: " + std::to_string(r.clicked.size()) + " Vorschläge, " + pct(c.correct) + " m auf Wänden";
            }
            const std::string paper = std::string(l.cad.a3 ? "A3" : "A4") + (l.cad.landscape ? " quer" : " hoch") + " 1:" +
                                      std::to_string(sheet.scale);
            // The row carries the bare layout name, since the table's title already tells the door
            // style; the suffix is for file names.
            table.row(l.name, l.tuning, paper, s, r, extra, "");
            if (o.png) write_file(*o.png / (name + "-pdf-found.png"), overlay(page, l, sheet.placing, r.found));
        }
        table.finish();
        keep("CAD-PDF", style, table);
    }

    for (const pb::DoorStyle style : o.styles) {
        if (!o.raster) break;
        Table table(title("Bitmap, «Wände erkennen (experimentell)» mit der wahren Planbreite", style).c_str(), o.verbose);
        ScanTable scans;
        for (const pb::Layout& l : layouts) {
            for (const bool noisy : {false, true}) {
                // Each layout gives a plain bitmap, and a second one with noise where it asks for
                // it. Both are rows of their own, so such a layout enters the totals twice.
                if (noisy && !l.raster.noisy) continue;
                const pb::Bitmap b = pb::draw_raster(l, noisy, drawing, style);
                const std::string name = file_name(b.name, style);
                if (o.png) write_file(*o.png / (name + b.ext), b.file);
                const pb::Recognised r = recogniser.raster(b);
                const pb::Score s = pb::score(l, b.placing, r.found);
                char look[32];
                std::snprintf(look, sizeof look, "%.0f px/m%s", l.raster.px_per_m, l.raster.colour ? " farb" : "");
                // The recogniser's message takes the last column when nothing was found, so the
                // reason shows even without -v. The width goes into the note and is seen with -v.
                table.row(b.name, l.tuning, look, s, r, r.found.empty() ? r.message : "", "; Planbreite " + pct(b.width_m) + " m");
                if (o.png) write_file(*o.png / (name + "-found.png"), overlay(b.file, l, b.placing, r.found));
                // The scan comes after the clean pass because its row reuses that pass's score and
                // time.
                if (!o.scan) continue;
                // The look is seeded with the bitmap's own name, without the style suffix, so all
                // door styles of a bitmap are scanned alike and their results stay comparable.
                const razad_test::scan::Look scan = scan_look(b.name);
                const pb::Bitmap sb = scanned(b, scan);
                const pb::Recognised sr = recogniser.raster(sb);
                scans.row(b.name, l.tuning, s, r.seconds, pb::score(l, sb.placing, sr.found), sr.seconds, scan.text());
                if (o.png) {
                    write_file(*o.png / (name + "-gescannt.png"), sb.file);
                    write_file(*o.png / (name + "-gescannt-found.png"), overlay(sb.file, l, sb.placing, sr.found));
                }
            }
        }
        table.finish();
        if (o.scan) scans.print(title("Bitmap sauber und als Scan", style));
        // Takes the sums of the clean bitmaps; scan results stay in their own table and don't
        // reach the comparison of door styles.
        keep("Bitmap", style, table);
    }
    // With a single style the totals above already say it all. Otherwise the lines come grouped by
    // medium, as the CAD loop has filled `totals` for every style before the bitmap loop starts.
    if (o.styles.size() > 1) door_styles_summary(totals);
    return 0;
}
