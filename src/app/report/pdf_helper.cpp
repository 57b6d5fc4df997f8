#include "app/report/pdf_helper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <utility>

#include "app/report/pdf_vector.h"
#include "platform/dirs.h"
#include "platform/failed_alloc.h"
#include "platform/memory.h"

namespace veriroz_razad::pdf {

using razad_platform::fail;
namespace fs = std::filesystem;

namespace {

// What a message of the helper holds: the library is loaded; the file is open; a page's number
// and value; a failure and its text; a failure for want of memory.
enum class Sent : std::uint8_t { Bound, Opened, Page, Failure, OutOfMemory };

// A job of the helper: the work, the page it starts at, the file, and the library file the
// program bound.
struct PageJob {
    PageWork work = PageWork::Render;
    std::uint64_t page = 0;
    std::string file;
    std::string library;
};

std::string request(const PageJob& job) {
    razad_platform::MessageWriter m;
    m.put(job.work);
    m.put(job.page);
    m.put(job.file);
    m.put(job.library);
    return m.bytes();
}

std::optional<PageJob> page_job(std::string_view request) {
    razad_platform::MessageReader m(request);
    PageJob job;
    if (!m.get(job.work) || !m.get(job.page) || !m.get(job.file) || !m.get(job.library) || !m.at_end() ||
        (job.work != PageWork::Render && job.work != PageWork::Vectors))
        return std::nullopt;
    return job;
}

fs::path& helper_program() {
    static fs::path program = razad_platform::program_dir() / "razad";
    return program;
}

std::optional<razad_platform::HelperLimits>& limits_set() {
    static std::optional<razad_platform::HelperLimits> limits;
    return limits;
}

// Started on the first job and kept. Used only by the holder of a binding; never destroyed: the
// helper ends with this process.
razad_platform::HelperProcess& helper() {
    static auto* h = new razad_platform::HelperProcess(helper_program(), {std::string(kHelperArgument)}, page_limits());
    return *h;
}

void send(razad_platform::HelperOut& out, Sent what, std::string_view text = {}) {
    razad_platform::MessageWriter m;
    m.put(what);
    if (what == Sent::Failure) m.put(text);
    out.send(m.bytes());
}

// The helper's work on one job: its failure, for want of memory where an allocation failed in it.
void answer(const PageJob& job, razad_platform::HelperOut& out) {
    const std::uint64_t failed = razad_platform::failed_allocations();
    razad_platform::Status done = [&]() -> razad_platform::Status {
        Sources library;  // only the file the program loaded
        library.beside = job.library;
        // Loading the library, and having its failed allocations counted, maps its code and data,
        // of a size of their own: not what the limit is for.
        std::optional<razad_platform::HelperLimitLifted> lifted(std::in_place);
        auto bound = bind(library);
        if (!bound) return std::move(bound).take_error();
        auto init = bound->pdfium->library.symbol("FPDF_InitLibrary");
        if (!init) return std::move(init).take_error();
        if (auto counted = razad_platform::count_failed_allocations(*init); !counted) return counted;
        lifted.reset();
        send(out, Sent::Bound);
        if (job.work == PageWork::Render) return render_pages(*bound, job.file, job.page, out);
        return pdf_vector::send_page(*bound, job.file, job.page, out);
    }();
    if (razad_platform::failed_allocations() != failed)
        send(out, Sent::OutOfMemory);
    else if (!done)
        send(out, Sent::Failure, done.error());
}

// What the helper had reached when a job ended: the library, the file, or a page of it. A run that
// takes up a file that an earlier run of the job opened stands at its page from the start.
struct Reached {
    bool bound = false;
    bool opened = false;
    std::uint64_t page = 0;
};

// The message for a job that ended short, by how it ended and what it had reached.
std::string ended_short(const razad_platform::HelperAnswer& answer, const Reached& at,
                        const razad_platform::HelperLimits& limits) {
    using razad_platform::HelperEnd;
    const std::string subject = at.opened  ? "Seite " + std::to_string(at.page)
                                : at.bound ? std::string("Die PDF-Datei")
                                           : "Die PDF-Bibliothek (" + std::string(kLibraryFile) + ")";
    const char* verb = at.opened ? "lesen" : at.bound ? "öffnen" : "laden";
    const char* done = at.opened ? "gelesen" : at.bound ? "geöffnet" : "geladen";
    const std::string prefix = at.opened ? "PDF-Seite zu komplex: " : "";
    switch (answer.end) {
        case HelperEnd::OutOfMemory:
            return prefix + subject + " liess sich nicht mit " + std::to_string(limits.memory >> 20) + " MB Speicher " + verb;
        case HelperEnd::OutOfTime:
            return prefix + subject + " liess sich nicht innert " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.time).count()) + " Sekunden " +
                   verb;
        case HelperEnd::Refused:
            return subject + " nicht " + done + ": der PDF-Hilfsprozess antwortete ungültig";
        default: return subject + " nicht " + done + ": der PDF-Hilfsprozess " + answer.how;
    }
}

// One run of the helper on `job` (`resumed`: an earlier run of the job opened the file); where it
// ended short, its page (0 before the file was open), the message, whether a new helper may do
// better, whether this run opened the file, and the file's pages (0: not known).
struct Short {
    std::uint64_t page = 0;
    std::string message;
    bool try_again = false;
    bool opened = false;
    std::uint64_t pages = 0;
};

std::optional<Short> run_once(const PageJob& job, bool resumed,
                              const std::function<bool(std::uint64_t, razad_platform::MessageReader&)>& take) {
    helper().set_limits(page_limits());
    Reached at{false, false, job.page};
    std::optional<std::string> failure;
    bool out_of_memory = false;
    std::uint64_t pages = 0;
    auto ran = helper().ask(request(job), [&](std::string&& bytes) {
        razad_platform::MessageReader m(bytes);
        Sent sent{};
        if (failure || out_of_memory || !m.get(sent)) return false;
        switch (sent) {
            case Sent::Bound:
                if (at.bound || !m.at_end()) return false;
                at.bound = true;
                return true;
            case Sent::Opened:
                if (!at.bound || at.opened || !m.get(pages) || !m.at_end()) return false;
                at.opened = true;
                return true;
            case Sent::Failure: return m.get(failure.emplace()) && m.at_end();
            case Sent::OutOfMemory:
                out_of_memory = true;
                return m.at_end();
            case Sent::Page: {
                std::uint64_t number = 0;
                if (!at.opened || !m.get(number) || number < at.page || !take(number, m) || !m.at_end()) return false;
                at.page = number + 1;
                return true;
            }
        }
        return false;
    });
    if (!ran) return Short{0, ran.error(), false, at.opened, pages};
    Reached where = at;
    if (resumed) where.bound = where.opened = true;
    const std::uint64_t page = where.opened ? where.page : 0;
    razad_platform::HelperAnswer answer = *ran;
    if (answer.end == razad_platform::HelperEnd::Finished) {
        if (out_of_memory) {
            helper().stop();
            answer.end = razad_platform::HelperEnd::OutOfMemory;
        } else if (failure) {
            return Short{page, *failure, false, at.opened, pages};
        } else {
            return std::nullopt;
        }
    }
    // A helper that ended may have been ended from outside; one that ran out of memory after
    // earlier pages of the run may have kept some of theirs. A page that ran out first thing in a
    // run found all the memory it may take (counted from what the helper held when the job came,
    // kept or new) and would run out again.
    const bool again = answer.end == razad_platform::HelperEnd::Ended ||
                       (answer.end == razad_platform::HelperEnd::OutOfMemory && at.page > job.page);
    return Short{page, ended_short(answer, where, helper().limits()), again, at.opened, pages};
}

}  // namespace

std::size_t page_memory() {
    constexpr std::size_t kGiB = std::size_t{1} << 30, kStep = kGiB / 4;  // whole quarters of a GiB
    return std::clamp(razad_platform::physical_memory() / 16 / kStep * kStep, kGiB, 2 * kGiB);
}

razad_platform::HelperLimits page_limits() {
    return limits_set().value_or(razad_platform::HelperLimits{page_memory(), std::chrono::seconds(kPageSeconds)});
}

void set_page_limits(std::optional<razad_platform::HelperLimits> limits) { limits_set() = limits; }

void set_helper_program(fs::path program) { helper_program() = std::move(program); }

void send_opened(razad_platform::HelperOut& out, std::uint64_t pages) {
    razad_platform::MessageWriter m;
    m.put(Sent::Opened);
    m.put(pages);
    out.send(m.bytes());
}

razad_platform::MessageWriter page_message(std::uint64_t number) {
    razad_platform::MessageWriter m;
    m.put(Sent::Page);
    m.put(number);
    return m;
}

razad_platform::Status done_whole(std::uint64_t failed) {
    if (razad_platform::failed_allocations() != failed) return fail("zu wenig Speicher");
    return {};
}

std::vector<std::string> run_pages(const Bound& bound, PageWork work, const fs::path& file, std::uint64_t first,
                                   const std::function<bool(std::uint64_t, razad_platform::MessageReader&)>& take) {
    // The helper works in the folder this process worked in when it started the helper.
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    PageJob job{work, first, (ec ? file : absolute).string(), bound.pdfium->file.string()};
    std::vector<std::string> failed;
    std::optional<std::uint64_t> tried_again;  // the page (0: the file) tried once more
    bool opened = false;
    auto last = static_cast<std::uint64_t>(kMaxPages);  // the last page there is to read
    for (;;) {
        std::optional<Short> stop = run_once(job, opened, take);
        if (!stop) return failed;
        opened = opened || stop->opened;
        if (stop->pages) last = std::min(last, stop->pages);
        if (stop->try_again && tried_again != stop->page) {
            tried_again = stop->page;
            job.page = std::max(job.page, stop->page);
            continue;
        }
        failed.push_back(std::move(stop->message));
        if (stop->page == 0 || work == PageWork::Vectors || stop->page >= last) return failed;
        job.page = stop->page + 1;
    }
}

bool started_as_helper(int argc, char** argv) { return argc >= 2 && argv[1] == kHelperArgument; }

int serve_helper(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "%s %s: ist der PDF-Hilfsprozess und wird nur vom Programm selbst gestartet, mit "
                             "seiner Speichergrenze als einzigem Argument\n",
                     argv[0], argv[1]);
        return 2;
    }
    // Memory freed by one job serves the next (a page's picture is not mapped anew for each).
    razad_platform::keep_freed_memory();
    // The program's own allocations (the page pictures, their compression) go through the C++
    // library, where a part of the work may take one that failed for a failure of its own:
    // counted, it is told as what it is.
    const auto new_object = static_cast<void* (*)(std::size_t)>(&::operator new);
    if (auto counted = razad_platform::count_failed_allocations(reinterpret_cast<const void*>(new_object)); !counted) {
        std::fprintf(stderr, "%s %s: %s\n", argv[0], argv[1], counted.error().c_str());
        return 1;
    }
    return razad_platform::serve_requests(argc, argv, [](std::string_view request, razad_platform::HelperOut& out) {
        if (const std::optional<PageJob> job = page_job(request)) answer(*job, out);
    });
}

}  // namespace veriroz_razad::pdf
