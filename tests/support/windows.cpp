#include "support/windows.h"

#include <cstdio>
#include <cstring>
#include <map>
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

// The glyphs of every font of the atlas by their texture rows and one side: a quad on the same rows
// with the same side whose other side differs is a glyph the toolkit trimmed at that other side.
struct Glyphs {
    using Key = std::tuple<float, float, float>;
    std::map<Key, const ImFontGlyph*> by_left, by_right;
    Glyphs() {
        for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
            for (const ImFontGlyph& g : font->Glyphs) {
                by_left.emplace(Key{g.V0, g.V1, g.U0}, &g);
                by_right.emplace(Key{g.V0, g.V1, g.U1}, &g);
            }
    }
};

// The letters of an area's drawing that are cut at the left or right.
void cut_letters(const ImGuiWindow* w, const Glyphs& glyphs, std::vector<std::string>& out) {
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const std::vector<Strokes::Corner> corners = painted_since(w->DrawList, {}).corners;
    auto letter = [](const ImFontGlyph* g) {
        char text[5] = {};
        return std::string("letter '") + ImTextCharToUtf8(text, g->Codepoint) + "'";
    };
    for (std::size_t t = 0; t + 6 <= corners.size(); t += 3) {
        // A textured rectangle as the toolkit draws a glyph: corners a b c, a c d.
        const Strokes::Corner *a = &corners[t], *b = &corners[t + 1], *c = &corners[t + 2], *d = &corners[t + 5];
        const bool quad = corners[t + 3].pos.x == a->pos.x && corners[t + 3].pos.y == a->pos.y &&
                          corners[t + 4].pos.x == c->pos.x && corners[t + 4].pos.y == c->pos.y && b->pos.y == a->pos.y &&
                          b->pos.x == c->pos.x && d->pos.x == a->pos.x && d->pos.y == c->pos.y && a->uv.x != white.x;
        if (!quad) continue;
        t += 3;
        const auto left = glyphs.by_left.find({a->uv.y, c->uv.y, a->uv.x});
        const auto right = glyphs.by_right.find({a->uv.y, c->uv.y, c->uv.x});
        if (left != glyphs.by_left.end() && right == glyphs.by_right.end())
            out.push_back(place(w, (letter(left->second) + " trimmed").c_str(), c->pos.x, c->pos.x));
        else if (right != glyphs.by_right.end() && left == glyphs.by_left.end())
            out.push_back(place(w, (letter(right->second) + " trimmed").c_str(), a->pos.x, a->pos.x));
        else if (left != glyphs.by_left.end() && c->pos.x > a->clip.z + 1)
            out.push_back(place(w, (letter(left->second) + " cut").c_str(), c->pos.x, a->clip.z));
        else if (left != glyphs.by_left.end() && a->pos.x < a->clip.x - 1)
            out.push_back(place(w, (letter(left->second) + " cut").c_str(), a->pos.x, a->clip.x));
    }
}

}  // namespace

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
    const Glyphs glyphs;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->Active || !within(w, window)) continue;
        // Areas inside are items of the window; what lies in them counts by its letters (a text
        // field's own area lays out its text wider than it is and scrolls it).
        if (w == window && w->DC.CursorMaxPos.x > w->ContentRegionRect.Max.x + 0.5f)
            out.push_back(place(w, "item ends", w->DC.CursorMaxPos.x, w->ContentRegionRect.Max.x));
        cut_letters(w, glyphs, out);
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
