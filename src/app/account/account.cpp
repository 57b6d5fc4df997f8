/*
 * Keeps the state of the account window between frames and redraws it from that state in each call
 * of `show`. A frame shows either the recovery codes or the forms for the password and the second
 * factor. A click copies the typed fields into an `AccountAction` but leaves the fields as they
 * are. They are cleared later by `totp_setup_started`, `totp_enabled`, `totp_disabled` or
 * `password_changed`, or when the window closes. The rules in `password_problem` and `code_of`
 * decide which buttons work. `after_window` ends each frame and settles whether the window stays
 * open.
 */
#include "app/account/account.h"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <qrencode.h>

#include <algorithm>
#include <memory>

#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::account {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace text = razad_shared::text;
namespace ui = app::ui;
using theme::pt;

// ---------------------------------------------------------------------------------------------
// QR code

std::optional<QrMatrix> QrMatrix::create(std::string_view content) {
    // The deleter releases the encoder's result on every way out, including the early return
    // below. It starts out null because the two branches fill it differently.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(nullptr, QRcode_free);
    if (content.find('\0') == std::string_view::npos) {
        // Numeric, alphanumeric and byte segments as they keep the bit stream shortest.
        const std::string c_text(content);
        // This function reads up to the terminating zero, so the view needs a terminated copy.
        // Version 0 leaves the choice of the size to the library, and the last argument keeps
        // lower-case letters as they are.
        code.reset(QRcode_encodeString(c_text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    } else {
        // The length is passed along, so a zero byte inside the content is encoded like the others
        // instead of ending the text.
        code.reset(QRcode_encodeData(static_cast<int>(content.size()),
                                     reinterpret_cast<const unsigned char*>(content.data()), 0, QR_ECLEVEL_M));
    }
    if (!code || code->width <= 0) return std::nullopt;
    QrMatrix m;
    m.width = static_cast<std::size_t>(code->width);
    m.modules.resize(m.width * m.width);
    // The library keeps notes about the kind of module in the higher bits of each byte; the lowest
    // bit alone says dark or light. Its bytes also run row by row from the top, so the index
    // carries over unchanged and fits `dark`.
    for (std::size_t i = 0; i < m.modules.size(); ++i) m.modules[i] = (code->data[i] & 1) != 0;
    return m;
}

void QrMatrix::paint(float size) const {
    const float side = pt(size);
    // Must be read before `Dummy` moves the cursor on. The drawing then goes through the draw list
    // into the square that `Dummy` has reserved.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max{min.x + side, min.y + side};
    ImGui::Dummy({side, side});
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(min, max, true);
    painter->AddRectFilled(min, max, IM_COL32(255, 255, 255, 255), pt(4));
    // A matrix with no modules leaves just the white square; the loops and the division are
    // skipped.
    if (width > 0) {
        // Four light modules on each side form the quiet zone; each dark module is half a point
        // larger than the pitch, so neighbours overlap without seams.
        const float m = side / static_cast<float>(width + 8);
        const float extent = m + pt(0.5f);
        for (std::size_t y = 0; y < width; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                if (!dark(x, y)) continue;
                // The offset of 4 steps over the quiet zone. For 21 modules and a side of 200 the
                // pitch is 200 / 29, about 6.9, so module (0, 0) begins about 27.6 from the
                // corner.
                ImVec2 a{min.x + static_cast<float>(x + 4) * m, min.y + static_cast<float>(y + 4) * m};
                painter->AddRectFilled(a, {a.x + extent, a.y + extent}, IM_COL32(0, 0, 0, 255));
            }
    }
    painter->PopClipRect();
}

// ---------------------------------------------------------------------------------------------
// Rules

const char* role_label(model::Role role) {
    switch (role) {
    case model::Role::Admin:
        return "Administrator";
    case model::Role::Technician:
        return "Prüfer";
    case model::Role::Viewer:
        return "Betrachter";
    }
    // Reached when the value matches none of the cases. It is an empty string and not null because
    // `show` appends the result to a std::string.
    return "";
}

// Cuts by bytes; `substr` shortens the last piece by itself, so "ABCDEFGHIJ" becomes "ABCD EFGH
// IJ" and an empty text stays empty. Meant for reading: the copy button in `show` takes the secret
// without the blanks.
std::string group4(std::string_view s) {
    std::string out;
    for (std::size_t at = 0; at < s.size(); at += 4) {
        if (at > 0) out += ' ';
        out += text::utf8_lossy(s.substr(at, 4));
    }
    return out;
}

std::optional<std::string> password_problem(std::string_view new_password, std::string_view repeat,
                                            std::string_view username, std::size_t min_length) {
    // The floor of 8 holds whatever the caller passes, also for the 0 that `min_password_len` has
    // after a reset.
    const std::size_t least = std::max<std::size_t>(min_length, 8);
    const std::size_t length = text::char_count(new_password);
    // With a minimum of 10 and seven characters typed this says "Noch 3 Zeichen". The subtraction
    // cannot wrap, since the length is below the minimum here.
    if (length < least) return "Noch " + std::to_string(least - length) + " Zeichen";
    // Without the lower bound of three, an empty user name would be found in every password and
    // none could pass.
    if (text::char_count(username) >= 3 &&
        text::to_lower(new_password).find(text::to_lower(username)) != std::string::npos)
        return "Darf den Benutzernamen nicht enthalten";
    if (repeat != new_password) return "Wiederholung stimmt nicht überein";
    return std::nullopt;
}

std::optional<std::string> code_of(std::string_view typed) {
    std::string_view code = text::trim(typed);
    // Blanks inside count: " 123456 " gives "123456", while "123 456" has seven bytes and is
    // refused.
    if (code.size() != 6) return std::nullopt;
    return std::string(code);
}

// Uses the same `password_problem` call as the hint in `show`, so the hint and the button cannot
// disagree. Of the current password it asks just that something was typed.
bool AccountDialog::can_change_password(const model::UserPublic& user, bool busy) const {
    return !busy && !current_password.empty() &&
           !password_problem(new_password, repeat_password, user.username, min_password_len);
}

// `show` dereferences `code_of(code)` once this holds, so the test for a value has to stay part of
// the rule.
bool AccountDialog::can_enable(bool busy) const { return !busy && code_of(code).has_value(); }

// The same bond as in `can_enable`: `show` dereferences `code_of(disable_code)` after a click on
// the button that this rule enables.
bool AccountDialog::can_disable(bool busy) const {
    return !busy && !disable_password.empty() && code_of(disable_code).has_value();
}

// ---------------------------------------------------------------------------------------------
// State changes

void AccountDialog::reset() { *this = AccountDialog{}; }

// Replaces an earlier line. The text then stays through the following frames until another result,
// a new set-up or a reset removes it.
void AccountDialog::set_result(bool success, std::string message) { result.emplace(success, std::move(message)); }

void AccountDialog::totp_setup_started(model::TotpSetupResponse response) {
    // Has to come before the move below, which takes the address out of the response. If the
    // encoding fails, `qr` is empty and `show` still offers the secret for typing by hand.
    qr = QrMatrix::create(response.otpauth_uri);
    setup = std::move(response);
    code.clear();
    result.reset();
}

void AccountDialog::totp_enabled(std::vector<std::string> codes) {
    // Ends the step in which a code is entered, so `show` does not return to it after the recovery
    // codes are confirmed, whatever `user.totp_enabled` says by then.
    setup.reset();
    qr.reset();
    code.clear();
    recovery_codes = std::move(codes);
    set_result(true, "Zwei-Faktor-Anmeldung ist aktiv.");
}

// Clears just what was typed. Which form appears next depends on `user.totp_enabled`, which the
// caller passes to `show`.
void AccountDialog::totp_disabled() {
    disable_password.clear();
    disable_code.clear();
    set_result(true, "Zwei-Faktor-Anmeldung entfernt.");
}

// With the three fields empty, `can_change_password` refuses until the user types again, so one
// more click cannot repeat the request.
void AccountDialog::password_changed() {
    current_password.clear();
    new_password.clear();
    repeat_password.clear();
    set_result(true, "Passwort geändert. Andere Geräte wurden abgemeldet.");
}

void AccountDialog::after_window(bool still_open) {
    if (still_open) {
        open = true;
        return;
    }
    // The codes are taken out first because `reset` assigns a fresh object over all members. Put
    // back, they set `open` again: closing the window with unconfirmed codes brings it up in the
    // next frame, without the typed fields and the result line.
    auto codes = std::move(recovery_codes);
    reset();
    recovery_codes = std::move(codes);
    open = recovery_codes.has_value();
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// A wrapping text in the colour, in the small font when asked.
void wrapped(std::string_view t, ImU32 colour, bool small = false) {
    if (small) ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // The length is given because the view need not end in a zero, and the fixed format keeps a
    // percent sign in the text from being read as a placeholder.
    ImGui::TextWrapped("%.*s", static_cast<int>(t.size()), t.data());
    ImGui::PopStyleColor();
    if (small) ImGui::PopFont();
}

// A horizontal separator with 6 points of space around it.
void separator() {
    ui::space(3);
    ImGui::Separator();
    ui::space(3);
}

bool action_button(const char* label, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    bool clicked = widgets::button(label);
    ImGui::EndDisabled();
    return clicked;
}

void monospace(std::string_view t) {
    ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::PopFont();
}

}  // namespace

std::optional<AccountAction> AccountDialog::show(const model::UserPublic& user, bool busy) {
    if (!open) {
        // Runs while the window is closed too: codes that arrived meanwhile open it for the next
        // frame, and whatever else was left over is dropped.
        after_window(false);
        return std::nullopt;
    }
    std::optional<AccountAction> action;
    bool still_open = true;
    // Sized by its content (a size constraint would round the height below it and add a scroll
    // bar); taller than the screen it scrolls.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, {0.5f, 0.5f});
    if (ImGui::Begin("Konto", &still_open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        // The content is 380 points wide less the window's padding; texts wrap there.
        const float width = pt(380) - 2 * ImGui::GetStyle().WindowPadding.x;
        // An invisible item of the full width gives the window, which sizes itself by its content,
        // its width. The next line takes back the spacing that the item added below itself.
        ImGui::Dummy({width, 0});
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::PushItemWidth(width);
        ui::strong(user.display_name + " (" + user.username + ") · " + role_label(user.role));
        if (result) wrapped(result->second, result->first ? ui::done_colour() : ui::alarm_colour());
        separator();

        if (recovery_codes) {
            ui::strong("Wiederherstellungscodes");
            wrapped("Jeder Code gilt einmal, falls das Telefon fehlt. Sicher aufbewahren (z. B. Passwortmanager). "
                    "Sie werden nur jetzt angezeigt.",
                    ImGui::GetColorU32(ImGuiCol_Text));
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {pt(24), pt(4)});
            for (std::size_t i = 0; i < recovery_codes->size(); ++i) {
                // Puts two codes in a row: the odd index stays beside its predecessor, and an odd
                // number of codes leaves the last one alone.
                if (i % 2 == 1) ImGui::SameLine();
                monospace((*recovery_codes)[i]);
            }
            ImGui::PopStyleVar();
            std::string all;
            for (const std::string& c : *recovery_codes) all += (all.empty() ? "" : "\n") + c;
            if (widgets::button("Kopieren")) ImGui::SetClipboardText(all.c_str());
            ImGui::SameLine();
            // Stands after the loops that read the codes. From the next frame on the forms are
            // drawn again.
            if (widgets::button("Ich habe die Codes gespeichert")) recovery_codes.reset();
        } else {
            ui::strong("Passwort ändern");
            const char* labels[] = {"Aktuelles Passwort", "Neues Passwort", "Wiederholen"};
            std::string* fields[] = {&current_password, &new_password, &repeat_password};
            float label_width = 0;
            for (const char* l : labels) label_width = std::max(label_width, ImGui::CalcTextSize(l).x);
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {pt(8), pt(6)});
            for (int i = 0; i < 3; ++i) {
                const float x0 = ImGui::GetCursorPosX();
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(labels[i]);
                ImGui::SameLine(x0 + label_width + pt(8));
                ImGui::SetNextItemWidth(x0 + width - ImGui::GetCursorPosX());
                // The three fields share the label "##pw"; without an ID of their own they would
                // share one editing state.
                ImGui::PushID(i);
                ImGui::InputText("##pw", fields[i], ImGuiInputTextFlags_Password);
                ImGui::PopID();
            }
            ImGui::PopStyleVar();
            auto problem = password_problem(new_password, repeat_password, user.username, min_password_len);
            // An untouched form shows no complaint, although the rule already refuses the empty
            // password.
            if (!new_password.empty() && problem) wrapped(*problem, ui::weak_colour(), true);
            if (action_button("Passwort ändern", can_change_password(user, busy)))
                action = AccountAction{AccountAction::ChangePassword{current_password, new_password}};
            wrapped("Mindestens " + std::to_string(min_password_len) +
                        " Zeichen. Ein Satz aus mehreren Wörtern ist sicher und gut merkbar.",
                    ui::weak_colour(), true);
            separator();

            ui::strong("Zwei-Faktor-Anmeldung (2FA)");
            if (user.totp_enabled) {
                ui::text("● Aktiv", ui::done_colour());
                wrapped("Zum Entfernen Passwort und aktuellen Code eingeben.", ui::weak_colour(), true);
                ImGui::SetNextItemWidth(pt(150));
                ImGui::InputTextWithHint("##disable_pw", "Passwort", &disable_password, ImGuiInputTextFlags_Password);
                ImGui::SameLine();
                ImGui::SetNextItemWidth(pt(80));
                ImGui::InputTextWithHint("##disable_code", "Code", &disable_code);
                if (action_button("2FA entfernen", can_disable(busy)))
                    action = AccountAction{AccountAction::TotpDisable{disable_password, *code_of(disable_code)}};
            } else if (setup) {
                ImGui::TextUnformatted("1. QR-Code mit der Authenticator-App scannen");
                if (qr) qr->paint(200);
                ImGui::PushFont(theme::font(theme::TextStyle::Small));
                ImGui::TextUnformatted("Oder Schlüssel von Hand eingeben:");
                ImGui::PopFont();
                monospace(group4(setup->secret));
                ImGui::SameLine();
                if (ImGui::SmallButton("Kopieren##secret")) ImGui::SetClipboardText(setup->secret.c_str());
                ImGui::TextUnformatted("2. Angezeigten 6-stelligen Code eingeben");
                ImGui::SetNextItemWidth(pt(90));
                bool enter = ImGui::InputTextWithHint("##code", "123456", &code, ImGuiInputTextFlags_EnterReturnsTrue);
                ImGui::SameLine();
                bool enabled = can_enable(busy);
                // The button stands first so that it is drawn in each frame; after `enter ||` it
                // would be skipped. Enter in the field bypasses the disabled button, hence the
                // second test of `enabled`, which also covers the dereference below.
                if ((action_button("Aktivieren", enabled) || enter) && enabled)
                    action = AccountAction{AccountAction::TotpEnable{*code_of(code)}};
            } else {
                wrapped("Schützt das Konto, auch wenn das Passwort bekannt wird. Benötigt eine Authenticator-App "
                        "(z. B. Microsoft Authenticator, Google Authenticator, Aegis).",
                        ImGui::GetColorU32(ImGuiCol_Text));
                if (action_button("2FA einrichten", !busy)) action = AccountAction{AccountAction::TotpSetup{}};
            }
        }
        ImGui::PopItemWidth();
        ImGui::PopTextWrapPos();
    }
    // ImGui wants `End` after every `Begin`, also when `Begin` returned false, so it stands
    // outside the block.
    ImGui::End();
    // Comes last and may clear the fields; the action holds copies, so a request made in this
    // frame survives it.
    after_window(still_open);
    return action;
}

}  // namespace veriroz_razad::account
