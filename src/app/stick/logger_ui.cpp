// The recording panel of the live tab: starting and ending a long-term recording of every received
// telegram, and the list of the recorded files with opening and copying them.
#include <cstdio>
#include <system_error>

#include "app/account/manual.h"
#include "app/api/transfer.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/stick/live_tab.h"
#include "app/stick/logger.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "platform/dialogs.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace fs = std::filesystem;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using namespace std::chrono_literals;
using theme::pt;

// Whole minutes, the rest dropped: 7384 s gives "2 h 03 min". A negative span counts as 0. Hours
// do not roll over into days, so a full-length recording reads "168 h 00 min".
std::string hours_minutes(std::chrono::seconds span) {
    const long long s = std::max<long long>(span.count(), 0);
    char text[48];
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s % 3600 / 60);
    return text;
}

// Rounds down rather than towards zero, so that an instant before 1970 falls into the right
// second. A year outside 0 to 9999 gives an empty text, which keeps the result at 16 characters.
std::string local_date_time(std::chrono::system_clock::time_point at) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
    const razad_platform::DateTime t = razad_platform::local_time(seconds);
    if (t.year < 0 || t.year > 9999) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
    return text;
}

// The creation time stands for the start of the recording; the last change replaces it when there
// is none. With neither, the cell stays blank.
std::string file_time(const logger::Entry& entry) {
    if (entry.created) return local_date_time(*entry.created);
    if (entry.modified) return local_date_time(*entry.modified);
    return {};
}

// Created at 08:00:10 and last changed at 09:30:05 gives "1 h 29 min". Blank when a time is
// missing or the change lies before the creation, as can happen with a copied file.
std::string file_span(const logger::Entry& entry) {
    if (!entry.created || !entry.modified || *entry.modified < *entry.created) return {};
    return hours_minutes(std::chrono::floor<std::chrono::seconds>(*entry.modified - *entry.created));
}

namespace {

// Opens a file or folder with the desktop's program for it; what went wrong, if anything.
std::optional<std::string> open_path(const fs::path& path) {
    razad_platform::Status opened = manual::open_file(path);
    // Success is the empty optional, so a caller's "if" on the result is entered just for a
    // failure text.
    if (opened) return std::nullopt;
    return opened.error();
}

}  // namespace

void RazadApp::logger_ui() {
    bool stop = false;
    {
        widgets::FlowRow row;
        row.next(ImGui::CalcTextSize("Langzeit-Logger").x);
        ImGui::AlignTextToFramePadding();
        ui::strong("Langzeit-Logger");
        if (!logger) {
            // ImGui edits an int, so the setting is clamped into a local copy and written back
            // when the user changes it.
            int hours = static_cast<int>(std::clamp<std::uint32_t>(logger_hours, 1, 168));
            row.next(pt(70));
            ImGui::SetNextItemWidth(pt(70));
            // The speed of 0.25 means four pixels of dragging per hour. The clamp flag makes the
            // limits hold for typed numbers too.
            if (ImGui::DragInt("##logger_hours", &hours, 0.25f, 1, 168, "%d h", ImGuiSliderFlags_AlwaysClamp))
                logger_hours = static_cast<std::uint32_t>(std::clamp(hours, 1, 168));
            row.next(widgets::button_width("Aufzeichnen"));
            if (widgets::button("Aufzeichnen")) start_logger();
            widgets::hover_text("Alle empfangenen Telegramme fortlaufend in eine CSV-Datei im Ordner „Logger“ schreiben "
                                "(z. B. 24 h), auch wenn der Reiter nicht offen ist. Aufzeichnungen bleiben 30 Tage.");
        } else {
            // The count includes rows still waiting in the buffer, so it can run ahead of what the
            // file holds.
            std::string running =
                "läuft: " + razad_shared::text::counted(logger->count(), "Telegramm", "Telegramme") + ", noch " +
                hours_minutes(logger->remaining());
            row.next(ImGui::CalcTextSize(running.c_str()).x);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(running.c_str());
            widgets::hover_text(logger->path().string());
            if (logger->resumed()) {
                row.next(ImGui::CalcTextSize("nach Neustart fortgesetzt").x);
                ImGui::AlignTextToFramePadding();
                ui::weak("nach Neustart fortgesetzt");
                widgets::hover_text("Das Programm wurde während der Aufzeichnung beendet (Update, Neustart). Die "
                                    "Aufzeichnung läuft in derselben Datei weiter; die Lücke steht als eigene Zeile in "
                                    "der CSV. Nach über 1 h ohne Programm wird sie verworfen.");
            }
            row.next(widgets::button_width("Beenden"));
            stop = widgets::button("Beenden");
        }
    }
    // stop_logger empties the logger, so the click is only noted above and acted on once the row
    // that reads from it is finished.
    if (stop) stop_logger();

    // Reads the folder at most every 10 s instead of in each frame. Starting and stopping reset
    // the list, so their effect shows in the same frame.
    if (!logger_files || now() - logger_files->first >= 10s) logger_files = {now(), logger::list()};
    // ImGui takes the identity of the header from the part after "###" alone. Without it, a count
    // going from 3 to 4 would make a new header and lose its open state.
    const std::string title =
        "Aufzeichnungen der letzten 30 Tage (" + std::to_string(logger_files->second.size()) + ")###logger_files";
    // Filled by the file list when a button there has something to report; otherwise the status
    // line keeps its text.
    std::optional<std::string> message;
    if (ImGui::CollapsingHeader(title.c_str())) {
        const fs::path* running = logger ? &logger->path() : nullptr;
        logger_files_ui(logger_files->second, running, message);
    }
    if (message) status = std::move(*message);
}

void RazadApp::logger_files_ui(const std::vector<logger::Entry>& files, const fs::path* running,
                               std::optional<std::string>& message) {
    if (widgets::button("Ordner öffnen")) {
        if (auto folder = logger::dir()) {
            // Before the first recording the folder may not exist yet. The error code keeps a
            // failure from throwing; what the user is told comes from opening the folder.
            std::error_code ec;
            fs::create_directories(*folder, ec);
            if (auto failed = open_path(*folder)) message = std::move(failed);
        }
    }
    widgets::hover_text("Ordner „Logger“ im Explorer öffnen. Aufzeichnungen, die seit über 30 Tagen nicht mehr "
                        "geändert wurden, löscht das Programm beim Start.");
    if (files.empty()) {
        ui::weak("Noch keine Aufzeichnungen.");
        return;
    }
    // ImGui allows EndTable only after BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("##logger_file_list", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) return;
    int row = 0;
    for (const logger::Entry& entry : files) {
        // Paths are compared as spelled, so the list and the running recording must build theirs
        // from the same folder.
        const bool is_running = running && entry.path == *running;
        // The buttons have the same labels in each row; the row number keeps their ImGui
        // identities apart. PopID has to be reached in every pass.
        ImGui::PushID(row++);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        const std::string when = file_time(entry);
        if (is_running)
            ui::text(when, ui::strong_colour(), 0, true);
        else
            ImGui::TextUnformatted(when.c_str());
        widgets::hover_text(entry.path.string());
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        // The temporary text of the span lives until the call has ended, so the pointer into it is
        // valid here.
        ImGui::TextUnformatted(is_running ? "läuft" : file_span(entry).c_str());
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(transfer::format_size(entry.size).c_str());
        ImGui::TableNextColumn();
        if (widgets::button("Öffnen")) {
            if (auto failed = open_path(entry.path)) message = std::move(failed);
        }
        widgets::hover_text("Mit dem Standardprogramm für CSV öffnen (z. B. Excel)");
        ImGui::SameLine();
        if (widgets::button("Speichern unter …")) {
            if (auto target = razad_platform::save_file_dialog("Speichern unter", entry.path.filename().string(),
                                                               {{"CSV", {"*.csv"}}})) {
                std::error_code ec;
                // A running recording can be copied too, but without the rows still in the
                // logger's buffer. An existing target is replaced; choosing the recording itself
                // as the target is reported as an error.
                fs::copy_file(entry.path, *target, fs::copy_options::overwrite_existing, ec);
                message = ec ? "Kopieren fehlgeschlagen: " + razad_platform::errno_text(ec.value())
                             : "Kopiert nach " + target->string();
            }
        }
        widgets::hover_text("Kopie an einen anderen Ort");
        ImGui::PopID();
    }
    ImGui::EndTable();
}

// The logger is set only after a successful start; on failure just the status line changes.
void RazadApp::start_logger() {
    auto started = logger::Logger::start(logger_hours, logger_clocks());
    if (!started) {
        status = started.error();
        return;
    }
    status = "Logger läuft " + std::to_string(logger_hours) + " h";
    logger = std::move(started).value();
    logger_files.reset();
}

void RazadApp::stop_logger() {
    if (!logger) return;
    // Finishing deletes the session file. Merely resetting the logger would save the session
    // instead, and the next program start would continue the recording. The call uses up the
    // object, so the reset must follow at once.
    logger::Finished done = std::move(*logger).finish();
    logger.reset();
    logger_files.reset();
    // These are the rows that reached the file, which can be fewer than the panel showed when the
    // last write failed.
    const std::string rows =
        razad_shared::text::counted(done.count, "Telegramm", "Telegramme") + " in " + done.path.string();
    status = done.error ? "Logger beendet, Schreiben fehlgeschlagen: " + *done.error + " (" + rows + ")"
                        : "Logger beendet: " + rows;
}

}  // namespace veriroz_razad::app
