// The floor row driven as a user drives it: the pointer, the keys and the typed text go through the
// toolkit's input, frame by frame, at the sizes of the program's default window and of a small one.
#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "planer/editor/editor.h"
#include "planer/editor/lib.h"
#include "support/headless.h"
#include "support/windows.h"

namespace razad_test {
namespace {

const ImVec2 kWindowSizes[] = {{1280, 820}, {1024, 700}};

class FloorRowTest : public EditorTest {
protected:
    // The editor with one floor in a fresh GUI of the given size.
    void open(ImVec2 window_size) {
        model::Project p = project();
        p.floors = {floor_of("f1", "Erdgeschoss", true)};
        fresh().load_project(p);
        gui.emplace(razad_basis::theme::ThemeMode::Light, window_size);
    }
    // One frame of the editor; `typed` is typed in it.
    void frame(HeadlessInput in = {}, const std::string& typed = "") {
        gui->frame(
            [&] {
                ImGuiIO& io = ImGui::GetIO();
                io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
                io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
                io.AddInputCharactersUTF8(typed.c_str());
                ed->ui(true);
            },
            std::move(in));
    }
    // "+ Etage" pressed and released with the pointer on it, where the new floor's name field
    // opens. The frame of the release and the ones after have the text of `typed` typed in them in
    // turn, and the pointer in those after follows `then`: an offset from where it released the
    // button, and whether the button is held. Gives the pointer of the last frame.
    HeadlessInput add_floor(const std::vector<std::string>& typed, const std::vector<std::pair<float, bool>>& then = {}) {
        HeadlessInput in;
        wait_for_floor_prints();  // no tab grows under the pointer
        const std::optional<ImVec2> at = locate_item(*gui, [&] { ed->ui(true); }, "##plan_box4", {"+ Etage"});
        if (!at) {
            ADD_FAILURE() << "+ Etage is not shown";
            return in;
        }
        in.mouse = *at;
        in.mouse_down = true;
        frame(in);
        in.mouse_down = false;
        for (std::size_t i = 0; i < std::max(typed.size(), then.size() + 1); ++i) {
            if (i > 0 && i <= then.size()) {
                in.mouse = {at->x + then[i - 1].first, at->y};
                in.mouse_down = then[i - 1].second;
            }
            frame(in, i < typed.size() ? typed[i] : "");
            if (i == 1) {
                EXPECT_EQ(ImGui::GetHoveredID(), item_id(window_named("##plan_box4"), {"##rename"}))
                    << "the field opens under the pointer";
            }
        }
        return in;
    }
    void press_key(HeadlessInput in, int key) {
        in.keys = {key};
        frame(in);
        in.keys = {};
        frame(in);
    }

    std::optional<Headless> gui;
};

// The new floor's name typed at once replaces the "Etage N" of its field, whole, the first key
// typed in the very frame "+ Etage" is released, however many floors the row holds and whatever
// the pointer does over the field as it opens there; each new field starts so, whatever was
// typed in the one before.
TEST_F(FloorRowTest, ANewFloorIsNamedAsTypedAtOnce) {
    struct Pointer {
        const char* what;
        // The pointer in the frames after the release, the first of them the one in which the
        // field opens.
        std::vector<std::pair<float, bool>> frames;
    };
    const Pointer pointers[] = {
        {"resting", {{0, false}, {0, false}, {0, false}}},
        {"clicking the field as it opens", {{0, true}, {0, false}, {0, false}}},
        {"held on the field and moved over it", {{0, true}, {12, true}, {-20, true}, {-20, false}}},
    };
    // In parts, typed in the frame of the release and the ones after; the last one once the field
    // has the keyboard, as a person types.
    const std::vector<std::vector<std::string>> names = {{"Kel", "ler"},   {"D", "ach"},         {"E", "G"},
                                                         {"1. ", "OG"},    {"Est", "rich"},      {"Tiefgarage"},
                                                         {"", "", "", "Attika"}};
    for (const ImVec2 window_size : kWindowSizes)
        for (const Pointer& pointer : pointers) {
            open(window_size);
            for (const std::vector<std::string>& typed : names) {
                std::string name;
                for (const std::string& part : typed) name += part;
                SCOPED_TRACE(name + " typed with " + std::to_string(ed->floors.size()) + " floors, the pointer " +
                             pointer.what + ", in a window " + std::to_string(window_size.x) + " wide");
                const HeadlessInput in = add_floor(typed, pointer.frames);
                press_key(in, GLFW_KEY_ENTER);
                EXPECT_FALSE(ed->rename) << "Enter takes the name";
                EXPECT_EQ(ed->floor(ed->current_floor)->name, name);
            }
        }
}

// Escape leaves the new floor its "Etage N", whatever was typed, and the next new floor is named
// as typed.
TEST_F(FloorRowTest, EscapeKeepsTheNewFloorsNumberedName) {
    for (const ImVec2 window_size : kWindowSizes) {
        SCOPED_TRACE(window_size.x);
        open(window_size);
        HeadlessInput in = add_floor({"Da", "ch"});
        frame(in);
        press_key(in, GLFW_KEY_ESCAPE);
        EXPECT_FALSE(ed->rename);
        EXPECT_EQ(ed->floor(ed->current_floor)->name, "Etage 2");

        in = add_floor({"Kel", "ler"});
        frame(in, "!");
        press_key(in, GLFW_KEY_ENTER);
        EXPECT_EQ(ed->floor(ed->current_floor)->name, "Keller!");
        EXPECT_EQ(ed->floors.size(), 3u);
    }
}

}  // namespace
}  // namespace razad_test
