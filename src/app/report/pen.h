#pragma once
// A run of drawing calls on one report page that stops at the first failure and keeps its message,
// so a page function draws its objects in order and returns one status at the end.
#include <optional>
#include <string_view>
#include <utility>

#include "app/report/canvas.h"
#include "app/report/images.h"

namespace veriroz_razad::report {

class Pen {
public:
    Pen(Canvas& canvas, pdfium::FPDF_FONT font) : canvas_(canvas), font_(font) {}

    Canvas& canvas() { return canvas_; }
    bool ok() const { return status_.ok(); }
    Status status() && { return std::move(status_); }

    void text(float x, float y, std::string_view text, float size, Rgb colour) {
        if (ok()) status_ = canvas_.text(font_, x, y, text, size, colour);
    }
    void rect(float x, float y, float w, float h, std::optional<Rgb> fill, std::optional<Rgb> outline = std::nullopt) {
        if (ok()) status_ = canvas_.rect(x, y, w, h, fill, outline);
    }
    void line(float x1, float y1, float x2, float y2, Rgb colour, float width) {
        if (ok()) status_ = canvas_.line(x1, y1, x2, y2, colour, width);
    }
    void image(const razad_basis::image::RgbaImage& image, float x, float y, float max_w, float max_h) {
        if (!ok()) return;
        if (auto placed = place_image(canvas_, image, x, y, max_w, max_h); !placed) status_ = std::move(placed).take_error();
    }

private:
    Canvas& canvas_;
    pdfium::FPDF_FONT font_;
    Status status_;
};

}  // namespace veriroz_razad::report
