/*
 * Plays the transition between login and program, and shows the picker that chooses its kind.
 * Everything moving goes through paint, which keeps no state: it turns a kind, a progress from 0
 * to 1, a scale and a direction into shapes. Anim derives the progress from the GUI clock and
 * paints over the whole screen; the picker's tiles call the same function at quarter scale over
 * small mock screens. The choice is kept as one word in a file of the configuration directory, and
 * names and durations come from a single table.
 */
#include "basis/login_anim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <system_error>

#include "basis/widgets.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/text.h"

namespace razad_basis::login_anim {

namespace fs = std::filesystem;
using theme::fade;
using theme::pt;

namespace {

struct KindInfo {
    // The stored word is what the settings file holds; after a change here, load_kind no longer
    // recognises files with the old word.
    std::string_view stored, caption, description;
    double duration;  // 0: none
};

// The enum value is the index, so the rows must stand in the order of the enumerators, and a new
// kind needs its row here.
const KindInfo& info(Kind kind) {
    static const KindInfo kInfo[] = {
        {"aus", "Aus", "Ohne Animation", 0},
        {"welle", "Funkwelle", "Die Anmeldung zieht sich zum Sender zusammen, Funkringe decken das Programm auf", 1.3},
        {"telegramm", "Telegramm", "Ein Telegramm fliegt im Bogen zum Empfänger, dort klappt das Programm auf", 1.7},
        {"signal", "Signal", "Pegelbalken steigen von −95 bis −40 dBm, bei vollem Signal blendet das Programm ein", 1.5},
        {"abdeckung", "Abdeckung", "Vom Knopf aus wächst eine dBm-Abdeckung (grün, gelb, rot) wie die Heatmap", 1.6},
    };
    return kInfo[static_cast<int>(kind)];
}

constexpr ImU32 kEmerald = IM_COL32(16, 185, 129, 255);
constexpr ImU32 kBlue = IM_COL32(59, 130, 246, 255);
constexpr ImU32 kSky = IM_COL32(56, 189, 248, 255);

// Lets callers write a phase as (t - begin) / length: it stays 0 before the phase and 1 after it.
float clamp01(double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); }
// Cubic ease-out, quick at first and slow at the end: ease(0.5) = 1 - 0.125 = 0.875. The input is
// clamped, so it too can take a phase that has not begun.
float ease(double x) {
    float u = 1.0f - clamp01(x);
    return 1.0f - u * u * u;
}

ImVec2 lerp(ImVec2 a, ImVec2 b, float p) { return {a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p}; }
ImVec2 centre_of(Rect r) { return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2}; }

// Distance from p to the farthest corner of the rectangle.
float farthest_corner(Rect r, ImVec2 p) {
    // The farther side is taken for each axis separately, so the result also holds for a point
    // outside the rectangle.
    float dx = std::max(std::fabs(p.x - r.min.x), std::fabs(p.x - r.max.x));
    float dy = std::max(std::fabs(p.y - r.min.y), std::fabs(p.y - r.max.y));
    return std::hypot(dx, dy);
}

ImU32 scale_colour(float dbm) { return theme::rssi(dbm, -85); }

// A radius of 0 or less draws nothing. Callers rely on this: trailing rings are passed as R - 26
// and R - 52, which are negative while the wave is still small.
void ring(ImDrawList* painter, ImVec2 c, float radius, ImU32 colour, float width) {
    if (radius > 0) painter->AddCircle(c, radius, colour, 0, width);
}

void disc(ImDrawList* painter, ImVec2 c, float radius, ImU32 colour) {
    if (radius > 0) painter->AddCircleFilled(c, radius, colour);
}

// The telegram flying from `from` to `to` on an arc H high: six trail dots and the head at E.
void telegram(ImDrawList* painter, ImVec2 from, ImVec2 to, float e, float h, float k) {
    // The lower bound keeps the dots visible in the previews, where k is 0.25. The sign of k only
    // says whether there is a card.
    const float b = std::max(std::fabs(k), 0.35f) * theme::zoom();
    auto at = [&](float p) {
        ImVec2 q = lerp(from, to, p);
        // The sine is 0 at both ends and 1 halfway, so the flight starts and lands exactly on the
        // given points. Screen y grows downwards, hence the minus.
        return ImVec2(q.x, q.y - std::sin(std::numbers::pi_v<float> * p) * h);
    };
    for (int j = 1; j <= 6; ++j) {
        // Each dot lags 0.035 of the way behind the one before it and waits at the start until the
        // head is far enough. From the first to the last, the radius falls from 4.4 to 1.4 and the
        // opacity from 0.44 to 0.14.
        float p = std::max(0.0f, e - 0.035f * static_cast<float>(j));
        disc(painter, at(p), (5 - 0.6f * static_cast<float>(j)) * b, fade(kEmerald, 0.5f - 0.06f * static_cast<float>(j)));
    }
    disc(painter, at(e), 6 * b, kEmerald);
}

// The three coverage discs of the Abdeckung kind.
void coverage(ImDrawList* painter, ImVec2 c, float r, float a) {
    disc(painter, c, r, fade(scale_colour(-90), a));
    disc(painter, c, 0.7f * r, fade(scale_colour(-76), a));
    disc(painter, c, 0.42f * r, fade(scale_colour(-55), a));
}

}  // namespace

std::string_view stored_name(Kind kind) { return info(kind).stored; }
std::string_view caption(Kind kind) { return info(kind).caption; }
std::string_view description(Kind kind) { return info(kind).description; }
// A table duration of 0 becomes none, which begin takes to mean that there is nothing to play.
std::optional<double> duration(Kind kind) {
    double d = info(kind).duration;
    return d > 0 ? std::optional<double>(d) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The stored choice

Kind load_kind() {
    auto dir = razad_platform::config_dir();
    if (!dir) return Kind::Welle;
    auto text = razad_platform::read_file(*dir / "login-animation.txt");
    if (!text) return Kind::Welle;
    std::string_view name = razad_shared::text::trim(*text);
    for (Kind k : kAllKinds)
        if (stored_name(k) == name) return k;
    return Kind::Welle;
}

// A failed write is not reported; the choice then lasts only as long as the caller's own copy of
// it.
void save_kind(Kind kind) {
    auto dir = razad_platform::config_dir();
    if (!dir) return;
    (void)razad_platform::write_file_atomic(*dir / "login-animation.txt", stored_name(kind));
}

// ---------------------------------------------------------------------------------------------
// The running animation

Colours colours() {
    // Filled by position, so the order has to follow the fields of Colours.
    const theme::Visuals& v = theme::visuals();
    return {v.panel_fill, v.window_fill, v.noninteractive.bg_stroke, v.inactive.bg_fill,
            v.hovered.bg_stroke, v.selection_stroke.colour, v.text_colour(), v.weak_text_colour()};
}

// Aus gives no animation at all, so a running Anim from here has a duration.
std::optional<Anim> Anim::begin(Kind kind, std::optional<ImVec2> anchor, std::optional<Rect> card_rect, Variant variant) {
    if (!duration(kind)) return std::nullopt;
    return Anim{ImGui::GetTime(), anchor, card_rect, variant, kind};
}

// Advances the state and is meant to be called once a frame. Running without a progress means the
// pause between the two legs of a trial, in which nothing is painted and presses are ignored.
Anim::Step Anim::step(double now, bool pressed) {
    if (now < start) return {true, std::nullopt};  // the pause of a trial
    const double t = std::max(0.0, (now - start) / duration(kind).value_or(1.0));
    // Presses in the first 5 % are ignored (65 ms of Welle's 1.3 s), so one made in the starting
    // frame does not end the animation at once. Later, a press also ends a trial without its way
    // back.
    if (pressed && t > 0.05) return {false, std::nullopt};
    if (t < 1) return {true, t};
    if (variant == Variant::Trial) {
        // The way out is done; after 0.4 s the same object plays the way back. As Logout it no
        // longer enters this branch, so a trial ends after two legs. For Telegramm that is 1.7 +
        // 0.4 + 1.7 = 3.8 s.
        variant = Variant::Logout;
        start = now + 0.4;
        return {true, std::nullopt};
    }
    return {false, std::nullopt};
}

namespace {

bool pressed_this_frame() {
    const ImGuiIO& io = ImGui::GetIO();
    for (bool clicked : io.MouseClicked)
        if (clicked) return true;
    for (float held : io.KeysDownDuration)
        if (held == 0.0f) return true;
    return false;
}

}  // namespace

// To be called every frame until it returns false, since the clock is read and the next frame
// requested here.
bool Anim::show() {
    const Step s = step(ImGui::GetTime(), pressed_this_frame());
    if (s.progress) {
        const ImGuiViewport* vp = ImGui::GetMainViewport();
        const Rect screen{vp->Pos, {vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y}};
        const ImVec2 mid = centre_of(screen);
        const ImVec2 half = pt(ImVec2(195, 165));
        // An empty card counts as none: the animation is centred on the screen without a card.
        const bool has_card = card && card->min.x < card->max.x && card->min.y < card->max.y;
        const Rect card_rect = has_card ? *card : Rect{{mid.x - half.x, mid.y - half.y}, {mid.x + half.x, mid.y + half.y}};
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        painter->PushClipRect(screen.min, screen.max, false);
        // A scale of -1 keeps the full size of the shapes and tells paint to leave out the card.
        paint(painter, screen, colours(), kind, *s.progress, anchor.value_or(centre_of(card_rect)), card_rect,
              {screen.min.x + pt(40), screen.min.y + pt(20)}, has_card ? 1.0f : -1.0f, variant == Variant::Logout);
        painter->PopClipRect();
    }
    // Requested during the pause of a trial as well, otherwise the way back might not start on
    // time.
    if (s.running) widgets::request_repaint(0);
    return s.running;
}

// ---------------------------------------------------------------------------------------------
// Painting

std::array<ImVec2, 25> arc(ImVec2 centre, float radius) {
    std::array<ImVec2, 25> points;
    for (int i = 0; i < 25; ++i) {
        // From π to 2π with y pointing down: left end, top at i = 12, right end, in steps of 7.5
        // degrees.
        double a = std::numbers::pi + i * std::numbers::pi / 24;
        points[static_cast<std::size_t>(i)] = {centre.x + radius * static_cast<float>(std::cos(a)),
                                               centre.y + radius * static_cast<float>(std::sin(a))};
    }
    return points;
}

// Fills the rectangle except for a circular hole. The shape reaches beyond the rectangle, so the
// caller must have set a clip rectangle.
void cover_outside(ImDrawList* painter, Rect rect, ImVec2 centre, float radius, ImU32 colour) {
    if (radius <= 0.5f) {
        painter->AddRectFilled(rect.min, rect.max, colour);
        return;
    }
    // The margin allows for circles being drawn as polygons, whose flat sides lie inside the
    // nominal radius.
    const float outer = farthest_corner(rect, centre) + 4;
    // The hole has passed the farthest corner, so nothing is left to cover.
    if (radius >= outer) return;
    // One thick ring does the filling. With radius 100 and outer 504, the line runs at 302 and is
    // 405 wide, covering 99.5 to 504.5; the extra pixel closes the seam at both edges.
    painter->AddCircle(centre, (radius + outer) / 2, colour, 0, outer - radius + 1);
}

// The login card with its logo, shrunk towards the anchor: s = 1 is the full card and s = 0 the
// anchor point. The opacity is a, and e scales the strokes; a negative e means there is no card.
void card(ImDrawList* painter, const Colours& c, Rect card_rect, ImVec2 anchor, float s, float a, float e) {
    if (s <= 0.01f || a <= 0 || e < 0) return;
    const ImVec2 min = lerp(anchor, card_rect.min, s), max = lerp(anchor, card_rect.max, s);
    const float w = max.x - min.x, h = max.y - min.y;
    const float rounding = pt(12) * s * std::max(e, 0.4f);
    painter->AddRectFilled(min, max, fade(c.window_fill, a), rounding);
    painter->AddRect(min, max, fade(c.border.colour, a), rounding, 0, pt(c.border.width));
    const ImVec2 centre((min.x + max.x) / 2, min.y + 0.28f * h);
    // The lower bound keeps the arcs visible on the small card of a preview.
    const float width = std::max(pt(3) * s * e, pt(0.6f));
    const struct {
        float radius;
        ImU32 colour;
    } arcs[] = {{0.2f * w, kBlue}, {0.13f * w, kSky}, {0.06f * w, kEmerald}};
    for (const auto& logo_arc : arcs) {
        auto points = arc(centre, logo_arc.radius);
        painter->AddPolyline(points.data(), static_cast<int>(points.size()), fade(logo_arc.colour, a), 0, width);
    }
}

// Paints one moment of a transition over what the frame already shows. Forward, the panel colour
// covers the screen and then opens; reverse runs towards the login. Sizes follow the magnitude of
// k, each with its own lower bound so that previews stay readable, while a negative k leaves out
// the card.
void paint(ImDrawList* painter, Rect screen, const Colours& c, Kind kind, double t, ImVec2 anchor, Rect card_rect,
           ImVec2 target, float k, bool reverse) {
    const float ak = std::fabs(k);
    const float z = theme::zoom();
    const float e = k < 0 ? -1.0f : k;
    const float ring_width = 2.5f * std::max(ak, 0.4f) * z;
    const ImVec2 C = anchor, P = target;
    switch (kind) {
        case Kind::Aus: return;
        case Kind::Welle:
            if (!reverse) {
                // Until t = 0.25 the radius is 0 and the whole screen stays covered. The card
                // falls below its drawing limit at about t = 0.235, so it is gone before the
                // circle opens.
                const float R = farthest_corner(screen, C) * ease((t - 0.25) / 0.75);
                cover_outside(painter, screen, C, R, c.panel_fill);
                card(painter, c, card_rect, C, 1 - ease(t / 0.3), 1, e);
                if (t <= 0.25) {
                    disc(painter, C, 5 * std::max(ak, 0.5f) * z * ease(t / 0.3), kEmerald);
                } else {
                    // The rings keep full strength until t = 0.6 and have faded out at the end.
                    const float f = 1 - clamp01((t - 0.6) / 0.4);
                    ring(painter, C, R, fade(kEmerald, f), ring_width);
                    ring(painter, C, R - 26 * ak * z, fade(kEmerald, 0.7f * f), ring_width);
                    ring(painter, C, R - 52 * ak * z, fade(kEmerald, 0.4f * f), ring_width);
                }
            } else {
                // Here a filled disc shrinks onto the anchor, reaching 0 at t = 0.85. The fainter
                // rings run outside its edge, where the forward wave has them inside.
                const float R = farthest_corner(screen, C) * (1 - ease(t / 0.85));
                disc(painter, C, R, c.panel_fill);
                const float f = 1 - clamp01((t - 0.8) / 0.2);
                ring(painter, C, R, fade(kEmerald, f), ring_width);
                ring(painter, C, R + 26 * ak * z, fade(kEmerald, 0.7f * f), ring_width);
                ring(painter, C, R + 52 * ak * z, fade(kEmerald, 0.4f * f), ring_width);
                disc(painter, C, 5 * std::max(ak, 0.5f) * z * (1 - clamp01(4 * (t - 0.75))), kEmerald);
            }
            return;
        case Kind::Telegramm: {
            // 30 % of the height, at most 160 zoomed pixels: a screen 1080 high at zoom 1 would
            // give 324 and gets 160, while a small tile stays below the limit.
            const float H = std::min(0.3f * (screen.max.y - screen.min.y), 160 * z);
            if (!reverse) {
                // The opening at the target begins at t = 0.58, just before the telegram lands at
                // 0.6. Until then the whole screen is covered.
                const float e0 = ease((t - 0.58) / 0.42);
                cover_outside(painter, screen, P, farthest_corner(screen, P) * e0, c.panel_fill);
                card(painter, c, card_rect, C, 1 - ease(t / 0.22), 1, e);
                if (t > 0.2 && t < 0.62) telegram(painter, C, P, ease((t - 0.22) / 0.38), H, k);
                if (e0 > 0) ring(painter, P, 120 * ak * z * e0, fade(kEmerald, 1 - e0), ring_width);
            } else {
                // The same steps backwards: the panel closes onto the target by t = 0.42, the
                // telegram flies back from 0.4 to 0.8, and a ring spreads at the anchor.
                disc(painter, P, farthest_corner(screen, P) * (1 - ease(t / 0.42)), c.panel_fill);
                if (t > 0.38 && t < 0.82) telegram(painter, P, C, ease((t - 0.4) / 0.4), H, k);
                const float done = ease((t - 0.8) / 0.2);
                if (done > 0) ring(painter, C, 60 * ak * z * done, fade(kEmerald, 1 - done), ring_width);
            }
            return;
        }
        case Kind::Signal: {
            // Only the level runs backwards on the way to the login; the cover fades out in both
            // directions.
            const float E = reverse ? 1 - ease(t / 0.6) : ease(t / 0.6);
            const float u = 1 - clamp01((t - 0.62) / 0.38);
            // Fully opaque until t = 0.62, then falling quickly: at t = 0.81, u is 0.5 and F only
            // 0.125.
            const float F = u * u * u;
            painter->AddRectFilled(screen.min, screen.max, fade(c.panel_fill, F));
            const ImVec2 mid = centre_of(card_rect);
            card(painter, c, card_rect, mid, 1, 0.35f * F, e);
            const float W = 16 * std::max(ak, 0.25f) * z, gap = 8 * std::max(ak, 0.25f) * z;
            // Centres five bars and four gaps: at full size and zoom 1 that is 5 × 16 + 4 × 8 =
            // 112, so the first bar starts 56 left of the middle.
            const float left = mid.x - (5 * W + 4 * gap) / 2;
            const float base = mid.y + 0.25f * (card_rect.max.y - card_rect.min.y);
            for (int i = 0; i < 5; ++i) {
                const float x = left + static_cast<float>(i) * (W + gap);
                const float height = (18 + 14 * static_cast<float>(i)) * std::max(ak, 0.18f) * z;
                // The bars light up one by one as E passes 0.06, 0.26, 0.46, 0.66 and 0.86. Their
                // colours stand for -84 to -40 dBm in steps of 11.
                const bool lit = 5 * E > static_cast<float>(i) + 0.3f;
                const ImU32 colour = lit ? scale_colour(static_cast<float>(-84 + 11 * i)) : c.inactive_fill;
                painter->AddRectFilled({x, base - height}, {x + W, base}, fade(colour, F), 2 * ak * z);
            }
            // The label is left out in the previews, whose scale is 0.25.
            if (ak >= 0.5f) {
                char label[32];
                // Runs from -95 at E = 0 to -40 at E = 1.
                std::snprintf(label, sizeof label, "%ld dBm", std::lround(-95.0 + 55.0 * E));
                ImFont* mono = theme::font(theme::Family::Monospace, 15);
                const ImVec2 size = mono->CalcTextSizeA(15 * z, FLT_MAX, 0, label);
                painter->AddText(mono, 15 * z, {mid.x - size.x / 2, base + 22 * z - size.y / 2}, fade(c.text, F), label);
            }
            return;
        }
        case Kind::Abdeckung:
            if (!reverse) {
                const float R = farthest_corner(screen, C) * ease(t / 0.75);
                cover_outside(painter, screen, C, R, c.panel_fill);
                // Painted inside the opening, on top of what shows through it, and faded out from
                // t = 0.55 to the end.
                coverage(painter, C, R, 0.55f * (1 - clamp01((t - 0.55) / 0.45)));
                card(painter, c, card_rect, C, 1 - ease(t / 0.2), 1, e);
            } else {
                const float R = farthest_corner(screen, C) * (1 - ease(t / 0.85));
                disc(painter, C, R, c.panel_fill);
                // The colours fade in over the first 15 %, so they do not appear at full strength
                // in one frame: at t = 0.075 the opacity is 0.275.
                coverage(painter, C, R, 0.55f * clamp01(t / 0.15) * (1 - clamp01((t - 0.85) / 0.15)));
            }
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Picker and previews

namespace {

// The mini card of `mock_login`: 34 × 30, centred 2 below the centre of the rectangle.
Rect mini_card(Rect rect) {
    const ImVec2 mid = centre_of(rect);
    const ImVec2 half = pt(ImVec2(17, 15));
    const float down = pt(2);
    return {{mid.x - half.x, mid.y + down - half.y}, {mid.x + half.x, mid.y + down + half.y}};
}

}  // namespace

void mock_login(ImDrawList* painter, Rect rect, const Colours& c) {
    painter->AddRectFilled(rect.min, rect.max, c.panel_fill);
    const Rect mc = mini_card(rect);
    painter->AddRectFilled(mc.min, mc.max, c.window_fill, pt(3));
    painter->AddRect(mc.min, mc.max, c.border.colour, pt(3), 0, pt(c.border.width));
    const float cx = (mc.min.x + mc.max.x) / 2;
    painter->AddCircleFilled({cx, mc.min.y + pt(8)}, pt(3), kEmerald);
    // The button's centre lies 6 points above the card's lower edge. The preview uses the same
    // point as its anchor, so change both together.
    const float by = mc.max.y - pt(6);
    painter->AddRectFilled({cx - pt(11), by - pt(2)}, {cx + pt(11), by + pt(2)}, kEmerald, pt(1));
}

void mock_app(ImDrawList* painter, Rect rect, const Colours& c) {
    const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    painter->AddRectFilled(rect.min, rect.max, c.panel_fill);
    painter->AddRectFilled({x0, y0}, {x1, y0 + pt(7)}, c.window_fill);
    painter->AddRectFilled({x0, y0 + pt(7)}, {x0 + pt(18), y1}, c.window_fill);
    const ImVec2 p0(x0 + pt(23), y0 + pt(11)), p1(x1 - pt(4), y1 - pt(4));
    painter->AddRect(p0, p1, c.border.colour, 0, 0, pt(c.border.width));
    const float mid = (p0.y + p1.y) / 2;
    for (int j = 0; j < 5; ++j) {
        // Five dots spread evenly over the inner width with 6 points free on either side,
        // alternately 8 points above and below the middle.
        float x = p0.x + pt(6) + static_cast<float>(j) * (p1.x - p0.x - pt(12)) / 4;
        painter->AddCircleFilled({x, mid + (j % 2 == 0 ? -pt(8) : pt(8))}, pt(2), kEmerald);
    }
}

namespace {

// The miniature of one kind in its tile: animated at GUI time `now`, or still (none) halfway
// through its normal variant.
void preview(ImDrawList* painter, Rect area, const Colours& c, Kind kind, std::optional<float> now) {
    // Aus has no duration to dereference, so it gets 1 s for switching between the two mock
    // screens.
    const float v = kind == Kind::Aus ? 1.0f : static_cast<float>(*duration(kind));
    // One cycle is the forward run, 0.5 s of rest on the program, the reverse run and 0.5 s of
    // rest on the login: 2 × 1.3 + 1 = 3.6 s for Welle.
    const float d = now ? std::fmod(*now, 2 * v + 1) : v / 2;
    const Rect mc = mini_card(area);
    const ImVec2 anchor((mc.min.x + mc.max.x) / 2, mc.max.y - pt(6));
    const ImVec2 target(area.min.x + pt(8), area.min.y + pt(5));
    if (d < v + 0.5f) {
        mock_app(painter, area, c);
        // The mock screen is painted first, because the animation covers or reveals it. Past the
        // end of the run only the mock remains, which makes the rest.
        if (kind != Kind::Aus && d / v < 1) paint(painter, area, c, kind, d / v, anchor, mc, target, 0.25f, false);
    } else {
        mock_login(painter, area, c);
        const float t = (d - v - 0.5f) / v;
        if (kind != Kind::Aus && t < 1) paint(painter, area, c, kind, t, anchor, mc, target, 0.25f, true);
    }
    if (kind == Kind::Aus) {
        const char* dash = "\u2014";
        ImFont* f = theme::font(theme::Family::Proportional, 16);
        const ImVec2 size = f->CalcTextSizeA(pt(16), FLT_MAX, 0, dash);
        const ImVec2 mid = centre_of(area);
        painter->AddText(f, pt(16), {mid.x - size.x / 2, mid.y - size.y / 2}, c.weak_text, dash);
    }
}

}  // namespace

// Draws the row of tiles. A click changes current, stores the choice and is also returned, for
// that frame only, so the caller can react to it; choosing the current kind again counts as well.
std::optional<Kind> picker(Kind& current) {
    const Colours c = colours();
    const ImGuiStyle& style = ImGui::GetStyle();
    std::optional<Kind> clicked;
    ImGui::PushStyleColor(ImGuiCol_Text, c.weak_text);
    ImGui::TextUnformatted("Animation beim An- und Abmelden");
    ImGui::PopStyleColor();

    const float column = pt(94);
    // Centres the row: five columns of 94 points make the 470, plus four gaps. A window too narrow
    // for that starts at the left edge and wraps.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, (ImGui::GetContentRegionAvail().x - (pt(470) + 4 * style.ItemSpacing.x)) / 2));
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // With "Aus" chosen nothing moves on its own: the previews play while the pointer is over the
    // row (as it was at the end of the last frame).
    ImGuiStorage* memory = ImGui::GetStateStorage();
    // The area of the row is known only once it is laid out, so the hover state is stored at the
    // end and read in the next frame.
    const ImGuiID hovered_id = ImGui::GetID("##picker_hovered");
    const bool playing = current != Kind::Aus || memory->GetBool(hovered_id);
    const std::optional<float> t = playing ? std::optional<float>(static_cast<float>(ImGui::GetTime())) : std::nullopt;
    const ImVec2 row_min = ImGui::GetCursorScreenPos();
    ImVec2 row_max = row_min;
    for (std::size_t i = 0; i < kAllKinds.size(); ++i) {
        const Kind kind = kAllKinds[i];
        if (i > 0) {
            // The row wraps when the next column does not fit.
            ImGui::SameLine();
            // The new line takes back the SameLine before it.
            if (ImGui::GetCursorScreenPos().x + column > right) ImGui::NewLine();
        }
        // The buttons share the label "tile", so the pushed index is what keeps their IDs apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginGroup();
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const ImVec2 max(min.x + column, min.y + pt(62));
        if (ImGui::InvisibleButton("tile", {column, pt(62)})) {
            current = kind;
            save_kind(kind);
            clicked = kind;
        }
        const bool hovered = ImGui::IsItemHovered();
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const Rect area{{min.x + pt(4), min.y + pt(4)}, {max.x - pt(4), max.y - pt(4)}};
        // The animation paints far beyond its area, for example with the wide ring of
        // cover_outside. Intersecting with the current clip also keeps it inside a scrolled
        // window.
        painter->PushClipRect(area.min, area.max, true);
        preview(painter, area, c, kind, t);
        painter->PopClipRect();
        // The mark of the chosen kind takes precedence over the hover frame.
        const theme::Stroke frame = kind == current ? theme::Stroke{2, c.selection} : hovered ? c.hovered_border : c.border;
        painter->AddRect({min.x + pt(1), min.y + pt(1)}, {max.x - pt(1), max.y - pt(1)}, frame.colour, pt(6), 0,
                         pt(frame.width));
        if (hovered) {
            std::string text(description(kind));
            text += "\nAbmelden läuft rückwärts (von aussen nach innen)\nKlick: wählen und zur Probe hin und zurück abspielen";
            widgets::hover_text(text);
        }
        const std::string_view name = caption(kind);
        const float name_width = ImGui::CalcTextSize(name.data(), name.data() + name.size()).x;
        // A caption wider than its column starts at the left edge instead of moving out of it.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (column - name_width) / 2));
        ImGui::PushStyleColor(ImGuiCol_Text, kind == current ? theme::visuals().active.fg_stroke.colour : c.weak_text);
        ImGui::TextUnformatted(name.data(), name.data() + name.size());
        ImGui::PopStyleColor();
        ImGui::EndGroup();
        // After EndGroup the last item is the whole group, caption included. The maximum over all
        // tiles also covers a wrapped row.
        row_max = {std::max(row_max.x, ImGui::GetItemRectMax().x), std::max(row_max.y, ImGui::GetItemRectMax().y)};
        ImGui::PopID();
    }
    memory->SetBool(hovered_id, ImGui::IsMouseHoveringRect(row_min, row_max));
    // The previews move at the pace of the login backdrop.
    if (playing) widgets::request_repaint(0.05);
    return clicked;
}

}  // namespace razad_basis::login_anim
