/*
 * Draws the head, the footer and the closing page of a report onto real PDF pages, reads the page
 * objects back and compares their text, place, size and colour with fixed expectations. The
 * fixture's drawn() makes a page for one drawing call, finishes it and returns its objects in the
 * order they were drawn; header() and closing() call it with the fixture's font and one fixed
 * date. Places are points from the top left of the page. A text's baseline is expected at its top
 * plus its font size, so a sum such as 30 + 8.5 names top and size.
 */
#include "app/report/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/report/canvas.h"
#include "app/shell/app_time.h"
#include "report_page.h"
#include "shared/version.h"
#include "support/images.h"

namespace report = veriroz_razad::report;
namespace branding = veriroz_razad::branding;
namespace model = razad_shared::model;
namespace pdfium = veriroz_razad::pdfium;
using report::Rgb;
using report_test::Drawn;
using report_test::near;

namespace {

// The expected facts and place lines below spell this date out, so a change here has to be made in
// those strings too.
constexpr const char* kDate = "05.03.2026";
constexpr Rgb kWhite{255, 255, 255};
// Expected for the company, the place line and the signer. It does not follow the accent: with the
// accent {10, 90, 160} the remark heading takes that colour and the company keeps this one.
constexpr Rgb kMain{15, 23, 42};
constexpr Rgb kMuted{100, 116, 139};

class FrameTest : public report_test::ReportPageTest {
protected:
    // Draws one page with `draw` and reads it back.
    std::vector<Drawn> drawn(const std::function<report::Status(report::Canvas&)>& draw) {
        auto p = report::new_page(*bound, doc);
        EXPECT_TRUE(p) << p.error();
        // Without a page there is no handle for a canvas, so the caller gets an empty list; the
        // failure is recorded already.
        if (!p) return {};
        report::Canvas canvas{*bound, doc, p->get()};
        // A failed draw is recorded and not fatal: the page is still finished and read, so the
        // test also reports what did get drawn.
        auto status = draw(canvas);
        EXPECT_TRUE(status) << status.error();
        auto finished = report::finish_page(canvas);
        EXPECT_TRUE(finished) << finished.error();
        // drawn() has just added its page to the document, so the last index is the page of this
        // call.
        return page(page_count() - 1);
    }
    std::vector<Drawn> header(const model::Project& project, const report::Brand& brand,
                              std::string_view title = "Grundriss · EG") {
        return drawn([&](report::Canvas& c) { return report::header(c, font, project, title, kDate, brand); });
    }
    std::vector<Drawn> closing(const report::Brand& brand, std::string_view inspector = "") {
        return drawn([&](report::Canvas& c) { return report::closing(c, font, inspector, brand, kDate); });
    }
};

// The facts line is the text at (28, 30) of size 8.5.
const Drawn* facts_line(const std::vector<Drawn>& objects) {
    // The baseline is thus 38.5. No text there and more than one both give null, so a missing or
    // doubled facts line stops the callers at their ASSERT_NE.
    auto at = report_test::texts_at(objects, 28, 30 + 8.5F);
    return at.size() == 1 ? at.front() : nullptr;
}

model::Project project_with(std::function<void(model::Project&)> edit) {
    model::Project p;
    edit(p);
    return p;
}

// edit gets both objects because the line mixes them: the order number comes from the head;
// customer, address, building, inspectors and threshold come from the project. facts is the whole
// expected line, so order and separators are checked as well.
struct FactsCase {
    const char* name;
    std::function<void(model::Project&, branding::ReportHead&)> edit;
    std::string facts;
};

class HeaderFacts : public FrameTest, public ::testing::WithParamInterface<FactsCase> {};

TEST_P(HeaderFacts, JoinsTheGivenFacts) {
    model::Project project;
    branding::ReportHead head;
    GetParam().edit(project, head);
    report::Brand brand(head);
    auto objects = header(project, brand);
    const Drawn* facts = facts_line(objects);
    ASSERT_NE(facts, nullptr);
    // The text is compared after as_read, the width with the string as the case spells it.
    EXPECT_EQ(facts->text, report_test::as_read(GetParam().facts));
    EXPECT_NEAR(facts->width(), width_of(GetParam().facts, 8.5F), 0.01);  // the blanks around "|" are all there
}

// The first case is the base line: with nothing given, the date and the default threshold of -85
// dBm remain. A threshold of -40 falls back to that default, while -80 and -100 are shown as
// given. In the last case the ellipsis counts towards the limit: 7 characters of "Kunde: ", 142 k
// and the ellipsis make 150, and the date and threshold behind them are cut off.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderFacts,
    ::testing::Values(
        FactsCase{"nothing_but_date_and_threshold", [](auto&, auto&) {},
                  "Datum: 05.03.2026  |  Grenzwert: -85 dBm"},
        FactsCase{"all_facts_with_order_number",
                  [](model::Project& p, branding::ReportHead& h) {
                      // Customer and free inspector text carry blanks that the line must not show.
                      // The listed inspectors come first and the free text joins them as one more
                      // name.
                      h.order_number = "A-17";
                      p.customer_name = "  Muster ";
                      p.address = "Weg 2";
                      p.building = "Haus B";
                      p.inspectors = {{"u1", "Anna"}, {"u2", "Beat"}};
                      p.inspector = "  Extern  ";
                      p.threshold_dbm = -80;
                  },
                  "Auftrag: A-17  |  Kunde: Muster  |  Adresse: Weg 2  |  Gebäude: Haus B  |  Prüfer: Anna, Beat, "
                  "Extern  |  Datum: 05.03.2026  |  Grenzwert: -80 dBm"},
        FactsCase{"without_order_number",
                  [](model::Project& p, branding::ReportHead&) { p.customer_name = "Muster AG"; },
                  "Kunde: Muster AG  |  Datum: 05.03.2026  |  Grenzwert: -85 dBm"},
        FactsCase{"blank_fields_left_out",
                  [](model::Project& p, branding::ReportHead&) {
                      // A field of blanks or a tab counts as empty, and its label disappears with
                      // it.
                      p.customer_name = "   ";
                      p.address = "\t";
                      p.inspector = "  ";
                  },
                  "Datum: 05.03.2026  |  Grenzwert: -85 dBm"},
        FactsCase{"empty_inspector_name_keeps_its_place",
                  [](model::Project& p, branding::ReportHead&) {
                      // Unlike a blank field, an empty name in the list is not dropped: the join
                      // still sets its separators, which gives "Anna, , Beat".
                      p.inspectors = {{"u1", "Anna"}, {"u2", ""}, {"u3", "Beat"}};
                  },
                  "Prüfer: Anna, , Beat  |  Datum: 05.03.2026  |  Grenzwert: -85 dBm"},
        FactsCase{"free_inspector_text_alone",
                  [](model::Project& p, branding::ReportHead&) { p.inspector = " Extern "; },
                  "Prüfer: Extern  |  Datum: 05.03.2026  |  Grenzwert: -85 dBm"},
        FactsCase{"threshold_out_of_range_shows_the_default",
                  [](model::Project& p, branding::ReportHead&) { p.threshold_dbm = -40; },
                  "Datum: 05.03.2026  |  Grenzwert: -85 dBm"},
        FactsCase{"threshold_at_the_lower_bound",
                  [](model::Project& p, branding::ReportHead&) { p.threshold_dbm = -100; },
                  "Datum: 05.03.2026  |  Grenzwert: -100 dBm"},
        FactsCase{"long_line_cut_to_150_without_logo",
                  [](model::Project& p, branding::ReportHead&) { p.customer_name = std::string(200, 'k'); },
                  "Kunde: " + std::string(142, 'k') + "…"}),
    report_test::CaseName{});

// The drawing order matters on the page too: later objects paint over earlier ones, so a band
// drawn after the title would hide it.
TEST_F(FrameTest, HeaderDrawsBandTitleAndFactsInOrder) {
    branding::ReportHead head;
    head.accent = {200, 30, 60};
    report::Brand brand(head);
    auto objects = header(model::Project{}, brand, "Messpunkt-Tabelle · EG");
    ASSERT_EQ(objects.size(), 3U);

    const Drawn& band = objects[0];
    EXPECT_EQ(band.type, pdfium::FPDF_PAGEOBJ_PATH);
    // 842 points is the width of a landscape A4 page. The height of 50 holds both lines, the lower
    // of which has its baseline at 38.5.
    EXPECT_TRUE(near(band.left, 0) && near(band.top, 0) && near(band.right, 842) && near(band.bottom, 50));
    EXPECT_EQ(band.fill, (Rgb{200, 30, 60}));
    EXPECT_FALSE(band.stroke);

    const Drawn& title = objects[1];
    EXPECT_EQ(title.text, "Messpunkt-Tabelle · EG");
    EXPECT_TRUE(near(title.x, 28) && near(title.baseline, 10 + 14));
    EXPECT_EQ(title.fill, kWhite);

    const Drawn& facts = objects[2];
    EXPECT_TRUE(near(facts.x, 28) && near(facts.baseline, 30 + 8.5F));
    EXPECT_EQ(facts.fill, (Rgb{226, 232, 240}));
}

// The drawn size comes from fitting the picture into 110 x 34 points with its proportions kept:
// the smaller of 110 / width and 34 / height is the scale. 1000 x 100 gives min(0.11, 0.34) =
// 0.11, so 110 x 11; 100 x 1000 gives min(1.1, 0.034) = 0.034, so 3.4 x 34.
struct LogoCase {
    std::uint32_t width, height;
    float w, h;  // drawn size in points
};

class HeaderLogo : public FrameTest, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(HeaderLogo, SitsCentredInTheWhiteBox) {
    const LogoCase c = GetParam();
    branding::ReportHead head;
    report::Brand brand(head);
    brand.logo = razad_test::gradient(c.width, c.height);
    auto objects = header(model::Project{}, brand);

    // The box has to come before the logo or it would cover it. Both stand between band and title,
    // so the title is at index 3 here and not at 1.
    ASSERT_EQ(objects.size(), 5U);  // band, box, logo, title, facts
    const Drawn& box = objects[1];
    // The box measures 122 x 40 points, so a logo of the full 110 x 34 leaves 6 free at each side
    // and 3 above and below.
    EXPECT_TRUE(near(box.left, 700) && near(box.top, 5) && near(box.right, 822) && near(box.bottom, 45));
    EXPECT_EQ(box.fill, kWhite);
    const Drawn& logo = objects[2];
    EXPECT_EQ(logo.type, report_test::kImage);
    EXPECT_NEAR(logo.width(), c.w, 0.05);
    EXPECT_NEAR(logo.height(), c.h, 0.05);
    // For 200 x 100 pixels, drawn 68 wide, the left edge is 700 + 54 / 2 = 727. For 1000 x 100,
    // drawn 11 high, the top is 5 + 29 / 2 = 19.5.
    EXPECT_NEAR(logo.left, 700 + (122 - c.w) / 2, 0.05);
    EXPECT_NEAR(logo.top, 5 + (40 - c.h) / 2, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeaderLogo,
                         ::testing::Values(LogoCase{1000, 100, 110, 11}, LogoCase{100, 1000, 3.4F, 34},
                                           LogoCase{200, 100, 68, 34}, LogoCase{64, 64, 34, 34}),
                         [](const ::testing::TestParamInfo<LogoCase>& p) {
                             // GoogleTest takes letters, digits and underscores in such a name and
                             // wants each one unique, so two cases of the same pixel size would
                             // clash.
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST_F(FrameTest, HeaderWithLogoCutsFactsTo125Characters) {
    branding::ReportHead head;
    report::Brand brand(head);
    // The logo's box begins at 700, so the facts line has less room beside it and the limit drops
    // from 150 to 125.
    brand.logo = razad_test::gradient(20, 10);
    auto project = project_with([](model::Project& p) { p.customer_name = std::string(200, 'k'); });
    auto objects = header(project, brand);
    const Drawn* facts = facts_line(objects);
    ASSERT_NE(facts, nullptr);
    // 7 characters of "Kunde: ", 117 k and the ellipsis make the 125.
    EXPECT_EQ(facts->text, "Kunde: " + std::string(117, 'k') + "…");
}

struct FooterCase {
    const char* name;
    std::string company, footer;
    std::string left;  // before " · VeRiroz Razad {version}"
};

class Footer : public FrameTest, public ::testing::WithParamInterface<FooterCase> {};

TEST_P(Footer, NamesCompanyFooterProgramAndPage) {
    branding::ReportHead head;
    head.company = GetParam().company;
    head.footer = GetParam().footer;
    // The footer takes the head itself, not a brand, and shows the page number it is handed: 7,
    // although drawn() has made a single page.
    auto objects = drawn([&](report::Canvas& c) { return report::footer(c, font, 7, head); });

    ASSERT_EQ(objects.size(), 2U);
    EXPECT_EQ(objects[0].text, GetParam().left + " · VeRiroz Razad " + razad_shared::version_label());
    EXPECT_TRUE(near(objects[0].x, 28) && near(objects[0].baseline, 579 + 7));
    EXPECT_EQ(objects[1].text, "Seite 7");
    EXPECT_TRUE(near(objects[1].x, 774) && near(objects[1].baseline, 579 + 7));
    for (const auto& o : objects) EXPECT_EQ(o.fill, kMuted);
}

// The dot between company and footer appears when both are given; one alone stands without it.
// With neither, the maker line of the current year fills the place.
INSTANTIATE_TEST_SUITE_P(
    Items, Footer,
    ::testing::Values(FooterCase{"company_and_footer", "Elektro Muster AG", "Tel. 044 123 45 67",
                                 "Elektro Muster AG · Tel. 044 123 45 67"},
                      FooterCase{"company_only", "Elektro Muster AG", "", "Elektro Muster AG"},
                      FooterCase{"footer_only", "", "www.muster.ch", "www.muster.ch"},
                      FooterCase{"neither_gives_the_maker_line", "", "",
                                 razad_shared::maker_line(veriroz_razad::app::current_year())}),
    report_test::CaseName{});

// Remark lines "Zeile01 …" of exactly 130 characters each, so that every one is one wrapped line.
std::string remark_of(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        // The padded number keeps the prefix at 7 characters for one and two digits. The filling
        // then sets a blank at every index ending in 9 up to 119, but an x at 129, so a line does
        // not end in a blank that wrapping could swallow.
        std::string line = (i < 10 ? "Zeile0" : "Zeile") + std::to_string(i);
        while (line.size() < 130) line += line.size() % 10 == 9 && line.size() < 129 ? ' ' : 'x';
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text;
}

TEST_F(FrameTest, ClosingShowsAtMost22RemarkLinesThenTheCompanyBlock) {
    branding::ReportHead head;
    head.accent = {10, 90, 160};
    head.remark = remark_of(30);
    // Guards the input: if the remark wrapped into fewer lines than the limit, the count of 22
    // below would prove nothing.
    ASSERT_EQ(branding::wrap(head.remark, 130).size(), 30U);
    head.company = "Elektro Muster AG";
    report::Brand brand(head);
    auto objects = closing(brand);

    const Drawn* heading = report_test::find_text(objects, "Bemerkung");
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(near(heading->x, 28) && near(heading->baseline, 74 + 11));
    EXPECT_EQ(heading->fill, (Rgb{10, 90, 160}));
    int remark_lines = 0;
    for (const auto& o : objects)
        if (o.text.starts_with("Zeile")) {
            // The running count is also the index of the line, so the baselines are 101, 114 and
            // so on up to 374 for the last one. A gap or an overlap between lines fails here.
            EXPECT_TRUE(near(o.baseline, 92 + 13.0F * static_cast<float>(remark_lines) + 9)) << o.text;
            ++remark_lines;
        }
    EXPECT_EQ(remark_lines, 22);

    const Drawn* company = report_test::find_text(objects, "Elektro Muster AG");
    ASSERT_NE(company, nullptr);
    // The 22 remark lines of 13 points from 92 on end at 378; the company starts 14 points below
    // that.
    EXPECT_TRUE(near(company->x, 28) && near(company->baseline, 392 + 11));
    EXPECT_EQ(company->fill, kMain);
}

TEST_F(FrameTest, ClosingWithoutRemarkOrCompanyStartsTheContactAt74) {
    branding::ReportHead head;
    // One text for several rules: the empty line is dropped, blanks and the carriage return at the
    // ends of a line go, and the 70 characters are cut to 60, which is 59 and the ellipsis.
    head.contact = "Bahnhofstrasse 1\n\n  8001 Zürich  \r\n044 123 45 67\n" + std::string(70, 'm');
    report::Brand brand(head);
    auto objects = closing(brand);
    EXPECT_EQ(report_test::texts(objects),
              (std::vector<std::string>{"Bahnhofstrasse 1", "8001 Zürich", "044 123 45 67", std::string(59, 'm') + "…"}));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The dropped empty line takes no room: the baselines are 83, 95, 107 and 119. The loop
        // covers all objects, so a stray one elsewhere on the page fails too.
        EXPECT_TRUE(near(objects[i].x, 28) && near(objects[i].baseline, 74 + 12.0F * static_cast<float>(i) + 9));
        EXPECT_EQ(objects[i].fill, kMuted);
    }
}

TEST_F(FrameTest, ClosingShowsTheFirstSixContactLinesBelowTheCompany) {
    branding::ReportHead head;
    head.company = "Muster AG";
    head.contact = "1\n2\n3\n4\n5\n6\n7\n8";
    report::Brand brand(head);
    auto objects = closing(brand);
    EXPECT_EQ(report_test::texts(objects), (std::vector<std::string>{"Muster AG", "1", "2", "3", "4", "5", "6"}));
    // The company takes 16 points, so the contact begins at 90 with its baseline at 99. The sixth
    // line is five steps of 12 lower, at 159.
    EXPECT_TRUE(near(objects[1].baseline, 74 + 16 + 9));
    EXPECT_TRUE(near(objects[6].baseline, 74 + 16 + 60 + 9));
}

// inspector goes to closing() beside the head and stands in when signer is blank. place_line and
// signer_line are the texts expected on the page.
struct SignatureCase {
    const char* name;
    std::string place, signer, inspector;
    bool picture;
    std::string place_line, signer_line;
};

class ClosingSignature : public FrameTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(ClosingSignature, DrawsTheRightColumn) {
    const SignatureCase& c = GetParam();
    branding::ReportHead head;
    head.signature = true;
    head.place = c.place;
    head.signer = c.signer;
    report::Brand brand(head);
    if (c.picture) brand.signature_image = razad_test::gradient(400, 100);
    auto objects = closing(brand, c.inspector);

    const float y0 = 74;
    std::vector<Drawn> column;
    // The column starts at 461, but the bounds of the signature line begin a little before that
    // because of its width, so the cut is made one point further left.
    for (const auto& o : objects)
        if (o.left >= 460) column.push_back(o);
    // Label, place line, signature line, signer and caption make five. A picture comes third, and
    // i steps over it so that the checks after it serve both kinds of case.
    ASSERT_EQ(column.size(), c.picture ? 6U : 5U);
    std::size_t i = 0;
    EXPECT_EQ(column[i].text, "Ort, Datum");
    EXPECT_TRUE(near(column[i].x, 461) && near(column[i].baseline, y0 + 7.5F));
    EXPECT_EQ(column[i].fill, kMuted);
    ++i;
    EXPECT_EQ(column[i].text, c.place_line);
    EXPECT_TRUE(near(column[i].baseline, y0 + 11 + 10));
    EXPECT_EQ(column[i].fill, kMain);
    ++i;
    if (c.picture) {
        const Drawn& picture = column[i++];
        EXPECT_EQ(picture.type, report_test::kImage);
        EXPECT_NEAR(picture.left, 461, 0.05);
        EXPECT_NEAR(picture.top, y0 + 30, 0.05);
        EXPECT_NEAR(picture.width(), 180, 0.05);
        EXPECT_NEAR(picture.height(), 45, 0.05);
    }
    // The line stays at y0 + 80 with and without a picture. The picture ends at y0 + 75, so 5
    // points remain between them.
    const Drawn& line = column[i++];
    EXPECT_EQ(line.stroke, kMuted);
    EXPECT_NEAR(line.stroke_width, 0.6, 1e-4);
    EXPECT_NEAR(line.left, 461, 0.61);  // the bounds take in the line's width
    // 814 leaves 28 points to the right edge of the 842 wide page, the same margin as the texts
    // have on the left.
    EXPECT_NEAR(line.right, 814, 0.61);
    EXPECT_NEAR((line.top + line.bottom) / 2, y0 + 80, 0.05);
    EXPECT_EQ(column[i].text, c.signer_line);
    EXPECT_TRUE(near(column[i].x, 461) && near(column[i].baseline, y0 + 84 + 9));
    EXPECT_EQ(column[i].fill, kMain);
    ++i;
    EXPECT_EQ(column[i].text, "Unterschrift");
    EXPECT_TRUE(near(column[i].baseline, y0 + 96 + 7.5F));
}

// The first case gives signer and inspector, and the signer wins. In the last one the signer is
// blank, so the inspector's name is shown, trimmed. Without a place the comma goes as well and the
// date stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingSignature,
    ::testing::Values(
        SignatureCase{"place_signer_and_picture", "Zürich", "Anna Keller", "Beat", true, "Zürich, 05.03.2026",
                      "Anna Keller"},
        SignatureCase{"no_picture_keeps_the_column", "Bern", "Anna Keller", "", false, "Bern, 05.03.2026",
                      "Anna Keller"},
        SignatureCase{"no_place_shows_the_date_alone", "", "Anna Keller", "", false, "05.03.2026", "Anna Keller"},
        SignatureCase{"blank_signer_falls_back_to_the_inspector", "Basel", "   ", "  Beat Meier ", false,
                      "Basel, 05.03.2026", "Beat Meier"}),
    report_test::CaseName{});

TEST_F(FrameTest, ClosingWithoutSignatureEndsAfterTheContact) {
    branding::ReportHead head;
    head.company = "Muster AG";
    head.place = "Zürich";
    report::Brand brand(head);
    // Place, picture and inspector are all given, but head.signature is not set, and so none of
    // them may be drawn.
    brand.signature_image = razad_test::gradient(40, 10);
    auto objects = closing(brand, "Beat");
    EXPECT_EQ(report_test::texts(objects), (std::vector<std::string>{"Muster AG"}));
    // The count also rules out a signature line or a picture beside the text.
    EXPECT_EQ(objects.size(), 1U);
}

TEST_F(FrameTest, ClosingPageWithEverythingCanBeKept) {
    branding::ReportHead head;
    head.company = "Elektro Muster AG";
    head.contact = "Bahnhofstrasse 1\n8001 Zürich\n044 123 45 67\ninfo@muster.ch";
    head.remark = "Alle Messpunkte im Erdgeschoss sind ausreichend versorgt. Im Keller ist ein zusätzlicher Repeater "
                  "beim Treppenhaus nötig, damit die Fensterkontakte zuverlässig empfangen werden.";
    head.footer = "www.muster.ch";
    head.signature = true;
    head.place = "Zürich";
    head.accent = {10, 90, 160};
    report::Brand brand(head);
    brand.logo = razad_test::gradient(300, 90);
    brand.signature_image = razad_test::gradient(400, 100);
    auto project = project_with([](model::Project& p) {
        p.customer_name = "Muster Immobilien";
        p.address = "Seestrasse 5, Zürich";
        p.inspectors = {{"u1", "Anna Keller"}};
    });
    // All three parts share one canvas. The first failing status is returned at once, which leaves
    // out the parts after it, and drawn() reports it.
    drawn([&](report::Canvas& c) {
        if (auto s = report::header(c, font, project, "Abschluss", kDate, brand); !s) return s;
        if (auto s = report::closing(c, font, "Anna Keller", brand, kDate); !s) return s;
        return report::footer(c, font, 3, head);
    });
    keep("closing.pdf");
    // The long remark, the contact and the signature have to fit without a second page being
    // added.
    EXPECT_EQ(page_count(), 1);
}

}  // namespace
