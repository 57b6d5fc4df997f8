// The recognition's filters keep every wall of a clean drawing: on the benchmark's layouts drawn
// with walls, doors and windows only, every candidate that the recognition's own stages take
// as a wall (the candidates kept by their kind and not dropped as loose pieces) and that lies along
// a true wall is among the walls `detect` returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/report/pdf_vector.h"
#include "planer/walls/vecwalls.h"
#include "support/pdf_maker.h"
#include "support/plan_bench.h"
#include "support/support.h"

namespace {

namespace pb = razad_test::plan_bench;
namespace vw = razad_planer::vecwalls;

TEST(VecClean, EveryWallTheStagesFindOnACleanDrawingStays) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv local_appdata{"LOCALAPPDATA", dir.path().string()};
    for (const pb::Layout& l : pb::layouts()) {
        SCOPED_TRACE(l.name);
        const pb::CadSheet sheet = pb::draw_cad(l, pb::Drawing::Clean);
        auto page = veriroz_razad::pdf_vector::read(razad_test::write_pdf((dir.path() / "clean.pdf").string(), sheet.pdf), 1);
        ASSERT_TRUE(page) << page.error();
        std::vector<vw::Candidate> kept;
        for (const vw::Candidate& c : vw::candidates(*page))
            if (c.feature.source == 1 || c.feature.source == 2 || (c.feature.source == 0 && c.feature.line_width >= 1.4))
                kept.push_back(c);
        const std::vector<vw::Candidate> found = vw::detect(*page);
        std::vector<std::string> lost;
        for (const vw::Candidate& c : vw::drop_loose_strokes(kept, *page)) {
            const pb::Seg line{c.a.x / page->width, c.a.y / page->height, c.b.x / page->width, c.b.y / page->height};
            const pb::Score along = pb::score(l, sheet.placing, {pb::Found{line, pb::Found::Kind::Wall, ""}});
            if (!(along.correct >= 0.9 * along.found) || std::find(found.begin(), found.end(), c) != found.end()) continue;
            char text[96];
            std::snprintf(text, sizeof text, "%.1f,%.1f-%.1f,%.1f", c.a.x, c.a.y, c.b.x, c.b.y);
            lost.push_back(text);
        }
        EXPECT_EQ(lost, std::vector<std::string>{});
    }
}

}  // namespace
