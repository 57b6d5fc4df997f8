/*
 * Holds one phone pairing and draws its window: a QR code and link with a countdown, and below
 * them the devices reported so far. `create` builds the link, the code and the expiry time
 * together, and `add_item` collects devices. `window` is called once per frame and changes none of
 * this; it only returns what the user decided, and the caller must act on it. Times are passed in
 * as `now`, so expiry and countdown follow the caller's clock.
 */
#include "app/account/pairing.h"

#include <curl/curl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::pairing {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace ui = app::ui;
using theme::pt;

std::string link_for(std::string_view base, std::string_view token) {
    while (base.ends_with('/')) base.remove_suffix(1);
    // The token comes from the server: escaped, it cannot change what the link says.
    std::string escaped;
    if (char* e = curl_easy_escape(nullptr, token.data(), static_cast<int>(token.size()))) {
        // Copied because the buffer belongs to libcurl and must be released with `curl_free`. A
        // token "a/b" becomes "a%2Fb".
        escaped = e;
        curl_free(e);
    }
    // The token stands after "#", a part of the address that browsers do not send to the server in
    // the request.
    return std::string(base) + "/app/pair#" + escaped;
}

const char* source_label(std::string_view source) {
    if (source == "nfc") return "NFC";
    if (source == "usb") return "USB";
    if (source == "qr") return "QR";
    // Any other source, including an empty one or different letter case, is shown as entered by
    // hand.
    return "Hand";
}

std::string item_line(const model::ScannedDevice& device) {
    // A label that is present wins even when it is empty; the product name is used only without a
    // label.
    std::string name = device.label ? *device.label : device.product.value_or("");
    return device.id + "  " + name + "  · " + source_label(device.source);
}

std::int64_t remaining_seconds(Instant expires, Instant now) {
    if (now >= expires) return 0;
    // Rounds down: 59.9 s left gives 59, and during the last second the result is 0 although the
    // pairing is still valid.
    return std::chrono::duration_cast<std::chrono::seconds>(expires - now).count();
}

std::string countdown(std::int64_t seconds) {
    char text[64];
    // 605 seconds give "10:05"; the seconds are padded to two digits.
    std::snprintf(text, sizeof text, "Gültig noch %lld:%02lld min", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

Pairing Pairing::create(std::string project_id, std::string project_name, std::string_view base, std::string_view token,
                        Instant now) {
    Pairing p;
    p.project_id = std::move(project_id);
    p.project_name = std::move(project_name);
    p.link = link_for(base, token);
    // Needs `link` to be set already. When no code results, `window` leaves the picture out and
    // the link can still be copied.
    p.qr = account::QrMatrix::create(p.link);
    p.expires = now + kValidity;
    return p;
}

bool Pairing::add_item(const model::ScannedDevice& device) {
    // The id alone decides. A second report of the same device is dropped even if its label or
    // source differs, and the first entry stays.
    if (std::any_of(items.begin(), items.end(), [&](const auto& d) { return d.id == device.id; })) return false;
    items.push_back(device);
    return true;
}

std::optional<bool> Pairing::window(Instant now) {
    // Taken once, so that the whole frame shows either the valid or the expired state.
    const bool valid = now < expires;
    // Empty means no decision in this frame, true asks for a new pairing, false ends this one.
    std::optional<bool> decision;
    bool still_open = true;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos({vp->WorkPos.x + vp->WorkSize.x - pt(340), vp->WorkPos.y + pt(80)}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Handy koppeln##pairing", &still_open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        const float width = pt(300);
        // An invisible item that gives the self-sizing window its width; the next line takes back
        // the spacing it adds.
        ImGui::Dummy({width, 0});
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ui::strong(project_name);
        if (valid) {
            ImGui::TextWrapped("Mit der Handykamera scannen, dann Geräte per QR-Code, NFC oder von Hand melden.");
            if (qr) {
                // Centres the code: (300 - 240) / 2 leaves 30 points on each side.
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - pt(240)) / 2);
                qr->paint(240);
            }
            ImGui::PushFont(theme::font(theme::TextStyle::Small));
            ImGui::TextUnformatted(countdown(remaining_seconds(expires, now)).c_str());
            ImGui::PopFont();
            if (ImGui::SmallButton("Link kopieren")) ImGui::SetClipboardText(link.c_str());
            widgets::hover_text("Falls die Kamera nicht will: Link ans Handy schicken (nur 10 Minuten gültig)");
            ImGui::SameLine();
            if (ImGui::SmallButton("Neuer Schlüssel")) decision = true;
        } else {
            ui::text("Kopplung abgelaufen.", ui::alarm_colour());
            if (widgets::button("Neu koppeln")) decision = true;
        }
        ui::space(3);
        ImGui::Separator();
        ui::space(3);
        if (!items.empty()) {
            ImGui::PushFont(theme::font(theme::TextStyle::Small));
            const std::string taken =
                razad_shared::text::counted(items.size(), "Gerät übernommen", "Geräte übernommen") + " (gefundene Geräte):";
            ImGui::TextWrapped("%s", taken.c_str());
            ImGui::PopFont();
            const float line = ImGui::GetTextLineHeightWithSpacing();
            // Grows with the list up to 160 points, then scrolls. With lines of 20 at scale 1,
            // three devices need 68, and eight would need 168 and are held at 160.
            const float height = std::min(pt(160), line * static_cast<float>(items.size()) + pt(8));
            if (ImGui::BeginChild("##items", {width, height})) {
                ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
                // Runs backwards so that the newest device is on top. The text is drawn
                // unformatted, so a "%" in a name stays plain text.
                for (auto it = items.rbegin(); it != items.rend(); ++it) ImGui::TextUnformatted(item_line(*it).c_str());
                ImGui::PopFont();
            }
            // Dear ImGui requires this call even when `BeginChild` returned false; the same holds
            // for `End` below.
            ImGui::EndChild();
        } else {
            ImGui::PushFont(theme::font(theme::TextStyle::Small));
            ui::text("Noch keine Geräte gemeldet.", ui::weak_colour());
            ImGui::PopFont();
        }
        ui::space(4);
        if (widgets::button("Kopplung beenden")) decision = false;
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
    // Comes last, so closing the window overrides a button pressed in the same frame.
    if (!still_open) decision = false;
    // Keeps the countdown moving without user input; an expired pairing shows nothing that changes
    // with time.
    if (valid) widgets::request_repaint(1.0);
    return decision;
}

}  // namespace veriroz_razad::pairing
