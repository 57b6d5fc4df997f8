// The plan scale as the user sets it in whole frames of the editor: a length typed for a drawn
// distance, the scale tool's row, the drawing scale offered from a read PDF page, and the choice
// of the page whose line work is read.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../editor/editor.h"
#include "basis/pdf_page.h"
#include "planer/editor/lib.h"
#include "planer/walls/wallfind.h"
#include "support/headless.h"
#include "support/windows.h"

namespace razad_test {
namespace {

// The text a frame drew, read from its letters: a line for each run of letters drawn one after
// the other, a blank where the pen moved on by more than it would from one letter to the next. A
// letter trimmed at the edge of its clip rectangle is left out.
std::string drawn_text(const ImDrawData* data) {
    std::string out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        ImVec2 pen{-1e9f, -1e9f};  // where the next letter of the run would stand
        for (const PaintedLetter& letter : painted_letters(data->CmdLists[l])) {
            if (letter.trimmed_left || letter.trimmed_right) continue;
            const ImFontGlyph& g = *letter.glyph;
            const float scale = g.X1 > g.X0 ? (letter.max.x - letter.min.x) / (g.X1 - g.X0) : 1;
            const ImVec2 at{letter.min.x - g.X0 * scale, letter.min.y - g.Y0 * scale};
            const float gap = at.x - pen.x;
            if (std::abs(at.y - pen.y) > 0.5f || gap < -0.5f || gap > 20 * scale) out += '\n';
            else if (gap > 0.5f) out += ' ';
            char utf8[5];
            out += ImTextCharToUtf8(utf8, g.Codepoint);
            pen = {at.x + g.AdvanceX * scale, at.y};
        }
    }
    return out + '\n';
}

using razad_planer::EditorAction;
using razad_planer::PlanPos;

// The editor's screen on a floor "f1" whose plan is 1600 × 800 pixels, and a floor "f2".
class PlanScale : public EditorTest {
protected:
    // Starts a case on a fresh editor and screen.
    void start(std::optional<double> width) {
        fresh().load_project(project());
        ed->set_plan("f1", {picture(1600, 800)});
        ed->floors[0].width_m = width;
        ed->message.reset();
        gui.reset();  // a new context becomes the current one only when there is none
        gui = std::make_unique<Headless>();
        shown.clear();
        asked.clear();
    }
    // One frame of the editor's screen; the requests it hands to the application are kept in
    // `asked`.
    const std::function<void()> body = [this] {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
        if (std::optional<EditorAction> action = ed->ui(true)) asked.push_back(std::move(*action));
    };
    // Frames of the editor's screen; what they show in text is added to `shown`.
    void frames(int n = 3, HeadlessInput in = {}) {
        for (int i = 0; i < n; ++i) shown += drawn_text(gui->frame(body, in));
    }
    // Clicks the item of `path` in the window whose name holds `window`, as `press_item` does, with
    // a frame before that shows what the user sees.
    void press(std::string_view window, std::initializer_list<IdPart> path) {
        frames(1);
        const std::optional<ImVec2> at = locate_item(*gui, body, window, path);
        ASSERT_TRUE(at) << window;
        click(*at);
    }
    void click(ImVec2 at, int times = 1) {
        HeadlessInput in;
        in.mouse = at;
        for (int i = 0; i < times; ++i)
            for (const bool down : {true, false}) {
                in.mouse_down = down;
                frames(1, in);
            }
    }
    // A distance drawn with the scale tool from `from` to `to`, and the length typed for it.
    void measure(std::string typed, PlanPos from = {0.25, 0.5}, PlanPos to = {0.75, 0.5}) {
        ed->scale_line = {from, to};
        ed->scale_text = std::move(typed);
        frames();
    }
    void enter() {
        HeadlessInput in;
        in.keys = {GLFW_KEY_ENTER};
        frames(1, in);
        frames(1);
    }
    // The page choice for "f1" of pages 1 to 3 of a PDF, with the plan's page preselected.
    void offer_pages() {
        std::vector<razad_basis::PdfPage> pages;
        for (std::size_t n = 1; n <= 3; ++n) pages.push_back({"", picture(40, 30), n});
        ed->wall_find->pending_pdf = {"f1", "/plaene/Haus.pdf"};
        gui->frame([&] { ed->set_pdf_pages(std::move(pages)); });
        frames();
    }
    // A double click on the thumbnail of page `n` of the page choice.
    void double_click_page(int n) {
        frames(1);
        const std::optional<ImVec2> at = locate_item(*gui, body, "##pages", {n, "thumb"});
        ASSERT_TRUE(at);
        click(*at, 2);
    }

    std::unique_ptr<Headless> gui;
    std::string shown;
    std::vector<EditorAction> asked;
};

// What a case leaves: the shown floor's plan width, whether the plan was marked changed, texts the
// screen showed on the way and texts it never showed, the status message, and the page whose read
// became the editor's next request.
struct Outcome {
    std::optional<double> width;
    bool changed = false;
    std::vector<std::string> shown{};
    std::vector<std::string> never{};
    std::optional<std::string> message{};
    std::optional<std::uint64_t> read{};
};

TEST_F(PlanScale, LengthsOffersAndPagesAsTheUserGivesThem) {
    auto set_to = [](std::string width) {
        return "Massstab gesetzt: Planbreite " + width + " m. Wandlängen erscheinen jetzt in Metern.";
    };
    const std::string page_read = "PDF wird gelesen (Seite ";
    struct Case {
        const char* name;
        std::optional<double> width;  // the plan width of "f1" before
        std::function<void()> act;
        Outcome outcome;
    } cases[] = {
        {"a comma is read as a point: 4,5 m for half the plan's width make it 9 m wide", std::nullopt,
         [this] {
             measure("4,5");
             press("Massstab", {"Übernehmen"});
         },
         {9.0, true, {"Ganze Planbreite: 9.0 m"}, {}, set_to("9.0")}},
        {"blanks around the length", std::nullopt,
         [this] {
             measure(" 12 ");
             press("Massstab", {"Übernehmen"});
         },
         {24.0, true, {"Ganze Planbreite: 24.0 m"}, {}, set_to("24.0")}},
        {"Enter takes a valid length", std::nullopt,
         [this] {
             measure("4.5");
             enter();
         },
         {9.0, true, {"Ganze Planbreite: 9.0 m"}, {}, set_to("9.0")}},
        {"0,05 m is too short a length", std::nullopt,
         [this] {
             measure("0,05");
             enter();
             press("Massstab", {"Übernehmen"});
         },
         {std::nullopt, false, {"Wie lang ist diese Strecke in Wirklichkeit?"}, {"Ganze Planbreite"}}},
        {"10000 m is too long a length", std::nullopt,
         [this] {
             measure("10000");
             enter();
             press("Massstab", {"Übernehmen"});
         },
         {std::nullopt, false, {"Wie lang ist diese Strecke in Wirklichkeit?"}, {"Ganze Planbreite"}}},
        // Counted as a billionth of the plan's width, it would make the plan 4.5 million km wide.
        {"a distance of no length measures nothing", std::nullopt,
         [this] {
             measure("4,5", {0.5, 0.5}, {0.5, 0.5});
             press("Massstab", {"Übernehmen"});
         },
         {std::nullopt,
          false,
          {"Strecke zu kurz zum Messen: eine längere bekannte Strecke ziehen."},
          {"Ganze Planbreite"}}},
        {"a length that would make the plan wider than 10 km", std::nullopt,
         [this] {
             measure("9000");
             press("Massstab", {"Übernehmen"});
         },
         {std::nullopt,
          false,
          {"Daraus folgt keine mögliche Planbreite (0.05 bis 10000 m): Länge prüfen."},
          {"Ganze Planbreite"}}},
        {"the same width again leaves the plan unchanged", 9.0,
         [this] {
             measure("4,5");
             press("Massstab", {"Übernehmen"});
         },
         {9.0, false, {"Ganze Planbreite: 9.0 m"}, {}, set_to("9.0")}},
        {"Abbrechen keeps the width", 9.0,
         [this] {
             measure("6");
             press("Massstab", {"Abbrechen"});
         },
         {9.0, false, {"Ganze Planbreite: 12.0 m"}}},
        {"\"Massstab entfernen\" leaves the floor without a scale", 9.0,
         [this] {
             ed->tool = razad_planer::Tool::Scale;
             frames();
             press("##plan_box4", {"Massstab entfernen"});
             frames();
         },
         {std::nullopt, true, {"Planbreite 9.0 m", "Noch kein Massstab: Strecke ziehen."}}},
        {"an offer for another floor stays hidden", std::nullopt,
         [this] {
             ed->wall_find->scale_offer = razad_planer::wallfind::ScaleOffer{"f2", 100, 29.7039};
             frames();
         },
         {std::nullopt, false, {}, {"Im PDF steht Massstab"}}},
        {"an offer shows once its floor is shown, and taking it sets that floor's width", std::nullopt,
         [this] {
             ed->wall_find->scale_offer = razad_planer::wallfind::ScaleOffer{"f2", 100, 29.7039};
             frames();
             ed->switch_floor("f2");
             press("Massstab erkannt", {"Übernehmen"});
         },
         {29.7039, true, {"Im PDF steht Massstab 1:100. Daraus folgt eine Planbreite von 29.7 m."}, {},
          "Massstab 1:100 übernommen: Planbreite 29.7 m."}},
        {"\"Nein\" ends the offer without a width", std::nullopt,
         [this] {
             ed->wall_find->scale_offer = razad_planer::wallfind::ScaleOffer{"f1", 100, 29.7039};
             press("Massstab erkannt", {"Nein"});
             shown.clear();
             frames();
         },
         {std::nullopt, false, {}, {"Im PDF steht Massstab"}}},
        {"the button names the page a click selects", std::nullopt,
         [this] {
             offer_pages();
             press("##pages", {2, "thumb"});
             frames();
         },
         {std::nullopt,
          false,
          {"Seite 1 gewählt", "Seite 1 lesen", "Seite 2 gewählt", "Seite 2 lesen"},
          {},
          "Seite für die Wanderkennung wählen."}},
        {"the button reads the selected page", std::nullopt,
         [this] {
             offer_pages();
             press("##pages", {2, "thumb"});
             press("Seite für die Wanderkennung", {"Seite 2 lesen"});
         },
         {std::nullopt, false, {}, {}, page_read + "2) …", 2}},
        {"a double click on a page reads it at once", std::nullopt,
         [this] {
             ed->floors[0].plan_name = "Haus.pdf, Seite 2";
             offer_pages();
             double_click_page(1);
         },
         {std::nullopt, false, {"Seite 2 gewählt", "Seite 2 lesen"}, {}, page_read + "1) …", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.width);
        const std::uint64_t revision = ed->revision;
        c.act();
        const Outcome& o = c.outcome;
        EXPECT_EQ(ed->width_m(), o.width);
        EXPECT_EQ(ed->revision != revision, o.changed);
        for (const std::string& text : o.shown) EXPECT_NE(shown.find(text), std::string::npos) << text;
        for (const std::string& text : o.never) EXPECT_EQ(shown.find(text), std::string::npos) << text;
        EXPECT_EQ(ed->message, o.message);
        std::optional<std::uint64_t> read;
        for (const EditorAction& action : asked)
            if (const auto* r = std::get_if<EditorAction::ReadPdfVectors>(&action.v)) {
                EXPECT_FALSE(read) << "one read";
                EXPECT_EQ(r->floor_id, "f1");
                read = r->page;
            }
        EXPECT_EQ(read, o.read);
    }
}

}  // namespace
}  // namespace razad_test
