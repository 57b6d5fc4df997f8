// The report window in the frame loop: its drawing, the head section, the preview picture and the
// start of the exports.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "app/api/api_requests.h"
#include "app/report/exports.h"
#include "app/report/head_ui.h"
#include "app/report/report_prep.h"
#include "app/report/window.h"
#include "app/server/jobs.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"

namespace veriroz_razad::app {

namespace widgets = razad_basis::widgets;
using razad_basis::theme::pt;
using report::ReportHeat;
using report::ReportLines;
using namespace std::chrono_literals;

ExportDialog export_dialog(ReportExport kind, std::string_view project_name) {
    const std::string name(project_name);
    // The table exports differ only in filter name and extension: "csv" gives the name "Messwerte
    // <project>.csv" and the pattern "*.csv".
    auto table = [&](const char* filter, const char* extension) {
        return ExportDialog{"Messwerte exportieren", report::file_safe("Messwerte " + name + "." + extension),
                            {filter, {std::string("*.") + extension}}, "Messwerte werden exportiert …"};
    };
    switch (kind) {
        case ReportExport::Pdf:
            return {"Messprotokoll speichern", report::file_safe("Messprotokoll " + name + ".pdf"), {"PDF", {"*.pdf"}},
                    "Messprotokoll wird gespeichert …"};
        case ReportExport::Csv: return table("CSV", "csv");
        case ReportExport::Xlsx: return table("Excel", "xlsx");
        case ReportExport::Docx: return table("Word", "docx");
        case ReportExport::Odt: return table("OpenDocument", "odt");
        // Leaves the switch for the folder dialog below, whose name and filter stay empty because
        // `start_export` passes only its title on.
        case ReportExport::Pictures: break;
    }
    return {"Ordner für die Grundriss-Bilder", "", {}, "Grundriss-Bilder werden erzeugt …"};
}

namespace {

// No level and `Other` read the same, "Bestes"; the control row offers only the former.
const char* level_label(const std::optional<razad_shared::model::RepeaterLevel>& level) {
    if (!level) return "Bestes";
    switch (*level) {
        case razad_shared::model::RepeaterLevel::Original: return "Original (O)";
        case razad_shared::model::RepeaterLevel::Level1: return "Level 1 (L1)";
        case razad_shared::model::RepeaterLevel::Level2: return "Level 2 (L2)";
        case razad_shared::model::RepeaterLevel::Other: break;
    }
    return "Bestes";
}

float text_width(std::string_view t) { return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x; }

// A label of the control row, centred on the row's height.
void row_label(widgets::FlowRow& row, const char* t) {
    row.next(text_width(t));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(t);
}

void row_separator(widgets::FlowRow& row) {
    row.next(pt(1));
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

// A drop-down of the control row over `values`; true when another value was chosen.
template <class T, std::size_t N, class Label>
bool row_choice(widgets::FlowRow& row, const char* id, T& value, const std::array<T, N>& values, Label label,
                const char* hover = nullptr) {
    // The width follows the widest label, not the chosen one, so the controls after it do not move
    // when the choice changes. The frame height leaves room for the arrow button, and the padding
    // counts once for each side.
    float widest = 0;
    for (const T& v : values) widest = std::max(widest, text_width(label(v)));
    const float width = widest + ImGui::GetFrameHeight() + ImGui::GetStyle().FramePadding.x * 2;
    row.next(width);
    ImGui::SetNextItemWidth(width);
    bool changed = false;
    if (ImGui::BeginCombo(id, label(value))) {
        for (const T& v : values) {
            // Picking the value that is already set does not count as a change, so it causes no
            // new preview.
            if (ImGui::Selectable(label(v), v == value) && !(v == value)) {
                value = v;
                changed = true;
            }
            if (hover) widgets::hover_text(hover);
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool row_check(widgets::FlowRow& row, const char* label, bool& value, const char* hover) {
    row.next(ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + text_width(label));
    const bool changed = ImGui::Checkbox(label, &value);
    widgets::hover_text(hover);
    return changed;
}

bool row_button(widgets::FlowRow& row, const char* label, const char* hover = nullptr) {
    row.next(widgets::button_width(label));
    const bool clicked = widgets::button(label);
    if (hover) widgets::hover_text(hover);
    return clicked;
}

// The controls row; what the user asked for besides option changes.
ReportAction controls(ReportPreview& r) {
    ReportAction action;
    widgets::FlowRow row;
    row_label(row, "Symbolgrösse");
    row.next(pt(140));
    ImGui::SetNextItemWidth(pt(140));
    // The slider takes its text as a format string, so "60 %" has to become "60 %%". The search
    // goes on two characters after each hit; otherwise it would find the inserted sign again and
    // never end.
    std::string shown = scale_text(r.scale);
    // The value itself is shown as a percentage; "%" is doubled for the formatter.
    for (std::size_t at = shown.find('%'); at != std::string::npos; at = shown.find('%', at + 2)) shown.insert(at, "%");
    // Snaps to steps of 0.05: 0.62 / 0.05 is 12.4, rounds to 12 and gives 0.60. The second clamp
    // keeps the rounded product within the slider's range.
    if (ImGui::SliderFloat("##report_scale", &r.scale, 0.3F, 1.5F, shown.c_str(), ImGuiSliderFlags_AlwaysClamp))
        r.scale = std::clamp(std::round(r.scale / 0.05F) * 0.05F, 0.3F, 1.5F);
    // True once, when the slider is let go after a change. Dragging therefore neither starts
    // previews nor writes the settings in each frame.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        r.dirty = true;
        // Loaded anew right before saving, so that only the symbol scale changes and the other
        // stored settings are written back as they are.
        auto settings = razad_basis::settings::Settings::load();
        settings.report_symbol_scale = r.scale;
        razad_basis::settings::Settings::save(settings);
    }

    using Level = std::optional<razad_shared::model::RepeaterLevel>;
    row_separator(row);
    row_label(row, "Funk-Level");
    const std::array<Level, 4> levels{std::nullopt, razad_shared::model::RepeaterLevel::Original,
                                      razad_shared::model::RepeaterLevel::Level1,
                                      razad_shared::model::RepeaterLevel::Level2};
    // `|=` evaluates its right side even when `dirty` is already true. With `||` the control would
    // not be drawn in such a frame. It also keeps a change reported by an earlier control.
    r.dirty |= row_choice(row, "##report_level", r.level, levels, [](const Level& l) { return level_label(l); });

    row_separator(row);
    row_label(row, "Linien");
    const std::array<ReportLines, 6> lines{ReportLines::All,    ReportLines::Short, ReportLines::Chain,
                                           ReportLines::Bundle, ReportLines::Tree,  ReportLines::None};
    r.dirty |= row_choice(row, "##report_lines", r.lines, lines, [](ReportLines l) { return report::label(l); });

    // Reaches a job through `head()`, which turns it into `skip_tables`; the bubbles go through
    // `options()` instead.
    r.dirty |= row_check(row, "Messtabelle", r.tables,
                         "Mit Messpunkt-Tabelle je Etage (PDF, Word, ODT); aus: nur Grundrisse und Übersicht");
    r.dirty |= row_check(row, "Bubbles", r.bubbles,
                         "Werte als Bubbles wie im Planer; aus: Werte im Kästchen neben dem Symbol");

    row_separator(row);
    if (r.show_heat) {
        const char* heat_label = "Heatmap (experimentell)";
        row.next(text_width(heat_label));
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(ImVec4(249 / 255.0F, 80 / 255.0F, 42 / 255.0F, 1), "%s", heat_label);
        const std::array<ReportHeat, 3> heats{ReportHeat::None, ReportHeat::Measured, ReportHeat::Simulated};
        r.dirty |= row_choice(row, "##report_heat", r.heat, heats, [](ReportHeat h) { return report::label(h); },
                              "Experimentell: Schätzung ohne Gewähr");
        row_separator(row);
    }

    // `page` counts from 0 and is unsigned, so the disabled button is what keeps the decrement
    // from wrapping on the first page. `EndDisabled` has to follow in either case, also when
    // nothing was disabled.
    ImGui::BeginDisabled(r.page == 0);
    if (row_button(row, "‹")) {
        --r.page;
        r.dirty = true;
    }
    ImGui::EndDisabled();
    // Shown counting from 1. Before the first result `pages` is 0, and the lower limit of 1 makes
    // the text "Seite 1 von 1".
    row_label(row, ("Seite " + std::to_string(r.page + 1) + " von " + std::to_string(std::max<std::size_t>(r.pages, 1)))
                       .c_str());
    // Written as an addition because `pages - 1` would wrap while `pages` is 0. With 5 pages the
    // last index is 4, and 4 + 1 >= 5 disables the button.
    ImGui::BeginDisabled(r.page + 1 >= r.pages);
    if (row_button(row, "›")) {
        ++r.page;
        r.dirty = true;
    }
    ImGui::EndDisabled();

    row_separator(row);
    // The buttons only note the request. `report_window()` acts on it after the window is drawn,
    // so no file dialog opens between `Begin` and `End` and the state stays in place while it is
    // being drawn.
    if (row_button(row, "Speichern …")) action.start = ReportExport::Pdf;
    if (row_button(row, "CSV …", "Messwerte als Tabelle (Excel), eine Zeile je Punkt und Ursprung"))
        action.start = ReportExport::Csv;
    if (row_button(row, "Excel …", "Arbeitsmappe mit vier Blättern: Projekt, Messwerte, Ursprünge, Übersicht"))
        action.start = ReportExport::Xlsx;
    if (row_button(row, "Word …", "Bericht als Word-Dokument (DOCX)")) action.start = ReportExport::Docx;
    if (row_button(row, "ODT …", "Bericht im offenen Format OpenDocument (LibreOffice, auch Word)"))
        action.start = ReportExport::Odt;
    if (row_button(row, "PNG …", "Grundriss je Etage als Bild, mit Punkten, Linien und gewählter Heatmap"))
        action.start = ReportExport::Pictures;
    if (row_button(row, "Abbrechen")) action.close = true;
    return action;
}

// The head editor in a scrolling area as high as its content, at most 320 points.
void head_section(ReportPreview& r) {
    // The window's storage keeps the height measured in the last frame.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("##report_head_height");
    // In the first frame nothing has been measured yet, so the area starts one control row high
    // and takes its real height a frame later.
    const float content = storage->GetFloat(key, ImGui::GetFrameHeightWithSpacing());
    if (ImGui::BeginChild("##report_head_area", {0, std::min(content, pt(320))})) {
        report_head_ui(r.dirty, r.templates, r.order_number, r.remark, r.status, r.shared, r.may_share,
                       r.pending_shared);
        // After the last item the cursor stands one item spacing further down. That gap is taken
        // off and the bottom padding added, which gives the height the content needs.
        const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + ImGui::GetStyle().WindowPadding.y;
        storage->SetFloat(key, used);
    }
    // `EndChild` belongs outside the condition: it must be called even when `BeginChild` returns
    // false. In that case the stored height stays as last measured.
    ImGui::EndChild();
}

// The preview's state and picture.
void picture(const ReportPreview& r, razad_platform::Clock::time_point now) {
    // Passed as an argument and not as the format, so a percent sign in the error text is printed
    // as it is.
    if (r.error) ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(ui::alarm_colour()), "%s", r.error->c_str());
    // Does not return here: the previous picture stays visible below the spinner until the new one
    // arrives.
    if (r.preview) {
        widgets::spinner();
        ImGui::SameLine();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - r.started).count();
        ImGui::AlignTextToFramePadding();
        ImGui::Text("Vorschau wird erstellt … %lld s", static_cast<long long>(seconds));
    }
    if (!r.texture) return;
    if (ImGui::BeginChild("##report_picture", {0, 0}, false, ImGuiWindowFlags_HorizontalScrollbar)) {
        const ImVec2 size = r.texture.size();
        const float width = std::max(ImGui::GetContentRegionAvail().x, pt(200));
        // Keeps the picture's proportions: at 700 wide, a picture of 1400 × 1000 becomes 500 high.
        // The lower limit of 1 avoids a division by zero. Below 200 points the width stops
        // shrinking and the area scrolls sideways.
        ImGui::Image(r.texture.id(), {width, width * size.y / std::max(size.x, 1.0F)});
    }
    ImGui::EndChild();
}

}  // namespace

// Draws the controls, the head section and the picture from top to bottom. Changes made here set
// `dirty`, which `report_window()` looks at before drawing, so the preview for them starts in the
// next frame.
ReportAction report_ui(ReportPreview& r, razad_platform::Clock::time_point now) {
    ReportAction action;
    bool open = true;
    ImGui::SetNextWindowSize(pt(ImVec2{900, 700}), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Messprotokoll · Vorschau", &open, ImGuiWindowFlags_NoCollapse)) {
        widgets::window_shadow();
        action = controls(r);
        ImGui::TextUnformatted("Im PDF lässt sich zoomen: kleinere Symbole verdecken weniger vom Plan.");
        head_section(r);
        ImGui::Separator();
        picture(r, now);
    }
    // `End` is needed for each `Begin`, whatever it returned.
    ImGui::End();
    // The cross in the title bar clears `open` and has the same effect as "Abbrechen".
    if (!open) action.close = true;
    return action;
}

void ReportPreview::render(std::shared_ptr<Repaint> repaint, razad_platform::Clock::time_point now) {
    // The number goes along with the preview. `start_export` raises the same counter, after which
    // a running preview no longer holds the latest number.
    const std::uint64_t number = ++report_prep::PREVIEW_GEN;
    // The thread works on its own copies of the inputs and the page, so the window may change
    // while it runs. The second function turns a crash into a failed result, which `receive()`
    // then shows like other errors.
    auto rx = server::send_then_wake<PreviewResult>(
        [inputs = inputs(), page = page, number] { return report::preview(inputs, page, number, 1400); },
        [](const std::string& fault) { return razad_platform::fail("Vorschau abgestürzt: " + fault); },
        std::move(repaint));
    preview = std::move(rx);
    started = now;
}

void ReportPreview::receive() {
    if (!preview) return;
    std::optional<PreviewResult> result = preview->try_recv();
    // Without a result the preview is left running for a later frame. If the sender is gone, an
    // error takes the result's place; otherwise `preview` would stay set and `refresh()` could
    // never start another.
    if (!result) {
        if (!preview->disconnected()) return;
        result = razad_platform::fail("Vorschau abgebrochen");
    }
    preview.reset();
    if (result->ok()) {
        report::PreviewPage& shown = result->value();
        pages = shown.pages;
        // The document may have become shorter, for example without its tables: index 7 of now 5
        // pages becomes 4. No pages gives 0, since `pages - 1` would wrap.
        page = pages == 0 ? 0 : std::min(page, pages - 1);
        error.reset();
        texture = razad_basis::texture::upload(shown.image);
    } else if (result->error() != report::kPreviewOutdated) {
        // The picture goes with the failure, so none from older options stands beside the error.
        // An outdated preview does not get here and leaves picture and error as they were.
        error = result->error();
        texture = {};
    }
}

// At most one preview runs at a time. `dirty` is cleared before the start, so a change made during
// the run sets it again and leads to one further preview once `receive()` has taken the result,
// however many changes there were.
bool ReportPreview::refresh(const std::shared_ptr<Repaint>& repaint, razad_platform::Clock::time_point now) {
    if (!dirty || preview) return false;
    dirty = false;
    render(repaint, now);
    return true;
}

void RazadApp::open_report(model::Project project, std::vector<api::FloorPlan> plans) {
    status.clear();
    std::vector<report::FloorImage> images;
    images.reserve(plans.size());
    // Moves name and bytes out of each plan; `plans` is owned by this call and not read again.
    for (auto& [floor, bytes] : plans) images.push_back({std::move(floor), std::move(bytes)});
    const bool may_share = session && is_administrator(session->user);
    // `emplace` replaces a window that is still open, together with its running preview and its
    // unsent inputs.
    preview.emplace(std::move(project), std::move(images), branding::Templates::load(),
                    ReportStart::from(Settings::load()), may_share);
    if (session && !offline_mode) send(api::Request::LoadTemplates{*session});
}

void RazadApp::report_window() {
    if (!preview) return;
    ReportPreview& r = *preview;
    // The list is taken out before sending, so it is sent once and not again in each frame.
    if (auto list = std::exchange(r.pending_shared, std::nullopt); list && session)
        send(api::Request::SaveTemplates{*session, std::move(*list)});
    // Has to come before `refresh()`: a new window starts with no wall types, and its first
    // preview would otherwise be made without them.
    if (r.wall_types != wall_types) {  // the company's wall types changed: the heat images follow
        r.wall_types = wall_types;
        r.dirty = true;
    }
    // Receiving first frees the place of a finished preview, so `refresh()` can start the next one
    // in the same frame.
    r.receive();
    r.refresh(services_.repaint, now());
    const ReportAction action = report_ui(r, now());
    // Keeps frames coming so that the spinner's seconds move on; the arrival of the result asks
    // for a frame by itself.
    if (r.preview) repaint().after(500ms);
    // Starting comes before closing because the export reads `preview`. A PDF export already ends
    // the window, so `r` must not be used from here on; resetting an empty `preview` does nothing.
    if (action.start) start_export(*action.start);
    if (action.close) preview.reset();
}

void RazadApp::start_export(ReportExport kind) {
    if (!preview) return;
    const ExportDialog dialog = export_dialog(kind, preview->project.name);
    const auto target = kind == ReportExport::Pictures
                            ? services_.choose_folder(dialog.title)
                            : services_.save_file(dialog.title, dialog.name, {dialog.filter});
    // A cancelled dialog leaves window, status and running preview untouched, as nothing has been
    // changed up to here.
    if (!target) return;
    // The job owns this copy, so it goes on unaffected when the window is changed or closed.
    report::ReportInputs inputs = preview->inputs();
    // Gives the running preview an old number for document exports; exporting pictures leaves the
    // number alone.
    if (kind != ReportExport::Pictures) ++report_prep::PREVIEW_GEN;
    std::function<std::string()> job;
    switch (kind) {
        case ReportExport::Pdf:
            job = [inputs = std::move(inputs), path = *target] { return report::pdf_job(inputs, path); };
            break;
        case ReportExport::Pictures:
            job = [inputs = std::move(inputs), folder = *target] { return report::picture_job(inputs, folder); };
            break;
        case ReportExport::Csv:
        case ReportExport::Xlsx:
        case ReportExport::Docx:
        case ReportExport::Odt: {
            // Only the table kinds reach this choice, so the last branch can stand for ODT without
            // asking.
            const report::TableFormat format = kind == ReportExport::Csv    ? report::TableFormat::Csv
                                               : kind == ReportExport::Xlsx ? report::TableFormat::Xlsx
                                               : kind == ReportExport::Docx ? report::TableFormat::Docx
                                                                            : report::TableFormat::Odt;
            job = [inputs = std::move(inputs), format, path = *target] {
                return report::table_job(inputs, format, path);
            };
        }
    }
    report_jobs.push_back(server::background(std::move(job), services_.repaint));
    status = dialog.start;
    // Only the PDF export closes the window; after the others it stays open for further exports.
    if (kind == ReportExport::Pdf) preview.reset();
}

}  // namespace veriroz_razad::app
