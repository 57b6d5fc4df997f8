// The project data form: its checks as a table, changed and discarded copies, the working copy per
// project, the logo made from real picture files, and Base64.
#include <gtest/gtest.h>

#include <random>

#include "app/projects/data_editor.h"
#include "basis/image.h"
#include "forms_fixture.h"
#include "shared/base64.h"
#include "support/images.h"

namespace image = razad_basis::image;
namespace base64 = razad_shared::base64;
using namespace veriroz_razad::app;

namespace {

// --- Base64 ---

TEST(Base64, StandardVectorsAndEveryByteRoundTrip) {
    // The first seven vectors pass through all three paddings. The last one reaches the two
    // special characters: its 24 bits split into 62, 63, 62, 63, which are + and / in turn.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64::encode(bytes), text);
        EXPECT_EQ(base64::decode(text), bytes) << text;
        // decoded_size has to agree with decode on every text, since a size that differed from the
        // real bytes would mislead whoever asks for it alone.
        EXPECT_EQ(base64::decoded_size(text), bytes.size()) << text;
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // The lengths 256, 255, 254 and 253 leave the remainders 1, 0, 2 and 1 when divided by three,
    // so each kind of padding occurs with long data. The uncut text also begins with a zero byte,
    // which must not end the string.
    for (std::size_t cut = 0; cut < 4; ++cut) {
        const std::string part = all.substr(cut);
        EXPECT_EQ(base64::decode(base64::encode(part)), part) << "length " << part.size();
    }
}

TEST(Base64, MalformedTextDecodesToNothing) {
    // Decoding is strict: missing or surplus padding, padding in the middle, spaces and foreign
    // characters are all refused. So are "Zh==" and "Zm9=", whose unused last bits are not zero;
    // accepting them would give one byte sequence several spellings.
    for (const char* text : {"Zg=", "Zg", "Zm9v!A==", "Zg==Zg==", "=Zg=", "Z===", "Zh==", "Zm9=", "Zm 9v", "===="}) {
        EXPECT_FALSE(base64::decode(text)) << text;
        EXPECT_FALSE(base64::decoded_size(text)) << text;
    }
}

// --- Checks of the form ---

model::Project stored() {
    model::Project p;
    p.id = "p1";
    p.name = "Schulhaus";
    p.threshold_dbm = -80;
    return p;
}

TEST(ProjectForm, ValidationTable) {
    const std::string a100(100, 'a');
    std::string umlauts100;
    for (int i = 0; i < 100; ++i) umlauts100 += "ä";  // 100 characters, 200 bytes
    // Validity and message are separate results. A blank name makes the form invalid without a
    // message, while a field that is too long also names itself. Lengths count characters: 100
    // umlauts pass with 200 bytes, and one more letter is refused.
    const struct {
        const char* what;
        std::function<void(model::ProjectInput&)> edit;
        bool valid;
        std::optional<std::string> message;
    } cases[] = {
        {"name empty", [](auto& in) { in.name = ""; }, false, std::nullopt},
        {"name of spaces", [](auto& in) { in.name = "   "; }, false, std::nullopt},
        {"name of white space", [](auto& in) { in.name = "\t \n"; }, false, std::nullopt},
        {"name with spaces around", [](auto& in) { in.name = "  Turnhalle "; }, true, std::nullopt},
        {"order number 100 characters", [&](auto& in) { in.order_number = a100; }, true, std::nullopt},
        {"order number 100 characters, 200 bytes", [&](auto& in) { in.order_number = umlauts100; }, true, std::nullopt},
        {"order number 101", [&](auto& in) { in.order_number = umlauts100 + "x"; }, false,
         "Auftragsnummer: höchstens 100 Zeichen"},
        {"building 200", [&](auto& in) { in.building = a100 + a100; }, true, std::nullopt},
        {"building 201", [&](auto& in) { in.building = a100 + a100 + "b"; }, false, "Gebäude: höchstens 200 Zeichen"},
        {"both too long: the order number first",
         [&](auto& in) {
             // Both fields exceed their limits, but there is room for one message, so the order of
             // the checks decides which one the user reads first.
             in.order_number = a100 + "x";
             in.building = a100 + a100 + "b";
         },
         false, "Auftragsnummer: höchstens 100 Zeichen"},
        {"logo of 400000 characters", [](auto& in) { in.logo = std::string(400000, 'A'); }, true, std::nullopt},
        {"logo too big", [](auto& in) { in.logo = std::string(400001, 'A'); }, false, "Logo zu gross oder ungültig"},
        {"logo not Base64", [](auto& in) { in.logo = "iVBOR*w0"; }, false, "Logo zu gross oder ungültig"},
        {"blank name and a message", [&](auto& in) {
             // The blank name alone would stay silent; it must not hide the message about the
             // building.
             in.name = " ";
             in.building = a100 + a100 + "b";
         }, false, "Gebäude: höchstens 200 Zeichen"},
    };
    const model::Project p = stored();
    for (const auto& c : cases) {
        // Each case edits a fresh input, so no change leaks into the next one.
        model::ProjectInput in = p.to_input();
        c.edit(in);
        const FormCheck check = check_form(p, in);
        // An invalid input still counts as changed, so the two results must not be derived from
        // each other.
        EXPECT_TRUE(check.changed) << c.what;
        EXPECT_EQ(check.valid, c.valid) << c.what;
        EXPECT_EQ(check.message, c.message) << c.what;
    }
}

TEST(ProjectForm, ChangedComparesAllNineFields) {
    model::Project p = stored();
    p.logo = base64::encode("logo");
    EXPECT_FALSE(check_form(p, p.to_input()).changed);
    model::ProjectInput in = p.to_input();
    // An absent logo differs from any stored one, and the form stays valid without it.
    in.logo.reset();
    EXPECT_TRUE(check_form(p, in).changed) << "removing the logo is a change";
    EXPECT_TRUE(check_form(p, in).valid);
    in = p.to_input();
    in.threshold_dbm = -70;
    EXPECT_TRUE(check_form(p, in).changed);
    // Now the project and the input made from it both lack a logo, and comparing two empty
    // optionals must not report a change.
    p.logo.reset();
    in = p.to_input();
    EXPECT_FALSE(check_form(p, in).changed) << "two absent logos are equal";
    in.description = "Neu";
    EXPECT_TRUE(check_form(p, in).changed);
}

TEST(ProjectForm, LogoSizeInWholeKilobytes) {
    // The size is that of the decoded picture, rounded down: 1023 bytes give 0 KB and 3071 give 2
    // KB. Counting the text instead would give 4 KB for the last one, since 3071 bytes become 4096
    // characters.
    EXPECT_EQ(logo_size_text(base64::encode(std::string(1023, 'x'))), "0 KB");
    EXPECT_EQ(logo_size_text(base64::encode(std::string(2048, 'x'))), "2 KB");
    EXPECT_EQ(logo_size_text(base64::encode(std::string(3071, 'x'))), "2 KB");
    // Text that cannot be decoded counts as 0 KB, so the form always has something to show.
    EXPECT_EQ(logo_size_text("kein Base64"), "0 KB");
}

// --- The logo from picture files ---

class Logo : public ::testing::Test {
protected:
    // Name and contents are independent, so a test can put PNG bytes under a JPEG name or store
    // plain text as a picture.
    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        razad_test::write_text(path, bytes);
        return path;
    }
    // The picture a logo text holds; it must be a PNG file.
    static image::RgbaImage picture(const std::string& logo) {
        auto bytes = base64::decode(logo);
        EXPECT_TRUE(bytes);
        EXPECT_EQ(image::detect(*bytes), image::Format::Png);
        auto decoded = image::decode(*bytes);
        EXPECT_TRUE(decoded) << decoded.error();
        // GoogleTest's ASSERT macros need a function returning void. A failed decoding therefore
        // hands back an empty picture, whose size then fails the caller's comparisons as well.
        return decoded ? *decoded : image::RgbaImage{};
    }
    razad_test::TempDir dir;
};

TEST_F(Logo, ReducedToFit400PixelsAndStoredAsPng) {
    // The longer side is brought down to 400 and the other follows in proportion, rounded: 1000 ×
    // 1500 gives 1000 × 400 / 1500 = 266.7, so 267. The line of 401 × 1 keeps a height of 1.
    // Smaller pictures are not enlarged, and the ending may be in capitals.
    const struct {
        const char* name;
        std::uint32_t w, h, out_w, out_h;
        bool jpeg;
    } cases[] = {
        {"klein.png", 300, 300, 300, 300, false},
        {"gerade.png", 400, 400, 400, 400, false},
        {"linie.png", 401, 1, 400, 1, false},
        {"breit.PNG", 800, 200, 400, 100, false},
        {"hoch.jpg", 1000, 1500, 267, 400, true},
        {"foto.jpeg", 640, 480, 400, 300, true},
        {"winzig.jpg", 16, 9, 16, 9, true},
    };
    for (const auto& c : cases) {
        const image::RgbaImage source = razad_test::gradient(c.w, c.h);
        const auto path = file(c.name, c.jpeg ? razad_test::jpeg_file(source) : razad_test::png_file(source));
        auto logo = project_logo_base64(path);
        ASSERT_TRUE(logo) << c.name << ": " << logo.error();
        const image::RgbaImage out = picture(*logo);
        EXPECT_EQ(out.width, c.out_w) << c.name;
        EXPECT_EQ(out.height, c.out_h) << c.name;
        // JPEG loses detail when the source file is written, so only PNG sources can be compared
        // pixel by pixel, and only those that needed no scaling.
        if (!c.jpeg && c.w <= 400 && c.h <= 400) {
            EXPECT_EQ(out, source) << c.name << ": not scaled, not changed";
        }
    }
}

TEST_F(Logo, UnreadableFilesAndTooBigLogosAreRefused) {
    const std::string png = razad_test::png_file(razad_test::gradient(20, 20));
    // The ending decides which format is expected, and the contents must match it: a good PNG is
    // refused as .jpg, as .gif and without an ending. The first case is cut in half, so it still
    // begins like a PNG and fails later.
    const struct {
        const char* name;
        std::string bytes;
        std::string start;
    } cases[] = {
        {"kaputt.png", png.substr(0, png.size() / 2), "Bild nicht lesbar: "},
        {"text.png", "kein Bild", "Bild nicht lesbar: die Datei ist kein PNG-Bild"},
        {"vertauscht.jpg", png, "Bild nicht lesbar: die Datei ist kein JPEG-Bild"},
        {"bild.gif", png, "Bild nicht lesbar: unbekanntes Bildformat „.gif“"},
        {"ohne_endung", png, "Bild nicht lesbar: die Datei hat keine Endung"},
    };
    for (const auto& c : cases) {
        auto logo = project_logo_base64(file(c.name, c.bytes));
        ASSERT_FALSE(logo) << c.name;
        // rfind with position 0 tests only the beginning of the text. The rest of the message may
        // vary with the reason for the failure.
        EXPECT_EQ(logo.error().rfind(c.start, 0), 0u) << c.name << ": " << logo.error();
    }
    auto missing = project_logo_base64(dir / "fehlt.png");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("Bild nicht lesbar: ", 0), 0u) << missing.error();

    // Noise does not compress: 400 × 400 pixels make a PNG beyond the limit.
    image::RgbaImage noise = razad_test::gradient(400, 400);
    // The fixed seed gives the same noise in every run, so the size of the PNG does not vary by
    // chance.
    std::mt19937 random(7);
    for (auto& byte : noise.pixels) byte = static_cast<std::uint8_t>(random());
    auto big = project_logo_base64(file("rauschen.png", razad_test::png_file(noise)));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "Logo ist zu gross, bitte ein einfacheres Bild wählen");
}

TEST_F(Logo, AFailureKeepsThePreviousLogoAndTellsInTheStatus) {
    model::ProjectInput in;
    in.logo = "QUJD";
    std::string status = "Bereit";
    take_logo(file("kaputt.jpg", "\xFF\xD8\xFF kaputt"), in, status);
    EXPECT_EQ(in.logo, std::optional<std::string>("QUJD"));
    EXPECT_EQ(status.rfind("Bild nicht lesbar: ", 0), 0u) << status;
    // The status is set again to show that success leaves it alone; only a failure writes to it.
    status = "Bereit";
    take_logo(file("gut.png", razad_test::png_file(razad_test::gradient(10, 10))), in, status);
    EXPECT_EQ(status, "Bereit");
    ASSERT_TRUE(in.logo);
    EXPECT_EQ(picture(*in.logo).width, 10u);
}

// --- The form in the application ---

using DataForm = razad_test::FormsFixture;

TEST_F(DataForm, WorkingCopyBelongsToTheLastProjectDrawn) {
    auto& a = start();
    const model::Project p1 = project("p1"), p2 = project("p2");
    std::optional<std::pair<std::string, model::ProjectInput>> handover;

    // A form that cannot be edited must not create a working copy, or a later frame could mistake
    // it for the user's edits.
    draw([&] { a.project_data_ui(p1, false, handover); });
    EXPECT_FALSE(a.data_edit) << "not editable: only the notice";

    draw([&] { a.project_data_ui(p1, true, handover); });
    ASSERT_TRUE(a.data_edit);
    EXPECT_EQ(a.data_edit->first, "p1");
    EXPECT_EQ(a.data_edit->second, p1.to_input());
    // Writing into the working copy stands in for typing. The following frames must show whether
    // drawing overwrites it.
    a.data_edit->second.customer_name = "Gemeinde";

    draw([&] { a.project_data_ui(p1, false, handover); });
    EXPECT_EQ(a.data_edit->second.customer_name, "Gemeinde") << "the notice leaves the copy alone";
    draw([&] { a.project_data_ui(p1, true, handover); });
    EXPECT_EQ(a.data_edit->second.customer_name, "Gemeinde") << "kept from frame to frame";

    // There is a single working copy for all projects. Drawing p2 replaces the one of p1, so
    // coming back to p1 starts again from its stored data.
    draw([&] { a.project_data_ui(p2, true, handover); });
    EXPECT_EQ(a.data_edit->first, "p2");
    draw([&] { a.project_data_ui(p1, true, handover); });
    EXPECT_EQ(a.data_edit->second, p1.to_input()) << "the unsaved edits of p1 were replaced";
    EXPECT_FALSE(handover) << "nothing saved without a click";
}

TEST_F(DataForm, ButtonsRemoveTheLogoDiscardAndHandOver) {
    auto& a = start();
    model::Project p = project("p1");
    p.logo = base64::encode(razad_test::png_file(razad_test::gradient(8, 8)));
    std::optional<std::pair<std::string, model::ProjectInput>> handover;
    // Finding and clicking a button need frames of their own, so the form is passed along as a
    // function that can be drawn repeatedly.
    const auto form = [&] { a.project_data_ui(p, true, handover); };
    draw(form);
    EXPECT_FALSE(find(form, {"p1"}, "Verwerfen")) << "unchanged: nothing to discard";

    ASSERT_TRUE(click(form, {"p1", "project_data_grid"}, "Entfernen"));
    EXPECT_FALSE(a.data_edit->second.logo);
    ASSERT_TRUE(click(form, {"p1"}, "Verwerfen"));
    EXPECT_EQ(a.data_edit->second.logo, p.logo) << "the stored logo is back";

    a.data_edit->second.name = "   ";
    // The click succeeds because the button is found, even though it is disabled. Only the empty
    // handover shows that it had no effect.
    ASSERT_TRUE(click(form, {"p1"}, "Speichern"));
    EXPECT_FALSE(handover) << "a blank name: disabled";
    a.data_edit->second.name = "Turnhalle";
    ASSERT_TRUE(click(form, {"p1"}, "Speichern"));
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->first, "p1");
    model::ProjectInput expected = p.to_input();
    // The name is the only difference expected: discarding had already undone the removal of the
    // logo, and the handover carries the whole input, not just the changed field.
    expected.name = "Turnhalle";
    EXPECT_EQ(handover->second, expected);
}

TEST_F(DataForm, DrawsWithMessagesAndLogoInBothThemes) {
    auto& a = start();
    model::Project p = project("p1");
    p.logo = base64::encode(razad_test::png_file(razad_test::gradient(8, 8)));
    std::optional<std::pair<std::string, model::ProjectInput>> handover;
    for (auto mode : {razad_basis::theme::ThemeMode::Light, razad_basis::theme::ThemeMode::Dark}) {
        razad_basis::theme::set_mode(mode);
        // The first frame creates the working copy. Only then can the order number be made one
        // character too long, which the second frame has to report in red.
        draw([&] { a.project_data_ui(p, true, handover); });
        a.data_edit->second.order_number = std::string(101, '1');
        const ImU32 red = razad_basis::theme::visuals().dark_mode ? IM_COL32(251, 113, 133, 255)
                                                                  : IM_COL32(190, 18, 60, 255);
        EXPECT_TRUE(::drawn_in(draw([&] { a.project_data_ui(p, true, handover); }), red))
            << "the message in the theme's red";
        // Both turns draw the same project, so without this the dark turn would start with the
        // overlong number left by the light one.
        a.data_edit.reset();
    }
    // The theme is shared by the whole process, so it is set back for the tests that follow.
    razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Light);
}

}  // namespace
