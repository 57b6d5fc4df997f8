// The login screen: server address, user name, password and second-factor code, the server's
// reachability, offline work, and the choice of the login animation.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/login_line.h"
#include "app/shell/app_ui.h"
#include "app/sync/offline.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/text.h"
#include "shared/version.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

constexpr float kCardWidth = 340, kCardMargin = 24;

// Moves the cursor so that an item of `width` pixels is centred in the remaining width.
void centre_next(float width) {
    // With 400 pixels left, an item of 340 moves 30 to the right. An item that does not fit stays
    // at the left edge, since the shift would be negative.
    float avail = ImGui::GetContentRegionAvail().x;
    if (width < avail) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) / 2);
}

// The maker's notice under the login card.
void copyright_footer() {
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ui::centred(razad_shared::maker_line(current_year()), ui::weak_colour());
    ui::centred(razad_shared::maker_notice, ui::weak_colour());
    ImGui::PopFont();
}

}  // namespace

// Draws the whole login page in one panel over the work area. The places of the card and its
// button are measured while drawing and kept for the login animation.
void RazadApp::login_screen() {
    const std::size_t copies = login_copy_count();
    auto server = ping_server();

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ui::begin_panel("##login", vp->WorkPos, vp->WorkSize, theme::visuals().panel_fill, {0, 0}, true);
    ImVec2 min = ImGui::GetWindowPos();
    // Who chose no animation gets a still backdrop.
    theme::dbm_background(ImGui::GetWindowDrawList(), min, {min.x + vp->WorkSize.x, min.y + vp->WorkSize.y},
                          anim_kind != razad_basis::login_anim::Kind::Aus);

    bool offline_clicked = false;
    // Leaves 12 % of the free height above the logo, so 120 of 1000 pixels.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 0.12f * ImGui::GetContentRegionAvail().y);
    centre_next(pt(72));
    theme::logo(72);
    ui::space(6);
    ui::centred("VeRiroz Razad", ui::strong_colour(), 30, true);
    ui::centred("Anmeldung am Server", ui::weak_colour());
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ui::centred("Version " + razad_shared::version_label(), ui::weak_colour());
    ImGui::PopFont();
    ui::space(20);

    // The card is as wide as its content and both margins: 340 + 2 * 24 = 388 points.
    centre_next(pt(kCardWidth + 2 * kCardMargin));
    widgets::Frame frame = widgets::window_frame({kCardMargin, kCardMargin});
    frame.rounding = 12;
    widgets::begin_frame(frame);
    login_card_content(server, copies, offline_clicked);
    widgets::end_frame();
    // Read directly after the frame ends, while it is still the last item; anything drawn in
    // between would give the wrong rectangle.
    login_card = razad_basis::login_anim::Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};

    ui::space(16);
    // The picker in a middle column as wide as its five tiles.
    if (ImGui::BeginTable("##picker", 3)) {
        ImGui::TableSetupColumn("l", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, pt(470) + 4 * ImGui::GetStyle().ItemSpacing.x);
        ImGui::TableSetupColumn("r", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(1);
        // A new choice is played at once as a sample: it starts from the card, with variant 2.
        if (razad_basis::login_anim::picker(anim_kind)) anim_request = std::pair{true, 2};
        ImGui::EndTable();
    }
    ui::space(12);
    copyright_footer();
    ui::end_panel();

    // Done after the panel is closed, because going offline replaces the projects and resets the
    // editor, which should not happen halfway through drawing.
    if (offline_clicked) start_offline();
}

// Fills the card and reports a click on the offline button through `offline_clicked`, leaving the
// action to login_screen. For `server`, an empty outer optional means that there is no result yet,
// an empty inner one that the server cannot be reached.
void RazadApp::login_card_content(const std::optional<std::optional<model::ServerStatus>>& server,
                                  std::size_t copies, bool& offline_clicked) {
    const float width = pt(kCardWidth);
    ImGui::PushItemWidth(width);

    // Server address and the server's state.
    ImGui::TextUnformatted("Serveradresse");
    bool restarting;
    {
        // Locked only while the flag is copied, not while the card is drawn.
        std::lock_guard lock(ping->mutex);
        restarting = ping->state.was_updating;
    }
    const Reach reach = !server ? Reach::Unknown : !*server ? Reach::Unreachable : (*server)->updating ? Reach::Updating : Reach::Online;
    const ServerLine server_line = login_server_line(!api::normalize_address(login_server).empty(), reach, restarting);
    const ImU32 colour = server_line.tone == ServerLine::Tone::Weak    ? ui::weak_colour()
                         : server_line.tone == ServerLine::Tone::Online ? ui::done_colour()
                                                                  : ui::notice_colour();
    ImGui::SameLine();
    // Aligns the state with the right edge of the fields. The cursor stands behind the label and
    // one spacing, so both are taken off again: with a width of 340, a label of 90, a spacing of 8
    // and a text of 60, it moves from 98 to 280 and the text ends at 340.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + width - ImGui::GetItemRectSize().x - ImGui::GetStyle().ItemSpacing.x -
                         ImGui::CalcTextSize(server_line.text.c_str()).x);
    ui::text(server_line.text, colour);
    widgets::hover_text(server_line.hover);

    if (edit_server) {
        ImGui::InputText("##server", &login_server);
    } else {
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {pt(6), pt(1)});
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, ui::weak_colour());
        ImGui::TextUnformatted(login_server.c_str());
        ImGui::PopStyleColor();
        ImGui::SameLine();
        if (widgets::button("ändern")) edit_server = true;
        ImGui::PopStyleVar();
        widgets::hover_text("Nur nötig für Tests oder wenn eine Mitteilung eine neue Adresse nennt");
    }

    ImGui::TextUnformatted("Benutzername");
    ImGui::InputText("##user", &login_user);
    ImGui::TextUnformatted("Passwort");
    // Enter in this field submits just as the button does; the code field and the button add to
    // the same flag.
    bool submit = ImGui::InputText("##password", &login_password,
                                   ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
    if (totp_required) {
        ImGui::TextUnformatted("Code aus der Authenticator-App");
        submit |= ImGui::InputTextWithHint("##totp", "123456 oder Wiederherstellungscode", &totp_code,
                                           ImGuiInputTextFlags_EnterReturnsTrue);
    }
    ui::space(10);

    const bool busy = requests_in_flight != 0;
    ImGui::BeginDisabled(busy);
    submit |= widgets::button("Anmelden", {width, pt(36)});
    ImGui::EndDisabled();
    // The corners of the button, which is still the last item here; their middle is where the
    // animation finds it.
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    login_button = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    // The disabled state covers only the button. Enter in a field still sets `submit` during a
    // request, so `busy` is checked again.
    if (submit && !busy) submit_login();
    if (busy) widgets::spinner();
    if (login_error) {
        ImGui::PushStyleColor(ImGuiCol_Text, ui::alarm_colour());
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextUnformatted(login_error->c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ui::space(10);
    // A separator 6 high with its line in the middle.
    ImVec2 line = ImGui::GetCursorScreenPos();
    line.y += pt(3);
    ImGui::GetWindowDrawList()->AddLine(line, {line.x + width, line.y}, ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::Dummy({width, pt(6)});
    std::string offline =
        "Offline arbeiten (" + razad_shared::text::counted(copies, "Projekt", "Projekte") + " verfügbar)";
    // Stands outside the disabled part, so offline work can be chosen even while a login request
    // is running.
    offline_clicked = widgets::button(offline.c_str(), {width, pt(32)});
    widgets::hover_text(
        "Ohne Serververbindung weiterarbeiten. Nur ausgecheckte Projekte sind dabei (vorher mit Netz unter Projekte "
        "„Auschecken“), neue Projekte lassen sich offline anlegen. Hochgeladen wird beim Einchecken.");
    ImGui::PopItemWidth();
}

// Sends the login with the fields as they stand. The code goes along only once a second factor has
// been asked for, trimmed of surrounding spaces; before that it is absent rather than empty. An
// earlier error disappears as soon as the new attempt starts.
void RazadApp::submit_login() {
    if (requests_in_flight != 0) return;
    login_error.reset();
    std::optional<std::string> code;
    if (totp_required) code = std::string(razad_shared::text::trim(totp_code));
    login_pending = true;
    send(api::Request::Login{login_server, login_user, login_password, std::move(code)});
}

std::size_t RazadApp::offline_count() const {
    auto store = offline::OfflineStore::open(login_server, login_user);
    return store ? offline::offline_projects(*store) : 0;
}

// Counts the copies for the offline button without reading them in each frame. The last count
// holds for 2 s for the same server and user; after that the stamps of both stores decide. With 3
// copies counted at 0 s, a call at 1 s returns 3 directly, and one at 2.5 s counts again only if a
// stamp has changed.
std::size_t RazadApp::login_copy_count() {
    const Instant t = now();
    const bool same_fields = login_copies_ && login_copies_->server == login_server && login_copies_->user == login_user;
    if (same_fields && t - login_copies_->at < std::chrono::seconds(2)) return login_copies_->count;
    auto store = offline::OfflineStore::open(login_server, login_user);
    std::string files = store ? store->stamp() + "/\n" + store->cache_store().stamp() : std::string();
    const bool same_files = same_fields && files == login_copies_->files;
    const std::size_t count = same_files ? login_copies_->count : store ? offline::offline_projects(*store) : 0;
    // The time is renewed even when the stamps were equal, so the next comparison is again 2 s
    // away.
    login_copies_ = CopyCount{login_server, login_user, std::move(files), count, t};
    return count;
}

// Takes projects from the cache store over into the offline store, so that they can be worked on
// without the server. kept_for_offline picks them from the headers of both stores; one that cannot
// be loaded is passed over.
void RazadApp::copies_to_offline() {
    if (!offline_store) return;
    const offline::OfflineStore& store = *offline_store;
    const offline::OfflineStore cache = store.cache_store();
    for (const std::string& id : offline::kept_for_offline(store.headers(), cache.headers())) {
        std::optional<offline::OfflineProject> kept = cache.load(id);
        if (!kept) continue;
        bool ok = store.save(*kept).ok();
        for (const model::Floor& floor : kept->project.floors) {
            if (!ok || !floor.has_plan) continue;
            // After the first failed save, `ok` stays false and the remaining plans are skipped.
            // An image that the cache does not hold is no failure.
            if (auto image = cache.load_floor_plan(id, floor.id)) ok = store.save_floor_plan(id, floor.id, *image).ok();
        }
        // The result is ignored on purpose: a map that cannot be saved does not cost the project
        // its copy.
        if (auto map = cache.load_map(id); ok && map) (void)store.save_map(id, *map);
        if (!ok) store.remove(id);  // never half a copy
    }
}

// Switches the program to the copies on this device. The cached projects are taken over before the
// store is listed, so that they appear in the list. Without a store the mode still starts, with an
// empty list.
void RazadApp::start_offline() {
    offline_store = offline::OfflineStore::open(login_server, login_user);
    copies_to_offline();
    offline_mode = true;
    // The list shows each copy's project; the program keeps only its header beside it.
    offline_copies.clear();
    projects.clear();
    if (offline_store)
        for (offline::OfflineProject& copy : offline_store->list()) {
            // The entry is made from the complete copy first; the next line moves the project out
            // of it.
            offline_copies.emplace_back(copy);
            projects.push_back(std::move(copy.project));
        }
    // The selection and the editor belong to the former list of projects, so both are reset.
    selected.reset();
    reset_editor();
    tab = Tab::Projekte;
    status = "Offline: Änderungen werden verschlüsselt auf diesem Gerät gespeichert und beim Einchecken hochgeladen";
    anim_request = std::pair{true, 0};
}

void RazadApp::leave_offline() {
    // Unsaved changes are stored first, while the offline mode, the project and the editor's
    // content are still in place.
    if (editor.dirty) save_floor_plan();
    offline_mode = false;
    projects.clear();
    selected.reset();
    reset_editor();
    status = "Zum Hochladen anmelden und die Projekte einchecken";
}

}  // namespace veriroz_razad::app
