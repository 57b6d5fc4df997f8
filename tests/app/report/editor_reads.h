#pragma once
// The editor's PDF work as the application carries it out: the PDF whose pages the editor asked
// for rendered and handed over, its queued page reads handed to a worker one at a time with the
// answers given back, and an editor whose one floor has a PDF page for its plan.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/report/pdf.h"
#include "basis/image.h"
#include "planer/editor/lib.h"
#include "support/cad_plan.h"

// Hands rendered pages to the editor as the application does: the pages, or why there are none,
// and what failed of the pages not drawn.
inline void hand_pages(razad_planer::FloorPlanEditor& ed, razad_platform::Result<razad_basis::RenderedPages> rendered) {
    if (!rendered)
        ed.set_pdf_pages(std::move(rendered).take_error());
    else
        ed.set_pdf_pages(std::move(rendered->pages), std::move(rendered->failed));
}

// Renders the PDF whose pages the editor asked for, as the application's worker does, and hands
// the pages over.
inline void render_asked(razad_planer::FloorPlanEditor& ed) {
    auto render = ed.take_request();
    ASSERT_TRUE(render);
    hand_pages(ed, veriroz_razad::pdf::render(std::get<razad_planer::EditorAction::RenderPdf>(render->v).path));
}

// Hands the editor's queued page reads to a worker one at a time, as the application does, and
// gives the answers back; the status message after each.
inline std::vector<std::string> hand_reads(razad_planer::FloorPlanEditor& ed) {
    namespace api = veriroz_razad::api;
    api::ApiWorker worker = api::ApiWorker::spawn();
    std::vector<std::string> messages;
    while (auto read = ed.take_pdf_read()) {
        auto& r = std::get<razad_planer::EditorAction::ReadPdfVectors>(read->v);
        worker.send(api::Request::ReadPdfVectors{r.floor_id, r.path, r.page});
        auto answer = worker.responses.recv_for(std::chrono::seconds(60));
        EXPECT_TRUE(answer);
        if (!answer) break;
        auto& vectors = std::get<api::Response::PdfVectors>(answer->v);
        ed.set_pdf_vectors(vectors.floor_id, std::move(vectors.result));
        messages.push_back(ed.message.value_or(""));
    }
    return messages;
}

// An editor with one floor "f-eg" whose plan is the first page of the PDF at `path`, rendered as
// the worker renders it, 29.7 m wide.
inline void plan_from(razad_planer::FloorPlanEditor& ed, const std::string& path) {
    ed.load_project(razad_test::one_floor_project(29.7));
    auto pages = veriroz_razad::pdf::render(path);
    ASSERT_TRUE(pages) << pages.error();
    auto picture = razad_basis::image::decode(pages->pages.front().png);
    ASSERT_TRUE(picture) << picture.error();
    ed.set_plan("f-eg", {std::move(*picture)});
}
