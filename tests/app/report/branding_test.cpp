/*
 * Tests how report templates are kept in one JSON file and how their pictures, texts and shared
 * forms are handled. The fixture points APPDATA at a temporary folder, so what `Templates::save`
 * and the image imports write lands there; tests compare the stored bytes, or plant files first
 * and check what loading makes of them. A template refers to its pictures by bare file name: an
 * import stores a PNG and returns the name, and `read_image` turns the name back into bytes. The
 * report head and the shared form carry the picture's content instead of that name.
 */
#include "app/report/branding.h"

#include <gtest/gtest.h>

#include <regex>

#include "basis/image.h"
#include "platform/files.h"
#include "shared/base64.h"
#include "support/images.h"
#include "support/support.h"

namespace branding = veriroz_razad::branding;
namespace fs = std::filesystem;
using branding::ReportHead;
using branding::Template;
using branding::Templates;
using razad_shared::model::SharedTemplate;
using razad_test::ScopedEnv;
using razad_test::TempDir;

namespace {

// `dir` has to stay declared before `appdata`: members are initialised in order of declaration,
// and `appdata` takes its value from `dir.path()`.
class Branding : public ::testing::Test {
protected:
    // The fixture doesn't create this folder. Some tests check that it is still absent, others put
    // a plain file in its place.
    fs::path folder() const { return dir.path() / "VeRiroz Razad" / "Vorlagen"; }
    fs::path file() const { return folder() / "vorlagen.json"; }
    // A missing file reads as "<missing>", so a comparison fails with a readable text instead of
    // dereferencing an empty optional.
    std::string stored() const { return razad_platform::read_bytes(file()).value_or("<missing>"); }
    // Tests call this before the folder exists, so it relies on `write_text` making the missing
    // parent folders.
    void put(const std::string& name, const std::string& bytes) const { razad_test::write_text(folder() / name, bytes); }

    TempDir dir;
    ScopedEnv appdata{"APPDATA", dir.path().string()};
};

// No configuration folder at all: none of the variables the folder is found by.
struct NoConfig {
    // All three go together: clearing APPDATA alone would still leave HOME, which is normally set
    // on Unix machines.
    ScopedEnv a{"APPDATA", std::nullopt}, x{"XDG_CONFIG_HOME", std::nullopt}, h{"HOME", std::nullopt};
};

// Sets each stored field to something other than its default, so a field forgotten in saving,
// loading or sharing shows up as a difference. The texts mix umlauts, quotes, a line break, a tab,
// a backslash and a control character to exercise the JSON escaping.
Template full(std::string name) {
    Template t = Template::make(std::move(name));
    t.company = "Müller & Söhne \"AG\"";
    t.contact = "Bahnhofstrasse 1\n8001 Zürich\ttel\\fax";
    t.accent = {200, 0, 255};
    t.logo = "logo-0a1b2c3d.png";
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be the single character 0x1B, not 0x01 and then "b".
    t.footer = "www.example.ch/a\x01" "b";
    t.signature = true;
    t.signer = "Erika Muster";
    t.place = "Zürich";
    t.signature_image = "unterschrift-99aa88bb.png";
    return t;
}

// On a decoding failure this records the error and returns an empty image, so the calling test
// goes on and fails at its own comparison.
razad_basis::image::RgbaImage picture_of(const std::string& png) {
    auto decoded = razad_basis::image::decode(png);
    EXPECT_TRUE(decoded.ok());
    return decoded ? *decoded : razad_basis::image::RgbaImage{};
}

}  // namespace

TEST_F(Branding, TheDefaultTemplateIsWrittenExactly) {
    Templates t{{Template::make("Standard")}, "Standard"};
    ASSERT_TRUE(t.save().ok());
    // Compared byte for byte: key order, two-space indent, null for absent pictures and the
    // missing line break at the end are all part of the format. Reordering the fields in the
    // writer breaks this test.
    EXPECT_EQ(stored(),
              "{\n"
              "  \"list\": [\n"
              "    {\n"
              "      \"name\": \"Standard\",\n"
              "      \"company\": \"\",\n"
              "      \"contact\": \"\",\n"
              "      \"accent\": [\n"
              "        15,\n"
              "        23,\n"
              "        42\n"
              "      ],\n"
              "      \"logo\": null,\n"
              "      \"footer\": \"\",\n"
              "      \"signature\": false,\n"
              "      \"signer\": \"\",\n"
              "      \"place\": \"\",\n"
              "      \"signature_image\": null\n"
              "    }\n"
              "  ],\n"
              "  \"active\": \"Standard\"\n"
              "}");
    EXPECT_EQ(Templates::load(), t);
}

TEST_F(Branding, EveryFieldSurvivesSavingAndLoading) {
    // Two templates share the name "Büro": names need not be unique, and saving neither merges nor
    // renames them.
    Templates t{{full("Büro"), Template::make("Büro"), full("Zweite")}, std::nullopt};
    ASSERT_TRUE(t.save().ok());
    const std::string first = stored();
    // Texts stay as UTF-8; only what JSON requires is escaped; an absent active name is null.
    EXPECT_NE(first.find("\"company\": \"Müller & Söhne \\\"AG\\\"\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"contact\": \"Bahnhofstrasse 1\\n8001 Zürich\\ttel\\\\fax\""), std::string::npos);
    EXPECT_NE(first.find("\"footer\": \"www.example.ch/a\\u0001b\""), std::string::npos);
    EXPECT_TRUE(first.ends_with("\"active\": null\n}"));
    Templates back = Templates::load();
    EXPECT_EQ(back, t);
    // Saving what was loaded has to give the same bytes again, so repeated load and save cycles
    // don't alter the file.
    ASSERT_TRUE(back.save().ok());
    EXPECT_EQ(stored(), first);
}

// Reading is all or nothing. With {"name":"A"} followed by an entry without a name, the result
// isn't "A" alone but the same single "Standard" template that a missing file gives.
TEST_F(Branding, TheReaderAcceptsWhatTheFormAllowsAndRejectsTheWholeFileOtherwise) {
    const std::string good_template = R"({"name":"A","company":"C"})";
    Template a = Template::make("A");
    a.company = "C";
    struct Case {
        std::string what;
        std::string file;
        std::optional<Templates> read;  // none: the file is refused
    };
    // In the array form the values are taken by position, so ["A","C"] is name "A" and company
    // "C", and the fields after them keep their defaults. An empty list is filled with "Standard"
    // while the active name "Weg" stays, although no template has it; `active_index` then falls
    // back to 0.
    const std::vector<Case> cases = {
        {"plain", R"({"list":[)" + good_template + R"(],"active":"A"})", Templates{{a}, "A"}},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"list\":[" + good_template + "]}", Templates{{a}, {}}},
        {"keys in another order", R"({"active":"A","list":[{"company":"C","name":"A"}]})", Templates{{a}, "A"}},
        {"unknown keys of any value", R"({"x":1,"list":[{"name":"A","company":"C","y":[{"z":null}]}],"w":{}})",
         Templates{{a}, {}}},
        {"only the name", R"({"list":[{"name":"A"}]})", Templates{{Template::make("A")}, {}}},
        {"nulls for optionals", R"({"list":[{"name":"A","logo":null,"signature_image":null}],"active":null})",
         Templates{{Template::make("A")}, {}}},
        {"a template as an array of its values", R"({"list":[["A","C"]]})", Templates{{a}, {}}},
        {"white space after the value", "{\"list\":[" + good_template + "]} \n\t", Templates{{a}, {}}},
        {"empty list keeps the active name", R"({"list":[],"active":"Weg"})",
         Templates{{Template::make("Standard")}, "Weg"}},
        {"no keys at all", "{}", Templates{{Template::make("Standard")}, {}}},
        {"a template without name", R"({"list":[{"name":"A"},{"company":"C"}],"active":"A"})", std::nullopt},
        {"a known key twice", R"({"list":[{"name":"A","company":"C","company":"D"}]})", std::nullopt},
        {"the list twice", R"({"list":[],"list":[{"name":"A"}]})", std::nullopt},
        {"a text holding null", R"({"list":[{"name":"A","company":null}]})", std::nullopt},
        {"a text holding a number", R"({"list":[{"name":"A","footer":5}]})", std::nullopt},
        {"signature not a boolean", R"({"list":[{"name":"A","signature":1}]})", std::nullopt},
        {"accent of two numbers", R"({"list":[{"name":"A","accent":[1,2]}]})", std::nullopt},
        {"accent of four numbers", R"({"list":[{"name":"A","accent":[1,2,3,4]}]})", std::nullopt},
        {"accent above 255", R"({"list":[{"name":"A","accent":[1,256,3]}]})", std::nullopt},
        {"accent below 0", R"({"list":[{"name":"A","accent":[1,-1,3]}]})", std::nullopt},
        {"accent with a fraction", R"({"list":[{"name":"A","accent":[1,2.5,3]}]})", std::nullopt},
        {"list not an array", R"({"list":{"name":"A"}})", std::nullopt},
        {"list of texts", R"({"list":["A"]})", std::nullopt},
        {"active a number", R"({"list":[{"name":"A"}],"active":3})", std::nullopt},
        {"something after the value", "{\"list\":[" + good_template + "]} x", std::nullopt},
        {"not JSON", "{\"list\":[", std::nullopt},
        {"not UTF-8", "{\"list\":[{\"name\":\"A\xFF\"}]}", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case overwrites the file of the one before, so the order of the cases doesn't
        // matter.
        put("vorlagen.json", c.file);
        // A refused file raises no error towards the caller; it is only recognisable by this
        // default result.
        Templates expected = c.read.value_or(Templates{{Template::make("Standard")}, {}});
        EXPECT_EQ(Templates::load(), expected) << c.what;
        // The file itself stays as it was.
        EXPECT_EQ(stored(), c.file) << c.what;
    }
}

// The reader tolerates unknown keys but `Templates` has no place for them, so they are lost with
// the next save.
TEST_F(Branding, SavingDropsUnknownKeys) {
    put("vorlagen.json", R"({"x":1,"list":[{"name":"A","y":2}],"active":"A"})");
    ASSERT_TRUE(Templates::load().save().ok());
    EXPECT_EQ(stored().find("\"x\""), std::string::npos);
    EXPECT_EQ(stored().find("\"y\""), std::string::npos);
    EXPECT_EQ(Templates::load(), (Templates{{Template::make("A")}, "A"}));
}

TEST_F(Branding, WithoutAFileThereIsOneStandardTemplate) {
    EXPECT_EQ(Templates::load(), (Templates{{Template::make("Standard")}, {}}));
    EXPECT_FALSE(fs::exists(folder()));  // loading creates nothing
}

// Uses no fixture, since `Branding` would set APPDATA and so provide a folder. Loading still works
// without one; saving and importing fail with the same message.
TEST(BrandingWithoutFolder, NothingIsStoredAndOneStandardTemplateIsLoaded) {
    NoConfig none;
    EXPECT_FALSE(branding::dir());
    EXPECT_EQ(Templates::load(), (Templates{{Template::make("Standard")}, {}}));
    auto saved = Templates{{Template::make("A")}, {}}.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Kein Ordner für Einstellungen gefunden.");
    // The picture is a valid PNG, so the error can only come from the missing folder and not from
    // decoding.
    auto imported = branding::import_image_bytes(razad_test::png_file(razad_test::gradient(4, 4)), "logo");
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error(), "Kein Ordner für Einstellungen gefunden.");
    EXPECT_FALSE(branding::read_image("logo-00000000.png"));
}

TEST_F(Branding, AFailedSaveIsReported) {
    // A folder where the file has to land: the replacement fails.
    fs::create_directories(file() / "inside");
    auto saved = Templates{{Template::make("Neu")}, "Neu"}.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().starts_with("Vorlagen nicht speicherbar: ")) << saved.error();
    EXPECT_TRUE(fs::is_directory(file() / "inside"));
    // A file in the place of the templates folder: the folder cannot be made.
    fs::remove_all(folder());
    razad_test::write_text(folder(), "kein Ordner");
    auto no_folder = Templates{{Template::make("Neu")}, "Neu"}.save();
    ASSERT_FALSE(no_folder.ok());
    EXPECT_TRUE(no_folder.error().starts_with("Vorlagen nicht speicherbar: ")) << no_folder.error();
}

// The result is the lowest number from 2 up whose exact name is not taken, so gaps are filled:
// with 2 and 4 in use it is 3. "vorlage 2" and "Vorlage 2 " with a trailing space count as
// different names and don't block "Vorlage 2". An empty list gives 2 as well.
TEST(BrandingNames, AFreeNameCountsFromTwo) {
    struct Case {
        std::vector<std::string> names;
        std::string free;
    };
    const std::vector<Case> cases = {
        {{}, "Vorlage 2"},
        {{"Standard"}, "Vorlage 2"},
        {{"Standard", "Vorlage 2", "Vorlage 4"}, "Vorlage 3"},
        {{"vorlage 2"}, "Vorlage 2"},
        {{"Vorlage 2 "}, "Vorlage 2"},
        {{"Vorlage 1", "Vorlage 2", "Vorlage 3"}, "Vorlage 4"},
    };
    for (const Case& c : cases) {
        Templates t;
        for (const auto& n : c.names) t.list.push_back(Template::make(n));
        EXPECT_EQ(t.free_name(), c.free) << testing::PrintToString(c.names);
    }
}

// Of the two "B" at 1 and 3 the first wins. An absent or unmatched name gives 0, so the index
// alone doesn't tell a match on the first template from the fallback. "C" doesn't find "C "
// because nothing is trimmed.
TEST(BrandingNames, TheActiveTemplateIsTheFirstOfItsExactName) {
    struct Case {
        std::optional<std::string> active;
        std::size_t index;
    };
    const std::vector<std::string> names = {"A", "B", "b", "B", "C "};
    const std::vector<Case> cases = {
        {std::nullopt, 0}, {"A", 0}, {"B", 1}, {"b", 2}, {"C", 0}, {"C ", 4}, {"", 0}, {"Z", 0},
    };
    for (const Case& c : cases) {
        Templates t;
        for (const auto& n : names) t.list.push_back(Template::make(n));
        t.active = c.active;
        EXPECT_EQ(t.active_index(), c.index) << c.active.value_or("<none>");
    }
}

TEST_F(Branding, OnlyBareNamesInTheFolderAreRead) {
    put("logo-1.png", "eins");
    // This file exists in the folder, so its refusal below comes from the two dots in the name and
    // not from a missing file.
    put("a..b", "punkte");
    // Lies one level above the templates folder, exactly where "../geheim.txt" would lead; without
    // the name check that case would return its content.
    razad_test::write_text(dir.path() / "VeRiroz Razad" / "geheim.txt", "geheim");
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> bytes;
    };
    // An absolute name matters because joining it to a path with `/` replaces the folder on the
    // left. The last name is built with an explicit length of 12 (10 characters, the null
    // character and "x"); without it the string would end at the null and equal the valid
    // "logo-1.png".
    const std::vector<Case> cases = {
        {"logo-1.png", "eins"},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../geheim.txt", std::nullopt},
        {"..\\geheim.txt", std::nullopt},
        {"a..b", std::nullopt},
        {"sub/logo-1.png", std::nullopt},
        {"/etc/hostname", std::nullopt},
        {"fehlt.png", std::nullopt},
        {std::string("logo-1.png\0x", 12), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(branding::read_image(c.name), c.bytes) << c.name.value_or("<none>");
}

// `import_image` fits the picture into 1000 by 1000 pixels, keeps its proportions and never
// enlarges it in these cases. 4000x2000 is scaled by 1/4 to 1000x500; 1001x10 gives a height of
// 9.99, stored as 10; 10x3000 gives a width of 3.33, stored as 3.
TEST_F(Branding, ImportedPicturesAreShrunkToTheBoxAndStoredAsPng) {
    struct Case {
        std::uint32_t w, h;
        std::uint32_t stored_w, stored_h;
        std::string format;
    };
    const std::vector<Case> cases = {
        {4000, 2000, 1000, 500, "png"}, {1001, 10, 1000, 10, "png"},  {800, 600, 800, 600, "jpg"},
        {10, 3000, 3, 1000, "webp"},     {1000, 1000, 1000, 1000, "png"},
    };
    // The name is the given prefix, eight lowercase hex digits and ".png", whatever format the
    // source had.
    const std::regex name_form("logo-[0-9a-f]{8}\\.png");
    for (const Case& c : cases) {
        auto source = razad_test::gradient(c.w, c.h);
        std::string bytes = c.format == "png"   ? razad_test::png_file(source)
                            : c.format == "jpg" ? razad_test::jpeg_file(source)
                                                : razad_test::webp_file(source, true);
        fs::path path = dir.path() / ("bild." + c.format);
        razad_test::write_text(path, bytes);
        auto name = branding::import_image(path, "logo");
        ASSERT_TRUE(name.ok()) << name.error();
        EXPECT_TRUE(std::regex_match(*name, name_form)) << *name;
        auto file = branding::read_image(*name);
        ASSERT_TRUE(file);
        EXPECT_EQ(razad_basis::image::detect(*file), razad_basis::image::Format::Png);
        auto stored = picture_of(*file);
        EXPECT_EQ(stored.width, c.stored_w) << c.w << "x" << c.h;
        EXPECT_EQ(stored.height, c.stored_h) << c.w << "x" << c.h;
    }
    // Taken in as bytes, the picture keeps its size.
    auto big = razad_test::png_file(razad_test::gradient(4000, 2000));
    auto name = branding::import_image_bytes(big, "unterschrift");
    ASSERT_TRUE(name.ok()) << name.error();
    EXPECT_TRUE(std::regex_match(*name, std::regex("unterschrift-[0-9a-f]{8}\\.png"))) << *name;
    // PNG is lossless, so the whole picture can be compared pixel by pixel and not only by its
    // size.
    EXPECT_EQ(picture_of(*branding::read_image(*name)), razad_test::gradient(4000, 2000));
}

TEST_F(Branding, PicturesThatCannotBeReadAreReported) {
    razad_test::write_text(dir.path() / "kaputt.png", "kein Bild");
    // A file of a terabyte (sparse) is refused without being read whole.
    razad_test::write_text(dir.path() / "riesig.png", razad_test::png_file(razad_test::gradient(2, 2)));
    // The file still starts with a complete PNG, so its beginning alone gives no reason to refuse
    // it.
    fs::resize_file(dir.path() / "riesig.png", std::uintmax_t{1} << 40);
    fs::create_directories(dir.path() / "ordner.png");
    // Four different causes, no picture, no file, too large and a folder, are reported under the
    // same prefix.
    for (const fs::path& path : {dir.path() / "kaputt.png", dir.path() / "fehlt.png", dir.path() / "riesig.png",
                                 dir.path() / "ordner.png"}) {
        auto r = branding::import_image(path, "logo");
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().starts_with("Bild nicht lesbar: ")) << r.error();
    }
    auto bytes = branding::import_image_bytes("kein Bild", "logo");
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(bytes.error().starts_with("Bild nicht lesbar: ")) << bytes.error();
    // The failed imports made no folder, so a picture has to prove readable before anything is
    // created. The next step depends on this too, as it puts a file at that very path.
    EXPECT_FALSE(fs::exists(folder()));
    // The folder's place taken by a file.
    razad_test::write_text(folder(), "kein Ordner");
    // This picture is readable, so the import gets as far as storing and reports the other
    // message.
    auto blocked = branding::import_image_bytes(razad_test::png_file(razad_test::gradient(3, 3)), "logo");
    ASSERT_FALSE(blocked.ok());
    EXPECT_TRUE(blocked.error().starts_with("Bild nicht speicherbar: ")) << blocked.error();
}

// The limit counts characters, not bytes: "äöü äöü" fits into 7 although it takes 13 bytes in
// UTF-8. Runs of white space, including the no-break space and the em space, shrink to one space,
// and a word longer than the limit stays whole on its own line. Empty lines inside the text are
// kept, a final line break adds none, and blank text gives one empty line where empty text gives
// no lines.
TEST(BrandingText, WrapBreaksBetweenWordsAtTheLimit) {
    struct Case {
        std::string text;
        std::size_t max;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"abc def", 7, {"abc def"}},
        {"abc def", 6, {"abc", "def"}},
        {"eins\n\nzwei", 80, {"eins", "", "zwei"}},
        {"", 10, {}},
        {"eins\n", 10, {"eins"}},
        {"eins\r\nzwei\r\n", 10, {"eins", "zwei"}},
        {"  a   b  ", 10, {"a b"}},
        {"überlänge x", 3, {"überlänge", "x"}},
        {"äöü äöü", 7, {"äöü äöü"}},
        {"a\u00a0b\u2003c", 3, {"a b", "c"}},
        {"   ", 5, {""}},
        {"ab cd ef gh", 5, {"ab cd", "ef gh"}},
    };
    for (const Case& c : cases) EXPECT_EQ(branding::wrap(c.text, c.max), c.lines) << c.text << " / " << c.max;
}

TEST_F(Branding, TheReportHeadTakesTheTemplateTrimmedAndItsPictures) {
    // The content is no picture, which shows that the head takes over the file's bytes without
    // decoding them.
    put("logo-aaaaaaaa.png", "LOGO");
    Template t = full("Kopf");
    t.company = "  Firma AG \n";
    t.contact = "\n  Zeile 1\n  Zeile 2  \n";
    t.footer = "\tFuss ";
    t.place = " Bern ";
    t.logo = "logo-aaaaaaaa.png";
    t.signature_image = "unterschrift-fehlt.png";
    struct Case {
        std::string signer, fallback, expected;
    };
    // The fallback is used when the template's signer is blank after trimming, not only when it is
    // empty. Trimming covers Unicode spaces such as U+2003 and U+3000. With both names blank the
    // signer stays empty.
    const std::vector<Case> cases = {
        {"   ", "  Prüfer P. ", "Prüfer P."},
        {"  Erika  ", "Prüfer", "Erika"},
        {"", "\u2003Prüfer\u3000", "Prüfer"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        t.signer = c.signer;
        ReportHead head = ReportHead::from_template(t, c.fallback, " A-17 ", "\n Alles gut. \n");
        EXPECT_EQ(head.signer, c.expected);
        EXPECT_EQ(head.company, "Firma AG");
        // The contact is trimmed as one text, so the indent of its second line survives here;
        // `contact_lines` is what trims each line.
        EXPECT_EQ(head.contact, "Zeile 1\n  Zeile 2");
        EXPECT_EQ(head.footer, "Fuss");
        EXPECT_EQ(head.place, "Bern");
        EXPECT_EQ(head.order_number, "A-17");
        EXPECT_EQ(head.remark, "Alles gut.");
        EXPECT_EQ(head.logo, "LOGO");
        // A picture name without a file becomes an absent picture, and the signature itself stays
        // switched on.
        EXPECT_EQ(head.signature_image, std::nullopt);
        EXPECT_TRUE(head.signature);
        EXPECT_FALSE(head.skip_tables);
        EXPECT_EQ(head.accent, t.accent);
    }
}

// Unlike `wrap`, which keeps empty lines, this drops them. A line break may be "\r\n", and the
// carriage return goes with the trimming.
TEST(BrandingText, ContactLinesAreTheNonBlankLinesTrimmed) {
    struct Case {
        std::string contact;
        std::vector<std::string_view> lines;
    };
    const std::vector<Case> cases = {
        {"  Strasse 1 \r\n\r\n  \r\n8000 Zürich\r\n", {"Strasse 1", "8000 Zürich"}},
        {"", {}},
        {"eine", {"eine"}},
        {"\n\n", {}},
    };
    // The expected lines are string views, so `head` has to stay alive until the comparison is
    // done.
    for (const Case& c : cases) {
        ReportHead head;
        head.contact = c.contact;
        EXPECT_EQ(head.contact_lines(), c.lines) << c.contact;
    }
}

// Only the exact prefix "Firma: ", with capital letter, colon and space, is removed, and only from
// the front, as often as it repeats. `from_shared` puts one prefix in front, so sharing a template
// that was itself taken over gives back the plain name instead of piling up prefixes. A name made
// of the prefix alone becomes empty.
TEST(BrandingShared, TheSharedNameLosesEveryLeadingCompanyPrefix) {
    struct Case {
        std::string local, shared;
    };
    const std::vector<Case> cases = {
        {"Muster", "Muster"},
        {"Firma: Muster", "Muster"},
        {"Firma: Firma: Muster", "Muster"},
        {"Meine Firma: Muster", "Meine Firma: Muster"},
        {"Firma:Muster", "Firma:Muster"},
        {"firma: Muster", "firma: Muster"},
        {"Firma: ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(branding::shared_name(c.local), c.shared);
        EXPECT_EQ(Template::make(c.local).to_shared().name, c.shared);
    }
}

TEST_F(Branding, SharingCarriesTheLogoAsBase64AndNeitherSignerNorSignatureImage) {
    const std::string png = razad_test::png_file(razad_test::gradient(5, 4));
    put("logo-12345678.png", png);
    Template t = full("Firma: Firma: Muster");
    t.logo = "logo-12345678.png";
    SharedTemplate s = t.to_shared();
    // `SharedTemplate` is compared as a whole; the signature switch and the place are carried over
    // even though the signer stays behind.
    EXPECT_EQ(s, (SharedTemplate{"Muster", t.company, t.contact, t.accent, razad_shared::base64::encode(png), t.footer,
                                 true, t.place}));
    // A logo whose file is missing doesn't stop the sharing; the shared form just has none.
    t.logo = "logo-fehlt.png";
    EXPECT_EQ(t.to_shared().logo, std::nullopt);
    t.logo = std::nullopt;
    EXPECT_EQ(t.to_shared().logo, std::nullopt);
}

TEST_F(Branding, TakingOverASharedTemplateStoresItsLogo) {
    const auto picture = razad_test::gradient(6, 3);
    SharedTemplate s{"Muster", "Firma", "Kontakt", {1, 2, 3}, razad_shared::base64::encode(razad_test::png_file(picture)),
                     "Fuss", true, "Ort"};
    Template t = Template::from_shared(s);
    ASSERT_TRUE(t.logo);
    EXPECT_TRUE(std::regex_match(*t.logo, std::regex("logo-[0-9a-f]{8}\\.png"))) << *t.logo;
    EXPECT_EQ(picture_of(*branding::read_image(t.logo)), picture);
    // The name gets the prefix that `to_shared` strips. Signer and signature image are left at the
    // defaults of `make`, since the shared form doesn't contain them.
    Template expected = Template::make("Firma: Muster");
    expected.company = "Firma";
    expected.contact = "Kontakt";
    expected.accent = {1, 2, 3};
    // The generated file name isn't known in advance, so it is copied from the result; its form
    // and the picture behind it were checked above.
    expected.logo = t.logo;
    expected.footer = "Fuss";
    expected.signature = true;
    expected.place = "Ort";
    EXPECT_EQ(t, expected);
    // No logo, a logo that is no Base64 and one that is no picture: the template has none.
    for (std::optional<std::string> logo : {std::optional<std::string>{}, std::optional<std::string>{"###"},
                                            std::optional<std::string>{"QUJD"}, std::optional<std::string>{"QUJ"}}) {
        // `s` keeps its other fields, so only the logo differs between the rounds. An unusable one
        // is dropped without an error, as `from_shared` returns a plain template.
        s.logo = logo;
        EXPECT_EQ(Template::from_shared(s).logo, std::nullopt) << logo.value_or("<none>");
    }
}
