#pragma once
// The report window ("Messprotokoll · Vorschau") of one project: its options, the letterhead, a
// preview of one page rendered on a thread of its own whenever an input changes, and the start
// of the exports. The state lives on the user-interface thread; threads get copies.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/report/branding.h"
#include "app/report/document.h"
#include "app/report/options.h"
#include "app/report/preview.h"
#include "app/shell/repaint.h"
#include "basis/texture.h"
#include "platform/channel.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shared/model_project.h"
#include "shared/model_templates.h"

namespace razad_basis::settings {
struct Settings;
}  // namespace razad_basis::settings

namespace veriroz_razad::app {

// The report options a new report window starts with, from the settings.
struct ReportStart {
    // `plan_point_size` × 0.6, else `report_symbol_scale`, else 0.6; within 0.3 … 1.5.
    float scale = 0.6F;
    // From `plan_level`: "original", "level1", "level2"; anything else the best value.
    std::optional<razad_shared::model::RepeaterLevel> level;
    // From `origin_lines`: "short", "chain", "bundle", "tree", "none"; anything else all lines.
    report::ReportLines lines = report::ReportLines::All;
    // The heat choice is offered: without an `experimental` object, else its `visible` flag.
    bool show_heat = true;
    // Simulation, else measured values, as the visible experimental object asks; else none.
    report::ReportHeat heat = report::ReportHeat::None;

    static ReportStart from(const razad_basis::settings::Settings& settings);
};

// The symbol-size slider's text: the value × 100 without decimals and " %".
std::string scale_text(double value);

// What a preview thread sends back: the page and the page count, or an error text.
using PreviewResult = razad_platform::Result<report::PreviewPage>;

// The report window's state; present exactly while the window is open.
struct ReportPreview {
    // The preview picture; empty: none.
    razad_basis::texture::Texture texture;
    // The running preview; present while one runs.
    std::optional<razad_platform::Receiver<PreviewResult>> preview;
    razad_shared::model::Project project;
    std::vector<report::FloorImage> images;
    branding::Templates templates;
    // The head section: order or reference, remark, its message, the company templates as the
    // server last sent them, and a company list waiting to be sent.
    std::string order_number;
    std::string remark;
    std::optional<std::string> status;
    std::vector<razad_shared::model::SharedTemplate> shared;
    std::optional<std::vector<razad_shared::model::SharedTemplate>> pending_shared;
    // The error of the last preview.
    std::optional<std::string> error;
    razad_platform::Clock::time_point started{};
    std::size_t page = 0;
    std::size_t pages = 0;
    float scale = 0.6F;
    bool bubbles = true;
    bool tables = true;
    bool show_heat = true;
    bool dirty = true;
    bool may_share = false;
    report::ReportHeat heat = report::ReportHeat::None;
    std::optional<razad_shared::model::RepeaterLevel> level;
    report::ReportLines lines = report::ReportLines::All;
    // The company's own wall types, as the application holds them (the jobs use their library).
    std::vector<razad_shared::walltype::WallType> wall_types;

    // A new window on page 0 with the options of `start`, everything else fresh; its first
    // preview starts at once.
    ReportPreview(razad_shared::model::Project project, std::vector<report::FloorImage> images,
                  branding::Templates templates, const ReportStart& start, bool may_share);

    report::ReportOptions options() const;
    // The head of a job: the active template with the project's inspector as signer fallback,
    // the order text (the project's order number when blank) and the remark, the project's logo
    // when it decodes, and no tables when they are switched off.
    branding::ReportHead head() const;
    // Everything a job takes, copied.
    report::ReportInputs inputs() const;

    // Starts a preview thread for the current inputs under a new preview number; the thread asks
    // `repaint` for a frame when it has sent its result.
    void render(std::shared_ptr<Repaint> repaint, razad_platform::Clock::time_point now);
    // Takes the running preview's result when it has one.
    void receive();
    // Starts a preview when an input changed and none runs; true when one was started.
    bool refresh(const std::shared_ptr<Repaint>& repaint, razad_platform::Clock::time_point now);
};

// The exports the window's buttons start, in the order of the buttons.
enum class ReportExport : std::uint8_t { Pdf, Csv, Xlsx, Docx, Odt, Pictures };

// The file dialog of an export and the status text at its start. The pictures ask for a folder
// (no name, no filter); the suggested names are made file-name-safe.
struct ExportDialog {
    std::string title;
    std::string name;
    razad_platform::FileFilter filter;
    std::string start;
};
ExportDialog export_dialog(ReportExport kind, std::string_view project_name);

// What the user asked for in one frame of the window besides changing its inputs.
struct ReportAction {
    std::optional<ReportExport> start;
    bool close = false;
};

// Draws the window for one frame (the options change `r` directly).
ReportAction report_ui(ReportPreview& r, razad_platform::Clock::time_point now);

}  // namespace veriroz_razad::app
