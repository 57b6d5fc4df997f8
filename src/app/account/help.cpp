/*
 * Draws the help window from static tables. `Help::show` polls F1 and calls `window`, which draws
 * the chapter list and passes the chosen index to `chapter`. That picks a table and sends it
 * through `rows` to `row`, or for the tools builds the rows itself from icons. A table entry joins
 * a text with a tile size and a function that paints the tile's picture through `Pic`, in points
 * from the tile's corner. The pictures keep no state and are painted anew in each frame.
 */
#include "app/account/help.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/canvas/icons.h"

namespace veriroz_razad::help {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace ui = app::ui;
using theme::pt;

namespace {

// Fixed colours of the pictures: they stay light in the dark theme too.
constexpr ImU32 kTileFill = IM_COL32(248, 250, 252, 255);
constexpr ImU32 kTileBorder = IM_COL32(210, 210, 210, 255);
constexpr ImU32 kInk = IM_COL32(15, 23, 42, 255);
// In the pictures with two origins this colour belongs to the first and `kPurple` to the second.
// It also marks whatever is active or chosen.
constexpr ImU32 kAccent = IM_COL32(37, 99, 235, 255);
constexpr ImU32 kPurple = IM_COL32(147, 51, 234, 255);
// This colour and the next two, with `kNoValue`, are the four fills that the picture `quality`
// explains. The text beside it in `kBubbles` names them by colour, so both change together.
constexpr ImU32 kGood = IM_COL32(22, 163, 74, 255);
constexpr ImU32 kBorderline = IM_COL32(202, 176, 8, 255);
constexpr ImU32 kCritical = IM_COL32(220, 38, 38, 255);
constexpr ImU32 kNoValue = IM_COL32(148, 163, 184, 255);
constexpr ImU32 kHighlight = IM_COL32(219, 234, 254, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kGrey = IM_COL32(100, 116, 139, 255);
constexpr ImU32 kLightGrey = IM_COL32(203, 213, 225, 255);

// Drawing in points from the tile's top-left corner.
struct Pic {
    // Borrowed from the window for the length of one paint call, not owned.
    ImDrawList* d;
    ImVec2 o;

    // Scales the offset alone, because `o` is already a position on the screen in pixels. With 1.5
    // pixels to the point and `o` at (100, 100), the point (10, 20) lands on (115, 130).
    ImVec2 at(float x, float y) const { return {o.x + pt(x), o.y + pt(y)}; }
    void box(float x0, float y0, float x1, float y1, ImU32 fill, ImU32 border = 0, float rounding = 4,
             ImDrawFlags corners = ImDrawFlags_None) const {
        // The colour 0 stands for "leave this part out", so a box can be just a fill or just a
        // border. With a rounding above zero, `ImDrawFlags_None` makes ImGui round all four
        // corners; naming corners limits it to those.
        if (fill) d->AddRectFilled(at(x0, y0), at(x1, y1), fill, pt(rounding), corners);
        if (border) d->AddRect(at(x0, y0), at(x1, y1), border, pt(rounding), corners, pt(1));
    }
    void line(float x0, float y0, float x1, float y1, ImU32 colour, float width = 1.5f) const {
        d->AddLine(at(x0, y0), at(x1, y1), colour, pt(width));
    }
    void arrow(float x0, float y0, float x1, float y1, ImU32 colour = kInk) const {
        line(x0, y0, x1, y1, colour);
        float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        // Start and end coincide: there is no direction to point in, and the divisions below would
        // be by zero.
        if (len <= 0) return;
        dx /= len;
        dy /= len;
        const float head = 5;
        // The tip lies on the end point; the two other corners lie 5 points back and 3 to either
        // side. An arrow from (88, 38) to (160, 38) gets them at (155, 41) and (155, 35).
        d->AddTriangleFilled(at(x1, y1), at(x1 - dx * head - dy * head * 0.6f, y1 - dy * head + dx * head * 0.6f),
                             at(x1 - dx * head + dy * head * 0.6f, y1 - dy * head - dx * head * 0.6f), colour);
    }
    void circle(float x, float y, float r, ImU32 fill, ImU32 ring = 0, float ring_width = 2) const {
        if (fill) d->AddCircleFilled(at(x, y), pt(r), fill, 24);
        if (ring) d->AddCircle(at(x, y), pt(r), ring, 24, pt(ring_width));
    }
    // The result is in pixels, while the drawing methods take points, so callers divide it by
    // `pt(1)`. The 0 turns wrapping off: the text is measured as a single line.
    ImVec2 measure(std::string_view t, float size, bool mono = false) const {
        ImFont* font = theme::font(mono ? theme::Family::Monospace : theme::Family::Proportional, size);
        return font->CalcTextSizeA(pt(size), FLT_MAX, 0, t.data(), t.data() + t.size());
    }
    // Text with its top-left corner at (x, y); `bold` draws it twice, shifted a little.
    void text(float x, float y, std::string_view t, ImU32 colour, float size = 10, bool bold = false,
              bool mono = false) const {
        ImFont* font = theme::font(mono ? theme::Family::Monospace : theme::Family::Proportional, size);
        d->AddText(font, pt(size), at(x, y), colour, t.data(), t.data() + t.size());
        // The shift grows with the font: 1/24 of its size, so half a point at size 12.
        if (bold) d->AddText(font, pt(size), {at(x, y).x + pt(size) / 24, at(x, y).y}, colour, t.data(),
                             t.data() + t.size());
    }
    // Text centred on (x, y).
    void centred(float x, float y, std::string_view t, ImU32 colour, float size = 10, bool bold = false) const {
        // Brings the measured pixels back to points before halving them. The slight extra width of
        // bold text is not counted.
        ImVec2 s = measure(t, size);
        text(x - s.x / pt(1) / 2, y - s.y / pt(1) / 2, t, colour, size, bold);
    }
    // A value bubble: filled by quality, ringed in the colour of its origin, the value inside.
    void bubble(float x, float y, std::string_view value, ImU32 fill, ImU32 ring, float r = 13) const {
        circle(x, y, r, fill, ring, 2.5f);
        centred(x, y, value, kWhite, 9, true);
    }
    // A slider: track, filled part and knob at `fraction`.
    void slider(float x0, float x1, float y, float fraction) const {
        box(x0, y - 2, x1, y + 2, kLightGrey, 0, 2);
        // From 122 to 240 with a fraction of 0.45 the knob sits at 175.1. Track, filled part and
        // knob are painted in this order because each covers some of the one before.
        const float knob = x0 + (x1 - x0) * fraction;
        box(x0, y - 2, knob, y + 2, kAccent, 0, 2);
        circle(knob, y, 6, kAccent, kWhite, 1.5f);
    }
    void radio(float x, float y, std::string_view label, bool chosen) const {
        // `x` is the left edge and `y` the middle: the circle covers x to x + 10, and the label
        // begins 14 to the right.
        circle(x + 5, y, 5, kWhite, chosen ? kAccent : kGrey, 1.2f);
        if (chosen) circle(x + 5, y, 2.5f, kAccent);
        text(x + 14, y - 6, label, kInk, 9.5f);
    }
    // A banner across the tile with white text.
    void banner(float w, float h, std::string_view t) const {
        // `Pic` does not know the size of its tile, so the caller passes it. The numbers have to
        // equal those of the table row that uses the picture, or the banner sits off centre.
        box(12, h / 2 - 13, w - 12, h / 2 + 13, kAccent, 0, 6);
        centred(w / 2, h / 2, t, kWhite, 10, true);
    }
};

using Paint = void (*)(const Pic&);

// The tile size is in points. The coordinates in the paint function have to fit into it, since
// `row` clips what reaches beyond.
struct Row {
    float w, h;
    const char* text;
    Paint paint;
};

// ImGui has already moved the cursor down by the item spacing after the last item. Taking that
// back makes the distance exactly `points`, whatever the style says.
void gap(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + pt(points)); }

// --- Chapter 0 -------------------------------------------------------------------------------

void workflow(const Pic& p) {
    // The boxes are 50 wide and 64 apart, so each arrow fits into the 14 points between two of
    // them. The last one ends at 8 + 3 × 64 + 50 = 250, inside the 260-point tile.
    const char* steps[] = {"Projekt", "Grundriss", "Messen", "PDF"};
    float x = 8;
    for (int i = 0; i < 4; ++i) {
        const bool active = i == 2;
        p.box(x, 32, x + 50, 58, active ? kAccent : kWhite, active ? 0 : kInk, 5);
        p.centred(x + 25, 45, steps[i], active ? kWhite : kInk, 9);
        if (i < 3) p.arrow(x + 51, 45, x + 63, 45);
        x += 64;
    }
}

void tab_bar(const Pic& p) {
    const char* tabs[] = {"Projekte", "Grundriss", "Live-Messung", "Verwaltung"};
    float x = 8;
    p.line(6, 47, 254, 47, kLightGrey, 1);
    for (int i = 0; i < 4; ++i) {
        // Each tab is as wide as its text plus 5 points on either side; the measured pixels are
        // turned back into points first.
        const float w = p.measure(tabs[i], 9).x / pt(1) + 10;
        const bool active = i == 1;
        // The fill 0 draws no box at all, so the other tabs are bare text.
        p.box(x, 25, x + w, 45, active ? kAccent : 0, 0, 4);
        p.text(x + 5, 29, tabs[i], active ? kWhite : kInk, 9);
        x += w + 3;
    }
}

// --- Chapter 2 -------------------------------------------------------------------------------

void usb_stick(const Pic& p) {
    p.box(14, 36, 62, 56, IM_COL32(55, 65, 81, 255), 0, 5);
    p.box(62, 40, 78, 52, IM_COL32(203, 213, 225, 255), IM_COL32(148, 163, 184, 255), 1);
    p.arrow(86, 46, 118, 46);
    p.box(126, 30, 246, 62, kWhite, kTileBorder, 6);
    p.circle(140, 46, 4, kGood);
    p.text(150, 39, "ZOD300 · FW", kGood, 10, true);
}

void sender_list(const Pic& p) {
    // Painted before the texts so that it lies behind the first sender and shows it as the chosen
    // one.
    p.box(8, 18, 252, 40, kHighlight, 0, 4);
    p.text(16, 23, "0581A2C3", kInk, 10, false, true);
    p.text(160, 22, "-64", kGood, 11, true);
    p.text(186, 24, "dBm", kGood, 9);
    p.text(16, 50, "04143CDB", kInk, 10, false, true);
    p.text(160, 49, "-78", kGood, 11, true);
    p.text(186, 51, "dBm", kGood, 9);
}

// --- Chapter 3 -------------------------------------------------------------------------------

void manual_dialog(const Pic& p) {
    p.box(30, 10, 230, 100, kWhite, kTileBorder, 6);
    p.text(40, 16, "Messwert M12", kInk, 10, true);
    p.line(30, 32, 230, 32, kTileBorder, 1);
    p.radio(40, 46, "O", true);
    p.radio(80, 46, "L1", false);
    p.radio(120, 46, "L2", false);
    p.box(40, 62, 150, 86, kWhite, kAccent, 4);
    // `box` draws its border 1 point wide and takes no other width, so the thicker frame of the
    // input field goes over it directly.
    p.d->AddRect(p.at(40, 62), p.at(150, 86), kAccent, pt(4), 0, pt(2));
    p.text(48, 67, "64", kInk, 11);
    p.box(160, 62, 220, 86, kAccent, 0, 4);
    p.centred(190, 74, "Enter", kWhite, 10, true);
}

// --- Chapter 4 -------------------------------------------------------------------------------

void bubbles(const Pic& p) {
    const float px = 130, py = 70;
    // Both lines come before the bubbles, which cover their ends: the line to (88, 40) stops 10
    // points from the centre of the bubble at (80, 34), well inside its radius of 15.
    p.line(px, py, 88, 40, kAccent, 2);
    p.line(px, py, 172, 40, kPurple, 2);
    p.bubble(80, 34, "-64", kGood, kAccent, 15);
    p.bubble(180, 34, "-80", kBorderline, kPurple, 15);
    p.circle(px, py, 5, kWhite, kInk, 1.5f);
    p.box(110, 84, 150, 102, kWhite, kInk, 4);
    p.centred(130, 93, "M12", kInk, 9.5f, true);
}

void quality(const Pic& p) {
    struct V {
        const char* t;
        ImU32 c;
    } values[] = {{"-58", kGood}, {"-82", kBorderline}, {"-91", kCritical}, {"–", kNoValue}};
    for (int i = 0; i < 4; ++i) {
        // The centres lie at 45, 102, 159 and 216, which leaves the last circle ending at 232 in a
        // tile of 260.
        const float x = 45 + 57 * static_cast<float>(i);
        p.circle(x, 30, 16, values[i].c);
        p.centred(x, 30, values[i].t, kWhite, 10, true);
    }
}

void path_choice(const Pic& p) {
    p.radio(12, 22, "Bestes", true);
    p.radio(80, 22, "Original (O)", false);
    p.radio(172, 22, "Level 1", false);
    p.radio(12, 48, "Level 2", false);
    p.radio(80, 48, "Leer (3)", false);
}

// --- Chapter 5 -------------------------------------------------------------------------------

// The small plan of the line modes: an origin and three measured points.
const ImVec2 kOrigin{34, 47};
// Shared by the five pictures of the line modes, so that they differ in nothing but the lines.
const ImVec2 kPoints[3] = {{118, 24}, {166, 48}, {124, 72}};
// `plan` walks this and `kPoints` with one index, so entry i is the value at point i.
constexpr const char* kValues[3] = {"-61", "-63", "-66"};

// The lines go between the background and the bubbles, so their ends vanish under the bubbles and
// the origin. `lines` is a plain function pointer: the lambdas passed below may not capture and
// get the picture as their parameter `q`.
void plan(const Pic& p, void (*lines)(const Pic&)) {
    p.box(6, 6, 194, 84, kWhite, kTileBorder, 3);
    lines(p);
    for (int i = 0; i < 3; ++i) p.bubble(kPoints[i].x, kPoints[i].y, kValues[i], kGood, kAccent, 10);
    p.box(kOrigin.x - 11, kOrigin.y - 8, kOrigin.x + 11, kOrigin.y + 8, kAccent, 0, 4);
    p.centred(kOrigin.x, kOrigin.y, "U1", kWhite, 9, true);
}

void line_to(const Pic& p, ImVec2 a, ImVec2 b) { p.line(a.x, a.y, b.x, b.y, kAccent, 1.8f); }

void mode_short(const Pic& p) {
    plan(p, [](const Pic& q) {
        for (ImVec2 t : kPoints) {
            // The line starts at the bubble's centre and runs 22 points towards the origin; the
            // bubble hides the first 10 of them, so about 12 stay visible. Dividing by the length
            // relies on no point lying on the origin.
            float dx = kOrigin.x - t.x, dy = kOrigin.y - t.y, len = std::hypot(dx, dy);
            line_to(q, t, {t.x + dx / len * 22, t.y + dy / len * 22});
        }
    });
}
void mode_all(const Pic& p) {
    plan(p, [](const Pic& q) {
        for (ImVec2 t : kPoints) line_to(q, kOrigin, t);
    });
}
// Joins the points in the order of `kPoints`; the picture does not work out the shortest
// connections itself, so the order of that array matters here.
void mode_chain(const Pic& p) {
    plan(p, [](const Pic& q) {
        line_to(q, kOrigin, kPoints[0]);
        line_to(q, kPoints[0], kPoints[1]);
        line_to(q, kPoints[1], kPoints[2]);
    });
}
void mode_bundle(const Pic& p) {
    plan(p, [](const Pic& q) {
        const ImVec2 fork{86, 48};
        line_to(q, kOrigin, fork);
        for (ImVec2 t : kPoints) {
            // The control point lies halfway across but just a fifth of the way up or down, so a
            // branch leaves the fork almost level and bends later. For the point (118, 24) it is
            // (102, 43.2).
            const ImVec2 mid{(fork.x + t.x) / 2, fork.y + (t.y - fork.y) * 0.2f};
            q.d->AddBezierQuadratic(q.at(fork.x, fork.y), q.at(mid.x, mid.y), q.at(t.x, t.y), kAccent, pt(1.8f));
        }
    });
}
void mode_tree(const Pic& p) {
    plan(p, [](const Pic& q) {
        // Two forks with two branches each: the first leads to point 0 and to `lower`, which
        // splits again for points 1 and 2.
        const ImVec2 split{80, 47}, lower{112, 56};
        line_to(q, kOrigin, split);
        line_to(q, split, kPoints[0]);
        line_to(q, split, lower);
        line_to(q, lower, kPoints[1]);
        line_to(q, lower, kPoints[2]);
    });
}

// --- Chapter 6 -------------------------------------------------------------------------------

void merge(const Pic& p) {
    p.bubble(70, 38, "-64", kGood, kAccent, 15);
    p.bubble(180, 38, "-80", kBorderline, kPurple, 15);
    p.arrow(88, 38, 160, 38);
    p.centred(130, 72, "loslassen = verschmelzen", kInk, 9.5f);
}

void detach_menu(const Pic& p) {
    p.box(50, 10, 210, 80, kWhite, kTileBorder, 5);
    p.text(62, 16, "Messung lösen", kGrey, 9.5f);
    p.line(56, 33, 204, 33, kTileBorder, 1);
    // The entries repeat the values and ring colours of the two bubbles in the pictures `bubbles`
    // and `merge`, so the reader can match them.
    p.text(62, 40, "U1  -64 dBm", kAccent, 10, true);
    p.text(62, 58, "U2  -80 dBm", kPurple, 10, true);
}

// --- Chapter 7 -------------------------------------------------------------------------------

void crop(const Pic& p) {
    const ImU32 dim = IM_COL32(0, 0, 0, 120);
    // `w` and `h` repeat the size of this picture's row in `kExport`; the dimmed bands reach the
    // tile's edges just as long as both agree.
    const float x0 = 50, y0 = 18, x1 = 210, y1 = 92, w = 260, h = 110;
    // Four bands surround the frame without overlapping, because the translucent black would look
    // darker where two met. The upper and lower ones take the full width and round their outer
    // corners by 8, like the tile itself in `row`.
    p.box(0, 0, w, y0, dim, 0, 8, ImDrawFlags_RoundCornersTop);
    p.box(0, y1, w, h, dim, 0, 8, ImDrawFlags_RoundCornersBottom);
    p.box(0, y0, x0, y1, dim, 0, 0);
    p.box(x1, y0, w, y1, dim, 0, 0);
    p.box(x0, y0, x1, y1, kWhite, 0, 0);
    const ImU32 black = IM_COL32(0, 0, 0, 255);
    const float l = 14, t = 3;
    for (float sx : {0.0f, 1.0f})
        for (float sy : {0.0f, 1.0f}) {
            // `sx` and `sy` pick the corner, `dx` and `dy` point from it into the frame. The min
            // and max below put the box's edges in order for all four corners. At the top right,
            // `cx` is 210 and `dx` is -1, so the horizontal bar covers 196 to 210 and 18 to 21.
            const float cx = sx == 0 ? x0 : x1, cy = sy == 0 ? y0 : y1;
            const float dx = sx == 0 ? 1 : -1, dy = sy == 0 ? 1 : -1;
            p.box(std::min(cx, cx + dx * l), std::min(cy, cy + dy * t), std::max(cx, cx + dx * l),
                  std::max(cy, cy + dy * t), black, 0, 0);
            p.box(std::min(cx, cx + dx * t), std::min(cy, cy + dy * l), std::max(cx, cx + dx * t),
                  std::max(cy, cy + dy * l), black, 0, 0);
        }
    // The upper and lower edges also get a handle in their middle, 14 points wide and as thick as
    // the corner bars.
    const float mx = (x0 + x1) / 2;
    p.box(mx - 7, y0, mx + 7, y0 + t, black, 0, 0);
    p.box(mx - 7, y1 - t, mx + 7, y1, black, 0, 0);
}

void report_preview(const Pic& p) {
    p.box(14, 10, 104, 80, kWhite, kTileBorder, 2);
    p.bubble(59, 45, "-64", kGood, kAccent, 11);
    p.text(122, 14, "Symbolgrösse", kInk, 9.5f);
    p.slider(122, 240, 38, 0.45f);
    p.text(122, 56, "Funk-Level", kInk, 9.5f);
}

// --- Chapter 8 -------------------------------------------------------------------------------

void corner_boxes(const Pic& p) {
    const ImU32 dark = IM_COL32(0, 0, 0, 190);
    struct B {
        float x, y;
        const char* label;
    } boxes[] = {{8, 8, "Funk-Level"}, {182, 8, "Werkzeuge"}, {8, 78, "Tastenkürzel"}, {182, 78, "Linien U→M"}};
    // With 70 × 34 points each, the right boxes end at 252 and the lower ones at 112, which leaves
    // the same margin of 8 on all sides of the 260 × 120 tile.
    for (const B& b : boxes) {
        p.box(b.x, b.y, b.x + 70, b.y + 34, dark, 0, 4);
        p.centred(b.x + 35, b.y + 17, b.label, kWhite, 8.5f);
    }
}

void point_size(const Pic& p) {
    p.slider(20, 240, 22, 0.35f);
    p.centred(130, 45, "Punktgrösse 30–300 %", kInk, 9.5f);
}

void side_panel(const Pic& p) {
    p.box(150, 8, 250, 62, IM_COL32(226, 232, 240, 255), kGrey, 3);
    // Four short strokes inside the panel's left edge stand for the grip; the arrow leads away
    // from it in the direction that widens the panel.
    for (float y : {25.0f, 31.0f, 37.0f, 43.0f}) p.line(154, y, 158, y, kGrey, 1.2f);
    p.arrow(140, 35, 118, 35, kGrey);
}

// --- Chapter 9 -------------------------------------------------------------------------------

void check_out_in(const Pic& p) {
    p.box(16, 26, 104, 54, kAccent, 0, 5);
    p.centred(60, 40, "Auschecken", kWhite, 10, true);
    p.arrow(110, 40, 146, 40);
    p.box(152, 26, 244, 54, kWhite, kInk, 5);
    p.centred(198, 40, "Einchecken", kInk, 10, true);
}

void locked(const Pic& p) { p.banner(260, 50, "Konto vorübergehend gesperrt"); }
void update_banner(const Pic& p) { p.banner(260, 60, "Programm aktualisieren auf 0.5.x"); }

// --- Tables ------------------------------------------------------------------------------------

const Row kOverview[] = {
    {260, 90,
     "Projekt anlegen, Grundriss hochladen, Messursprünge (U) und Messpunkte (M) setzen, messen und das "
     "Messprotokoll als PDF speichern.",
     workflow},
    {260, 70, "Oben die Bereiche. Verwaltung sehen nur Administratoren.", tab_bar},
};

// The rows appear in the order of the table. Adjacent literals are joined into one text, so the
// blank at the end of a piece is what separates the words across the break.
const Row kStick[] = {
    {260, 90,
     "ZOD300 oder ZODSniffer einstecken. Das Programm verbindet selbst; unten rechts steht grün der Empfänger mit "
     "Firmware. Zur Prüfung mit ZODView: im Reiter Live den Serial Port Splitter (FabulaTech) per Knopf "
     "installieren und den Stick teilen; dann öffnen Razad und ZODView denselben COM-Port. Deinstallieren ebenfalls "
     "per Knopf. Im Protokoll steht der Empfänger als Quelle.",
     usb_stick},
    {260, 80,
     "Sender in der Senderliste wählen (rechts), dann mit dem Werkzeug Messpunkt auf den Plan klicken. Gezählt "
     "werden nur neue Telegramme dieses Senders. Stern = Favorit, oben Sortierung und Filter; hinter jedem Sender "
     "der letzte Inhalt im Klartext. Gefundene Geräte bleiben mit Typ im Projekt; „Einzelmessungen“ beim Punkt zeigt "
     "jede Messung mit Zeit, Wert und Person.",
     sender_list},
};

const Row kByHand[] = {
    {260, 110,
     "Ohne ZOD300 öffnet jeder neue Messpunkt dieses Fenster: Funk-Level wählen (wird beim nächsten übernommen), Zahl "
     "tippen, Enter. „64“ ergibt -64 dBm.",
     manual_dialog},
};

const Row kBubbles[] = {
    {260, 110,
     "Im Punkt steht der Wert, aussen die Bezeichnung. Je Ursprung eine Bubble, zur Linie ausgerichtet. Ring = Farbe "
     "des Ursprungs, Füllung = Funkqualität. Liegen Punkte eng, weichen die Bubbles einander aus; eine kurze Linie "
     "zeigt dann auf den Messort.",
     bubbles},
    {260, 60, "Grün gut, gelb grenzwertig, rot kritisch (Grenzwert im Projekt), grau ohne Wert.", quality},
    {260, 70,
     "Kasten Funk oben links: welcher Pfad angezeigt wird. „Leer“ zeigt nur Punkte ohne Wert. Mit Experimentellem "
     "auch Heatmap und Repeater-Vorschlag; Klick auf „R?“ zeigt seine Funkverteilung. Die Heatmap hat Höhenlinien "
     "alle 10 dB bis −90 dBm und bei −95 dBm, beschriftet mit ihrem Wert; unter −95 dBm ist die Fläche hellgrau "
     "(kein Empfang).",
     path_choice},
};

// These tiles are 200 × 90: the frame that `plan` draws ends at (194, 84) and so keeps 6 points of
// margin on each side.
const Row kLines[] = {
    {200, 90, "Kurz: Kurzer Ansatz Richtung Ursprung; volle Linie unter der Maus und zur Auswahl.", mode_short},
    {200, 90, "Alle: Jede Messung mit voller Linie.", mode_all},
    {200, 90, "Kette: Kürzeste Verbindungen Bubble zu Bubble (zeigt keinen Funkweg).", mode_chain},
    {200, 90, "Bündel: Gemeinsamer Stamm, der sich zu den Punkten verzweigt.", mode_bundle},
    {200, 90, "Baum: Gerade Äste vom Ursprung, die sich nach Richtung in zwei teilen. Auch im Bericht.", mode_tree},
};

const Row kMulti[] = {
    {260, 90, "Messpunkt auf einen anderen ziehen und loslassen: beide werden ein Multi-Punkt mit allen Messungen.",
     merge},
    {260, 90,
     "Rechtsklick auf einen Multi-Punkt: eine Messung (in der Farbe ihres Ursprungs) wieder als eigenen Punkt lösen.",
     detach_menu},
};

const Row kExport[] = {
    {260, 110,
     "Werkzeug PDF-Ausschnitt: Rechteck aufziehen, an Ecken und Seiten anpassen, „Übernehmen“ (Enter). Der Ausschnitt "
     "gilt überall: im PDF vergrössert, in Word und ODT ebenso. Pro Etage.",
     crop},
    {260, 90,
     "„PDF-Messprotokoll speichern“ öffnet eine Vorschau: Symbolgrösse, Funk-Level und Linien wählen, Vorlage "
     "(Firma, Logo, Unterschrift) setzen, dann als PDF, CSV, Excel, Word oder ODT speichern.",
     report_preview},
};

const Row kView[] = {
    {260, 120, "Vier Kästen in den Ecken der Karte, einklappbar über den Titel.", corner_boxes},
    {260, 60,
     "Kasten Linien: Punktgrösse, Strichstärke, Wände/Punkte/Beschriftung. Punkte wachsen beim Zoomen mit dem Plan.",
     point_size},
    {260, 70,
     "Seitenleiste rechts am Griff breiter oder schmaler ziehen. Benutzermenü: Tastenkürzel, hell/dunkel, "
     "Textgrösse, lokale Daten beim Abmelden löschen, Schutz vor Bildschirmaufnahmen. Knopf „Experimentell“: ein "
     "Klick schaltet alles Experimentelle ein (rot) oder aus (grün); die Modi wählt man im Kasten Funk.",
     side_panel},
};

const Row kOffline[] = {
    {260, 80,
     "In der Projektliste je Projekt zwei Balken: Live (grün frei, rot andere sind live) und Offline (blau: "
     "auschecken, ohne Netz arbeiten, verschlüsselt auf dem Laptop, später einchecken). Live und Offline sperren "
     "sich gegenseitig. In den Projektdetails: „Projekt kopieren“ legt eine 1:1-Kopie an; Löschen erst nach dem "
     "Haken „Löschschutz aufheben“ (1 Minute).",
     check_out_in},
    {260, 50,
     "Schickt ein Konto in kurzer Zeit sehr viele Anfragen (Skript, Bot), warnt der Server oder sperrt es für eine "
     "Weile. Ein Admin gibt es unter Verwaltung → Benutzer frei.",
     locked},
    {260, 60,
     "Updates im Benutzermenü oben rechts. Speichern geht nur mit passender Version: erst aktualisieren. Nach einem "
     "Update bleibst du angemeldet.",
     update_banner},
};

// The first value is the icon number handed to `icons::paint`. Several entries share one, so it
// cannot serve as a key. The table's order is the order on screen.
const ToolEntry kTools[] = {
    {0, "Auswahl", "Klicken wählt, Ziehen verschiebt, Rechteck markiert mehrere. Strg+Klick ergänzt."},
    {1, "Wand",
     "Ziehen zeichnet eine Wand. Shift: waagrecht/senkrecht. Zweite Zeile: Rund, Viereck, Vieleck. Wandtyp nach SIA "
     "400 (Farbe, Schraffur, Dämpfung) wählen; Admins legen unter „Wandtypen …“ eigene an. Türen und Fenster sind "
     "eigene Wandtypen (im Plan mit T bzw. F), der Markierer erfasst sie mit dem Filter „Türen/Fenster“."},
    {2, "Messpunkt",
     "Klick setzt M1, M2 … und misst sofort (bzw. Handeingabe). Shift kurz allein wechselt zwischen Messpunkt und "
     "Empfänger. Der Messmodus steht im eigenen Feld; ohne Empfänger gilt Handnachtrag. Unter der Maus zeigt der "
     "Plan den erwarteten dBm-Wert."},
    {3, "Messursprung", "Standort von Dongle/Laptop: U1, U2 …"},
    {4, "Notiz", "Gelber Zettel im Plan."},
    {5, "Auswahl und Schwenken",
     "Element ziehen verschiebt es, freie Fläche ziehen verschiebt die Ansicht, Strg+Ziehen zieht ein "
     "Auswahlrechteck auf."},
    {6, "Zurück / Vor", "Strg+Z / Strg+Y."},
    {6, "Kopieren / Einfügen", "Strg+C / Strg+V, auch auf eine andere Etage (gleiche Stelle)."},
    {8, "Etagenleiste",
     "Oben über dem Plan: Etagen wählen (Pfeile), Plan-Knöpfe, Reiter ziehen ordnet die Stockwerke. Die "
     "Werkzeugsymbole stehen ganz rechts in der Live-Zeile."},
    {8, "Statuszeile", "Unten: Meldungen 8 s lang, Balken bei Hintergrundarbeit. Klick öffnet das Fenster Meldungen."},
    {8, "Einpassen", "Ganzer Plan bzw. PDF-Ausschnitt."},
    {9, "PDF-Ausschnitt", "Bereich fürs PDF wählen."},
    {10, "Ignorierter Bereich",
     "Rechteck, das Heatmap, Simulation und Repeater-Vorschlag auslassen. An Rand oder Ecke ziehen passt es an, in "
     "der Fläche verschieben, das X oben rechts löscht es."},
    {12, "Massstab", "Bekannte Strecke ziehen, Länge in Metern eingeben; danach Wandlängen und Abstände in Metern."},
    {8, "Plan abgleichen …", "Nach neuem Plan: zweimal alte Stelle, dann neue Stelle anklicken; Vorschau, dann übernehmen."},
    {1, "Wände erkennen",
     "Experimentell: Wände im Plan suchen, Vorschläge prüfen und übernehmen. „Aus PDF lesen …“ liest die Linien des "
     "Original-PDF (Text wird ignoriert), „Per Beispiel“ sucht Wände wie die angeklickte."},
};

// The last gap is wanted just where something follows the table, as the closing line in chapter 5
// does.
void rows(std::span<const Row> list, bool gap_after_last) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Row& r = list[i];
        Paint paint = r.paint;
        // The painter's third argument, the lower right corner, stays unused, since these pictures
        // know their own size.
        row(r.w, r.h, r.text, [paint](ImDrawList* d, ImVec2 min, ImVec2) { paint(Pic{d, min}); });
        if (gap_after_last || i + 1 < list.size()) gap(8);
    }
}

}  // namespace

// A view of the static table, so it stays valid for the whole run.
std::span<const ToolEntry> tools() { return kTools; }

void row(float w, float h, std::string_view text, const Painter& paint) {
    const ImVec2 tile = pt(ImVec2{w, h});
    const float space = pt(8);
    // The text takes what the tile leaves over, but at least 320 points. The smallest width set in
    // `Help::window` is worked out from the same number.
    const float text_width = std::max(ImGui::GetContentRegionAvail().x - tile.x - space, pt(320));
    // Measured with the width that the drawing below wraps at; if the two differed, the text would
    // no longer be centred against the picture.
    const ImVec2 text_size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, text_width);
    // The taller part sets the height and the other is centred beside it: with a tile 90 high and
    // a text of 60, the text starts 15 lower and the tile at the top.
    const float height = std::max(tile.y, text_size.y);

    // The group makes picture and text a single item, so the next row begins below the taller of
    // them and not below the one drawn last.
    ImGui::BeginGroup();
    const ImVec2 start = ImGui::GetCursorPos();
    ImGui::SetCursorPos({start.x, start.y + (height - tile.y) / 2});
    ImGui::Dummy(tile);
    // The draw list needs screen coordinates, whereas the cursor positions above count within the
    // window; the item just placed supplies them.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, kTileFill, pt(8));
    painter->AddRect(min, max, kTileBorder, pt(8), ImDrawFlags_None, pt(1));
    // The clip is intersected with the window's own, so a picture neither leaves its tile nor
    // shows outside the scrolled area.
    painter->PushClipRect(min, max, true);
    paint(painter, min, max);
    painter->PopClipRect();

    const float text_x = start.x + tile.x + space;
    ImGui::SetCursorPos({text_x, start.y + (height - text_size.y) / 2});
    ImGui::PushTextWrapPos(text_x + text_width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
}

// `window` uses the same index for the heading from `kChapters`, so the case numbers have to
// follow the order of that list. An index above 9 leads to the version chapter.
void chapter(std::size_t index) {
    switch (index) {
    case 0:
        rows(kOverview, false);
        break;
    case 1:
        for (const ToolEntry& t : kTools) {
            const std::uint8_t icon = t.icon;
            // The icon is copied into the lambda. It is painted 26 points wide and high around the
            // middle of a 60 × 44 tile. The joined text is a temporary that lives until `row`
            // returns, which is long enough because `row` draws at once.
            row(60, 44, std::string(t.title) + ": " + t.text, [icon](ImDrawList* d, ImVec2 min, ImVec2 max) {
                const ImVec2 c{(min.x + max.x) / 2, (min.y + max.y) / 2}, half = pt(ImVec2{13, 13});
                razad_planer::icons::paint(d, {c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}, icon, kInk);
            });
            gap(8);
        }
        break;
    case 2:
        rows(kStick, false);
        break;
    case 3:
        rows(kByHand, false);
        break;
    case 4:
        rows(kBubbles, false);
        break;
    case 5:
        rows(kLines, true);
        ui::small_weak_wrapped("Umschalten im Kasten „Linien U → M“ unten rechts.");
        break;
    case 6:
        rows(kMulti, false);
        break;
    case 7:
        rows(kExport, false);
        break;
    case 8:
        rows(kView, false);
        break;
    case 9:
        rows(kOffline, false);
        break;
    default:
        versions_chapter();
        break;
    }
}

void Help::show() {
    // Has to run in each frame, also while the help is closed, because the key is polled here. The
    // `false` turns off key repeat, so holding F1 down switches once.
    if (ImGui::IsKeyPressed(GLFW_KEY_F1, false)) open = !open;
    if (open) window();
}

void Help::window() {
    bool still_open = true;
    ImGui::SetNextWindowSize(pt(ImVec2{760, 520}), ImGuiCond_FirstUseEver);
    // Never narrower than the chapter list beside the widest row (a 260-point picture and a text
    // column of 320 points), so that no text is cut off.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The terms are the chapter list, the dividing line, the picture, the space in `row` and the
    // least text width, together 779 points. Two item spacings, the scroll bar and the padding
    // come on top. As this exceeds the 760 asked for above, it also sets the width at the first
    // opening. A change to one of these sizes belongs here too.
    const float least = pt(190 + 1 + 260 + 8 + 320) + 2 * style.ItemSpacing.x + style.ScrollbarSize + 2 * style.WindowPadding.x;
    ImGui::SetNextWindowSizeConstraints({least, 0}, {FLT_MAX, FLT_MAX});
    if (ImGui::Begin("Hilfe", &still_open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        if (ImGui::BeginChild("##chapters", {pt(190), 0})) {
            // The list is drawn before the content, so a click already shows the new chapter in
            // the same frame.
            for (std::size_t i = 0; i < kChapters.size(); ++i)
                if (ImGui::Selectable(kChapters[i], chapter == i)) chapter = i;
            ui::space(8);
            ui::small_weak_wrapped("F1 öffnet und schliesst die Hilfe.");
        }
        // Like `End`, this is due whatever `BeginChild` returned, so it stands outside the
        // condition.
        ImGui::EndChild();
        ImGui::SameLine();
        // The dividing line is painted without taking up room; the `Dummy` one point wide reserves
        // its column afterwards.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddLine(at, {at.x, at.y + ImGui::GetContentRegionAvail().y},
                                            ImGui::GetColorU32(ImGuiCol_Separator));
        ImGui::Dummy({pt(1), 0});
        ImGui::SameLine();
        if (ImGui::BeginChild("##chapter", {0, 0})) {
            ImGui::PushFont(theme::font(theme::TextStyle::Heading));
            // The limit keeps a too large index on the last heading; `chapter` likewise sends such
            // an index to its default case.
            ImGui::TextUnformatted(kChapters[std::min(chapter, kChapters.size() - 1)]);
            ImGui::PopFont();
            gap(6);
            // Needs the qualifier, because inside the class the plain name means the member that
            // holds the index.
            help::chapter(chapter);
        }
        ImGui::EndChild();
    }
    ImGui::End();
    // Just `open` changes, so the help comes back at the chapter where it was closed.
    if (!still_open) open = false;
}

}  // namespace veriroz_razad::help
