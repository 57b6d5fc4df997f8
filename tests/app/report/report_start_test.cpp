// The report window's starting options from the settings, the text of its symbol-size slider, and
// the report head a job takes from the window.
#include <gtest/gtest.h>

#include "app/report/window.h"
#include "basis/settings.h"
#include "shared/base64.h"
#include "support/images.h"

using namespace veriroz_razad::app;
namespace model = razad_shared::model;
namespace report = veriroz_razad::report;
namespace branding = veriroz_razad::branding;
using razad_basis::settings::Settings;

namespace {

// Each row fills the optional settings and names the start values expected from them. The plan's
// point size goes before the report's symbol scale, and the result stays within 0.3 to 1.5: a
// point size of 1.0 gives 0.6 although a symbol scale of 1.2 is set too, and 3.0 ends at 1.5.
TEST(ReportStart, OptionsComeFromTheSettings) {
    using model::RepeaterLevel;
    using report::ReportHeat;
    using report::ReportLines;
    // Simulation is switched on here but the experiments are hidden: the row expects neither the
    // heat choice nor a heat image, so visible outranks the other switches.
    razad_basis::settings::Experimental hidden;
    hidden.visible = false;
    hidden.simulation = true;
    razad_basis::settings::Experimental simulation;
    // Both heat sources are on, and the row expects Simulated: simulation goes before the measured
    // values.
    simulation.simulation = simulation.heatmap = true;
    razad_basis::settings::Experimental measured;
    measured.heatmap = true;
    // Left at its defaults, which count as visible: the row expects the heat choice to be offered
    // with no heat chosen.
    const razad_basis::settings::Experimental plain;
    // Texts that match no known value fall back instead of failing: the level stays empty for
    // "other" and also for "Level1", as case matters, and the line mode "selection" becomes All.
    const struct {
        const char* what;
        std::optional<float> point_size, symbol_scale;
        std::optional<std::string> level, lines;
        std::optional<razad_basis::settings::Experimental> experimental;
        float scale;
        std::optional<RepeaterLevel> want_level;
        ReportLines want_lines;
        bool show_heat;
        ReportHeat heat;
    } cases[] = {
        {"nothing set", {}, {}, {}, {}, {}, 0.6F, {}, ReportLines::All, true, ReportHeat::None},
        {"the point size wins", 1.0F, 1.2F, {}, {}, {}, 0.6F, {}, ReportLines::All, true, ReportHeat::None},
        {"a large point size is limited", 3.0F, {}, {}, {}, {}, 1.5F, {}, ReportLines::All, true, ReportHeat::None},
        {"the report's own scale", {}, 2.0F, {}, {}, {}, 1.5F, {}, ReportLines::All, true, ReportHeat::None},
        {"a small scale is limited", {}, 0.1F, {}, {}, {}, 0.3F, {}, ReportLines::All, true, ReportHeat::None},
        {"original", {}, {}, "original", "short", {}, 0.6F, RepeaterLevel::Original, ReportLines::Short, true,
         ReportHeat::None},
        {"level 1", {}, {}, "level1", "chain", {}, 0.6F, RepeaterLevel::Level1, ReportLines::Chain, true,
         ReportHeat::None},
        {"level 2", {}, {}, "level2", "bundle", {}, 0.6F, RepeaterLevel::Level2, ReportLines::Bundle, true,
         ReportHeat::None},
        {"tree", {}, {}, "other", "tree", {}, 0.6F, {}, ReportLines::Tree, true, ReportHeat::None},
        {"no lines", {}, {}, "Level1", "none", {}, 0.6F, {}, ReportLines::None, true, ReportHeat::None},
        {"unknown line mode", {}, {}, {}, "selection", {}, 0.6F, {}, ReportLines::All, true, ReportHeat::None},
        {"hidden experiments", {}, {}, {}, {}, hidden, 0.6F, {}, ReportLines::All, false, ReportHeat::None},
        {"simulation first", {}, {}, {}, {}, simulation, 0.6F, {}, ReportLines::All, true, ReportHeat::Simulated},
        {"measured values", {}, {}, {}, {}, measured, 0.6F, {}, ReportLines::All, true, ReportHeat::Measured},
        {"visible, no heat", {}, {}, {}, {}, plain, 0.6F, {}, ReportLines::All, true, ReportHeat::None},
    };
    for (const auto& c : cases) {
        // Fresh settings for every row, so that no value of the row before remains.
        Settings s;
        s.plan_point_size = c.point_size;
        s.report_symbol_scale = c.symbol_scale;
        s.plan_level = c.level;
        s.origin_lines = c.lines;
        s.experimental = c.experimental;
        const ReportStart start = ReportStart::from(s);
        EXPECT_FLOAT_EQ(start.scale, c.scale) << c.what;
        EXPECT_EQ(start.level, c.want_level) << c.what;
        EXPECT_EQ(start.lines, c.want_lines) << c.what;
        EXPECT_EQ(start.show_heat, c.show_heat) << c.what;
        EXPECT_EQ(start.heat, c.heat) << c.what;
    }
}

TEST(ReportStart, TheSliderShowsAPercentage) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.0, "100 %"}, {0.75, "75 %"}, {0.3, "30 %"}, {1.5, "150 %"}, {0.6F, "60 %"}, {0.35F, "35 %"}};
    for (const auto& c : cases) EXPECT_EQ(scale_text(c.value), c.text) << c.value;
}

// The head joins three sources: the active template gives the company, the project fills in what
// is left empty, and the window's own texts go before the project's.
TEST(ReportHeadOfAJob, TheActiveTemplateWithTheWindowsTexts) {
    model::Project p;
    p.inspector = "Beat Prüfer";
    p.order_number = "A-17";
    branding::Templates templates;
    templates.list = {branding::Template::make("Standard"), branding::Template::make("Firma")};
    templates.list[1].company = "Muster AG";
    // With an empty signer in the template the head takes the project's inspector, which the loop
    // expects in every row.
    templates.list[1].signer = "";
    templates.active = "Firma";
    ReportPreview r(p, {}, templates, ReportStart{}, false);
    const struct {
        const char* what;
        std::string order, remark;
        bool tables;
        std::string want_order;
    } cases[] = {
        {"the project's order number", "", "", true, "A-17"},
        {"a blank text counts as none", "  ", "", true, "A-17"},
        {"the window's own text", "Auftrag 9", "Alles gut", false, "Auftrag 9"},
    };
    // One preview serves all rows; each row sets all three fields again, and head() is built anew
    // from them.
    for (const auto& c : cases) {
        r.order_number = c.order;
        r.remark = c.remark;
        r.tables = c.tables;
        const branding::ReportHead head = r.head();
        EXPECT_EQ(head.company, "Muster AG") << c.what;
        EXPECT_EQ(head.signer, "Beat Prüfer") << c.what;
        EXPECT_EQ(head.order_number, c.want_order) << c.what;
        EXPECT_EQ(head.remark, c.remark) << c.what;
        EXPECT_EQ(head.skip_tables, !c.tables) << c.what;
    }
    // No template has this name, so the head falls back to "Standard", the first in the list,
    // whose company is empty, rather than to "Firma", which was active before.
    r.templates.active = "nicht da";
    EXPECT_EQ(r.head().company, "") << "the first template without an active one";
}

// The project keeps its logo as Base64 text, while the head carries the decoded bytes, here equal
// to the PNG file. Without a logo, or with text that cannot be decoded, the head has none and is
// still built.
TEST(ReportHeadOfAJob, TheProjectsLogoWhenItDecodes) {
    const std::string png = razad_test::png_file(razad_test::gradient(8, 8));
    model::Project p;
    branding::Templates templates;
    templates.list = {branding::Template::make("Standard")};
    ReportPreview r(p, {}, templates, ReportStart{}, false);
    EXPECT_FALSE(r.head().logo);
    r.project.logo = razad_shared::base64::encode(png);
    EXPECT_EQ(r.head().logo, png);
    r.project.logo = "kein Base64!";
    EXPECT_FALSE(r.head().logo) << "an undecodable logo is left out";
}

// What the start values and the window hold must reach the options of a job unchanged.
TEST(ReportHeadOfAJob, OptionsCarryTheWindowsChoices) {
    branding::Templates templates;
    templates.list = {branding::Template::make("Standard")};
    ReportStart start;
    start.scale = 0.45F;
    start.level = model::RepeaterLevel::Level1;
    start.lines = report::ReportLines::Tree;
    start.heat = report::ReportHeat::Measured;
    ReportPreview r({}, {{"f1", "bytes"}}, templates, start, true);
    // Changed after construction, so options() has to read the window's present state and not only
    // the start values.
    r.bubbles = false;
    const report::ReportOptions o = r.options();
    EXPECT_FLOAT_EQ(o.scale, 0.45F);
    EXPECT_EQ(o.level, model::RepeaterLevel::Level1);
    EXPECT_EQ(o.lines, report::ReportLines::Tree);
    EXPECT_EQ(o.heat, report::ReportHeat::Measured);
    EXPECT_FALSE(o.bubbles);
    // A new window starts dirty, which makes its first frame render a preview without any change
    // by the user.
    EXPECT_TRUE(r.dirty && r.tables && r.may_share);
    EXPECT_EQ(r.page, 0u);
    // The inputs bundle the same options with the floor images given to the constructor, so a job
    // gets everything in one value.
    const report::ReportInputs in = r.inputs();
    EXPECT_EQ(in.options, o);
    EXPECT_EQ(in.images, (std::vector<report::FloorImage>{{"f1", "bytes"}}));
}

}  // namespace
