#pragma once
// A drawing as a user's scanner gives it back: the paper a little grey, the ink not quite black,
// light falling unevenly across the sheet, a scanner's softness, noise on every pixel and the
// blocks of a JPEG file, in any mix drawn from a seed.
#include <cstdint>
#include <string>

#include "basis/image.h"

namespace razad_test::scan {

struct Look {
    double paper = 255;  // the grey of blank paper
    double ink = 0;      // the grey of black ink
    double light = 0;    // levels the paper is lighter at one edge of the sheet and darker at the other
    double light_angle = 0;  // the direction (radians) in which the light falls off
    double blur = 0;     // the spread (pixels) of the scanner's softness, a Gaussian; 0: sharp
    double noise = 0;    // the spread (levels) of Gaussian noise on every pixel
    int jpeg = 0;        // the JPEG quality the scan was saved at; 0: a lossless file
    std::uint64_t seed = 0;  // of the noise

    // "paper 231, ink 25, light ±12, blur 0.8, noise 6.5, JPEG 55".
    std::string text() const;
    bool clean() const { return paper == 255 && ink == 0 && light == 0 && blur == 0 && noise == 0 && jpeg == 0; }
};

// A mix drawn from the seed: paper 195–250, ink 0–70, noise 0–12, blur 0–1.5 px, JPEG quality
// 40–95 and light uneven by up to ±15 levels across the sheet, each of the last four left out at
// times.
Look look_of(std::uint64_t seed);

// The picture scanned: its greys mapped from white and black to the paper and the ink, the light
// laid over it, blurred, noise added and, with a quality, saved and read back as a JPEG file.
razad_basis::image::RgbaImage scanned(const razad_basis::image::RgbaImage& picture, const Look& look);

}  // namespace razad_test::scan
