#pragma once
// The fonts of the user interface, built from the embedded font files.
struct ImFont;

namespace veriroz_razad {

struct Fonts {
    ImFont* main = nullptr;  // Plus Jakarta Sans, the default font
    ImFont* mono = nullptr;  // IBM Plex Mono
};

// Loads both fonts at `size` pixels into the current ImGui context's atlas, each with DejaVu Sans
// merged in for the symbols they lack, rasterised with FreeType. The first becomes the default.
Fonts install_fonts(float size);

}  // namespace veriroz_razad
