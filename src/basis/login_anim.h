#pragma once
// The short full-window animation between the login screen and the program, its five kinds, the
// stored choice ("login-animation.txt" in the configuration folder) and the picker with animated
// previews. Every frame is computed from the GUI clock; only the `Anim` record lives on.
#include <array>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "basis/theme.h"

namespace razad_basis::login_anim {

enum class Kind { Aus, Welle, Telegramm, Signal, Abdeckung };
inline constexpr std::array<Kind, 5> kAllKinds{Kind::Aus, Kind::Welle, Kind::Telegramm, Kind::Signal, Kind::Abdeckung};

// "aus", "welle", "telegramm", "signal", "abdeckung": the name in the file.
std::string_view stored_name(Kind kind);
// "Aus", "Funkwelle", …: the caption under the preview.
std::string_view caption(Kind kind);
// What the preview's hover text says.
std::string_view description(Kind kind);
// The length of a run in seconds; none for `Kind::Aus`.
std::optional<double> duration(Kind kind);

// The stored choice; `Kind::Welle` when there is none or it is not one of the five names.
Kind load_kind();
// Stores the choice; failures leave the old file (or none).
void save_kind(Kind kind);

struct Rect {
    ImVec2 min, max;
};

enum class Variant { Login = 0, Logout = 1, Trial = 2 };  // trial: login, 0.4 s pause, logout

// The colours an animation takes from the current theme.
struct Colours {
    ImU32 panel_fill = 0;
    ImU32 window_fill = 0;
    theme::Stroke border;  // non-interactive border
    ImU32 inactive_fill = 0;
    theme::Stroke hovered_border;
    ImU32 selection = 0;
    ImU32 text = 0;
    ImU32 weak_text = 0;
};
Colours colours();

// A running animation; owned by the application, empty when none runs.
struct Anim {
    double start = 0;                // GUI clock (seconds) when the run began
    std::optional<ImVec2> anchor;    // where it begins or ends: the centre of the login button
    std::optional<Rect> card;        // the login card
    Variant variant = Variant::Login;
    Kind kind = Kind::Welle;

    // A new run starting now; none for `Kind::Aus`.
    static std::optional<Anim> begin(Kind kind, std::optional<ImVec2> anchor, std::optional<Rect> card, Variant variant);

    // What to do in a frame at GUI time `now`, given whether a pointer button or key went down in
    // this frame. A trial turns into its reverse run here.
    struct Step {
        bool running = false;          // false: the application drops the animation
        std::optional<double> progress;  // paint this frame at this progress (0..1)
    };
    Step step(double now, bool pressed);

    // Paints this frame in front of everything and returns whether the animation still runs.
    bool show();
};

// Paints one frame of a kind. `k`: +1 full window with the card, -1 without, 0.25 in previews.
void paint(ImDrawList* painter, Rect screen, const Colours& c, Kind kind, double t, ImVec2 anchor, Rect card,
           ImVec2 target, float k, bool reverse);
// Paints everything outside the circle of radius r around the centre.
void cover_outside(ImDrawList* painter, Rect rect, ImVec2 centre, float radius, ImU32 colour);
// The login card scaled by s about the anchor, at opacity a, with the logo arcs.
void card(ImDrawList* painter, const Colours& c, Rect card_rect, ImVec2 anchor, float s, float a, float e);
// The 25 points of an upper half circle, from the left end over the top to the right end.
std::array<ImVec2, 25> arc(ImVec2 centre, float radius);

// The five preview tiles; a click makes that kind `current`, stores it and returns it (the
// application then plays a trial).
std::optional<Kind> picker(Kind& current);
// The miniature login screen and application screen of a preview tile.
void mock_login(ImDrawList* painter, Rect rect, const Colours& c);
void mock_app(ImDrawList* painter, Rect rect, const Colours& c);

}  // namespace razad_basis::login_anim
