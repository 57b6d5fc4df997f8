/*
 * Carries out the exports and turns their outcome into one status text, so a failure comes back as
 * words and not as an error value. Data flows from the inputs through a builder to bytes or
 * pictures, then to disk by way of `replace`. The PDF and table jobs empty the step record before
 * working and read it at the end to compose the timing.
 */
#include "app/report/exports.h"

#include <chrono>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "app/export_/export.h"
#include "app/report/canvas.h"
#include "app/report/report_prep.h"
#include "platform/files.h"
#include "shared/text.h"

namespace veriroz_razad::report {

namespace {

namespace fs = std::filesystem;

// Seconds since `start` on the step clock.
double seconds_since(razad_platform::Clock::time_point start) {
    return std::chrono::duration<double>(report_prep::step_clock().now() - start).count();
}

// Replaces the file at `path` with `bytes`; the system's cause when that fails.
std::optional<std::string> replace(const fs::path& path, std::string_view bytes) {
    // An empty result means success here, the reverse of `Result`, so callers treat a filled one
    // as the failure.
    if (auto failed = razad_platform::replace_file(path, std::span(&bytes, 1)))
        return razad_platform::errno_text(failed->err);
    return std::nullopt;
}

// The bytes of the table file.
Result<std::string> table_bytes(const ReportInputs& inputs, TableFormat format, std::string_view date,
                                const std::vector<FloorPicture>& pictures) {
    switch (format) {
        case TableFormat::Csv: return export_::to_csv(inputs.project);
        case TableFormat::Xlsx: return export_::office::to_xlsx(inputs.project, date, inputs.head);
        case TableFormat::Docx: return export_::office::to_docx(inputs.project, date, pictures, inputs.head);
        case TableFormat::Odt: return export_::office::to_odt(inputs.project, date, pictures, inputs.head);
    }
    // Reached only by a value outside the four enumerators.
    return export_::to_csv(inputs.project);
}

}  // namespace

std::string file_safe(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned cast matters where char is signed: bytes of an umlaut in UTF-8 would be
        // negative, count as below 0x20 and be replaced. "EG/Nord: 1" becomes "EG_Nord_ 1".
        if (u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

std::string timing_suffix(double seconds, std::string_view steps) {
    // Only the number passes through the fixed buffer; the steps are appended as a string, so
    // their length is not bound by it. 12.34 gives " (12.3 s: ".
    char text[48];
    std::snprintf(text, sizeof text, " (%.1f s: ", seconds);
    return text + std::string(steps) + ")";
}

std::string pdf_job(const ReportInputs& inputs, const fs::path& path) {
    // The result is dropped on purpose: steps left from earlier work would otherwise show up in
    // this job's timing.
    report_prep::take_times();
    const auto start = report_prep::step_clock().now();
    Status saved = write_pdf(inputs, path);
    std::string message = saved ? "Messprotokoll gespeichert: " + path.string() : saved.error();
    const double seconds = seconds_since(start);
    return message + timing_suffix(seconds, report_prep::take_times());
}

std::string table_job(const ReportInputs& inputs, TableFormat format, const fs::path& path) {
    report_prep::take_times();
    const auto start = report_prep::step_clock().now();
    const std::string date = today();
    std::string note;
    std::vector<FloorPicture> pictures;
    // The pictures are rendered for the two text formats alone. If that fails the export still
    // goes on, with an empty list and a note in the final text.
    if (format == TableFormat::Docx || format == TableFormat::Odt) {
        if (auto made = floor_overviews(inputs, 2400))
            pictures = std::move(made).value();
        else
            note = " (ohne Grundriss-Bilder: " + made.error() + ")";
    }
    Result<std::string> bytes =
        report_prep::timed("Datei erzeugen", [&] { return table_bytes(inputs, format, date, pictures); });
    if (!bytes) return bytes.error();
    if (auto cause = replace(path, *bytes)) return "Speichern fehlgeschlagen: " + *cause;
    const double seconds = seconds_since(start);
    return "Messwerte exportiert: " + path.string() + note + timing_suffix(seconds, report_prep::take_times());
}

std::string picture_job(const ReportInputs& inputs, const fs::path& folder) {
    auto pictures = floor_overviews(inputs, 3600);
    if (!pictures) return pictures.error();
    std::size_t written = 0;
    // Project and floor names are cleaned separately before the path is joined, since a slash in
    // either would otherwise act as a folder separator.
    const std::string project = file_safe(inputs.project.name);
    for (const FloorPicture& picture : *pictures)
        if (!replace(folder / (project + " - " + file_safe(picture.name) + ".png"), picture.png)) ++written;
    return razad_shared::text::counted(written, "Grundriss-Bild", "Grundriss-Bilder") + " gespeichert in " +
           folder.string();
}

}  // namespace veriroz_razad::report
