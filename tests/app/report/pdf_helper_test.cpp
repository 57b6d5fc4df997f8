// The PDF helper with files as users bring them: scanned plans and CAD sheets large enough that
// the helper's memory matters. A page is drawn whole or refused with what happened, never handed
// on drawn short; the pages around one that cannot be drawn are kept; a helper that ran out, was
// ended from outside or stopped is replaced; the program's own file started by hand as its helper
// refuses. Where only a large file would show it, the helper runs with a lower memory bound.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/report/pdf_helper.h"
#include "app/report/pdf_vector.h"
#include "editor_reads.h"
#include "pdf_fixture.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "platform/dirs.h"
#include "support/large_pdf.h"

namespace {

namespace pdf = veriroz_razad::pdf;
using namespace std::chrono_literals;

// The helper's limits for one test (memory in MB), the program's own again after it.
class Limits {
public:
    explicit Limits(std::size_t mb, std::chrono::milliseconds time = std::chrono::seconds(pdf::kPageSeconds)) {
        pdf::set_page_limits(razad_platform::HelperLimits{mb << 20, time});
    }
    ~Limits() { pdf::set_page_limits(std::nullopt); }
    Limits(const Limits&) = delete;
    Limits& operator=(const Limits&) = delete;
};

std::string out_of_memory(std::size_t page, std::size_t mb) {
    return "PDF-Seite zu komplex: Seite " + std::to_string(page) + " liess sich nicht mit " + std::to_string(mb) +
           " MB Speicher lesen";
}

std::vector<std::size_t> numbers(const razad_basis::RenderedPages& rendered) {
    std::vector<std::size_t> out;
    for (const razad_basis::PdfPage& p : rendered.pages) out.push_back(p.number);
    return out;
}

// The CPU time the process `pid` has taken so far, in clock ticks.
long cpu_ticks(int pid) {
    const std::vector<std::string> fields = razad_test::process_stat(pid);
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : 0;
}

// Sends `signal` to the PDF helpers that work while `render` runs: to the first once it has worked
// a while on the job, then to each new one at once, `times` helpers in all. The pages rendered.
razad_platform::Result<razad_basis::RenderedPages> render_while_signalling(const std::string& path, int signal, int times) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
        std::vector<std::pair<int, long>> seen;  // each helper and its time when first seen
        int sent = 0;
        while (!done && sent < times) {
            for (const int pid : razad_test::child_processes()) {
                auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == pid; });
                if (it == seen.end()) it = seen.insert(seen.end(), {pid, cpu_ticks(pid)});
                if (it->second < 0 || (sent == 0 && cpu_ticks(pid) - it->second < 30)) continue;
                ::kill(pid, signal);
                it->second = -1;
                ++sent;
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    auto rendered = pdf::render(path);
    done = true;
    sender.join();
    return rendered;
}

class PdfHelper : public PdfTest {
protected:
    std::string scan(const std::string& name, const std::vector<razad_test::ScanPdf>& parts) {
        return razad_test::write_scan_pdf((dir / name).string(), parts);
    }
    // A colour JPEG scan of 3000 × 2100 on an A3 sheet, `pages` pages.
    std::string colour_scan(const std::string& name, int pages = 1) {
        return scan(name, {{3000, 2100, true, true, 85, pages, 1, 420, 297}});
    }
};

}  // namespace

// Whatever memory the helper may take, a page comes back drawn whole (as with all the memory it
// needs) or refused for want of memory, naming the bound: never drawn short (the library leaves
// out a picture it cannot hold, and went on as if it had drawn it), never a fault of the picture's
// encoding or of the library. The same for the line work of a CAD sheet with many labels.
TEST_F(PdfHelper, WhateverItsMemoryAPageIsDrawnWholeOrRefusedForWantOfIt) {
    const std::vector<std::string> scans = {
        colour_scan("Farbe.pdf"),
        scan("Vier Bilder.pdf", {{1500, 1000, true, true, 85, 1, 4, 420, 297}}),
        scan("Grau.pdf", {{2400, 1700, false, false, 85, 1, 1, 420, 297}}),
    };
    const std::vector<std::size_t> bounds = {1, 104, 120, 136, 256};
    for (const std::string& path : scans) {
        SCOPED_TRACE(path);
        auto whole = pdf::render(path);
        ASSERT_TRUE(whole) << whole.error();
        ASSERT_EQ(whole->pages.size(), 1u);
        EXPECT_EQ(razad_test::inked_quarters(whole->pages[0].thumb), 4) << "every picture drawn";
        int drawn = 0, refused = 0;
        for (const std::size_t mb : bounds) {
            Limits limits(mb);
            auto pages = pdf::render(path);
            if (pages) {
                ++drawn;
                EXPECT_FALSE(pages->failed) << mb;
                ASSERT_EQ(pages->pages.size(), 1u) << mb;
                EXPECT_TRUE(pages->pages[0] == whole->pages[0]) << mb << " MB: drawn short";
            } else {
                ++refused;
                EXPECT_EQ(pages.error(), out_of_memory(1, mb));
            }
        }
        EXPECT_GT(drawn, 0);
        EXPECT_GT(refused, 0);
    }

    const std::string cad = razad_test::write_pdf((dir / "CAD.pdf").string(), razad_test::cad_labels_pdf(40'000, 20'000));
    auto whole = veriroz_razad::pdf_vector::read(cad, 1);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->texts.size(), 40'000u);
    int read = 0, refused = 0;
    for (const std::size_t mb : {1, 48, 128}) {
        Limits limits(mb);
        auto page = veriroz_razad::pdf_vector::read(cad, 1);
        if (page) {
            ++read;
            EXPECT_TRUE(*page == *whole) << mb;
        } else {
            ++refused;
            EXPECT_EQ(page.error(), out_of_memory(1, mb));
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

// One kept helper in turn: the line work of a CAD sheet with many labels, a large scan, a small
// scan three times. Each job has all the memory the helper may take (the helper gives back what
// the last one took, or a new helper takes over), so each comes back as a new helper draws it.
TEST_F(PdfHelper, AKeptHelperNeverStaysBroken) {
    const std::string cad = razad_test::write_pdf((dir / "CAD.pdf").string(), razad_test::cad_labels_pdf(150'000, 30'000));
    const std::string large = colour_scan("Gross.pdf");
    const std::string small = scan("Klein.pdf", {{1400, 1000, false, false, 85, 1, 1, 594, 420}});
    Limits limits(320);
    const std::vector<std::string> files = {large, small};
    std::vector<razad_basis::RenderedPages> fresh;
    for (const std::string& path : files) {
        auto pages = pdf::render(path);  // after a job of no consequence
        ASSERT_TRUE(pages) << pages.error();
        fresh.push_back(std::move(*pages));
    }
    auto lines = veriroz_razad::pdf_vector::read(cad, 1);
    ASSERT_TRUE(lines) << lines.error();
    EXPECT_EQ(lines->texts.size(), 150'000u);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        auto pages = pdf::render(files[std::min<std::size_t>(k, 1)]);
        ASSERT_TRUE(pages) << pages.error();
        EXPECT_TRUE(pages->pages == fresh[std::min<std::size_t>(k, 1)].pages);
        EXPECT_EQ(razad_test::inked_quarters(pages->pages[0].thumb), 4);
    }
}

// A page that cannot be drawn costs the file only that page: the pages before it and after it are
// offered, and what failed names the page and why, in the import window too. A scanned plan of
// many pages is drawn page after page, however many pages before have taken memory; and a CAD
// sheet of as many labels as the reader takes is read.
TEST_F(PdfHelper, ThePagesAroundOneThatCannotBeDrawnAreKept) {
    // Pages 1, 2, 4 and 5 small scans; page 3 an A1 sheet of four large pictures.
    const razad_test::ScanPdf small{1200, 850, true, true, 85, 2, 1, 420, 297};
    const std::string path = scan("Gemischt.pdf", {small, {4000, 2800, true, true, 85, 1, 4, 841, 594}, small});
    Limits limits(160);
    auto pages = pdf::render(path);
    ASSERT_TRUE(pages) << pages.error();
    EXPECT_EQ(numbers(*pages), (std::vector<std::size_t>{1, 2, 4, 5}));
    EXPECT_EQ(pages->failed, std::optional<std::string>(out_of_memory(3, 160)));
    for (const razad_basis::PdfPage& p : pages->pages) EXPECT_EQ(razad_test::inked_quarters(p.thumb), 4) << p.number;

    razad_planer::FloorPlanEditor ed;
    ed.load_project(razad_test::one_floor_project());
    ASSERT_TRUE(ed.open_plan_path(path));
    hand_pages(ed, std::move(pages));
    ASSERT_TRUE(ed.import_pages);
    ASSERT_EQ(ed.import_pages->size(), 4u);
    EXPECT_EQ((*ed.import_pages)[2].page.number, 4u);
    EXPECT_EQ(ed.import_failed, std::optional<std::string>(out_of_memory(3, 160)));

    // Six pages, each needing most of what the helper may take.
    const std::string many = colour_scan("Viele.pdf", 6);
    auto all = pdf::render(many);
    ASSERT_TRUE(all) << all.error();
    EXPECT_FALSE(all->failed) << *all->failed;
    EXPECT_EQ(all->pages.size(), 6u);

    pdf::set_page_limits(std::nullopt);
    const std::string cad = razad_test::write_pdf((dir / "CAD.pdf").string(),
                                                  razad_test::cad_labels_pdf(veriroz_razad::pdf_vector::kMaxTexts, 30'000));
    auto lines = veriroz_razad::pdf_vector::read(cad, 1);
    ASSERT_TRUE(lines) << lines.error();
    EXPECT_EQ(lines->texts.size(), veriroz_razad::pdf_vector::kMaxTexts);
}

// A page that runs out of memory first thing in a job had all the memory the helper may take, on a
// kept helper as on a new one (the bound counts from what the helper holds when the job comes): it
// is refused without trying a new helper, which would run out the same way. After the file's last
// page no helper is started to look for more.
TEST_F(PdfHelper, APageThatRunsOutWithAllTheMemoryItMayTakeIsRefusedAtOnce) {
    const std::string small = razad_test::write_pdf((dir / "Klein.pdf").string(), razad_test::cad_labels_pdf(100, 100));
    const std::string large = scan("Gross.pdf", {{4000, 2800, true, true, 85, 1, 4, 841, 594}});
    Limits limits(160);
    // The helpers that work while `path` is rendered.
    auto helpers_for = [&](const std::string& path, bool drawn) {
        std::atomic<bool> done{false};
        std::vector<int> seen;
        std::thread watcher([&] {
            while (!done) {
                for (const int pid : razad_test::child_processes())
                    if (std::find(seen.begin(), seen.end(), pid) == seen.end()) seen.push_back(pid);
                std::this_thread::sleep_for(1ms);
            }
        });
        auto pages = pdf::render(path);
        done = true;
        watcher.join();
        EXPECT_EQ(bool(pages), drawn) << (pages ? "" : pages.error());
        if (!drawn && !pages) {
            EXPECT_EQ(pages.error(), out_of_memory(1, 160));
        }
        return seen.size();
    };
    EXPECT_EQ(helpers_for(large, false), 1u) << "a new helper only";
    EXPECT_EQ(helpers_for(small, true), 1u) << "a new helper, kept";
    EXPECT_EQ(helpers_for(large, false), 1u) << "the kept helper only";
}

// A helper ended from outside while it draws a page is replaced and the page drawn again; ended
// again on that page, the page is refused with what happened and the pages after it are drawn. A
// helper stopped from outside is ended after the time a page may take, and the page refused for it.
TEST_F(PdfHelper, AHelperEndedOrStoppedFromOutsideIsReplacedAndSaidSo) {
    const std::string path = colour_scan("Vier.pdf", 4);
    auto once = render_while_signalling(path, SIGKILL, 1);
    ASSERT_TRUE(once) << once.error();
    EXPECT_FALSE(once->failed) << *once->failed;
    EXPECT_EQ(once->pages.size(), 4u);

    auto twice = render_while_signalling(path, SIGKILL, 2);
    ASSERT_TRUE(twice) << twice.error();
    ASSERT_TRUE(twice->failed);
    const std::vector<std::size_t> drawn = numbers(*twice);
    ASSERT_EQ(drawn.size(), 3u);
    std::size_t missing = 1;
    while (missing < 4 && drawn[missing - 1] == missing) ++missing;
    EXPECT_EQ(*twice->failed, "Seite " + std::to_string(missing) +
                                  " nicht gelesen: der PDF-Hilfsprozess wurde von aussen beendet (Signal 9)");

    Limits limits(pdf::page_memory() >> 20, 5s);
    auto stopped = render_while_signalling(path, SIGSTOP, 1);
    ASSERT_TRUE(stopped) << stopped.error();
    ASSERT_TRUE(stopped->failed);
    EXPECT_EQ(stopped->pages.size(), 3u);
    EXPECT_TRUE(stopped->failed->starts_with("PDF-Seite zu komplex: Seite ")) << *stopped->failed;
    EXPECT_TRUE(stopped->failed->ends_with(" liess sich nicht innert 5 Sekunden lesen")) << *stopped->failed;
    EXPECT_TRUE(razad_test::child_processes().size() <= 1u) << "the stopped helper is gone";
}

// The program's own file started by hand as its PDF helper, without its memory limit, with one
// argument more or without the connection to its program, says so and ends: no window opens.
TEST_F(PdfHelper, TheProgramStartedByHandAsItsHelperRefuses) {
    const auto program = razad_platform::program_dir() / "razad";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--pdf-helper"},
                                                      {"--pdf-helper", "1073741824", "mehr"},
                                                      {"--pdf-helper", "viel"},
                                                      {"--pdf-helper", "1073741824"}}) {
        SCOPED_TRACE(arguments.size());
        auto ran = razad_test::run_program(program, arguments, 20s);
        ASSERT_TRUE(ran) << "it ends";
        EXPECT_TRUE(WIFEXITED(ran->status) && WEXITSTATUS(ran->status) == 2) << ran->status;
        EXPECT_NE(ran->error_output.find("Hilfsprozess"), std::string::npos) << ran->error_output;
        EXPECT_EQ(std::count(ran->error_output.begin(), ran->error_output.end(), '\n'), 1) << ran->error_output;
    }
}
