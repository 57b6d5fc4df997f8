#pragma once
// The report window's exports as jobs: the report as a PDF file, the measurement table as a CSV,
// XLSX, DOCX or ODT file, and one PNG picture per floor. Each job works on owned copies of the
// window's inputs, runs on the thread that calls it and returns the one status text the
// application shows when it ends.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/report/document.h"

namespace veriroz_razad::report {

// The table file formats, numbered as the exports count them.
enum class TableFormat : std::uint8_t { Csv, Xlsx, Docx, Odt };

// A text made fit to be (part of) a file name: each of \ / : * ? " < > | and every control
// character becomes "_"; everything else stays, full stops and blanks included.
std::string file_safe(std::string_view text);

// " ({seconds with one decimal} s: {steps})", the timing that ends a job's text.
std::string timing_suffix(double seconds, std::string_view steps);

// Builds and saves the report: "Messprotokoll gespeichert: {path}" or the error, then the timing.
std::string pdf_job(const ReportInputs& inputs, const std::filesystem::path& path);

// Builds the table file (DOCX and ODT with the floor pictures) and writes it: "Messwerte
// exportiert: {path}", a note when the pictures could not be made, then the timing; or the error.
std::string table_job(const ReportInputs& inputs, TableFormat format, const std::filesystem::path& path);

// Writes one picture per floor as "{project} - {floor}.png" into the folder: "1 Grundriss-Bild" or
// "{n} Grundriss-Bilder", then " gespeichert in {folder}" (files that could not be written are not
// counted), or the error.
std::string picture_job(const ReportInputs& inputs, const std::filesystem::path& folder);

}  // namespace veriroz_razad::report
