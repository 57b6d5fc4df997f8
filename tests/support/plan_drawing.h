#pragma once
// Floor plans drawn by the tests: a white sheet with walls, door swings, window symbols, text,
// furniture and noise, in gray (one byte per pixel) and as an RGBA picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "basis/image.h"
#include "planer/walls/walldetect.h"

namespace plan_drawing {

// The strokes of a character of the plan font that `Sheet::letters` writes: polylines in a box
// 0.6 wide and 1 high (y down), in units of the letter's height; none for a character it does not
// know (the blank among them).
using Polyline = std::vector<std::pair<double, double>>;
inline std::vector<Polyline> glyph(char c) {
    switch (c) {
        case 'A': return {{{0, 1}, {0.3, 0}, {0.6, 1}}, {{0.12, 0.6}, {0.48, 0.6}}};
        case 'B':
            return {{{0, 0.5}, {0.45, 0.5}, {0.58, 0.62}, {0.58, 0.88}, {0.45, 1}, {0, 1}, {0, 0}, {0.4, 0},
                     {0.52, 0.12}, {0.52, 0.38}, {0.4, 0.5}}};
        case 'C': return {{{0.55, 0.1}, {0.45, 0}, {0.15, 0}, {0, 0.15}, {0, 0.85}, {0.15, 1}, {0.45, 1}, {0.55, 0.9}}};
        case 'D': return {{{0, 0}, {0.4, 0}, {0.6, 0.2}, {0.6, 0.8}, {0.4, 1}, {0, 1}, {0, 0}}};
        case 'E': return {{{0.55, 0}, {0, 0}, {0, 1}, {0.55, 1}}, {{0, 0.5}, {0.45, 0.5}}};
        case 'G':
            return {{{0.55, 0.1}, {0.45, 0}, {0.15, 0}, {0, 0.15}, {0, 0.85}, {0.15, 1}, {0.45, 1}, {0.55, 0.9},
                     {0.55, 0.6}, {0.35, 0.6}}};
        case 'H': return {{{0, 0}, {0, 1}}, {{0.55, 0}, {0.55, 1}}, {{0, 0.5}, {0.55, 0.5}}};
        case 'I': return {{{0.3, 0}, {0.3, 1}}};
        case 'K': return {{{0, 0}, {0, 1}}, {{0.55, 0}, {0, 0.6}}, {{0.2, 0.45}, {0.6, 1}}};
        case 'L': return {{{0, 0}, {0, 1}, {0.55, 1}}};
        case 'M': return {{{0, 1}, {0, 0}, {0.3, 0.55}, {0.6, 0}, {0.6, 1}}};
        case 'N': return {{{0, 1}, {0, 0}, {0.55, 1}, {0.55, 0}}};
        case 'O': return {{{0.15, 0}, {0.45, 0}, {0.6, 0.15}, {0.6, 0.85}, {0.45, 1}, {0.15, 1}, {0, 0.85}, {0, 0.15}, {0.15, 0}}};
        case 'P': return {{{0, 1}, {0, 0}, {0.4, 0}, {0.55, 0.12}, {0.55, 0.38}, {0.4, 0.5}, {0, 0.5}}};
        case 'R': return {{{0, 1}, {0, 0}, {0.4, 0}, {0.55, 0.12}, {0.55, 0.38}, {0.4, 0.5}, {0, 0.5}}, {{0.25, 0.5}, {0.6, 1}}};
        case 'S':
            return {{{0.55, 0.1}, {0.45, 0}, {0.1, 0}, {0, 0.12}, {0, 0.38}, {0.1, 0.5}, {0.45, 0.5}, {0.55, 0.62},
                     {0.55, 0.88}, {0.45, 1}, {0.1, 1}, {0, 0.9}}};
        case 'T': return {{{0, 0}, {0.6, 0}}, {{0.3, 0}, {0.3, 1}}};
        case 'U': return {{{0, 0}, {0, 0.85}, {0.15, 1}, {0.45, 1}, {0.6, 0.85}, {0.6, 0}}};
        case 'W': return {{{0, 0}, {0.15, 1}, {0.3, 0.4}, {0.45, 1}, {0.6, 0}}};
        case 'Z': return {{{0, 0}, {0.55, 0}, {0, 1}, {0.55, 1}}};
        case '0': return {{{0.1, 0}, {0.45, 0}, {0.55, 0.1}, {0.55, 0.9}, {0.45, 1}, {0.1, 1}, {0, 0.9}, {0, 0.1}, {0.1, 0}}};
        case '1': return {{{0.1, 0.2}, {0.35, 0}, {0.35, 1}}};
        case '2': return {{{0, 0.15}, {0.15, 0}, {0.4, 0}, {0.55, 0.15}, {0.55, 0.35}, {0, 1}, {0.55, 1}}};
        case '3': return {{{0, 0}, {0.55, 0}, {0.25, 0.4}, {0.45, 0.4}, {0.55, 0.55}, {0.55, 0.85}, {0.4, 1}, {0, 1}}};
        case '4': return {{{0.45, 1}, {0.45, 0}, {0, 0.7}, {0.6, 0.7}}};
        case '5': return {{{0.55, 0}, {0.05, 0}, {0, 0.45}, {0.4, 0.4}, {0.55, 0.55}, {0.55, 0.85}, {0.4, 1}, {0, 1}}};
        case '6': return {{{0.5, 0}, {0.15, 0}, {0, 0.2}, {0, 0.85}, {0.15, 1}, {0.4, 1}, {0.55, 0.85}, {0.55, 0.6}, {0.4, 0.45}, {0, 0.45}}};
        case '7': return {{{0, 0}, {0.55, 0}, {0.15, 1}}};
        case '8':
            return {{{0.1, 0}, {0.45, 0}, {0.55, 0.12}, {0.55, 0.38}, {0.45, 0.5}, {0.1, 0.5}, {0, 0.38}, {0, 0.12}, {0.1, 0}},
                    {{0.1, 0.5}, {0.45, 0.5}, {0.55, 0.62}, {0.55, 0.88}, {0.45, 1}, {0.1, 1}, {0, 0.88}, {0, 0.62}, {0.1, 0.5}}};
        case '9': return {{{0.55, 0.55}, {0.15, 0.55}, {0, 0.4}, {0, 0.15}, {0.15, 0}, {0.4, 0}, {0.55, 0.15}, {0.55, 0.8}, {0.4, 1}, {0.05, 1}}};
        case '.': return {{{0.25, 0.9}, {0.25, 1}}};
        case ':': return {{{0.25, 0.25}, {0.25, 0.35}}, {{0.25, 0.75}, {0.25, 0.85}}};
        default: return {};
    }
}

struct Sheet {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> gray;

    Sheet(std::uint32_t w, std::uint32_t h, std::uint8_t paper = 255) : width(w), height(h), gray(std::size_t{w} * h, paper) {}

    void put(long x, long y, std::uint8_t v) {
        if (x < 0 || y < 0 || x >= static_cast<long>(width) || y >= static_cast<long>(height)) return;
        std::uint8_t& p = gray[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
        p = std::min(p, v);
    }
    // The pixels x0 ≤ x < x1, y0 ≤ y < y1.
    void rect(long x0, long y0, long x1, long y1, std::uint8_t v = 0) {
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x) put(x, y, v);
    }
    // The same rectangle given in units of `unit` pixels (metres at `unit` pixels per metre),
    // rounded to whole pixels.
    void rect_in(double unit, double x0, double y0, double x1, double y1, std::uint8_t v = 0) {
        rect(std::lround(x0 * unit), std::lround(y0 * unit), std::lround(x1 * unit), std::lround(y1 * unit), v);
    }
    // A stroke of the given width between two points (round caps).
    void line(double x0, double y0, double x1, double y1, double w, std::uint8_t v = 0) {
        const double len = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, static_cast<int>(len * 2));
        const double r = w / 2;
        for (int i = 0; i <= steps; ++i) {
            const double cx = x0 + (x1 - x0) * i / steps, cy = y0 + (y1 - y0) * i / steps;
            for (long y = std::lround(cy - r - 1); y <= std::lround(cy + r + 1); ++y)
                for (long x = std::lround(cx - r - 1); x <= std::lround(cx + r + 1); ++x)
                    if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) put(x, y, v);
        }
    }
    // An arc around (cx, cy) from angle a0 to a1 (radians, y downwards).
    void arc(double cx, double cy, double radius, double a0, double a1, double w, std::uint8_t v = 0) {
        const int steps = std::max(8, static_cast<int>(radius * std::abs(a1 - a0) / 2));
        for (int i = 0; i < steps; ++i) {
            const double p = a0 + (a1 - a0) * i / steps, q = a0 + (a1 - a0) * (i + 1) / steps;
            line(cx + radius * std::cos(p), cy + radius * std::sin(p), cx + radius * std::cos(q),
                 cy + radius * std::sin(q), w, v);
        }
    }
    // A rectangle outline of stroke width w.
    void outline(double x0, double y0, double x1, double y1, double w, std::uint8_t v = 0) {
        line(x0, y0, x1, y0, w, v);
        line(x1, y0, x1, y1, w, v);
        line(x1, y1, x0, y1, w, v);
        line(x0, y1, x0, y0, w, v);
    }
    // Parallel stripes inside the rectangle, along the direction (dx, dy), `gap` apart.
    void stripes(long x0, long y0, long x1, long y1, double dx, double dy, double gap, double w, std::uint8_t v = 0) {
        const double len = std::hypot(dx, dy);
        const double nx = -dy / len, ny = dx / len;
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x) {
                const double d = x * nx + y * ny;
                const double m = d - gap * std::floor(d / gap);
                if (m < w) put(x, y, v);
            }
    }
    // A line of text: letter-sized boxes of thin strokes, `size` pixels high.
    void text(double x, double y, int letters, double size, std::uint8_t v = 0) {
        const double w = std::max(1.0, size / 8);
        for (int i = 0; i < letters; ++i) {
            const double lx = x + i * size * 0.7;
            line(lx, y, lx, y + size, w, v);
            line(lx, y, lx + size * 0.45, y + size * 0.5, w, v);
            line(lx + size * 0.45, y + size * 0.5, lx, y + size, w, v);
        }
    }
    // Words in capitals of a plan font: strokes `stroke` wide, letters `size` high from their top at
    // (x, y), each 0.8 · size on from the last. Characters `glyph` has no strokes for are left blank.
    void letters(double x, double y, std::string_view word, double size, double stroke, std::uint8_t v = 0) {
        for (const char c : word) {
            for (const Polyline& strokes : glyph(c)) {
                for (std::size_t k = 1; k < strokes.size(); ++k) {
                    const auto [x0, y0] = strokes[k - 1];
                    const auto [x1, y1] = strokes[k];
                    line(x + x0 * size, y + y0 * size, x + x1 * size, y + y1 * size, stroke, v);
                }
            }
            x += 0.8 * size;
        }
    }
    // Dark specks: `count` random pixels darkened to `v`.
    void speckle(std::size_t count, std::uint32_t seed, std::uint8_t v = 60) {
        std::mt19937 rng(seed);
        for (std::size_t i = 0; i < count; ++i) put(rng() % width, rng() % height, v);
    }
    // Black and white blocks of `block` × `block` pixels at random, about half of them black, over
    // the whole sheet: a speckled or dithered scan.
    void blocks(std::uint32_t block, std::uint32_t seed) {
        std::mt19937 rng(seed);
        for (std::uint32_t y = 0; y < height; y += block)
            for (std::uint32_t x = 0; x < width; x += block) {
                const std::uint8_t v = rng() % 2 ? 0 : 255;
                for (std::uint32_t j = y; j < std::min(y + block, height); ++j)
                    std::fill_n(gray.begin() + static_cast<std::ptrdiff_t>(std::size_t{j} * width + x),
                                std::min(block, width - x), v);
            }
    }
    // Gaussian noise of the given spread on every pixel.
    void noise(double spread, std::uint32_t seed) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> n(0, spread);
        for (std::uint8_t& p : gray) p = static_cast<std::uint8_t>(std::clamp(p + n(rng), 0.0, 255.0));
    }
    // A box blur of radius r (a scanner's softness).
    void blur(int r) {
        std::vector<std::uint8_t> tmp(gray.size());
        for (int pass = 0; pass < 2; ++pass) {
            const bool rows = pass == 0;
            for (std::uint32_t y = 0; y < height; ++y)
                for (std::uint32_t x = 0; x < width; ++x) {
                    int sum = 0, n = 0;
                    for (int k = -r; k <= r; ++k) {
                        const long px = rows ? static_cast<long>(x) + k : x, py = rows ? y : static_cast<long>(y) + k;
                        if (px < 0 || py < 0 || px >= static_cast<long>(width) || py >= static_cast<long>(height)) continue;
                        sum += gray[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)];
                        ++n;
                    }
                    tmp[std::size_t{y} * width + x] = static_cast<std::uint8_t>(sum / n);
                }
            gray.swap(tmp);
        }
    }
    // The sheet mirrored about its diagonal: what ran along its rows runs along its columns.
    Sheet transposed() const {
        Sheet t(height, width);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) t.gray[std::size_t{x} * height + y] = gray[std::size_t{y} * width + x];
        return t;
    }
    razad_basis::image::RgbaImage rgba() const {
        razad_basis::image::RgbaImage img{width, height, std::vector<std::uint8_t>(gray.size() * 4)};
        for (std::size_t i = 0; i < gray.size(); ++i) {
            img.pixels[i * 4] = img.pixels[i * 4 + 1] = img.pixels[i * 4 + 2] = gray[i];
            img.pixels[i * 4 + 3] = 255;
        }
        return img;
    }
    razad_planer::walldetect::GrayImage image() const { return {width, height, gray}; }
};

}  // namespace plan_drawing
