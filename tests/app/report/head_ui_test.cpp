// The head editor of the report window as a user works with it: real frames, every button, list
// entry and field reached with the pointer where the frame drew it, and the templates file checked
// after each step.
#include "app/report/head_ui.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <regex>

#include "basis/theme.h"
#include "platform/files.h"
#include "shared/base64.h"
#include "support/headless.h"
#include "support/images.h"
#include "support/support.h"
#include "support/windows.h"

namespace branding = veriroz_razad::branding;
namespace fs = std::filesystem;
using branding::Template;
using branding::Templates;
using razad_shared::model::SharedTemplate;
using razad_test::ScopedEnv;
using razad_test::TempDir;

namespace {

using razad_test::IdPart;

// ImGui builds the ID of such a label from the ### on, so the visible title can be reworded
// without changing the ID.
constexpr const char* kSection = "Berichtskopf, Vorlage und Unterschrift###report_head";
// This scope and the next come first in the path to a field inside them. "Standard", for example,
// is looked up within this scope as the button for the colour.
constexpr const char* kFields = "##report_template_fields";
constexpr const char* kTexts = "##report_texts";

// A company template of a name (and company), everything else at its default.
SharedTemplate listed(std::string name, std::string company = {}) {
    SharedTemplate s;
    s.name = std::move(name);
    s.company = std::move(company);
    return s;
}

// The members hold the state that the editor works on, and step() passes them to report_head_ui
// anew for every frame. A test can therefore change templates, shared or may_share between two
// clicks and the next frame shows it. Anything the pointer does goes through locate(), which finds
// the item, and click(), which presses there.
class HeadEditor : public ::testing::Test {
protected:
    // type() selects a field's content with Ctrl+A, and ImGui knows the A key through this map.
    // Without the entry the typed text would be added to the old one. The ImGui context exists by
    // now, because the member gui is constructed before SetUp runs.
    void SetUp() override { ImGui::GetIO().KeyMap[ImGuiKey_A] = GLFW_KEY_A; }

    fs::path file() const { return dir.path() / "VeRiroz Razad" / "Vorlagen" / "vorlagen.json"; }
    // No file gives none, not the defaults that load() would supply, so a test can tell that
    // nothing was saved from the defaults having been saved.
    std::optional<Templates> saved() const {
        if (!fs::exists(file())) return std::nullopt;
        return Templates::load();
    }

    // Runs one frame with the given input. The file dialog is replaced by a function that counts
    // its calls and answers with chosen at once.
    ImDrawData* step(HeadlessInput in = {}) {
        return gui.frame(
            [&] {
                veriroz_razad::app::report_head_ui(dirty, templates, order, remark, status, shared, may_share, pending,
                                                   [&] {
                                                       ++dialogs;
                                                       return chosen;
                                                   });
            },
            in);
    }

    static ImGuiWindow* editor_window() { return ImGui::FindWindowByName("screen"); }
    static ImGuiWindow* popup_window() {
        // Active holds for a window drawn in the current frame, so a list that has closed is
        // passed over although ImGui keeps its window. With none open the result is null, and
        // press() then returns false.
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) return w;
        return nullptr;
    }
    // The centre of the item as the next frame draws it, checked by hovering it; none when it is
    // not drawn.
    std::optional<ImVec2> locate(ImGuiWindow* (*which)(), std::initializer_list<IdPart> path) {
        ImGuiWindow* w = which();
        if (!w) return std::nullopt;
        // The ID depends on the window and on each part of the path, in order. A wrong part does
        // not raise an error; the item just counts as not drawn.
        const ImGuiID id = razad_test::item_id(w, path);
        razad_test::measure_item(w, id);
        step();
        // The frame in between may have closed the popup, so the window is looked up again before
        // its measurement is read.
        w = which();
        std::optional<ImRect> rect = w ? razad_test::measured_item(w) : std::nullopt;
        if (!rect) return std::nullopt;
        HeadlessInput in;
        in.mouse = rect->GetCenter();
        step(in);
        step(in);
        // Being drawn is not enough: the item has to be the one under the pointer at its centre.
        // One covered by something else gives none, since a click there would not reach it.
        if (ImGui::GetHoveredID() != id) return std::nullopt;
        return in.mouse;
    }
    // Asks about the editor's own window, not about an open list. It moves the pointer and runs
    // frames but does not click.
    bool shown(std::initializer_list<IdPart> path) { return locate(editor_window, path).has_value(); }

    // Arriving, pressing and releasing each get a frame of their own, because ImGui compares the
    // button with the frame before and a normal button acts on release.
    void click(ImVec2 at) {
        HeadlessInput in;
        in.mouse = at;
        step(in);
        in.mouse_down = true;
        step(in);
        in.mouse_down = false;
        step(in);
    }
    // Clicks the item; false when it is not drawn. `dirty` is reset first, so that it tells what
    // the click did.
    bool press(ImGuiWindow* (*which)(), std::initializer_list<IdPart> path) {
        std::optional<ImVec2> at = locate(which, path);
        if (!at) return false;
        // Reset after locating and right before the click, so frames run to find the item do not
        // count. When the item is not found, dirty keeps its old value.
        dirty = false;
        click(*at);
        return true;
    }
    bool press(std::initializer_list<IdPart> path) { return press(editor_window, path); }
    // Opens the section, as the user does first.
    void open() {
        // locate() needs a window that already exists, so one frame is drawn before the section is
        // looked for.
        step();
        ASSERT_TRUE(press({kSection}));
    }
    // Opens a drop-down and chooses its entry at `index` showing `name`.
    bool choose(std::string_view combo, int index, std::string_view name) {
        // Opening the list and choosing from it are two presses, and each resets dirty; afterwards
        // it tells what the choice did, not the opening.
        if (!press({combo})) return false;
        // The list takes the keyboard focus while it appears.
        step();
        step();
        // The index is part of the entry's ID, which keeps two entries of the same name apart.
        return press(popup_window, {index, name});
    }
    // Types `text` into a field after selecting what it holds.
    bool type(std::initializer_list<IdPart> path, const char* text) {
        std::optional<ImVec2> at = locate(editor_window, path);
        if (!at) return false;
        // The click gives the field the keyboard focus, without which neither the shortcut nor the
        // text would reach it.
        click(*at);
        HeadlessInput in;
        in.mouse = *at;
        in.ctrl = true;
        in.keys = {GLFW_KEY_A};
        step(in);
        dirty = false;
        // ImGui queues the characters and the field takes them in the next frame, where they
        // replace the selection. The field is not left afterwards, so the tests see what happens
        // while typing, without Enter or a change of focus.
        ImGui::GetIO().AddInputCharactersUTF8(text);
        step(HeadlessInput{*at});
        return true;
    }

    static Template named(std::string name, std::string company = {}) {
        Template t = Template::make(std::move(name));
        t.company = std::move(company);
        return t;
    }

    // The order of these members matters, since they are initialised from top to bottom: APPDATA
    // has to point into the temporary folder before templates is loaded, or the tests would read
    // and write the templates of whoever runs them.
    TempDir dir;
    ScopedEnv appdata{"APPDATA", dir.path().string()};
    Headless gui{razad_basis::theme::ThemeMode::Light, {1280, 900}};

    bool dirty = false;
    // The folder is still empty at this point, so load() gives the default: a single template
    // named "Standard", which is active.
    Templates templates = Templates::load();
    std::string order, remark;
    std::optional<std::string> status;
    std::vector<SharedTemplate> shared;
    bool may_share = false;
    // The company list the editor wants sent to the server. It stays unset until a button asks for
    // a change, so an empty list is a request of its own.
    std::optional<std::vector<SharedTemplate>> pending;
    // The answer of the replaced file dialog; none means that the user cancelled.
    std::optional<fs::path> chosen;
    int dialogs = 0;
};

TEST_F(HeadEditor, TheSectionIsClosedUntilOpened) {
    step();
    EXPECT_FALSE(shown({"Neu"}));
    open();
    EXPECT_TRUE(shown({"Neu"}));
    EXPECT_TRUE(shown({"##report_template"}));
    EXPECT_TRUE(shown({kTexts, "##order"}));
    // Opening the section and looking at it must neither mark the preview nor write the file.
    EXPECT_FALSE(dirty);
    EXPECT_FALSE(saved());
}

TEST_F(HeadEditor, DeletingIsOfferedOnlyWithTwoTemplatesAndSelectsTheFirst) {
    open();
    EXPECT_FALSE(shown({"Löschen"}));
    // Set directly between two frames, with the second template active, so deleting has to move
    // the choice as well as shorten the list.
    templates = {{named("Standard"), named("Zweite", "Z AG")}, "Zweite"};
    ASSERT_TRUE(press({"Löschen"}));
    EXPECT_EQ(templates, (Templates{{named("Standard")}, "Standard"}));
    EXPECT_EQ(saved(), templates);
    EXPECT_TRUE(dirty);
    EXPECT_FALSE(shown({"Löschen"}));
}

TEST_F(HeadEditor, NewCopiesTheSelectedTemplateUnderAFreeNameAndSavesIt) {
    Template standard = named("Standard", "Firma AG");
    standard.logo = "logo-0a0b0c0d.png";
    // "Vorlage 2" is taken, so the copy has to become "Vorlage 3". It goes to the end of the list,
    // is active at once, and names the same logo file as its source.
    templates = {{standard, named("Vorlage 2")}, "Standard"};
    open();
    ASSERT_TRUE(press({"Neu"}));
    Template copy = standard;
    copy.name = "Vorlage 3";
    EXPECT_EQ(templates, (Templates{{standard, named("Vorlage 2"), copy}, "Vorlage 3"}));
    EXPECT_EQ(saved(), templates);
    EXPECT_TRUE(dirty);
}

TEST_F(HeadEditor, ChoosingATemplateMakesItActiveAtOnce) {
    // The two B differ in their company alone, so it takes the index to click the second one.
    templates = {{named("A"), named("B"), named("B", "zweites B")}, "A"};
    open();
    // The marked entry changes nothing.
    ASSERT_TRUE(choose("##report_template", 0, "A"));
    EXPECT_FALSE(dirty);
    EXPECT_FALSE(saved());
    // Of two templates of one name the first is the active one afterwards.
    ASSERT_TRUE(choose("##report_template", 2, "B"));
    EXPECT_TRUE(dirty);
    EXPECT_EQ(templates.active, "B");
    EXPECT_EQ(saved(), templates);
    // active holds a name and not a position: entry 2 was clicked, and looking the name up finds
    // entry 1.
    EXPECT_EQ(templates.active_index(), 1u);
}

TEST_F(HeadEditor, TheCompanyRowFollowsTheListAndTheRight) {
    // The first two are the inputs, the last two what should be visible. The table holds all four
    // combinations: taking over follows the list, and sharing follows the right.
    struct Case {
        bool listed, may_share;
        bool take_over, share;
    };
    const std::vector<Case> cases = {
        {false, false, false, false},
        {true, false, true, false},
        {false, true, false, true},
        {true, true, true, true},
    };
    // Opened once for all cases; the changes made in the loop show in the frames that shown()
    // draws.
    open();
    for (const Case& c : cases) {
        shared.clear();
        if (c.listed) shared.push_back(listed("Muster"));
        may_share = c.may_share;
        EXPECT_EQ(shown({"##report_shared_template"}), c.take_over) << c.listed << c.may_share;
        EXPECT_EQ(shown({"Für alle freigeben"}), c.share) << c.listed << c.may_share;
        EXPECT_FALSE(shown({"Freigabe entfernen"}));  // "Standard" is not shared
    }
}

TEST_F(HeadEditor, TakingOverTwiceKeepsOneLocalCopyWithoutSignerAndSignatureImage) {
    const std::string png = razad_test::png_file(razad_test::gradient(4, 4));
    // Muster stands second, so a choice that always took the first entry would fail. Its logo
    // travels as base64 text within the entry and not as a file name.
    shared = {listed("Andere"), {"Muster", "Muster AG", "Weg 1", {9, 8, 7}, razad_shared::base64::encode(png), "Fuss", true, "Bern"}};
    open();
    ASSERT_TRUE(choose("##report_shared_template", 1, "Muster"));
    ASSERT_EQ(templates.list.size(), 2u);
    // The prefix marks the local copy as a company template, and it is by this name that the
    // second take-over finds the copy to replace.
    EXPECT_EQ(templates.list[1].name, "Firma: Muster");
    EXPECT_EQ(templates.list[1].company, "Muster AG");
    ASSERT_TRUE(templates.list[1].logo);
    EXPECT_TRUE(std::regex_match(*templates.list[1].logo, std::regex("logo-[0-9a-f]{8}\\.png")));
    // Stored as it was decoded.
    EXPECT_EQ(razad_basis::image::decode(branding::read_image(templates.list[1].logo).value_or("")).value_or({}),
              razad_test::gradient(4, 4));
    EXPECT_EQ(templates.active, "Firma: Muster");
    EXPECT_EQ(saved(), templates);
    EXPECT_TRUE(dirty);

    // Signer and signature image are set by hand, since a company entry has neither. Taking over
    // again replaces the whole copy, so both must be gone and the list must not grow.
    templates.list[1].signer = "Erika";
    templates.list[1].signature_image = "unterschrift-11111111.png";
    ASSERT_TRUE(choose("##report_shared_template", 1, "Muster"));
    ASSERT_EQ(templates.list.size(), 2u);
    EXPECT_EQ(templates.list[1].signer, "");
    EXPECT_EQ(templates.list[1].signature_image, std::nullopt);
    EXPECT_EQ(saved(), templates);
}

TEST_F(HeadEditor, SharingReplacesTheCompanyEntryOfTheSharedName) {
    const std::string png = razad_test::png_file(razad_test::gradient(3, 2));
    // The file has to exist in the templates folder, because sharing sends the picture's bytes and
    // not its name.
    razad_test::write_text(dir.path() / "VeRiroz Razad" / "Vorlagen" / "logo-aabbccdd.png", png);
    Template mine = named("Firma: Muster", "Neu AG");
    mine.logo = "logo-aabbccdd.png";
    mine.signer = "Erika";
    mine.signature_image = "unterschrift-11111111.png";
    templates = {{named("Standard"), mine}, "Firma: Muster"};
    // Two entries are named Muster. The local "Firma: Muster" replaces the first of them in its
    // place, index 1, and leaves the second as it is.
    shared = {listed("Andere"), listed("Muster", "Alt AG"), listed("Muster", "zweites")};
    may_share = true;
    open();
    ASSERT_TRUE(press({"Für alle freigeben"}));
    // What goes out has the name without "Firma: " and the logo as base64. The signer and the
    // signature image of the local template have no field in it and stay on this computer.
    SharedTemplate sent{"Muster", "Neu AG", "", {15, 23, 42}, razad_shared::base64::encode(png), "", false, ""};
    EXPECT_EQ(pending, (std::vector<SharedTemplate>{listed("Andere"), sent, listed("Muster", "zweites")}));
    EXPECT_FALSE(dirty);  // the local templates did not change
    // A name not on the server is appended.
    templates.active = "Standard";
    ASSERT_TRUE(press({"Für alle freigeben"}));
    // The three entries of the company list and the new one.
    EXPECT_EQ(pending->size(), 4u);
    EXPECT_EQ(pending->back().name, "Standard");
}

TEST_F(HeadEditor, WithdrawingIsOfferedForTheExactSharedNameAndRemovesEveryEntryOfIt) {
    may_share = true;
    // The prefix is taken off for as long as the name starts with it: "Firma: Firma: Muster"
    // becomes "Muster" and matches. In "Meine Firma: Muster" it does not stand at the start, so
    // that name stays whole and matches nothing.
    templates = {{named("Firma: Firma: Muster"), named("Meine Firma: Muster"), named("Einzig")}, "Firma: Firma: Muster"};
    shared = {listed("Muster"), listed("Andere"), listed("Muster", "zweites")};
    open();
    ASSERT_TRUE(press({"Freigabe entfernen"}));
    EXPECT_EQ(pending, (std::vector<SharedTemplate>{listed("Andere")}));
    // The list shown is the server's until it answers: the button stays.
    EXPECT_TRUE(shown({"Freigabe entfernen"}));
    templates.active = "Meine Firma: Muster";
    EXPECT_FALSE(shown({"Freigabe entfernen"}));
    // Withdrawing the only company template sends an empty list.
    templates.active = "Einzig";
    shared = {listed("Einzig")};
    ASSERT_TRUE(press({"Freigabe entfernen"}));
    // An empty list that is set, not an unset one: it tells the server to drop the last entry.
    EXPECT_EQ(pending, std::vector<SharedTemplate>{});
}

TEST_F(HeadEditor, ReportTextsMarkThePreviewButAreNotSaved) {
    open();
    ASSERT_TRUE(type({kTexts, "##order"}, "A-17"));
    EXPECT_EQ(order, "A-17");
    // Order and remark belong to this one report and not to the template, so the preview has to be
    // redrawn while the file stays untouched. type() resets dirty, so the check after the remark
    // stands for itself.
    EXPECT_TRUE(dirty);
    ASSERT_TRUE(type({kTexts, "##remark"}, "Alles gut"));
    EXPECT_EQ(remark, "Alles gut");
    EXPECT_TRUE(dirty);
    EXPECT_FALSE(saved());
}

TEST_F(HeadEditor, EditingAFieldSavesTheTemplate) {
    open();
    ASSERT_TRUE(type({kFields, "##company"}, "Muster AG"));
    EXPECT_TRUE(dirty);
    EXPECT_EQ(templates.list[0].company, "Muster AG");
    EXPECT_EQ(saved(), (Templates{{named("Standard", "Muster AG")}, "Standard"}));
    // A name of blanks keeps the old one.
    ASSERT_TRUE(type({kFields, "##name"}, "   "));
    // The keystroke counts as an edit even though the name is refused.
    EXPECT_TRUE(dirty);
    EXPECT_EQ(templates.list[0].name, "Standard");
    ASSERT_TRUE(type({kFields, "##name"}, "Büro"));
    // The active name has to change together with the template's, or it would point to one that no
    // longer exists.
    EXPECT_EQ(saved(), (Templates{{named("Büro", "Muster AG")}, "Büro"}));
}

TEST_F(HeadEditor, TheSignatureRowsShowOnlyWithTheClosingPageAndKeepTheirValues) {
    // Set before the rows are visible, to show that hiding them does not clear what they hold.
    templates.list[0].signer = "Erika";
    open();
    EXPECT_FALSE(shown({kFields, "##signer"}));
    ASSERT_TRUE(press({kFields, "Seite mit Unterschrift anhängen"}));
    EXPECT_TRUE(templates.list[0].signature);
    EXPECT_TRUE(shown({kFields, "##signer"}));
    EXPECT_TRUE(shown({kFields, "##place"}));
    // A picture row uses its label twice: first as a scope of its own, then as the button within
    // it.
    EXPECT_TRUE(shown({kFields, "Bild wählen …", "Bild wählen …"}));
    ASSERT_TRUE(press({kFields, "Seite mit Unterschrift anhängen"}));
    EXPECT_FALSE(shown({kFields, "##signer"}));
    // Unticking hides the rows and leaves the signer in memory and, by the next check, in the
    // file.
    EXPECT_EQ(templates.list[0].signer, "Erika");
    EXPECT_EQ(saved(), templates);
}

TEST_F(HeadEditor, TheStandardColourButtonShowsWhileTheColourDiffers) {
    open();
    EXPECT_FALSE(shown({kFields, "Standard"}));
    // Changed from outside, so this alone saves nothing; the file checked below is written by the
    // press on the button.
    templates.list[0].accent = {200, 10, 10};
    ASSERT_TRUE(press({kFields, "Standard"}));
    EXPECT_EQ(templates.list[0].accent, (std::array<std::uint8_t, 3>{15, 23, 42}));
    EXPECT_TRUE(dirty);
    EXPECT_EQ(saved(), templates);
    EXPECT_FALSE(shown({kFields, "Standard"}));
}

TEST_F(HeadEditor, PicturesAreChosenImportedAndRemoved) {
    open();
    // "Entfernen" further down sits in the same scope as this button, so its path differs in the
    // last part alone.
    const std::initializer_list<IdPart> choose_logo = {kFields, "Logo wählen …", "Logo wählen …"};
    // Cancelled: nothing changes.
    ASSERT_TRUE(press(choose_logo));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(dirty);
    EXPECT_FALSE(saved());
    // Not a picture: the message, and the old logo stays.
    templates.list[0].logo = "logo-00000000.png";
    // The name ends in .png but the content is plain text, so it is the decoding that has to
    // refuse it.
    razad_test::write_text(dir.path() / "kein.png", "kein Bild");
    chosen = dir.path() / "kein.png";
    ASSERT_TRUE(press(choose_logo));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->starts_with("Bild nicht lesbar: ")) << *status;
    EXPECT_EQ(templates.list[0].logo, "logo-00000000.png");
    // A picture: stored in the templates folder under a new name.
    razad_test::write_text(dir.path() / "logo.png", razad_test::png_file(razad_test::gradient(20, 10)));
    chosen = dir.path() / "logo.png";
    ASSERT_TRUE(press(choose_logo));
    ASSERT_TRUE(templates.list[0].logo);
    const std::string name = *templates.list[0].logo;
    EXPECT_TRUE(std::regex_match(name, std::regex("logo-[0-9a-f]{8}\\.png"))) << name;
    EXPECT_TRUE(dirty);
    EXPECT_EQ(saved(), templates);
    // Removing clears the reference only.
    ASSERT_TRUE(press({kFields, "Logo wählen …", "Entfernen"}));
    EXPECT_EQ(templates.list[0].logo, std::nullopt);
    EXPECT_EQ(saved(), templates);
    // The file stays on disk: a template made with "Neu" copies the reference and may still name
    // it.
    EXPECT_TRUE(fs::exists(dir.path() / "VeRiroz Razad" / "Vorlagen" / name));
}

TEST_F(HeadEditor, ASaveErrorStaysVisible) {
    // A file in the place of the templates folder.
    razad_test::write_text(dir.path() / "VeRiroz Razad" / "Vorlagen", "kein Ordner");
    templates = {{named("A"), named("B")}, "A"};
    open();
    ASSERT_TRUE(press({"Neu"}));
    ASSERT_TRUE(status);
    // The start of the message is compared; what follows it is the reason.
    EXPECT_TRUE(status->starts_with("Vorlagen nicht speicherbar: ")) << *status;
    EXPECT_EQ(templates.list.size(), 3u);  // the change stays in memory
    const std::string message = *status;
    for (int i = 0; i < 3; ++i) {
        // Frames without input must neither clear the message nor stop drawing it in the error
        // colour, so that the user has time to read it.
        ImDrawData* drawn = step();
        EXPECT_TRUE(drawn_in(drawn, razad_basis::theme::visuals().error));
    }
    EXPECT_EQ(status, message);
}

}  // namespace
