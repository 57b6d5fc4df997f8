// The account window, the phone pairing, the notices and the client update as the application
// drives them: the answers of the API worker for them, their windows, and the update's finish.
#include <algorithm>

#include "app/account/account.h"
#include "app/account/handoff.h"
#include "app/account/notice.h"
#include "app/account/pairing.h"
#include "app/account/updater.h"
#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/model_share.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace pairing_ns = veriroz_razad::pairing;
using Action = veriroz_razad::account::AccountAction;
using theme::pt;

// Visits the variant in the response and returns true once one of the alternatives named here
// matched, even when it carries an error or is dropped as outdated. The catch-all lambda at the
// end returns false for everything else, so the caller can offer the response to another handler.
// Several branches move data out of the response, so after a true return its contents must not be
// read again.
bool RazadApp::apply_account_answer(api::Response& response) {
    using A = api::Response;
    return std::visit(
        Overloaded{
            [&](A::PasswordChanged& a) {
                if (!a.result) {
                    account.set_result(false, a.result.error());
                } else {
                    // The login may have ended while the request was under way, so the session is
                    // tested before it is written to. The new token has to be stored because later
                    // requests are built from *session.
                    if (session) {
                        session->token = a.result->token;
                        session->user = a.result->user;
                        // Copies session->user into the user list of the administration panel, so
                        // it has to run after the assignment above.
                        own_account_changed();
                    }
                    account.password_changed();
                }
                return true;
            },
            [&](A::TotpSetup& a) {
                if (!a.result)
                    account.set_result(false, a.result.error());
                else
                    account.totp_setup_started(std::move(a.result).value());
                return true;
            },
            [&](A::TotpEnabled& a) {
                if (!a.result) {
                    account.set_result(false, a.result.error());
                } else {
                    // This answer brings recovery codes and no user record, so the flag is set by
                    // hand; switching the second factor off returns a whole user, which replaces
                    // the old one.
                    if (session) session->user.totp_enabled = true;
                    own_account_changed();
                    account.totp_enabled(std::move(a.result->recovery_codes));
                }
                return true;
            },
            [&](A::TotpDisabled& a) {
                if (!a.result) {
                    account.set_result(false, a.result.error());
                } else {
                    if (session) session->user = a.result.value();
                    own_account_changed();
                    account.totp_disabled();
                }
                return true;
            },
            [&](A::InstallerReady& a) {
                finish_client_update(std::move(a.result));
                return true;
            },
            [&](A::PairingCreated& a) {
                if (!a.result) {
                    status = "Handy koppeln fehlgeschlagen: " + a.result.error();
                    return true;
                }
                // Creating the pairing reads session->base, so an answer that arrives after the
                // logout is dropped.
                if (!session) return true;
                auto listed = std::find_if(projects.begin(), projects.end(),
                                           [&](const model::Project& p) { return p.id == a.project_id; });
                // A renewed code replaces the whole pairing object, so the devices already listed
                // are carried over first. With three items under the same project id, the new
                // pairing starts with those three; if the old pairing belonged to another project,
                // it starts with none.
                std::vector<model::ScannedDevice> items;
                if (pairing && pairing->project_id == a.project_id) items = std::move(pairing->items);
                pairing = pairing_ns::Pairing::create(a.project_id, listed == projects.end() ? "" : listed->name,
                                                      session->base, a.result->token, now());
                pairing->items = std::move(items);
                return true;
            },
            [&](A::PairScans& a) {
                if (!a.result) {
                    status = "Gemeldete Geräte nicht abrufbar: " + a.result.error();
                    return true;
                }
                // The user may have opened another project since the request. Such an answer is
                // dropped before anything is added, and no clear request goes out for it.
                if (a.result->empty() || a.project_id != editor.project_id) return true;
                // The highest scan id in the answer, whatever the order: ids 4, 9 and 7 give 9. It
                // is passed to the clear request below as its limit.
                std::int64_t upto = 0;
                std::size_t fresh = 0;
                for (const model::PairScan& scan : *a.result) {
                    upto = std::max(upto, scan.id);
                    // Only devices the editor accepts as additions count as new, while an open
                    // pairing for this project is given every scan. Three scans with one refused
                    // give three reported and two new.
                    if (editor.add_scanned(scan.device)) ++fresh;
                    if (pairing && pairing->project_id == a.project_id) pairing->add_item(scan.device);
                }
                editor.set_message(razad_shared::text::counted(a.result->size(), "Gerät", "Geräte") +
                                   " vom Handy gemeldet, " + std::to_string(fresh) + " neu");
                // The editor's device list holds the reports now: the server may forget them.
                if (session) send(api::Request::ClearPairScans{*session, a.project_id, upto});
                return true;
            },
            [&](A::PairingCleared& a) {
                if (a.error) status = *a.error;
                return true;
            },
            [](auto&) { return false; },
        },
        response.v);
}

// ---------------------------------------------------------------------------------------------
// Account window

void RazadApp::send_account_action(Action action) {
    // Each request is built from *session, so without a login the action is dropped. The answers
    // come back through apply_account_answer.
    if (!session) return;
    std::visit(Overloaded{
                   [&](Action::ChangePassword& a) {
                       send(api::Request::ChangePassword{*session, std::move(a.current_password),
                                                         std::move(a.new_password)});
                   },
                   [&](Action::TotpSetup&) { send(api::Request::TotpSetup{*session}); },
                   [&](Action::TotpEnable& a) { send(api::Request::TotpEnable{*session, std::move(a.code)}); },
                   [&](Action::TotpDisable& a) {
                       send(api::Request::TotpDisable{*session, std::move(a.password), std::move(a.code)});
                   },
               },
               action.v);
}

void RazadApp::account_window() {
    if (!session) return;
    // Set on each frame before the window is drawn, so the window works with the limit of the
    // current session.
    account.min_password_len = session->password_min_length;
    // Any request in flight counts as busy here, not just one from this window. An action is sent
    // only on a frame in which show returns one.
    if (auto action = account.show(session->user, requests_in_flight != 0)) send_account_action(std::move(*action));
}

// ---------------------------------------------------------------------------------------------
// Phone pairing

void RazadApp::phone_scanner_bar(const std::string& project_id) {
    const bool listed = std::any_of(projects.begin(), projects.end(),
                                    [&](const model::Project& p) { return p.id == project_id; });
    // The session is tested before its user is read, so the order of these conditions matters. A
    // project that is missing from the list or has a local copy keeps the button disabled.
    const bool enabled = experimental.visible && listed && !offline_mode && session &&
                         session->user.role == model::Role::Technician && !has_copy(project_id);
    // A strip across the top of the area; the editor takes the space below it.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The strip is one frame height plus 8 points. With the button placed 4 points down, an item
    // of frame height has 4 points free above and below.
    const float width = ImGui::GetContentRegionAvail().x, height = ImGui::GetFrameHeight() + pt(8);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(at, {at.x + width, at.y + height}, theme::visuals().panel_fill);
    // Drawn one pixel above the lower edge, so the line stays inside the strip and the editor does
    // not paint over it.
    painter->AddLine({at.x, at.y + height - 1}, {at.x + width, at.y + height - 1}, ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::SetCursorScreenPos({at.x + pt(8), at.y + pt(4)});
    // The button is disabled rather than hidden, so the strip keeps its layout and the hint can
    // name the conditions.
    ImGui::BeginDisabled(!enabled);
    const bool clicked = widgets::button("Handy koppeln …");
    ImGui::EndDisabled();
    widgets::hover_text(enabled ? "Experimentell: Handy als Scanner (QR, NFC, Hand); gemeldete Geräte erscheinen "
                                  "sofort im Planer"
                                : "Experimentell: im Knopf „Experimentell“ einschalten (nur Prüfer, online, nicht "
                                  "offline ausgecheckt)");
    // Sets the cursor to the left edge just below the strip, whatever the button did to it; the
    // editor relies on this position.
    ImGui::SetCursorScreenPos({at.x, at.y + height});
    if (clicked && session) send(api::Request::CreatePairing{*session, project_id});
}

void RazadApp::pairing_window() {
    if (!pairing) return;
    // The condition tests whether there is a decision at all, not its value: true renews the code,
    // false ends the pairing, and no decision leaves it open.
    if (auto decision = pairing->window(now())) pairing_decision(*decision);
}

void RazadApp::pairing_decision(bool renew) {
    if (!pairing) return;
    // The current pairing stays until the PairingCreated answer replaces it, so a failed renewal
    // does not close the window.
    if (renew) {
        if (session) send(api::Request::CreatePairing{*session, pairing->project_id});
        return;
    }
    // Copied first, because reset() destroys the pairing that holds the id and the delete request
    // still needs it.
    const std::string project_id = pairing->project_id;
    pairing.reset();
    if (session) send(api::Request::DeletePairing{*session, project_id});
}

// ---------------------------------------------------------------------------------------------
// Notices

void RazadApp::notice_window() {
    // One notice is shown at a time, the front one; the next appears once notice_choice has
    // removed it.
    if (notices.empty()) return;
    const notice::Notice shown = notices.front();
    std::optional<std::string> offer = shown.new_server();
    // An offer of the address already in use is no change, so the notice is then shown with a
    // plain OK button.
    if (offer && *offer == api::normalize_address(login_server)) offer.reset();
    const bool titled = !razad_shared::text::trim(shown.title).empty();
    // ImGui builds the window id from the part starting at "###", so the window keeps its identity
    // when the next notice has another title.
    const std::string title = (titled ? shown.title : std::string("Mitteilung")) + "###notice";

    // The click is only recorded while the window is being built and acted on after End.
    std::optional<NoticeChoice> choice;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    if (ImGui::Begin(title.c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(460));
        if (shown.important()) ui::text("Wichtig", ui::notice_colour());
        // Drawn unformatted, so a percent sign in the notice is not taken for a format specifier.
        ImGui::TextUnformatted(shown.text.c_str());
        if (offer) {
            ui::space(6);
            ImGui::PushFont(theme::font(theme::TextStyle::Small));
            ImGui::PushStyleColor(ImGuiCol_Text, ui::weak_colour());
            ImGui::TextUnformatted(("Neue Serveradresse: " + *offer).c_str());
            ImGui::TextUnformatted(("Bisher: " + login_server).c_str());
            ImGui::PopStyleColor();
            ImGui::PopFont();
        }
        ImGui::PopTextWrapPos();
        ui::space(8);
        if (offer) {
            if (widgets::button("Neue Adresse übernehmen")) choice = NoticeChoice::Adopt;
            ImGui::SameLine();
            if (widgets::button("Später")) choice = NoticeChoice::Later;
        } else if (widgets::button("OK")) {
            choice = NoticeChoice::Ok;
        }
    }
    // ImGui requires End for each Begin, even when Begin returned false, so it stands outside the
    // block.
    ImGui::End();
    if (choice) notice_choice(*choice);
}

void RazadApp::notice_choice(NoticeChoice choice) {
    if (notices.empty()) return;
    // A copy is needed: a reference to the front element would change or dangle while erase_if
    // below still compares with its id.
    const notice::Notice shown = notices.front();
    std::optional<std::string> offer = shown.new_server();
    if (offer && *offer == api::normalize_address(login_server)) offer.reset();
    // The offer is worked out again here, so Adopt without a differing address changes no settings
    // and just marks the notice as seen.
    if (choice == NoticeChoice::Adopt && offer) {
        Settings::update([&](Settings& s) { s.server_url = *offer; });
        if (session) logout();
        login_server = *offer;
        status = "Serveradresse geändert auf " + *offer + ". Bitte neu anmelden.";
    }
    // "Später" brings the notice back with the next fetch.
    if (choice != NoticeChoice::Later) notice::mark_seen(shown.id);
    std::erase_if(notices, [&](const notice::Notice& n) { return n.id == shown.id; });
}

// ---------------------------------------------------------------------------------------------
// Client update

void RazadApp::finish_client_update(razad_platform::Result<std::string> file) {
    client_update_running = false;
    // True only with a session, which the checksum access further down relies on. Without a
    // session, or with an obstacle, the file goes to the installer path.
    const bool portable = session && !self_update_obstacle(*session, services_.can_replace_self());
    if (!file) {
        handoff::discard();
        status = "Update fehlgeschlagen: " + file.error();
        return;
    }
    // The window state and the login are written before the start, because the new program may
    // read them as soon as it runs.
    if (window) Settings::update([&](Settings& s) { s.window = window; });
    // The next program takes the login over.
    if (session) (void)handoff::write(*session);
    razad_platform::Status started = portable ? services_.replace_self(*file, session->client_portable_sha256)
                                              : updater::launch(*file, session ? session->base : std::string());
    if (!started) {
        // No new program will collect the login just written, so it is removed again.
        handoff::discard();
        status = "Update fehlgeschlagen: " + started.error();
        return;
    }
    status = portable ? "Neue Version gestartet, dieses Fenster wird geschlossen …"
                      : "Installer gestartet, das Programm wird geschlossen …";
    // Reached only after a successful start; after a failure this program stays open with the
    // error in the status line.
    close_requested = true;
}

}  // namespace veriroz_razad::app
