#include "support/windows.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "support/headless.h"

namespace razad_test {

namespace {

constexpr float kNowhere = -1e6f;

// Whether `w` is `root` or an area inside it.
bool within(const ImGuiWindow* w, const ImGuiWindow* root) {
    for (; w; w = (w->Flags & ImGuiWindowFlags_ChildWindow) ? w->ParentWindow : nullptr)
        if (w == root) return true;
    return false;
}

std::string place(const ImGuiWindow* w, const char* what, float x, float edge) {
    char at[96];
    std::snprintf(at, sizeof at, " at x %.1f, the edge at %.1f", static_cast<double>(x), static_cast<double>(edge));
    return std::string(w->Name) + ": " + what + at;
}

// The letters of an area's drawing that are cut at the left or right.
void cut_letters(const ImGuiWindow* w, std::vector<std::string>& out) {
    for (const PaintedLetter& l : painted_letters(w->DrawList)) {
        char text[5] = {};
        const std::string letter = std::string("letter '") + ImTextCharToUtf8(text, l.glyph->Codepoint) + "'";
        if (l.trimmed_right) out.push_back(place(w, (letter + " trimmed").c_str(), l.max.x, l.max.x));
        else if (l.trimmed_left) out.push_back(place(w, (letter + " trimmed").c_str(), l.min.x, l.min.x));
        else if (l.max.x > l.clip.z + 1) out.push_back(place(w, (letter + " cut").c_str(), l.max.x, l.clip.z));
        else if (l.min.x < l.clip.x - 1) out.push_back(place(w, (letter + " cut").c_str(), l.min.x, l.clip.x));
    }
}

}  // namespace

std::vector<PaintedLetter> painted_letters(const ImDrawList* dl) {
    // The glyphs of every font of the atlas by their texture rows and one side: a quad on the same
    // rows with the same side whose other side differs is a glyph the toolkit trimmed at that other
    // side.
    using Key = std::tuple<float, float, float>;
    std::map<Key, const ImFontGlyph*> by_left, by_right;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs) {
            by_left.emplace(Key{g.V0, g.V1, g.U0}, &g);
            by_right.emplace(Key{g.V0, g.V1, g.U1}, &g);
        }
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const std::vector<Strokes::Corner> corners = painted_since(dl, {}).corners;
    std::vector<PaintedLetter> out;
    for (std::size_t t = 0; t + 6 <= corners.size(); t += 3) {
        // A textured rectangle as the toolkit draws a glyph: corners a b c, a c d.
        const Strokes::Corner *a = &corners[t], *b = &corners[t + 1], *c = &corners[t + 2], *d = &corners[t + 5];
        const bool quad = corners[t + 3].pos.x == a->pos.x && corners[t + 3].pos.y == a->pos.y &&
                          corners[t + 4].pos.x == c->pos.x && corners[t + 4].pos.y == c->pos.y && b->pos.y == a->pos.y &&
                          b->pos.x == c->pos.x && d->pos.x == a->pos.x && d->pos.y == c->pos.y && a->uv.x != white.x;
        if (!quad) continue;
        t += 3;
        const auto left = by_left.find({a->uv.y, c->uv.y, a->uv.x});
        const auto right = by_right.find({a->uv.y, c->uv.y, c->uv.x});
        if (left == by_left.end() && right == by_right.end()) continue;  // an image, not a letter
        const bool has_left = left != by_left.end(), has_right = right != by_right.end();
        out.push_back({has_left ? left->second : right->second, a->pos, c->pos, a->clip, !has_left, !has_right});
    }
    return out;
}

ImGuiID item_id(const ImGuiWindow* window, std::initializer_list<IdPart> path) {
    ImGuiID id = window->ID;
    for (const IdPart& part : path)
        id = std::holds_alternative<int>(part)
                 ? ImHashData(&std::get<int>(part), sizeof(int), id)
                 : ImHashStr(std::get<std::string_view>(part).data(), std::get<std::string_view>(part).size(), id);
    return id;
}

void measure_item(ImGuiWindow* window, ImGuiID id) {
    window->NavRectRel[0] = ImRect(kNowhere, kNowhere, kNowhere, kNowhere);
    ImGui::SetFocusID(id, window);
}

std::optional<ImRect> measured_item(const ImGuiWindow* window) {
    const ImRect rel = window->NavRectRel[0];
    if (rel.Min.x == kNowhere) return std::nullopt;
    const ImVec2 origin = window->DC.CursorStartPos;
    return ImRect({rel.Min.x + origin.x, rel.Min.y + origin.y}, {rel.Max.x + origin.x, rel.Max.y + origin.y});
}

ImGuiWindow* window_named(std::string_view part) {
    ImGuiWindow* found = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos &&
            (!found || std::strlen(w->Name) < std::strlen(found->Name)))
            found = w;
    return found;
}

std::vector<std::string> cut_across(const ImGuiWindow* window) {
    std::vector<std::string> out;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->Active || !within(w, window)) continue;
        // Areas inside are items of the window; what lies in them counts by its letters (a text
        // field's own area lays out its text wider than it is and scrolls it).
        if (w == window && w->DC.CursorMaxPos.x > w->ContentRegionRect.Max.x + 0.5f)
            out.push_back(place(w, "item ends", w->DC.CursorMaxPos.x, w->ContentRegionRect.Max.x));
        cut_letters(w, out);
    }
    return out;
}

std::optional<ImVec2> locate_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                                  std::initializer_list<IdPart> path) {
    return locate_item(gui, body, window, [&] { return item_id(window_named(window), path); });
}

std::optional<ImVec2> locate_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                                  const std::function<ImGuiID()>& id_of) {
    // Two frames: a window that has just appeared takes its focus and its last navigation target
    // in the second, which would otherwise replace the one set here.
    gui.frame(body);
    gui.frame(body);
    ImGuiWindow* w = window_named(window);
    if (!w) return std::nullopt;
    const ImGuiID id = id_of();
    measure_item(w, id);
    gui.frame(body);
    w = window_named(window);
    const std::optional<ImRect> rect = w ? measured_item(w) : std::nullopt;
    if (!rect) return std::nullopt;
    HeadlessInput in;
    in.mouse = rect->GetCenter();
    gui.frame(body, in);
    gui.frame(body, in);
    if (ImGui::GetHoveredID() != id) return std::nullopt;
    return in.mouse;
}

bool press_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                std::initializer_list<IdPart> path) {
    return press_item(gui, body, window, [&] { return item_id(window_named(window), path); });
}

bool press_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                const std::function<ImGuiID()>& id) {
    const std::optional<ImVec2> at = locate_item(gui, body, window, id);
    if (!at) return false;
    HeadlessInput in;
    in.mouse = *at;
    in.mouse_down = true;
    gui.frame(body, in);
    in.mouse_down = false;
    gui.frame(body, in);
    return true;
}

}  // namespace razad_test
