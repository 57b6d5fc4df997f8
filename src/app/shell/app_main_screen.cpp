// The main screen: the header bar with the tabs, the bottom status bar, the content of the active
// tab and the dialogs of the main screen.
#include <algorithm>
#include <functional>

#include "app/account/help.h"
#include "app/account/manual.h"
#include "app/admin/admin_ui.h"
#include "app/api/api_requests.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/app_ui.h"
#include "app/shell/perf.h"
#include "app/stick/usb.h"
#include "app/sync/offline.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/esp3.h"
#include "shared/version.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;
using namespace std::chrono_literals;

namespace {

// Items laid out from the right end of a row inwards, each vertically centred in the row.
class RightToLeft {
public:
    // The right edge starts at the end of the window's content region, so a row has to be created
    // inside the panel it lays out. Each item placed afterwards moves that edge to the left, and
    // the first item placed is therefore the outermost one.
    RightToLeft(float top, float height)
        : right_(ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x), top_(top), height_(height) {}
    // Places the cursor for an item of this size.
    void place(ImVec2 size) {
        // right_ holds the free edge: with right_ at 1000, an item 80 wide and a spacing of 8, the
        // item starts at 920 and the next one may end at 912. In a row 22 high an item 16 high
        // starts 3 below the top.
        right_ -= size.x;
        ImGui::SetCursorScreenPos({right_, top_ + (height_ - size.y) / 2});
        right_ -= ImGui::GetStyle().ItemSpacing.x;
    }
    void text(const std::string& t, ImU32 colour, const char* hover = nullptr) {
        // The size has to be measured before drawing, because the item's left edge follows from
        // its width.
        place(ImGui::CalcTextSize(t.c_str()));
        ui::text(t, colour);
        if (hover) widgets::hover_text(hover);
    }
    bool button(const char* label) {
        // The width reserved here must be the one the button really takes, otherwise it would
        // overlap its right neighbour or leave a gap.
        place({widgets::button_width(label), ImGui::GetFrameHeight()});
        return widgets::button(label);
    }
    void separator() {
        // The line takes 70 percent of the row height, and place() centres it, leaving 15 percent
        // above and below.
        place({pt(1), height_ * 0.7f});
        ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddLine(at, {at.x, at.y + height_ * 0.7f}, ImGui::GetColorU32(ImGuiCol_Separator));
        // place() has already subtracted the item spacing. Taking off 6 points less that spacing
        // leaves a gap of exactly 6 points to the next item, whatever the style's spacing is.
        right_ -= pt(6) - ImGui::GetStyle().ItemSpacing.x;
    }
    float right() const { return right_; }
    // For items that are drawn elsewhere: the caller passes right() out and puts the new free edge
    // back, as the header does with the sync badge.
    void set_right(float right) { right_ = right; }

private:
    float right_, top_, height_;
};

// A vertical separator between items of a row, with `space` points on each side.
void vertical_separator(float height, float space = 6) {
    // The separator continues the current row and leaves the cursor in it, so the next item
    // follows on the same line without a SameLine of its own.
    ImGui::SameLine(0, pt(space));
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine({at.x, at.y + height * 0.15f}, {at.x, at.y + height * 0.85f},
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    // A line in the draw list takes no room in the layout. The dummy reserves its width, so that
    // the second gap is measured from the line.
    ImGui::Dummy({pt(1), height});
    ImGui::SameLine(0, pt(space));
}

// The summary of the open stick in the status bar and its hover text.
std::pair<std::string, std::string> stick_summary(const RazadApp& app) {
    // Before diagnostics exist the counters show 0 and the firmware part is left out. The summary
    // goes into the bar as one line, while the longer device details go into the hover text.
    const auto& d = app.diagnostics;
    std::string name = stick_name(d);
    std::string title = "● " + name;
    // The pointer refers into the application's diagnostics and is null without a version report.
    // It is used only within this call; the returned strings are copies.
    const razad_shared::esp3::DeviceVersion* version = d && d->version ? &*d->version : nullptr;
    if (version) title += " · FW " + version->app_text();
    std::string port = app.stick_port.value_or("");
    // The forward target is appended only when forwarding has a result and that result is not an
    // error, giving "port → target".
    if (app.forward_state && app.forward_state->ok()) port += " → " + app.forward_state->value();
    auto count = [](std::uint64_t n) { return std::to_string(n); };
    std::string summary = title + " · " + port + " · " + count(d ? d->bytes : 0) + " B · " +
                          razad_shared::text::counted(d ? d->packets : 0, "Paket", "Pakete") + " · ERP1 " +
                          count(d ? d->radio : 0) + " · CRC " +
                          count(d ? d->crc_errors : 0);
    std::string hover = app.stick_label.value_or("");
    if (version) {
        // Eight hexadecimal digits and the terminator need 9 of the 16 bytes; smaller ids are
        // padded with zeros on the left.
        char chip[16];
        std::snprintf(chip, sizeof chip, "%08X", version->chip_id);
        hover += "\n\nFirmware " + version->app_text() + " „" + version->description + "“\nAPI " +
                 version->api_text() + " · Chip-ID " + chip;
        if (d->is_sniffer()) hover += "\nSubtelegramme einzeln (Pakettyp 0x03)";
    }
    return {summary, hover};
}

}  // namespace

// Draws one frame: header, status bar, content, then dialogs. The header and the bar measure
// themselves while drawing, and the content gets the room between them. The timings marked through
// the lambda all count from the start of the frame, so they are cumulative, unlike those in
// header().
void RazadApp::main_screen() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 origin = vp->WorkPos, size = vp->WorkSize;
    const theme::Visuals& v = theme::visuals();
    const Instant start = now();
    auto mark = [&](const char* label) { perf::mark(label, start, now()); };

    // header() only records what was clicked. The requests are carried out after its panel has
    // ended, so no update starts in the middle of the layout.
    HeaderRequest request;
    // The panel needs its height before its items exist, so it uses the height measured in the
    // previous frame. The 44 points are only the estimate for the first frame; after a change of
    // the notices the panel fits again one frame later.
    ui::begin_panel("##header", origin, {size.x, header_height_ > 0 ? header_height_ : pt(44)}, v.panel_fill,
                    {pt(8), 0});
    header(request);
    // The header ends 4 points below its last item.
    header_height_ = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + pt(4);
    ImGui::GetWindowDrawList()->AddLine({origin.x, origin.y + header_height_ - 1},
                                        {origin.x + size.x, origin.y + header_height_ - 1},
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    ui::end_panel();
    mark("  kopfzeile");

    if (request.client_update) start_client_update();
    if (request.server_update) {
        admin_dispatch(admin_ui::AdminAction::RunServerUpdate{});
        status = "Server-Update angefordert …";
    }
    if (messages_open) status_log_window();

    // Same method as for the header. The estimate is the frame height plus 4 points of padding
    // above and below, which is also what the measurement yields: at a frame height of 22 both
    // give 30.
    float bar = status_height_ > 0 ? status_height_ : ImGui::GetFrameHeight() + pt(8);
    ui::begin_panel("##status", {origin.x, origin.y + size.y - bar}, {size.x, bar}, v.panel_fill, {pt(8), pt(4)});
    status_bar();
    // The last item moved the cursor on by the item spacing, which is not part of the bar and is
    // taken off again; the 4 points are the lower padding.
    status_height_ = ImGui::GetCursorPosY() + pt(4) - ImGui::GetStyle().ItemSpacing.y;
    ui::end_panel();
    mark("  bis Inhalt");

    const Instant content = now();
    // The top uses the header height just measured, whereas the lower edge uses bar, the height
    // the status panel was drawn with in this frame. Using the new status_height_ here could leave
    // a gap or an overlap for one frame.
    float top = origin.y + header_height_;
    ui::begin_panel("##content", {origin.x, top}, {size.x, origin.y + size.y - bar - top}, v.panel_fill, {0, 0});
    tab_content();
    ui::end_panel();
    perf::mark("  inhalt (tab)", content, now());

    // The dialogs come after the last end_panel, so they are windows of their own and not nested
    // in a panel.
    main_dialogs();
}

// Lays out the left part from the left and the rest through RightToLeft from the right, then adds
// the notices below. Here mark() resets its start each time, so a label covers the time since the
// label before it.
void RazadApp::header(HeaderRequest& request) {
    Instant t = now();
    auto mark = [&](const char* label) {
        Instant n = now();
        perf::mark(label, t, n);
        t = n;
    };
    mark("    kopf: panel start");
    ui::space(4);
    // Below 920 points the tabs and the user menu share one popup behind the menu button. The
    // width is read before anything is placed, while the whole row is still available.
    const bool compact = ImGui::GetContentRegionAvail().x < pt(920);
    const float row_height = std::max(ImGui::GetFrameHeight(), pt(22));
    const float top = ImGui::GetCursorScreenPos().y;

    // Every item of the row sets its own vertical position, because logo, title and buttons differ
    // in height and SameLine alone would not centre them.
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top + (row_height - pt(22)) / 2});
    theme::logo(22);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top + (row_height - pt(16)) / 2});
    ui::text("VeRiroz Razad", ui::strong_colour(), 16, true);
    widgets::hover_text("Version " + razad_shared::version_label());
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top + (row_height - ImGui::GetFrameHeight()) / 2});
    if (compact) {
        if (widgets::button("Menü")) ImGui::OpenPopup("##menu");
        widgets::hover_text("Menü");
        // The item rectangle is that of the menu button, so the popup opens 4 points below its
        // left edge. ImGui applies this to the next window begun, so no other window may be opened
        // between here and BeginPopup.
        ImGui::SetNextWindowPos({ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y + pt(4)}, ImGuiCond_Appearing);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ui::weak(tab_label(tab));
        if (ImGui::BeginPopup("##menu")) {
            ImGui::Dummy({pt(200), 0});
            tab_buttons(true);
            ImGui::Separator();
            user_menu_items();
            ImGui::EndPopup();
        }
    } else {
        vertical_separator(row_height);
        tab_buttons(false);
    }
    mark("    kopf: logo + tabs");

    RightToLeft row(top, row_height);
    if (!compact) {
        std::string name = session ? session->user.display_name : "Offline";
        // ImGui does not display what follows ##, but it counts for the ID. A user whose display
        // name equals another button's label thus still gets a distinct button.
        if (row.button((name + "##user").c_str())) ImGui::OpenPopup("##usermenu");
        widgets::hover_text("Konto, Darstellung, Abmelden");
        // The pivot {1, 0} puts the popup's upper right corner under the button's right edge, so
        // the menu grows to the left, away from the window border.
        ImGui::SetNextWindowPos({ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y + pt(4)}, ImGuiCond_Appearing,
                                {1, 0});
        // The menu may be as high as the work area less 80 points, but at least 200: at a scale of
        // 1, a height of 600 allows 520 and a height of 250 still allows 200.
        float max_height = std::max(ImGui::GetMainViewport()->WorkSize.y - pt(80), pt(200));
        ImGui::SetNextWindowSizeConstraints({pt(220), 0}, {FLT_MAX, max_height});
        if (ImGui::BeginPopup("##usermenu")) {
            user_menu_items();
            ImGui::EndPopup();
        }
    }
    if (row.button("Hilfe")) help.open = true;
    widgets::hover_text("Alle Funktionen kurz mit Bildern erklärt (F1)");
    if (row.button("Handbuch")) {
        if (auto opened = manual::open(); !opened) status = opened.error();
    }
    widgets::hover_text("Benutzerhandbuch als PDF öffnen");
    mark("    kopf: menü, hilfe");
    // experimental_menu() draws at the cursor and does not know the row, so its place is reserved
    // here. The width has to stay the same as the one used for the button there.
    row.place({widgets::button_width("Experimentell") + pt(1), ImGui::GetFrameHeight()});
    experimental_menu();
    mark("    kopf: experimentell");
    if (offline_mode) {
        row.text("● Offline", ui::notice_colour());
    } else {
        if (auto badge = server_badge(server_state)) row.text(badge->first, ui::notice_colour(), badge->second.c_str());
        // The sync badge draws itself leftwards from the given edge and returns the new one.
        row.set_right(sync_badge(row.right(), top, row_height));
    }
    mark("    kopf: status");

    // Brings the cursor back to the left below the row, since the items placed from the right left
    // it elsewhere. main_screen() measures the header from the cursor, so anything drawn after
    // this makes the header higher.
    ImGui::SetCursorScreenPos({ImGui::GetWindowPos().x + ImGui::GetStyle().WindowPadding.x, top + row_height});
    ImGui::Dummy({0, 0});
    if (session) {
        if (is_administrator(session->user) && !session->user.totp_enabled)
            ui::text("Administratorrechte erfordern eine Zwei-Faktor-Anmeldung: Konto → 2FA einrichten.",
                     ui::notice_colour());
        version_notice(request);
    }
    mark("    kopf: 2fa, version");
}

// Used for both layouts: in the menu the entries stand one below the other over the full width, in
// the header side by side at text width. Without a session tabs_for() gets a null user.
void RazadApp::tab_buttons(bool in_menu) {
    const model::UserPublic* user = session ? &session->user : nullptr;
    bool first = true;
    for (Tab t : tabs_for(user)) {
        std::string label = tab_label(t);
        if (t == Tab::Grundriss && editor.dirty) label += " ●";
        if (!in_menu && !first) ImGui::SameLine();
        first = false;
        ImGui::PushID(static_cast<int>(t));
        ImVec2 text = ImGui::CalcTextSize(label.c_str());
        ImVec2 padding = ImGui::GetStyle().FramePadding;
        ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, {in_menu ? 0.0f : 0.5f, 0.5f});
        // ImGui would close the popup by itself on a click; that is switched off and done
        // explicitly at the end of the loop body, for the menu only. A size of {0, 0} lets the
        // entry fill the width.
        bool clicked = ImGui::Selectable(label.c_str(), tab == t, ImGuiSelectableFlags_DontClosePopups,
                                         in_menu ? ImVec2{0, 0} : ImVec2{text.x + padding.x, ImGui::GetFrameHeight()});
        ImGui::PopStyleVar();
        ImGui::PopID();
        if (!clicked) continue;
        tab = t;
        if (t == Tab::Grundriss) sync_editor();
        // The lists of the administration are requested on every click, even when the tab is
        // already active, so a second click loads them again.
        if (t == Tab::Verwaltung) {
            using A = admin_ui::AdminAction;
            admin_dispatch(A::LoadUsers{});
            admin_dispatch(A::LoadGroups{});
            admin_dispatch(A::LoadSettings{});
            admin_dispatch(A::LoadAudit{});
        }
        if (in_menu) ImGui::CloseCurrentPopup();
    }
}

void RazadApp::status_bar() {
    const float height = ImGui::GetFrameHeight();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float top = start.y;
    // The right end first: the status text takes only the room left of it.
    RightToLeft row(top, height);
    row.text(razad_shared::maker_line(current_year()), ui::weak_colour(), razad_shared::maker_notice.data());
    if (usb) {
        row.separator();
        auto [summary, hover] = stick_summary(*this);
        row.text(summary, ui::done_colour(), hover.empty() ? nullptr : hover.c_str());
    }
    // The status text ends where the clip rectangle ends.
    ImGui::SetCursorScreenPos(start);
    // The clip rectangle ends at the free edge left by the items on the right, so a long status
    // text is cut off there instead of running into them.
    ImGui::PushClipRect({ImGui::GetWindowPos().x, top}, {row.right(), top + height}, true);
    status_area();
    ImGui::PopClipRect();
    ImGui::SetCursorScreenPos({ImGui::GetWindowPos().x, top + height});
    ImGui::Dummy({0, 0});
}

void RazadApp::tab_content() {
    // Moves the content 12 points in from the top left corner. The group keeps that indentation
    // for every following line, which SetCursorPos alone would do only for the first.
    auto framed = [&](const std::function<void()>& body) {
        ImGui::SetCursorPos({pt(12), pt(12)});
        ImGui::BeginGroup();
        body();
        ImGui::EndGroup();
    };
    switch (tab) {
    case Tab::Projekte:
        projects_view();
        break;
    case Tab::LiveMessung: {
        // 12 points of margin on every side.
        ImVec2 avail = ImGui::GetContentRegionAvail();
        ImGui::SetCursorPos({pt(12), pt(12)});
        ImGui::BeginChild("##live_tab", {avail.x - pt(24), avail.y - pt(24)});
        live_view();
        ImGui::EndChild();
        break;
    }
    case Tab::Verwaltung:
        // Without a session this tab stays empty.
        if (session) framed([&] { admin_view(); });
        break;
    case Tab::Grundriss:
        floorplan_view();
        break;
    }
}

void RazadApp::floorplan_view() {
    // Everything below needs a project. Files dropped meanwhile are not taken over here and stay
    // in dropped_files until a frame with an open project.
    if (!editor.project_id) {
        ImVec2 avail = ImGui::GetContentRegionAvail();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + avail.y / 2 - ImGui::GetTextLineHeight() / 2);
        ui::centred("Zuerst unter „Projekte“ ein Projekt auswählen", ui::weak_colour());
        return;
    }
    // A copy, so the id stays the same through the whole frame even if one of the calls below
    // changes the editor's project.
    const std::string p = *editor.project_id;
    Instant step = now();
    // Keep the project's kept copy fresh, or check it out for the time it is open.
    if (!offline_mode && session) {
        if (session->api_version >= 18) {
            auto refreshed = copy_refreshed.find(p);
            // Due when the project has no entry, when 300 seconds have passed, or when the clock
            // now stands before the stored time; without the last case a clock set back would
            // suspend refreshing until it caught up. The time is stored before the call, so the
            // following frames do not start it again.
            if (refreshed == copy_refreshed.end() || now() < refreshed->second || now() - refreshed->second >= 300s) {
                copy_refreshed[p] = now();
                refresh_copy(p);
            }
        } else if (session->user.role == model::Role::Technician && !has_copy(p) && auto_checkout != p &&
                   auto_checkout_failed != p && !offline::is_local_id(p)) {
            auto listed = std::find_if(projects.begin(), projects.end(), [&](const model::Project& r) { return r.id == p; });
            if (listed != projects.end() && (!listed->locked_by || *listed->locked_by == session->user.id)) {
                // Remembered before sending, because this code runs every frame and would
                // otherwise send the request again and again until the answer arrives.
                auto_checkout = p;
                send(api::Request::CheckOut{*session, p});
            }
        }
    }
    perf::mark("    plan: auschecken", step, now());
    step = now();
    const model::Project* record = nullptr;
    for (const model::Project& candidate : projects)
        if (candidate.id == p) record = &candidate;
    // A project missing from the list has no record and is therefore opened read-only, without a
    // banner.
    const bool editable = record && can_edit(*record);
    if (record && !editable && (offline_mode || (session && session->user.role == model::Role::Technician)))
        read_only_banner(record->locked_by_name.value_or("jemand anderem"));
    perf::mark("    plan: projekt kopie", step, now());
    phone_scanner_bar(p);

    // What the editor needs to know each frame.
    step = now();
    editor.receiver_connected = usb.has_value();
    editor.can_edit_wall_types = session && !offline_mode && is_administrator(session->user);
    editor.sync_custom_wall_types(wall_types);
    editor.server_backed = session && !has_copy(p);
    editor.user_name = session ? std::optional(session->user.display_name) : std::nullopt;
    editor.receiver_name = usb ? std::optional(stick_name(diagnostics)) : std::nullopt;
    editor.app_busy = requests_in_flight > 0;
    // The exchange empties the list, so each dropped file reaches the editor once and not again in
    // the next frame.
    editor.dropped_files = std::exchange(dropped_files, {});
    // The coverage analysis works on the application's experimental settings; the editor's changes
    // of the last frame are stored first.
    if (editor.experimental_changed) {
        // The order matters: the editor's change is taken over and saved first, then the
        // application's value is copied back into the editor. The other way round the copy would
        // overwrite the change before it was stored.
        editor.experimental_changed = false;
        experimental = *editor.experimental;
        Settings settings = Settings::load();
        settings.experimental = experimental;
        Settings::save(settings);
    }
    *editor.experimental = experimental;
    // Set once. The callback holds its own copy of the repaint handle and does not depend on this
    // object.
    if (!editor.wake) editor.wake = [r = services_.repaint] { r->wake(); };
    perf::mark("    plan: vor Planer", step, now());

    const Instant start = now();
    std::optional<razad_planer::EditorAction> action = editor.ui(editable);
    perf::editor_ms(std::chrono::duration<float, std::milli>(now() - start).count());
    // Without a request of its own, the editor's oldest queued page read goes to the worker.
    if (!action) action = editor.take_pdf_read();
    if (action) editor_dispatch(std::move(*action));
}

// Draws with the draw list, which does not move the cursor. The last statement therefore sets it
// below the banner, so that what follows starts there.
void RazadApp::read_only_banner(const std::string& holder) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x, height = ImGui::GetFrameHeight() + pt(8);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(at, {at.x + width, at.y + height}, theme::visuals().panel_fill);
    painter->AddLine({at.x, at.y + height - 1}, {at.x + width, at.y + height - 1}, ImGui::GetColorU32(ImGuiCol_Separator));
    const std::string text = "Nur ansehen: ausgecheckt von " + holder;
    ImGui::SetCursorScreenPos({at.x + pt(8), at.y + (height - ImGui::GetTextLineHeight()) / 2});
    ui::text(text, ui::notice_colour());
    ImGui::SetCursorScreenPos({at.x, at.y + height});
}

void RazadApp::main_dialogs() {
    account_window();
    switch_dialog();
    discard_dialog();
    delete_project_dialog();
}

// Shown as long as unsaved_prompt holds the project to switch to; answering any of the three
// buttons empties it and ends the dialog.
void RazadApp::switch_dialog() {
    if (!unsaved_prompt) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::Begin("Ungespeicherte Änderungen", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings);
    widgets::window_shadow();
    ImGui::TextUnformatted("Der Grundriss des aktuellen Projekts hat ungespeicherte Änderungen.");
    // The clicks are only noted here and handled after End(), so the window is complete before
    // saving or switching changes the state.
    bool save = widgets::button("Speichern und wechseln");
    ImGui::SameLine();
    bool discard = widgets::button("Verwerfen");
    ImGui::SameLine();
    bool cancel = widgets::button("Abbrechen");
    ImGui::End();
    if (save) save_floor_plan();
    // The save has been called by now, while the old project is still the current one. The
    // exchange clears the prompt before select_now() runs, so the dialog does not come up again
    // for the same choice.
    if (save || discard) select_now(*std::exchange(unsaved_prompt, std::nullopt));
    if (cancel) unsaved_prompt.reset();
}

}  // namespace veriroz_razad::app
