#pragma once
// The wall recognition of a CAD page written out plainly, stage by stage, as the recognition of
// vector walls describes it and nothing more: lettering stripped, thick strokes, stroke pairs,
// filled shapes and thin strokes, their hatch and wall type, then those in text, duplicates and
// those inside thicker ones dropped; the recognition keeps its kinds of candidate, drops loose
// pieces and bridges gaps with doors and windows. Every pairwise step compares every pair, so it
// is slow on large pages; it serves as the yardstick the program's recognition is held to.
#include <vector>

#include "planer/walls/vecwalls.h"

namespace razad_test::reference {

// Every candidate of the page, as the candidates stages give them.
std::vector<razad_planer::vecwalls::Candidate> vec_candidates(const razad_planer::vecwalls::VecPage& page);
// The walls the recognition keeps, followed by its doors and windows.
std::vector<razad_planer::vecwalls::Candidate> vec_detect(const razad_planer::vecwalls::VecPage& page);
// The median line width of the page's strokes wider than zero (the upper middle of an even count),
// 0.5 when there is none: thick strokes are kept from twice this width on (at least 1.4).
double vec_median_line_width(const razad_planer::vecwalls::VecPage& page);

}  // namespace razad_test::reference
