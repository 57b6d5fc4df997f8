#pragma once
// The in-app help: one floating window "Hilfe" with eleven chapters, each made of rows of a small
// drawn picture and a short text, and the last chapter "Versionen" with the installed version and
// the release notes. All texts and pictures are built in; F1 opens and closes the window.
// UI thread only.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veriroz_razad::help {

inline constexpr std::array<const char*, 11> kChapters = {
    "Überblick", "Werkzeuge", "Messen mit ZOD300", "Von Hand messen", "Bubbles und Werte", "Linien",
    "Multi-Punkt", "PDF-Ausschnitt und Export", "Ansicht und Einstellungen", "Offline und Updates", "Versionen"};

// The state of the help window; it lasts for the whole run (also across logins).
struct Help {
    std::size_t chapter = 0;
    bool open = false;

    // F1 toggles the window; then it is drawn while open.
    void show();
    // The window itself (no F1), with the open flag bound to its close button.
    void window();
};

// Paints a picture into a tile (screen pixels).
using Painter = std::function<void(ImDrawList*, ImVec2 min, ImVec2 max)>;

// One row: a light tile of w × h points with the picture, 8 points of space, then the wrapping
// text in a column at least 320 points wide; both centred vertically.
void row(float w, float h, std::string_view text, const Painter& paint);

// The rows of a chapter (indices above 9: "Versionen").
void chapter(std::size_t index);

// One entry of the tool chapter.
struct ToolEntry {
    std::uint8_t icon;  // a tool icon kind of the editor
    const char* title;
    const char* text;
};
std::span<const ToolEntry> tools();

// --- Chapter "Versionen" ---

// Draws the chapter: "Installiert: " with the version, then one section per release, the newest
// open the first time.
void versions_chapter();

// "0.8.94", with " (" + short commit + ")" when the build carries one.
std::string installed_version();

struct ReleaseNotes {
    const char* version;  // "0.8"
    const char* notes;    // one item per line, each "- …", ending with a line break
};
std::span<const ReleaseNotes> release_notes();

// The lines shown of a notes text: split at line feeds (a carriage return before one dropped),
// trimmed, empty ones skipped, every leading "- " removed.
std::vector<std::string> note_lines(std::string_view notes);

}  // namespace veriroz_razad::help
