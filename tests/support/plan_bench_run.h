#pragma once
// The program's wall recognition run on the benchmark set's drawings as the user gets it: a CAD
// PDF page imported with "Wände gleich erkennen und eintragen" (the worker's page read and
// recognition, then the editor's intake entering the walls, doors and windows), and a bitmap
// imported as a plan with its true width as scale and recognised with "Wände erkennen" (the
// editor's detection and fine images, the detection run and its proposals).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/plan_bench.h"

namespace razad_test::plan_bench {

struct Recognised {
    std::vector<Found> found;
    double seconds = 0;     // the recognition alone, without drawing and file writing
    std::string message;    // the editor's status line afterwards
    std::size_t proposals_after_click = 0;  // see `Recogniser::cad` with a click
    std::vector<Found> clicked;
};

class Recogniser {
public:
    // A temporary settings folder for the editors it makes, and the worker's HTTP client.
    Recogniser();
    ~Recogniser();
    Recogniser(const Recogniser&) = delete;
    Recogniser& operator=(const Recogniser&) = delete;

    // Imports page 1 of the PDF file into an empty floor with the walls entered directly.
    // `click` (plan fractions, optional): afterwards, with the entered walls removed, the wall
    // finder's example click at that place, whose proposals become `clicked`.
    Recognised cad(const std::string& pdf_path, const std::optional<std::array<double, 2>>& click = std::nullopt);
    // Sets the bitmap file as the plan of a floor of its true width and runs the recognition.
    Recognised raster(const Bitmap& bitmap);
    // The first page of the PDF file as the program renders it for the plan (PNG), or the error.
    std::string page_png(const std::string& pdf_path);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace razad_test::plan_bench
