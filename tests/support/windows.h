#pragma once
// Finding the windows of the frame just drawn, for tests, previews and benchmarks that point at
// what a screen drew.
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace razad_test {

// One element of an item's identity path: a label (or pushed text) or a pushed number.
using IdPart = std::variant<std::string_view, int>;

// The id of the item that the window's own id and the parts of `path` make, as the drawing code
// pushes them.
ImGuiID item_id(const ImGuiWindow* window, std::initializer_list<IdPart> path);

// Finding an item where it is drawn: `measure_item` puts the keyboard navigation on the item, the
// caller draws a frame, and `measured_item` gives the screen rectangle that the navigation took of
// the item while it was drawn; none when it was not drawn.
void measure_item(ImGuiWindow* window, ImGuiID id);
std::optional<ImRect> measured_item(const ImGuiWindow* window);

// The active window whose name contains `part`, the one with the shortest name when several do
// (child windows carry the names of their parents in front of their own); none when no window does.
ImGuiWindow* window_named(std::string_view part);

// A letter painted into a draw list: its glyph, where its quad stands, its clip rectangle, and
// whether the toolkit trimmed it at its left or right (at the clip rectangle), so that only part of
// the glyph shows. In painting order.
struct PaintedLetter {
    const ImFontGlyph* glyph = nullptr;
    ImVec2 min, max;
    ImVec4 clip;
    bool trimmed_left = false, trimmed_right = false;
};
std::vector<PaintedLetter> painted_letters(const ImDrawList* dl);

// What of the frame just drawn does not fit across `window`: an item laid out past the right edge of
// the room it gives (an area inside it is such an item), and a letter cut at the left or right in it
// or an area inside, a strip that scrolls sideways too (painted past its clip rectangle, or trimmed
// there by the toolkit). One line per fault, naming the area, the place and the letter; empty when
// everything fits.
std::vector<std::string> cut_across(const ImGuiWindow* window);

}  // namespace razad_test

class Headless;

namespace razad_test {

// Where the frames of `body` draw the item of `path` in the window whose name contains `window`,
// once the pointer rests on it there (a few frames are drawn); none when it is not drawn or
// something else lies over it.
std::optional<ImVec2> locate_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                                  std::initializer_list<IdPart> path);
// The same for the item `id` (for an item whose id another window's stack made, as a scrolling
// table's items carry the table's id in the table's own window).
std::optional<ImVec2> locate_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                                  const std::function<ImGuiID()>& id);
// Clicks that item as a user does: hover, press, release, one frame each; false when it is not there.
bool press_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                std::initializer_list<IdPart> path);
bool press_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                const std::function<ImGuiID()>& id);

}  // namespace razad_test
