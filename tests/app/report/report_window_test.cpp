// The report window in the running application: opened by the report button with the project's
// floor images, filled with the company templates of the loopback server, its preview rendered on a
// thread of its own (an outdated one discarded), and its exports started through the file dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "../projects/detail_frames.h"
#include "app/api/api_responses.h"
#include "app/projects/pane.h"
#include "app/report/pdf.h"
#include "app/report/report_prep.h"
#include "app/report/window.h"
#include "app/shell/answer_kind.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "report_test_project.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "support/images.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace veriroz_razad::app;
namespace api = veriroz_razad::api;
namespace model = razad_shared::model;
namespace report = veriroz_razad::report;
namespace report_prep = veriroz_razad::report_prep;
using razad_basis::settings::Settings;
using razad_test::Reply;

namespace {

class ReportWindow : public razad_test::DetailPane {
protected:
    static void SetUpTestSuite() {
        local_ = std::make_unique<razad_test::TempDir>();
        env_ = std::make_unique<razad_test::ScopedEnv>("LOCALAPPDATA", local_->path().string());
    }
    static void TearDownTestSuite() {
        env_.reset();
        local_.reset();
    }
    void SetUp() override {
        DetailPane::SetUp();
        adjust = [this](Services& s) {
            s.save_file = [this](const std::string& title, const std::string& name,
                                 const std::vector<razad_platform::FileFilter>&) -> std::optional<fs::path> {
                asked.push_back(title + " | " + name);
                if (!answer_with) return std::nullopt;
                return dir.path() / *answer_with;
            };
            s.choose_folder = [this](const std::string& title) -> std::optional<fs::path> {
                asked.push_back(title);
                if (!answer_with) return std::nullopt;
                return dir.path() / *answer_with;
            };
        };
    }

    // A project of one floor with a plan and one without, on the server and shown in the pane.
    model::Project project() {
        model::Project p;
        p.id = "p1";
        p.name = "Schulhaus Au";
        p.inspector = "Beat Prüfer";
        p.order_number = "A-17";
        p.created_at = p.updated_at = "2024-05-17T08:03:12Z";
        for (const auto& [id, plan] : {std::pair{"f1", true}, std::pair{"f2", false}}) {
            model::Floor f;
            f.id = id;
            f.name = std::string("Etage ") + id;
            f.has_plan = plan;
            p.floors.push_back(f);
        }
        model::MeasurementPoint origin;
        origin.id = "o1";
        origin.kind = model::PointKind::Origin;
        origin.x = origin.y = 0.3;
        origin.floor_id = "f1";
        p.points.push_back(origin);
        return p;
    }
    // The report button of the detail pane, and the worker's answer to it.
    void open(const model::Project& p) {
        show(p);
        server.set_plan(p.id, "f1", plan);
        PaneOutput out = click({"PDF-Messprotokoll speichern …"});
        ASSERT_TRUE(out.report);
        app->carry_out_detail(out);
        EXPECT_EQ(app->status, "Messprotokoll wird vorbereitet …");
        answer();
    }
    // One frame of the report window alone.
    // A preview or export still running ends before the application and the suite's library
    // folder go, also when its window was closed: its thread works inside the PDF library until it
    // sends.
    void TearDown() override {
        EXPECT_TRUE(razad_platform::wait_for_jobs(std::chrono::seconds(20))) << "a job thread did not end";
        DetailPane::TearDown();
    }
    void window_frame() {
        gui->frame([&] { app->report_window(); });
    }
    // Frames of the report window until its running preview has been taken.
    void preview_done() {
        for (int i = 0; i < 20000 && app->preview && app->preview->preview; ++i) {
            std::this_thread::sleep_for(1ms);
            window_frame();
        }
        ASSERT_TRUE(app->preview);
        ASSERT_FALSE(app->preview->preview) << "the preview did not end";
    }
    // Frames of the whole application until every export job has delivered.
    void jobs_done() {
        for (int i = 0; i < 20000 && !app->report_jobs.empty(); ++i) {
            std::this_thread::sleep_for(1ms);
            frame();
        }
        ASSERT_TRUE(app->report_jobs.empty()) << "an export did not end";
    }

    const std::string plan = razad_test::png_file(razad_test::gradient(400, 250));
    std::vector<std::string> asked;
    std::optional<std::string> answer_with;

private:
    static inline std::unique_ptr<razad_test::TempDir> local_;
    static inline std::unique_ptr<razad_test::ScopedEnv> env_;
};

TEST_F(ReportWindow, TheReportButtonOpensTheWindowWithTheFloorImages) {
    logged_in();
    open(project());
    ASSERT_TRUE(app->preview);
    const ReportPreview& r = *app->preview;
    EXPECT_EQ(app->status, "");
    EXPECT_EQ(r.project.name, "Schulhaus Au");
    ASSERT_EQ(r.images.size(), 1u) << "the floor without plan has no image";
    EXPECT_EQ(r.images[0].floor_id, "f1");
    EXPECT_EQ(r.images[0].bytes, plan);
    EXPECT_EQ(r.page, 0u);
    EXPECT_TRUE(r.dirty && r.bubbles && r.tables && r.show_heat);
    EXPECT_FALSE(r.may_share) << "a technician without administrator rights";
    EXPECT_FLOAT_EQ(r.scale, 0.6F);
    EXPECT_TRUE(r.order_number.empty() && r.remark.empty() && r.shared.empty());
    EXPECT_FALSE(r.pending_shared || r.status || r.error);
    ASSERT_EQ(r.templates.list.size(), 1u);
    EXPECT_EQ(r.templates.list[0].name, "Standard");

    // The company templates are asked for at once.
    EXPECT_EQ(app->requests_in_flight, 1u);
    api::Response templates = next_answer();
    EXPECT_EQ(templates.v.index(), razad_test::answer_kind<api::Response::Templates>());
    app->apply_answer(std::move(templates));
    EXPECT_EQ(app->requests_in_flight, 0u);

}

TEST_F(ReportWindow, AnAdministratorMayShareAndAnotherAnswerReplacesTheWindow) {
    logged_in(model::Role::Technician, true);
    open(project());
    ASSERT_TRUE(app->preview);
    EXPECT_TRUE(app->preview->may_share);
    answer();
    app->preview->remark = "vom ersten Fenster";
    api::Response::FloorImages again;
    again.project = project();
    again.project.name = "Neu";
    app->apply_answer(std::move(again));
    ASSERT_TRUE(app->preview);
    EXPECT_EQ(app->preview->project.name, "Neu");
    EXPECT_TRUE(app->preview->remark.empty());
}

TEST_F(ReportWindow, TheCompanyTemplatesAnswerFillsTheList) {
    logged_in(model::Role::Admin, true);
    open(project());
    answer();
    ASSERT_TRUE(app->preview && app->preview->shared.empty());

    // The head section leaves a list to share; the next frame sends it, the answer shows it.
    model::SharedTemplate muster;
    muster.name = "Muster";
    muster.company = "Muster AG";
    app->preview->pending_shared = std::vector{muster};
    window_frame();
    EXPECT_FALSE(app->preview->pending_shared);
    EXPECT_EQ(app->requests_in_flight, 1u);
    answer();
    EXPECT_EQ(app->preview->shared, std::vector{muster});

    // A refusal of the server shows in the head section; the list stays.
    server.answer("PUT", "/api/templates", Reply::error(500, "Speicher voll"));
    app->preview->pending_shared = std::vector<model::SharedTemplate>{};
    window_frame();
    answer();
    ASSERT_TRUE(app->preview->status);
    EXPECT_EQ(app->preview->status->rfind("Firmenvorlagen: ", 0), 0u) << *app->preview->status;
    EXPECT_EQ(app->preview->shared, std::vector{muster});

    // Without a window an answer changes nothing.
    app->preview.reset();
    api::Response::Templates late;
    late.result = std::vector{muster};
    app->apply_answer(std::move(late));
    EXPECT_FALSE(app->preview);
}

TEST_F(ReportWindow, OfflineTheWindowOpensWithoutAskingTheServer) {
    offline();
    model::Project p = project();
    app->replace_project(p);
    api::Response::FloorImages images;
    images.project = p;
    images.images.emplace_back("f1", plan);
    app->apply_answer(std::move(images));
    ASSERT_TRUE(app->preview);
    EXPECT_EQ(app->requests_in_flight, 0u);
    // A list to share is dropped without a login.
    app->preview->pending_shared = std::vector<model::SharedTemplate>{};
    window_frame();
    EXPECT_FALSE(app->preview->pending_shared);
    EXPECT_EQ(app->requests_in_flight, 0u);
}

TEST_F(ReportWindow, WithoutThePdfLibraryThePreviewShowsWhy) {
    logged_in();
    open(project());
    answer();
    razad_test::write_text(dir.path() / "no-local", "kein Ordner");
    razad_test::ScopedEnv env("LOCALAPPDATA", (dir.path() / "no-local").string());
    const std::uint64_t before = report_prep::PREVIEW_GEN.load();
    window_frame();
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), before + 1);
    EXPECT_FALSE(app->preview->dirty);
    preview_done();
    ASSERT_TRUE(app->preview->error);
    EXPECT_EQ(app->preview->error->rfind("PDF-Bibliothek (libpdfium.so) nicht gefunden: ", 0), 0u)
        << *app->preview->error;
    EXPECT_FALSE(app->preview->texture);
    window_frame();
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), before + 1) << "no new preview without a change";
}

TEST_F(ReportWindow, ThePreviewShowsOnePageAtFourteenHundredPixels) {
    logged_in();
    open(project());
    answer();
    app->preview->page = 40;  // beyond the report: the last page is shown
    window_frame();
    preview_done();
    const ReportPreview& r = *app->preview;
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_TRUE(r.texture);
    EXPECT_EQ(r.texture.width(), 1400u);
    // 595.28 / 841.89 of 1400, rounded to the nearest pixel.
    EXPECT_EQ(r.texture.height(), 990u);
    ASSERT_GE(r.pages, 1u);
    EXPECT_EQ(r.page, r.pages - 1);
}

TEST_F(ReportWindow, ChangesWhileAPreviewRunsStartExactlyOneMore) {
    logged_in();
    open(project());
    answer();
    std::unique_lock library(veriroz_razad::pdf::PDFIUM_LOCK);
    window_frame();
    const std::uint64_t first = report_prep::PREVIEW_GEN.load();
    for (int change = 0; change < 3; ++change) {
        app->preview->bubbles = !app->preview->bubbles;
        app->preview->dirty = true;
        window_frame();
    }
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), first) << "the running preview is waited for";
    library.unlock();
    // The first preview's result is taken and the next one started in the same frame.
    for (int i = 0; i < 20000 && report_prep::PREVIEW_GEN.load() == first; ++i) {
        std::this_thread::sleep_for(1ms);
        window_frame();
    }
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), first + 1) << "one preview with the latest inputs";
    EXPECT_TRUE(app->preview->preview);
    preview_done();
    EXPECT_FALSE(app->preview->dirty);
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), first + 1);
}

TEST_F(ReportWindow, AnExportOvertakesAWaitingPreviewWhichIsDiscarded) {
    logged_in();
    open(project());
    answer();
    window_frame();
    preview_done();
    ASSERT_TRUE(app->preview->texture) << app->preview->error.value_or("");
    const auto shown = app->preview->texture.id();

    // The next preview waits for the library while a CSV export starts.
    std::unique_lock library(veriroz_razad::pdf::PDFIUM_LOCK);
    app->preview->page = 0;
    app->preview->dirty = true;
    window_frame();
    ASSERT_TRUE(app->preview->preview);
    answer_with = "Messwerte.csv";
    app->start_export(ReportExport::Csv);
    EXPECT_EQ(app->status, "Messwerte werden exportiert …");
    ASSERT_TRUE(app->preview) << "the window stays open";
    library.unlock();
    preview_done();
    EXPECT_EQ(app->preview->texture.id(), shown) << "the old picture stays";
    EXPECT_FALSE(app->preview->error);
    EXPECT_FALSE(app->preview->dirty);
    jobs_done();
    EXPECT_EQ(app->status.rfind("Messwerte exportiert: " + (dir.path() / "Messwerte.csv").string(), 0), 0u)
        << app->status;
    EXPECT_EQ(asked, std::vector<std::string>{"Messwerte exportieren | Messwerte Schulhaus Au.csv"});
}

TEST_F(ReportWindow, ACancelledDialogStartsNothing) {
    logged_in();
    open(project());
    answer();
    app->status = "vorher";
    const std::uint64_t before = report_prep::PREVIEW_GEN.load();
    for (ReportExport kind : {ReportExport::Pdf, ReportExport::Docx, ReportExport::Pictures}) {
        app->start_export(kind);
        EXPECT_EQ(app->status, "vorher");
        EXPECT_TRUE(app->report_jobs.empty());
        EXPECT_TRUE(app->preview);
    }
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), before);
}

TEST_F(ReportWindow, ThePdfExportClosesTheWindowAndReportsWhenDone) {
    logged_in();
    open(project());
    answer();
    answer_with = "Bericht.pdf";
    const std::uint64_t before = report_prep::PREVIEW_GEN.load();
    app->start_export(ReportExport::Pdf);
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), before + 1);
    EXPECT_FALSE(app->preview) << "the window closes";
    EXPECT_EQ(app->status, "Messprotokoll wird gespeichert …");
    jobs_done();
    const std::string path = (dir.path() / "Bericht.pdf").string();
    EXPECT_EQ(app->status.rfind("Messprotokoll gespeichert: " + path + " (", 0), 0u) << app->status;
    EXPECT_EQ(razad_platform::read_bytes(path)->substr(0, 5), "%PDF-");
}

// The report of the plan open in the editor shows the plan as the editor holds it: a wall drawn
// and not saved yet weakens the coverage behind it in the heat image of the saved report, measured
// or simulated.
TEST_F(ReportWindow, TheOpenPlansUnsavedWallsShapeTheHeatImage) {
    logged_in();
    model::Project p = project();  // the origin o1 at (0.3, 0.3) on f1
    for (model::MeasurementPoint m : {report_test::measured("m1", 0.2, 0.5, {{"o1", -58}}),
                                      report_test::measured("m2", 0.45, 0.3, {{"o1", -63}}),
                                      report_test::measured("m3", 0.3, 0.7, {{"o1", -66}}),
                                      report_test::measured("m4", 0.4, 0.55, {{"o1", -64}})}) {
        m.floor_id = "f1";
        p.points.push_back(std::move(m));
    }
    show(p);
    server.set_plan(p.id, "f1", plan);
    app->sync_editor();  // opens the plan, whose image comes from the server
    answers(1);
    ASSERT_EQ(app->editor.project_id, std::optional<std::string>("p1"));

    // The page of the saved report (rendered with its longer side 1200 pixels).
    const auto report_page = [&](const std::string& name) -> razad_basis::image::RgbaImage {
        PaneOutput out;  // as the report button asks, with the project as listed: without walls
        out.report = app->projects.front();
        EXPECT_TRUE(out.report->walls.empty());
        app->carry_out_detail(out);
        answers(2);  // the floor images, then the company templates
        EXPECT_TRUE(app->preview);
        if (!app->preview) return {};
        answer_with = name;
        app->start_export(ReportExport::Pdf);
        jobs_done();
        const fs::path path = dir.path() / name;
        if (const char* keep = std::getenv("RAZAD_KEEP_PDF"))  // for a look at the pages
            fs::copy_file(path, fs::path(keep) / name, fs::copy_options::overwrite_existing);
        auto pages = veriroz_razad::pdf::render(path);
        EXPECT_TRUE(pages) << (pages ? "" : pages.error());
        return pages ? pages->pages.front().thumb : razad_basis::image::RgbaImage{};
    };
    model::Wall wall;
    wall.id = "w1";
    wall.x1 = 0.6, wall.y1 = 0.0, wall.x2 = 0.6, wall.y2 = 1.0;
    wall.floor_id = "f1";
    wall.material = model::WallMaterial::Concrete;
    for (const char* mode : {"Messwerte", "Simulation"}) {
        Settings settings = Settings::load();
        settings.experimental.emplace();
        settings.experimental->heatmap = mode == std::string_view("Messwerte");
        settings.experimental->simulation = !settings.experimental->heatmap;
        Settings::save(settings);
        app->editor.walls.clear();
        const razad_basis::image::RgbaImage open = report_page(std::string(mode) + " ohne Wand.pdf");
        app->editor.walls.push_back(wall);  // drawn, not saved
        const razad_basis::image::RgbaImage walled = report_page(std::string(mode) + " mit Wand.pdf");
        ASSERT_EQ(open.pixels.size(), walled.pixels.size()) << mode;
        std::size_t changed = 0;
        for (std::size_t i = 0; i + 3 < open.pixels.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int{open.pixels[i + c]} - int{walled.pixels[i + c]}) > 8) {
                    ++changed;
                    break;
                }
        // The report draws no walls: what differs is the heat image behind the wall.
        EXPECT_GT(changed, open.pixels.size() / 4 / 50) << mode << ": " << changed << " pixels";
    }
}

TEST_F(ReportWindow, ThePicturesGoIntoTheChosenFolderWithoutOvertakingThePreview) {
    logged_in();
    open(project());
    answer();
    fs::create_directories(dir.path() / "Bilder");
    answer_with = "Bilder";
    const std::uint64_t before = report_prep::PREVIEW_GEN.load();
    app->start_export(ReportExport::Pictures);
    EXPECT_EQ(report_prep::PREVIEW_GEN.load(), before);
    EXPECT_EQ(app->status, "Grundriss-Bilder werden erzeugt …");
    EXPECT_EQ(asked, std::vector<std::string>{"Ordner für die Grundriss-Bilder"});
    jobs_done();
    EXPECT_EQ(app->status, "1 Grundriss-Bild gespeichert in " + (dir.path() / "Bilder").string());
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "Bilder" / "Schulhaus Au - Etage f1.png"));
}

}  // namespace
