// The plan scale: the window "Massstab" that asks for the real length of the distance drawn with
// the scale tool and sets the floor's plan width from it.
#include "planer/walls/scale.h"

#include <charconv>
#include <cmath>
#include <string>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/editor/lib.h"
#include "planer/walls/wallfind.h"
#include "shared/text.h"

namespace razad_planer {

namespace widgets = razad_basis::widgets;
using razad_basis::theme::pt;

// Both limits are exclusive, and `isfinite` turns away NaN and infinity first. `typed_length` and
// `plan_width` both use this test, so the typed length and the width worked out from it obey the
// same range.
bool scale::possible_width(double metres) { return std::isfinite(metres) && metres > 0.05 && metres < 10000; }

std::optional<double> scale::typed_length(std::string_view text) {
    std::string s(razad_shared::text::trim(text));
    // `from_chars` knows only the point as decimal sign, whatever the locale, so "4,5" has to
    // become "4.5" first.
    for (char& c : s)
        if (c == ',') c = '.';
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: "4.5 m" parses as 4.5 but stops before " m" and gives
    // nothing, as does "1.234,5", which has two points by now. `from_chars` also accepts "inf" and
    // "nan"; the range test drops those.
    if (ec != std::errc() || end != s.data() + s.size() || !possible_width(v)) return std::nullopt;
    return v;
}

razad_platform::Result<double> scale::plan_width(double length_m, double d, double plan_pixels) {
    // `d` is a fraction of the plan's width, so the product is the drawn distance in plan pixels,
    // and it must reach one pixel. This also keeps zero out of the division below. Written as a
    // negated comparison, the test refuses a NaN as well.
    if (!(d * std::max(plan_pixels, 1.0) >= 1))
        return razad_platform::fail("Strecke zu kurz zum Messen: eine längere bekannte Strecke ziehen.");
    // A line over a quarter of the plan (d = 0.25) that is 4.5 m long gives a plan 18 m wide.
    const double width = length_m / d;
    if (!possible_width(width))
        return razad_platform::fail("Daraus folgt keine mögliche Planbreite (0.05 bis 10000 m): Länge prüfen.");
    return width;
}

// Empty both when there is no current floor and when the floor has no width yet.
std::optional<double> FloorPlanEditor::width_m() const {
    const model::Floor* f = floor(current_floor);
    return f ? f->width_m : std::nullopt;
}

void FloorPlanEditor::set_width_m(std::optional<double> width) {
    model::Floor* f = floor(current_floor);
    if (!f) return;
    // Two empty widths count as equal, as do two equal numbers. The first comparison ensures that
    // `f->width_m` holds a value before it is read. An unchanged width returns without marking the
    // floors as changed.
    const bool same = f->width_m.has_value() == width.has_value() && (!width || *f->width_m == *width);
    if (same) return;
    f->width_m = width;
    mark_floors_changed();
}

double FloorPlanEditor::scale_distance() const {
    const double dx = scale_line[1][0] - scale_line[0][0];
    // Coordinates are fractions of the plan's own width and height, so the vertical part is
    // converted to fractions of the width. On a 1000 × 500 plan, dx = 0.3 and a height fraction of
    // 0.8 (0.4 after conversion) give a distance of 0.5.
    const double dy = (scale_line[1][1] - scale_line[0][1]) * plan_size.y / std::max(plan_size.x, 1.0f);
    return std::sqrt(dx * dx + dy * dy);
}

void FloorPlanEditor::apply_scale(double length_m) {
    const auto planned = scale::plan_width(length_m, scale_distance(), plan_size.x);
    if (!planned) {
        say(planned.error());
        scale_text.reset();
        return;
    }
    const double width = *planned;
    set_width_m(width);
    char text[160];
    std::snprintf(text, sizeof text, "Massstab gesetzt: Planbreite %.1f m. Wandlängen erscheinen jetzt in Metern.", width);
    say_scale(text, current_floor, width);
    scale_text.reset();
    // A recognition that waited for the scale starts now.
    const bool waiting = scale_hint;
    // Cleared before `detect_now` runs, so the wait is used up once and any value set during that
    // call stands. The width is already stored by then.
    scale_hint = false;
    if (waiting) detect_now();
}

void FloorPlanEditor::scale_window() {
    // `scale_text` doubles as the open state: the window is drawn while it holds a value, even an
    // empty text, and resetting it closes the window.
    if (!scale_text) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, {0.5f, 0.5f});
    bool open = true, apply = false;
    // The typed length when it gives a plan width, and the message when it gives none.
    const std::optional<double> typed = scale::typed_length(*scale_text);
    double length = 0, planned = 0;
    std::optional<std::string> refused;
    if (typed) {
        auto width = scale::plan_width(*typed, scale_distance(), plan_size.x);
        if (width)
            length = *typed, planned = *width;
        else
            refused = width.error();
    }
    // Text that is no usable number leaves both `typed` and `refused` empty: the button is
    // disabled, but no error shows while someone is still typing.
    const bool v = typed && !refused;
    if (ImGui::Begin("Massstab", &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        ImGui::TextUnformatted("Wie lang ist diese Strecke in Wirklichkeit?");
        ImGui::SetNextItemWidth(pt(120));
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextWithHint("##length", "z. B. 4.5", &*scale_text);
        // The field also loses focus on a click elsewhere or on Tab, so the key is checked too;
        // only Enter applies the length.
        const bool enter = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
        ImGui::TextUnformatted("Meter; Komma oder Punkt");
        // The line below the field is kept while there is nothing to say, so that the buttons do
        // not move under the pointer while the length is typed.
        if (v) {
            char text[96];
            std::snprintf(text, sizeof text, "Ganze Planbreite: %.1f m", planned);
            ImGui::TextUnformatted(text);
        } else if (refused) {
            widgets::text(*refused, razad_basis::theme::alarm_colour());
        } else {
            ImGui::NewLine();
        }
        ImGui::BeginDisabled(!v);
        // Enter does not pass through the disabled button, so it needs its own check of `v`.
        apply = widgets::button("Übernehmen") || (enter && v);
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (widgets::button("Abbrechen") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) open = false;
    }
    // ImGui requires `End` even when `Begin` returned false.
    ImGui::End();
    // Acting only now matters because both branches end up resetting `scale_text`, which the input
    // field above was still editing.
    if (apply && v)
        apply_scale(length);
    else if (!open)
        scale_text.reset();
}

namespace {

std::string one_decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

}  // namespace

void FloorPlanEditor::scale_offer_window() {
    // An offer for another floor is kept and appears once that floor is the current one.
    if (!wall_find->scale_offer || wall_find->scale_offer->floor != current_floor) return;
    const wallfind::ScaleOffer offer = *wall_find->scale_offer;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, {0.5f, 0.5f});
    bool take = false, no = false;
    if (ImGui::Begin("Massstab erkannt", nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        ImGui::TextUnformatted(("Im PDF steht Massstab 1:" + std::to_string(offer.n) + ". Daraus folgt eine Planbreite von " +
                                one_decimal(offer.width_m) + " m.")
                                   .c_str());
        ImGui::TextUnformatted("Bitte an einer bekannten Strecke prüfen; das Werkzeug Massstab korrigiert jederzeit.");
        take = widgets::button("Übernehmen");
        ImGui::SameLine();
        no = widgets::button("Nein");
    }
    ImGui::End();
    // Without either button the offer stays, and the window returns in the next frame; it has no
    // close button.
    if (take)
        accept_scale_offer();
    else if (no)
        wall_find->scale_offer.reset();
}

void FloorPlanEditor::accept_scale_offer() {
    if (!wall_find->scale_offer) return;
    // Copied because the reset on the next line destroys the stored offer.
    const wallfind::ScaleOffer offer = *wall_find->scale_offer;
    wall_find->scale_offer.reset();
    // The width goes to the floor the offer was made for, which need not be the current one.
    model::Floor* f = floor(offer.floor);
    if (f && !(f->width_m && *f->width_m == offer.width_m)) {
        f->width_m = offer.width_m;
        mark_floors_changed();
        // Reached only when the width really changes; accepting the width the floor already has
        // keeps the analysis.
        analysis.reset();
    }
    say_scale("Massstab 1:" + std::to_string(offer.n) + " übernommen: Planbreite " + one_decimal(offer.width_m) + " m.",
              offer.floor, offer.width_m);
}

void FloorPlanEditor::confirm_page_pick() {
    if (!wall_find->page_pick) return;
    // Moved out before the reset, since the page, path and floor are still needed for the message
    // and the request.
    wallfind::PagePick pick = std::move(*wall_find->page_pick);
    wall_find->page_pick.reset();
    wall_find->find_page = pick.page;
    say("PDF wird gelesen (Seite " + std::to_string(pick.page) + ") …", About::Reading, pick.floor);
    request(EditorAction::ReadPdfVectors{pick.floor, pick.pdf_path, pick.page});
}

void FloorPlanEditor::page_pick_window() {
    if (!wall_find->page_pick) return;
    // A reference into the optional, so a click changes the stored choice directly. It dangles
    // once the pick is reset, which is why confirming and cancelling wait until after `End`.
    wallfind::PagePick& pick = *wall_find->page_pick;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, {0.5f, 0.5f});
    ImGui::SetNextWindowSize({pt(400), 0}, ImGuiCond_Appearing);
    bool confirm = false, cancel = false;
    constexpr ImU32 kSelected = IM_COL32(0x25, 0x63, 0xEB, 255);
    if (ImGui::Begin("Seite für die Wanderkennung", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        const razad_basis::theme::Visuals& v = razad_basis::theme::visuals();
        ImGui::TextUnformatted("Die Seite wählen, aus der der Plan dieser Etage stammt.");
        if (pick.failed) {  // pages of the file that could not be drawn, one line each
            ImGui::PushTextWrapPos(0);
            widgets::text(*pick.failed, razad_basis::theme::alarm_colour());
            ImGui::PopTextWrapPos();
        }
        // The list grows by 190 units a page, plus 10, up to 60 % of the viewport's height; beyond
        // that it scrolls.
        ImGui::BeginChild("##pages", {0, std::min(0.6f * vp->Size.y, pt(190) * pick.pages.size() + pt(10))});
        for (const auto& [number, texture] : pick.pages) {
            const bool chosen = number == pick.page;
            widgets::Frame frame;
            frame.inner_margin = {6, 6};
            frame.stroke = chosen ? razad_basis::theme::Stroke{3, kSelected}
                                  : razad_basis::theme::Stroke{1, v.noninteractive.bg_stroke.colour};
            // Every thumbnail button is called "thumb"; the page number keeps their ImGui IDs
            // apart.
            ImGui::PushID(static_cast<int>(number));
            widgets::begin_frame(frame);
            const float w = static_cast<float>(texture.width()), h = static_cast<float>(texture.height());
            // The smaller factor fits the page into 240 × 180 units with its proportions kept: at
            // a `pt` factor of 1, 1200 × 600 pixels give min(0.2, 0.3) = 0.2, so 240 × 120. The
            // lower bound of 1 prevents division by zero.
            const float f = std::min(pt(240) / std::max(w, 1.0f), pt(180) / std::max(h, 1.0f));
            // The position is taken before the button moves the cursor on, so that the image lands
            // exactly on the clickable area. ImGui does not allow an invisible button of zero
            // size, hence the minimum of 1.
            const ImVec2 at = ImGui::GetCursorScreenPos(), size{std::max(w * f, 1.0f), std::max(h * f, 1.0f)};
            if (ImGui::InvisibleButton("thumb", size)) pick.page = number;
            if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                pick.page = number;
                confirm = true;
            }
            ImGui::GetWindowDrawList()->AddImage(texture.id(), at, {at.x + size.x, at.y + size.y}, {0, 0}, {1, 1},
                                                 chosen ? IM_COL32_WHITE : IM_COL32(0x6E, 0x6E, 0x6E, 255));
            widgets::text("Seite " + std::to_string(number), chosen ? kSelected : v.text_colour());
            if (chosen) {
                ImGui::SameLine();
                widgets::text("gewählt", kSelected);
            }
            widgets::end_frame();
            ImGui::PopID();
        }
        ImGui::EndChild();
        ImGui::Separator();
        // The button stands left of `||` so that it is still drawn in the frame where a double
        // click has already set `confirm`.
        confirm = widgets::button(("Seite " + std::to_string(pick.page) + " lesen").c_str()) || confirm;
        ImGui::SameLine();
        cancel = widgets::button("Abbrechen");
    }
    ImGui::End();
    if (confirm) {
        confirm_page_pick();
    } else if (cancel) {
        wall_find->page_pick.reset();
        message.reset();
    }
}

}  // namespace razad_planer
