/*
 * Runs wall recognition without a window by driving the floor plan editor and the application's
 * request handler directly. A PDF goes through a queued vector read whose answer is handed back to
 * the editor. A bitmap is decoded, set as the floor's plan and searched by a detection job that
 * has to be waited for. Both paths start from a fresh editor on floor "f-eg" and return the walls,
 * the editor's message and the elapsed seconds, while one client and one temporary directory are
 * shared by all runs of a recogniser.
 */
#include "support/plan_bench_run.h"

#include <chrono>
#include <future>
#include <stdexcept>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/api/transfer.h"
#include "basis/pdf_page.h"
#include "planer/editor/lib.h"
#include "planer/walls/wallfind.h"
#include "support/cad_plan.h"
#include "support/support.h"

namespace razad_test::plan_bench {

namespace api = veriroz_razad::api;
namespace model = razad_shared::model;
using Clock = std::chrono::steady_clock;

// Member order matters: both environment overrides are initialised from dir, so it has to be
// declared before them, and it is destroyed after them.
struct Recogniser::Impl {
    TempDir dir;
    ScopedEnv appdata{"APPDATA", dir.path().string()};
    ScopedEnv local_appdata{"LOCALAPPDATA", dir.path().string()};
    std::optional<veriroz_razad::http::Client> client;
    api::Progress progress = veriroz_razad::transfer::TransferProgress::create();

    // An editor showing the empty floor "f-eg" of a project, of the given plan width.
    std::unique_ptr<razad_planer::FloorPlanEditor> editor(std::optional<double> width_m) {
        auto ed = std::make_unique<razad_planer::FloorPlanEditor>();
        ed->load_project(one_floor_project(width_m));
        ed->switch_floor("f-eg");
        return ed;
    }
    // Dereferences client, so the constructor must have filled it before the first request.
    api::Response run(api::Request request) { return api::handle(*client, progress, std::move(request)); }
};

namespace {

// Fractional seconds on the steady clock, so 1500 ms gives 1.5 and changes to the system time do
// not matter.
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::vector<Found> walls_of(const razad_planer::FloorPlanEditor& ed, std::string_view floor) {
    std::vector<Found> out;
    for (const model::Wall& w : ed.walls)
        if (ed.belongs_to(w.floor_id, floor)) out.push_back(found_of(w));
    return out;
}

}  // namespace

Recogniser::Recogniser() : impl_(std::make_unique<Impl>()) {
    auto client = api::make_client();
    if (!client) throw std::runtime_error("HTTP-Client: " + client.error());
    impl_->client.emplace(std::move(*client));
}

Recogniser::~Recogniser() = default;

Recognised Recogniser::cad(const std::string& pdf_path, const std::optional<std::array<double, 2>>& click) {
    Recognised out;
    auto ed = impl_->editor(std::nullopt);
    // What the import does for a PDF page put on a floor with the walls to be entered.
    ed->wall_find->plan_path = pdf_path;
    ed->wall_find->detect_walls_now = true;
    ed->queue_pdf_reads({{"f-eg", 1}});
    std::optional<razad_planer::EditorAction> action = ed->take_pdf_read();
    // Stays null both when no action is pending and when the pending action is of another kind.
    auto* read = action ? std::get_if<razad_planer::EditorAction::ReadPdfVectors>(&action->v) : nullptr;
    if (!read) {
        out.message = "keine Leseanfrage";
        return out;
    }
    // The worker's job and the editor's intake of its answer, as the application hands it over.
    const auto t0 = Clock::now();
    api::Response response = impl_->run(api::Request::ReadPdfVectors{read->floor_id, read->path, read->page});
    auto* answer = std::get_if<api::Response::PdfVectors>(&response.v);
    if (!answer) {
        out.message = "unerwartete Antwort";
        return out;
    }
    ed->set_pdf_vectors(answer->floor_id, std::move(answer->result));
    // Covers the read and the editor's intake, but neither the editor's setup nor the click below.
    out.seconds = since(t0);
    out.message = ed->message.value_or("");
    // Must be collected before the click branch, which erases these walls from the editor.
    out.found = walls_of(*ed, "f-eg");
    if (click) {
        // The wall finder on the read page: the entered walls gone, a click on a wall in example mode.
        ed->walls.erase_if([&](const model::Wall& w) { return ed->belongs_to(w.floor_id, "f-eg"); });
        // Emptied so that proposals left from the read are not counted as results of the click.
        ed->proposals.clear();
        ed->tool = razad_planer::Tool::Wall;
        ed->wall_find->picking = true;
        ed->example_click((*click)[0], (*click)[1]);
        for (const model::Wall& w : ed->proposals) out.clicked.push_back(found_of(w));
        out.proposals_after_click = ed->proposals.size();
    }
    return out;
}

Recognised Recogniser::raster(const Bitmap& bitmap) {
    Recognised out;
    auto ed = impl_->editor(bitmap.width_m);
    // The plan file decoded by the worker and set as the floor's plan.
    api::Response response = impl_->run(api::Request::DecodePlan{"p1", "f-eg", bitmap.file});
    auto* image = std::get_if<api::Response::PlanImage>(&response.v);
    if (!image || !image->result || !image->result.value()) {
        // The decoder's own error text is used if there is one; a different kind of answer or an
        // empty result gives the fixed text.
        out.message = image && !image->result ? image->result.error() : "kein Bild";
        return out;
    }
    // Timing starts after decoding, so seconds covers setting the plan and detecting.
    const auto t0 = Clock::now();
    ed->set_plan("f-eg", {std::move(*image->result.value())});
    // Shared with the wake callback, so the promise outlives this function if the callback is
    // still held after a timeout.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Has to be installed before detection starts, or an early wake-up would be missed.
    ed->wake = [done] {
        try {
            // A second call throws because the promise is already satisfied; swallowing that lets
            // wake be called repeatedly.
            done->set_value();
        } catch (...) {
        }
    };
    ed->detect_clicked();  // "Wände erkennen (experimentell)" with the floor's width set
    // Without a job there is no waiting. After five minutes without a wake-up the result is not
    // polled, and the message and proposals are reported as they stand.
    if (ed->detect_job && finished.wait_for(std::chrono::minutes(5)) == std::future_status::ready) ed->poll_detect();
    out.seconds = since(t0);
    out.message = ed->message.value_or("");
    for (const model::Wall& w : ed->proposals) out.found.push_back(found_of(w));
    return out;
}

std::string Recogniser::page_png(const std::string& pdf_path) {
    api::Response response = impl_->run(api::Request::RenderPdfPages{pdf_path});
    auto* pages = std::get_if<api::Response::PdfPages>(&response.v);
    // A wrong answer, a failed rendering and a document without pages all yield an empty string.
    if (!pages || !pages->result || pages->result.value().empty()) return {};
    return std::move(pages->result.value().front().png);
}

}  // namespace razad_test::plan_bench
