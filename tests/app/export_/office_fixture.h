#pragma once
// A neutral office document with every kind of block, for the two writers' tests.
#include <string>

#include "app/export_/office.h"
#include "support/images.h"

namespace razad_test {

namespace office = veriroz_razad::export_::office;

// Title, heading, a paragraph with markup and control characters, the first picture (2000 × 1000
// pixels) in the floor box, a two-column table (widths 1 and 5) with two "Ausgezeichnet" cells and
// one "Kritisch" cell, and a second picture (a 1000 × 2000 JPEG) that no block shows.
inline office::Document sample_document() {
    using office::Block;
    using office::Cell;
    office::Document doc;
    doc.pictures.push_back({"EG", png_file(gradient(20, 10)), 2000, 1000});
    doc.pictures.push_back({"OG", jpeg_file(gradient(10, 20)), 1000, 2000});
    doc.blocks = {
        Block::Title{"Messprotokoll Haus <Süd>"},
        Block::Heading{"Grundriss · EG"},
        Block::Paragraph{"A & B \"zitiert\"\tTab\nZeile\fweg"},
        Block::Picture{0, 26.7f, 16.0f},
        Block::Table{{"Angabe", "Wert"},
                     {{Cell::from("Kunde"), Cell{"Ausgezeichnet", 0xA7F3D0}},
                      {Cell{"Ausgezeichnet", 0xA7F3D0}, Cell{"Kritisch", 0xFECACA}}},
                     {1.0f, 5.0f}},
        Block::Paragraph{""},
    };
    return doc;
}

}  // namespace razad_test
