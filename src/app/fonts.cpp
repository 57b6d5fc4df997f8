#include "app/fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <string_view>

#include "razad_embed/font_dejavu.h"
#include "razad_embed/font_jakarta.h"
#include "razad_embed/font_plex_mono.h"

namespace veriroz_razad {

namespace {

// Latin-1, Greek, general punctuation (– — „ “ …), arrows, mathematical operators (− ≤ ≥ ≈),
// geometric shapes (■ ●), miscellaneous symbols (⚠ ★), dingbats (✓ ✔ ✖) and ⟳.
constexpr ImWchar kRanges[] = {
    0x0020, 0x00FF, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF,
    0x2300, 0x23FF, 0x25A0, 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x27F0, 0x27FF, 0,
};

ImFont* add_font(ImFontAtlas& atlas, std::string_view data, float size, bool merge) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;  // the embedded bytes live as long as the program
    cfg.MergeMode = merge;
    return atlas.AddFontFromMemoryTTF(const_cast<char*>(data.data()), static_cast<int>(data.size()), size, &cfg,
                                      kRanges);
}

// A font with DejaVu Sans merged in: glyphs the first font has win, DejaVu fills the gaps.
ImFont* add_with_fallback(ImFontAtlas& atlas, std::string_view data, float size) {
    ImFont* font = add_font(atlas, data, size, false);
    add_font(atlas, razad_embed::font_dejavu(), size, true);
    return font;
}

}  // namespace

Fonts install_fonts(float size) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    Fonts fonts;
    fonts.main = add_with_fallback(atlas, razad_embed::font_jakarta(), size);
    fonts.mono = add_with_fallback(atlas, razad_embed::font_plex_mono(), size);
    ImGui::GetIO().FontDefault = fonts.main;
    return fonts;
}

}  // namespace veriroz_razad
