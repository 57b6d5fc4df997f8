// The report window's exports run as jobs on real files in a temporary folder: the texts they
// end with, the file names they choose, and what happens when the PDF library or the disk fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/export_/export.h"
#include "app/report/exports.h"
#include "app/report/report_prep.h"
#include "app/report/window.h"
#include "pdf_fixture.h"
#include "platform/files.h"
#include "support/images.h"
#include "support/support.h"

namespace fs = std::filesystem;
using namespace veriroz_razad;
namespace model = razad_shared::model;

namespace {

// The first input holds each of the nine forbidden characters once, and each gives exactly one
// underscore, so a name keeps its length. Umlauts and the long dash are several bytes in UTF-8 and
// must pass through whole. The control case states its length of 11 because a string built from a
// plain literal would end at the zero byte and lose the "x" behind it.
TEST(ReportFileNames, OnlyTheNineForbiddenCharactersAndControlsBecomeUnderscores) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"A/B: Test", "A_B_ Test"},
        {R"(a\b/c:d*e?f"g<h>i|j)", "a_b_c_d_e_f_g_h_i_j"},
        {"Haus 1. OG (Süd) – neu", "Haus 1. OG (Süd) – neu"},
        {"..", ".."},
        {std::string("Ost\nWest\t\0x", 11), "Ost_West__x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(report::file_safe(c.in), c.out) << c.in;
}

// The title "A/B: Test" becomes "A_B_ Test": slash and colon turn into underscores and the blank
// stays. The kind of export supplies the word in front and the extension behind, and the filter
// pattern has to match that extension.
TEST(ReportFileNames, SuggestedNamesAreSafeAsAWhole) {
    const struct {
        app::ReportExport kind;
        const char *title, *name, *filter, *pattern, *start;
    } cases[] = {
        {app::ReportExport::Pdf, "Messprotokoll speichern", "Messprotokoll A_B_ Test.pdf", "PDF", "*.pdf",
         "Messprotokoll wird gespeichert …"},
        {app::ReportExport::Csv, "Messwerte exportieren", "Messwerte A_B_ Test.csv", "CSV", "*.csv",
         "Messwerte werden exportiert …"},
        {app::ReportExport::Xlsx, "Messwerte exportieren", "Messwerte A_B_ Test.xlsx", "Excel", "*.xlsx",
         "Messwerte werden exportiert …"},
        {app::ReportExport::Docx, "Messwerte exportieren", "Messwerte A_B_ Test.docx", "Word", "*.docx",
         "Messwerte werden exportiert …"},
        {app::ReportExport::Odt, "Messwerte exportieren", "Messwerte A_B_ Test.odt", "OpenDocument", "*.odt",
         "Messwerte werden exportiert …"},
    };
    for (const auto& c : cases) {
        const app::ExportDialog d = app::export_dialog(c.kind, "A/B: Test");
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.filter.name, c.filter);
        EXPECT_EQ(d.filter.patterns, std::vector<std::string>{c.pattern});
        EXPECT_EQ(d.start, c.start);
    }
    // Pictures go into a folder and not into one file, so only the title and the start text are
    // compared here.
    const app::ExportDialog pictures = app::export_dialog(app::ReportExport::Pictures, "A/B: Test");
    EXPECT_EQ(pictures.title, "Ordner für die Grundriss-Bilder");
    EXPECT_EQ(pictures.start, "Grundriss-Bilder werden erzeugt …");
}

// The total is written with a point, while the step list is passed through untouched with its
// decimal commas. 0.25 can be represented exactly and lies halfway, and the expected 0.2 shows
// that such a tie goes to the even digit. An empty step list still leaves the colon and the blank
// after it.
TEST(ReportJobTexts, TimingHasOneDecimalWithAPoint) {
    const struct {
        double seconds;
        const char* steps;
        const char* text;
    } cases[] = {
        {0.04, "", " (0.0 s: )"},
        {0.25, "Datei erzeugen 0,2 s", " (0.2 s: Datei erzeugen 0,2 s)"},
        {1.84, "Dokument aufbauen 1,6 s · Speichern 0,2 s", " (1.8 s: Dokument aufbauen 1,6 s · Speichern 0,2 s)"},
        {12.0, "x", " (12.0 s: x)"},
    };
    for (const auto& c : cases) EXPECT_EQ(report::timing_suffix(c.seconds, c.steps), c.text) << c.seconds;
}

// Jobs on real files. The step clock stands still, so every time reads 0.0 s.
class ExportJobs : public PdfTest {
protected:
    // The clock is a member of the fixture, so TearDown has to take the pointer back before the
    // fixture is destroyed; otherwise a later step would read a clock that is gone.
    void SetUp() override { report_prep::set_step_clock(&clock); }
    void TearDown() override { report_prep::set_step_clock(nullptr); }

    // A project of two floors with plan files and a measured point on the first.
    static report::ReportInputs inputs(std::string name = "Schulhaus Au") {
        report::ReportInputs in;
        in.project.id = "p1";
        in.project.name = std::move(name);
        in.project.created_at = in.project.updated_at = "2024-05-17T08:03:12Z";
        for (const char* floor : {"EG", "OG"}) {
            model::Floor f;
            f.id = std::string("f-") + floor;
            f.name = floor;
            f.has_plan = true;
            in.project.floors.push_back(f);
            // The picture is tied to its floor by the floor's id, so a test that adds a floor has
            // to add an image with the same id.
            in.images.push_back({f.id, razad_test::png_file(razad_test::gradient(320, 200))});
        }
        model::MeasurementPoint origin;
        origin.id = "o1";
        origin.kind = model::PointKind::Origin;
        origin.x = 0.2;
        origin.y = 0.3;
        origin.floor_id = "f-EG";
        in.project.points.push_back(origin);
        model::MeasurementPoint point;
        point.id = "m1";
        point.x = 0.6;
        point.y = 0.5;
        point.floor_id = "f-EG";
        model::Measurement m;
        m.origin_id = "o1";
        // With a single reading, average, maximum, minimum and last value are all the same -61
        // dBm.
        m.original.count = 1;
        m.original.avg_dbm = m.original.max_dbm = m.original.min_dbm = m.original.last_dbm = -61;
        point.measurements.push_back(m);
        in.project.points.push_back(point);
        return in;
    }
    // Makes the PDF library unbindable: the carried copy has no folder to go to.
    razad_test::ScopedEnv no_library() {
        // A plain file stands where the variable expects a folder, so nothing can be created below
        // it. The setting lasts as long as the returned object, which is why callers keep it in a
        // named variable for the whole run of the job.
        razad_test::write_text(dir / "no-local", "kein Ordner");
        return razad_test::ScopedEnv("LOCALAPPDATA", (dir / "no-local").string());
    }

    razad_platform::ManualClock clock;
};

TEST_F(ExportJobs, TheCsvFileIsWrittenAndNamedWithItsTiming) {
    const report::ReportInputs in = inputs();
    const fs::path path = dir / "Messwerte.csv";
    // Old content at the target makes the replacement visible: a job that appended or kept the
    // file would fail the byte comparison with to_csv below.
    razad_test::write_text(path, "alt");
    EXPECT_EQ(report::table_job(in, report::TableFormat::Csv, path),
              "Messwerte exportiert: " + path.string() + " (0.0 s: Datei erzeugen 0,0 s)");
    EXPECT_EQ(*razad_platform::read_bytes(path), export_::to_csv(in.project)) << "the old file is replaced";
}

TEST_F(ExportJobs, ATableFileThatCannotBeWrittenSaysWhy) {
    // "datei" is a file, so a path leading through it cannot be opened whatever rights the test
    // runs with. That makes the failure more dependable than a write-protected folder.
    razad_test::write_text(dir / "datei", "kein Ordner");
    const std::string text = report::table_job(inputs(), report::TableFormat::Csv, dir / "datei" / "Messwerte.csv");
    // rfind with position 0 tries the start of the text only, so this is a prefix check. The
    // reason that follows comes from the system and is left open.
    EXPECT_EQ(text.rfind("Speichern fehlgeschlagen: ", 0), 0u) << text;
    EXPECT_EQ(text.find(" s: "), std::string::npos) << "no timing after a failure: " << text;
}

// Missing pictures do not fail these two formats; the job adds a note and writes the document. The
// text has the shape "Messwerte exportiert: path (ohne Grundriss-Bilder: reason) (0.0 s: steps)",
// with the note before the timing.
TEST_F(ExportJobs, WithoutFloorPicturesWordAndOdtAreStillWrittenAndSaySo) {
    const auto env = no_library();
    for (const auto& [format, file] : {std::pair{report::TableFormat::Docx, "Messwerte.docx"},
                                       std::pair{report::TableFormat::Odt, "Messwerte.odt"}}) {
        const fs::path path = dir / file;
        const std::string text = report::table_job(inputs(), format, path);
        const std::string head = "Messwerte exportiert: " + path.string() + " (ohne Grundriss-Bilder: PDF-Bibliothek";
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_NE(text.find(") (0.0 s: "), std::string::npos) << text;
        EXPECT_NE(text.find("Datei erzeugen 0,0 s)"), std::string::npos) << text;
        // Both formats are ZIP archives, which begin with the letters "PK".
        EXPECT_EQ(razad_platform::read_bytes(path)->substr(0, 2), "PK") << file;
    }
}

// The library is made unavailable on purpose: if one of these formats asked for floor pictures,
// the note about them or the waiting step would appear in its text.
TEST_F(ExportJobs, CsvAndExcelNeverMakeFloorPictures) {
    const auto env = no_library();
    for (const auto& [format, file] : {std::pair{report::TableFormat::Csv, "m.csv"},
                                       std::pair{report::TableFormat::Xlsx, "m.xlsx"}}) {
        const std::string text = report::table_job(inputs(), format, dir / file);
        EXPECT_EQ(text.find("ohne Grundriss-Bilder"), std::string::npos) << text;
        EXPECT_EQ(text.find("Warten auf PDFium"), std::string::npos) << text;
    }
}

TEST_F(ExportJobs, AFailedPdfExportStillShowsItsTiming) {
    {
        // The inner block ends the changed environment, so the second half of the test has the
        // library again and fails at saving alone.
        const auto env = no_library();
        const std::string text = report::pdf_job(inputs(), dir / "Messprotokoll.pdf");
        EXPECT_EQ(text.rfind("PDF-Bibliothek (libpdfium.so) nicht gefunden: ", 0), 0u) << text;
        // Without the library the job gets no further than waiting for it, so this is the one step
        // in the list.
        EXPECT_NE(text.find(" (0.0 s: Warten auf PDFium 0,0 s)"), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(dir / "Messprotokoll.pdf"));
    }
    // Here the document is built and only the disk refuses. The failed save is still listed as a
    // step, unlike the table job, which drops its timing after a failure.
    razad_test::write_text(dir / "datei", "kein Ordner");
    const std::string text = report::pdf_job(inputs(), dir / "datei" / "Messprotokoll.pdf");
    EXPECT_EQ(text.rfind("PDF konnte nicht erzeugt werden: ", 0), 0u) << text;
    EXPECT_NE(text.find(" (0.0 s: "), std::string::npos) << text;
    EXPECT_NE(text.find("Speichern 0,0 s)"), std::string::npos) << text;
}

TEST_F(ExportJobs, ThePdfIsSavedWithItsSteps) {
    const fs::path path = dir / "Messprotokoll Schulhaus Au.pdf";
    const std::string text = report::pdf_job(inputs(), path);
    EXPECT_EQ(text.rfind("Messprotokoll gespeichert: " + path.string() + " (0.0 s: ", 0), 0u) << text;
    // The steps are searched one by one because others may stand between them.
    for (const char* step : {"Dokument aufbauen 0,0 s", "Speichern 0,0 s"})
        EXPECT_NE(text.find(step), std::string::npos) << step << " in " << text;
    EXPECT_EQ(razad_platform::read_bytes(path)->substr(0, 5), "%PDF-");
}

// Project and floor name are both made safe: "A/B" and "EG: Nord" give "A_B - EG_ Nord.png". The
// twin has its own id and image but the same name, so two floors lead to "A_B - OG.png".
TEST_F(ExportJobs, PicturesAreNamedAfterProjectAndFloorAndCounted) {
    report::ReportInputs in = inputs("A/B");
    in.project.floors[0].name = "EG: Nord";
    // A third floor of the same name as the second: its picture replaces the second one's.
    model::Floor twin = in.project.floors[1];
    twin.id = "f-OG2";
    in.project.floors.push_back(twin);
    in.images.push_back({twin.id, razad_test::png_file(razad_test::gradient(200, 320))});
    const fs::path folder = dir / "Bilder";
    fs::create_directories(folder);
    // The count is of pictures written, not of files left: three writes succeed, yet the folder
    // holds two files.
    EXPECT_EQ(report::picture_job(in, folder), "3 Grundriss-Bilder gespeichert in " + folder.string());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A_B - EG_ Nord.png", "A_B - OG.png"}));
    const auto png = razad_platform::read_bytes(folder / "A_B - OG.png");
    // A PNG file starts with a byte that is not a letter, followed by "PNG", hence the offset of
    // 1.
    EXPECT_EQ(png->substr(1, 3), "PNG");
}

TEST_F(ExportJobs, PicturesThatCannotBeWrittenAreNotCounted) {
    report::ReportInputs in = inputs();
    const fs::path folder = dir / "Bilder";
    // This call creates the target folder as well. The picture of "EG" then fails, the job carries
    // on with "OG", and the text has to use the singular for one picture.
    fs::create_directories(folder / "Schulhaus Au - EG.png");  // a folder where the first picture should go
    EXPECT_EQ(report::picture_job(in, folder), "1 Grundriss-Bild gespeichert in " + folder.string());
    EXPECT_TRUE(fs::is_regular_file(folder / "Schulhaus Au - OG.png"));
}

TEST_F(ExportJobs, WithoutTheLibraryNoPictureIsWritten) {
    const auto env = no_library();
    const std::string text = report::picture_job(inputs(), dir.path());
    EXPECT_EQ(text.rfind("PDF-Bibliothek (libpdfium.so) nicht gefunden: ", 0), 0u) << text;
}

}  // namespace
