#pragma once
// The paper and the ink of a plan picture as the picture shows them. A scanned plan's paper is a
// little grey, its ink not quite black, the light falls unevenly across the sheet and noise lies on
// every pixel; the recognition's rules read grey levels as a clean drawing has them, white paper
// and black ink. So the paper and the ink are measured once per picture, from the picture itself,
// and the picture is evened out: each grey taken relative to the paper at its place and to the
// ink, so that the paper becomes white and the ink black. A clean drawing stays as it is.
#include <cstdint>
#include <span>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_planer::paper {

// A paper at least this light everywhere and an ink at least this dark are read as a clean drawing's:
// the rules' margins take them (noise on white paper darkens the paper of the detection image, which
// keeps the darkest grey of each block, by a little), and evening them out would only move the
// greys of soft edges.
inline constexpr double kWhiteEnough = 240;
inline constexpr double kBlackEnough = 40;

// The grey of the paper, a plane over the sheet (`paper` in the middle of the picture, changing by
// `dx` and `dy` per pixel across and down: the light falling unevenly), the grey of the ink, and
// the spread of the noise on the paper, in grey levels.
struct Levels {
    double paper = 255;
    double dx = 0, dy = 0;
    double cx = 0, cy = 0;  // the middle of the picture, where the paper is `paper`
    double ink = 0;
    double noise = 0;

    double paper_at(double x, double y) const { return paper + dx * (x - cx) + dy * (y - cy); }
    // Whether the picture's paper is white enough and its ink black enough everywhere to be read as
    // it is.
    bool clean() const;
};

// The levels of a gray picture of width × height bytes; those of a clean drawing when the picture
// shows no paper (a size of 0, a buffer too short, nothing but ink).
Levels measure(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height);

// The picture evened out, in place: every grey g becomes 255 · (g − ink) / (paper there − ink),
// within 0…255. Nothing changes for clean levels or a buffer too short.
void even_out(std::span<std::uint8_t> gray, std::uint32_t width, std::uint32_t height, const Levels& levels);

// The noise's spread on the evened-out picture, in grey levels.
double evened_noise(const Levels& levels);

}  // namespace razad_planer::paper
