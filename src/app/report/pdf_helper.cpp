#include "app/report/pdf_helper.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "app/report/pdf_vector.h"
#include "platform/dirs.h"
#include "platform/memory.h"

namespace veriroz_razad::pdf {

using razad_platform::fail;
namespace fs = std::filesystem;

namespace {

// What a message of the helper holds.
enum class Sent : std::uint8_t { Page, Failure };

// A job of the helper: the work, the page where one page is read, the file, and the library file
// the program bound.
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

// Started on the first job and kept. Used only by the holder of a binding; never destroyed: the
// helper ends with this process.
razad_platform::HelperProcess& helper() {
    static auto* h = new razad_platform::HelperProcess(
        helper_program(), {std::string(kHelperArgument)},
        {std::size_t{kPageMemoryMb} << 20, std::chrono::seconds(kPageSeconds)});
    return *h;
}

// The helper's work on one job.
razad_platform::Status answer(const PageJob& job, razad_platform::HelperOut& out) {
    Sources library;
    library.beside = job.library;
    auto bound = bind(library);
    if (!bound) return std::move(bound).take_error();
    if (job.work == PageWork::Render) return render_pages(*bound, job.file, out);
    return pdf_vector::send_page(*bound, job.file, job.page, out);
}

}  // namespace

void set_helper_program(fs::path program) { helper_program() = std::move(program); }

razad_platform::MessageWriter page_message() {
    razad_platform::MessageWriter m;
    m.put(Sent::Page);
    return m;
}

razad_platform::Status run_pages(const Bound& bound, PageWork work, const fs::path& file, std::uint64_t page,
                                 const std::function<bool(razad_platform::MessageReader&)>& take) {
    // The helper works in the folder this process worked in when it started the helper.
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    std::uint64_t taken = 0;
    std::optional<std::string> failure;
    auto ran = helper().ask(request({work, page, (ec ? file : absolute).string(), bound.pdfium->file.string()}),
                            [&](std::string&& bytes) {
                                razad_platform::MessageReader m(bytes);
                                Sent sent{};
                                if (failure || !m.get(sent)) return false;
                                if (sent == Sent::Failure) return m.get(failure.emplace()) && m.at_end();
                                if (sent != Sent::Page || !take(m) || !m.at_end()) return false;
                                ++taken;
                                return true;
                            });
    if (!ran) return std::move(ran).take_error();
    if (failure) return fail(*failure);
    if (*ran == razad_platform::HelperEnd::Finished) return {};
    const std::uint64_t at = work == PageWork::Vectors ? page : taken + 1;
    const std::string where = "PDF-Seite zu komplex: Seite " + std::to_string(at);
    if (*ran == razad_platform::HelperEnd::OutOfTime)
        return fail(where + " liess sich nicht innert " + std::to_string(kPageSeconds) + " Sekunden lesen");
    return fail(where + " liess sich nicht mit " + std::to_string(kPageMemoryMb) + " MB Speicher lesen");
}

bool started_as_helper(int argc, char** argv) { return argc == 3 && argv[1] == kHelperArgument; }

int serve_helper(int argc, char** argv) {
    // Memory freed by one job serves the next.
    razad_platform::keep_freed_memory();
    return razad_platform::serve_requests(argc, argv, [](std::string_view request, razad_platform::HelperOut& out) {
        const std::optional<PageJob> job = page_job(request);
        if (!job) return;
        if (auto done = answer(*job, out); !done) {
            razad_platform::MessageWriter m;
            m.put(Sent::Failure);
            m.put(std::string_view(done.error()));
            out.send(m.bytes());
        }
    });
}

}  // namespace veriroz_razad::pdf
