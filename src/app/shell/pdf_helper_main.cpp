// The PDF helper: loads and reads the pages of PDF files for the program, one job at a time, in a
// process of its own that may take only so much memory and time (report/pdf.h). The program starts
// it; it ends when the program is gone.
#include "app/report/pdf.h"
#include "app/report/pdf_vector.h"
#include "platform/memory.h"

namespace pdf = veriroz_razad::pdf;

namespace {

razad_platform::Status answer(const pdf::PageJob& job, razad_platform::HelperOut& out) {
    pdf::Sources library;
    library.beside = job.library;
    auto bound = pdf::bind(library);
    if (!bound) return std::move(bound).take_error();
    if (job.work == pdf::PageJob::Work::Render) return pdf::render_pages(*bound, job.file, out);
    return veriroz_razad::pdf_vector::send_page(*bound, job.file, job.page, out);
}

}  // namespace

int main(int argc, char** argv) {
    // Memory freed by one job serves the next.
    razad_platform::keep_freed_memory();
    return razad_platform::serve_requests(argc, argv, [](std::string_view request, razad_platform::HelperOut& out) {
        const std::optional<pdf::PageJob> job = pdf::page_job(request);
        if (!job) return;
        if (auto done = answer(*job, out); !done) out.send(pdf::failure_message(done.error()));
    });
}
