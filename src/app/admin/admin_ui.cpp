// The administration screen: the panel's record, its tab bar, the confirmation window, and the
// "Benutzer" tab with the users, their forms and the groups.
#include "app/admin/admin_ui.h"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <openssl/crypto.h>

#include <algorithm>

#include "app/account/account.h"
#include "app/shell/app_ui.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::admin_ui {

namespace ui = app::ui;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace text = razad_shared::text;
using theme::pt;
using account::role_label;

namespace {

// Starts a row of a two-column form grid: the label, then a 220 points wide control.
void form_label(const char* text) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // Lowers the plain text to the baseline of the framed control that follows, so label and input
    // line up in the row.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::TableNextColumn();
    // This width holds for the next widget alone, and a later call before that widget replaces it:
    // role_combo and groups_picker set 160 points themselves, so they end up narrower than the
    // text inputs.
    ImGui::SetNextItemWidth(pt(220));
}

// A framed group: the outline of non-interactive widgets around what `contents` draws.
void framed(const std::function<void()>& contents) {
    const theme::Visuals& v = theme::visuals();
    widgets::begin_frame({{6, 6}, 0, v.noninteractive.bg_stroke, v.noninteractive.rounding, {}});
    // The callback runs right here, before the frame is closed, so callers can capture their
    // locals by reference.
    contents();
    widgets::end_frame();
}

bool small_button(const char* label) {
    // Zero vertical padding keeps the button as low as a line of text, so table and group rows do
    // not grow. The push must be matched by the pop before returning, or the style leaks into
    // later widgets.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {pt(4), 0});
    bool clicked = widgets::button(label);
    ImGui::PopStyleVar();
    return clicked;
}

// Copies the trimmed part into a string of its own, so the result does not depend on how long the
// argument lives.
std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tabs, confirmations and colours

const char* tab_label(AdminTab tab) {
    switch (tab) {
        case AdminTab::Users: return "Benutzer";
        case AdminTab::Retention: return "Aufbewahrung & Richtlinien";
        case AdminTab::Audit: return "Audit-Log";
        case AdminTab::Server: return "Server";
        case AdminTab::Learning: return "Lern-Werte";
    }
    return "";
}

// Picks the wording by the kind of confirmation held in the variant. A further kind fails to
// compile until it has an overload both here and in confirmed_action, which keeps question and
// action in step.
ConfirmText confirm_text(const Confirm& confirm) {
    struct Texts {
        ConfirmText operator()(const Confirm::DeleteUser& c) const {
            return {"Benutzer löschen", "Benutzer „" + c.username + "“ endgültig löschen? Seine Sitzungen werden beendet.",
                    "Löschen"};
        }
        ConfirmText operator()(const Confirm::RemoveTotp& c) const {
            return {"2FA entfernen",
                    "2FA von „" + c.username + "“ entfernen? Nur tun, wenn die Identität geprüft ist (z. B. persönlich).",
                    "Entfernen"};
        }
        ConfirmText operator()(const Confirm::DeleteGroup& c) const {
            // The member count goes into both helpers so that pronoun, noun and verb agree in
            // number, with separate forms for one account and for several.
            return {"Gruppe löschen",
                    "Gruppe „" + c.name + "“ löschen? " + std::string(text::for_count(c.members, "Ihr", "Ihre")) +
                        " " + text::counted(c.members, "Konto bleibt", "Konten bleiben") +
                        " bestehen, nur ohne Gruppe.",
                    "Löschen"};
        }
    };
    return std::visit(Texts{}, confirm.v);
}

// Turns the answered question into the request to carry out. Only the id is passed on; the name
// and the member count in the confirmation serve the message text.
AdminAction confirmed_action(const Confirm& confirm) {
    struct Actions {
        AdminAction operator()(const Confirm::DeleteUser& c) const { return AdminAction::DeleteUser{c.user_id}; }
        AdminAction operator()(const Confirm::RemoveTotp& c) const { return AdminAction::RemoveTotp{c.user_id}; }
        AdminAction operator()(const Confirm::DeleteGroup& c) const { return AdminAction::DeleteGroup{c.group_id}; }
    };
    return std::visit(Actions{}, confirm.v);
}

ImU32 tone_colour(Tone tone) {
    const theme::Visuals& v = theme::visuals();
    switch (tone) {
        case Tone::Normal: return v.text_colour();
        case Tone::Weak: return v.weak_text_colour();
        case Tone::Good: return theme::done_colour();
        case Tone::Warn: return theme::notice_colour();
        case Tone::Bad: return theme::alarm_colour();
        // The blue depends on the theme: a light shade on dark backgrounds, a darker one on light
        // backgrounds, so the mark stays readable in both.
        case Tone::Mark: return v.dark_mode ? IM_COL32(96, 165, 250, 255) : IM_COL32(29, 78, 216, 255);
    }
    return v.text_colour();
}

void wipe(std::string& secret) {
    // Growing to the full capacity does not reallocate, and it brings bytes beyond the current
    // length into reach, such as the tail of a longer text typed earlier. Clearing first would
    // leave size() at zero and nothing to overwrite.
    secret.resize(secret.capacity());
    // OPENSSL_cleanse is used because a plain memset on a buffer that is not read again may be
    // optimised away.
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// Wipes the password inside an action once it is no longer needed. At most one of the lines
// matches, since get_if yields null for the other kinds. A new action kind that carries a password
// needs its own line here.
void forget(AdminAction& action) {
    if (auto* a = std::get_if<AdminAction::CreateUser>(&action.v)) wipe(a->user.password);
    if (auto* a = std::get_if<AdminAction::ResetPassword>(&action.v)) wipe(a->password);
    if (auto* a = std::get_if<AdminAction::DownloadBackup>(&action.v)) wipe(a->password);
    if (auto* a = std::get_if<AdminAction::InspectRestore>(&action.v)) wipe(a->password);
}

// ---------------------------------------------------------------------------------------------
// Users and groups: rules

EditUser edit_for(const model::UserPublic& user) {
    EditUser e;
    e.user_id = user.id;
    e.username = user.username;
    e.request.display_name = user.display_name;
    // role_combo offers just Technician and Viewer, so the role Admin is split into Viewer plus
    // the admin tick. A user stored with role Admin and is_admin false therefore opens as Viewer
    // with the box ticked, and keeps the admin right on saving.
    e.request.role = user.role == model::Role::Admin ? model::Role::Viewer : user.role;
    e.request.is_admin = user.is_admin || user.role == model::Role::Admin;
    // Goes through user_groups so that an account with just the single group_id also shows its
    // group as ticked in the picker.
    e.request.group_ids = user_groups(user);
    e.request.group_id = user.group_id;
    return e;
}

model::UpdateUserRequest update_request(const EditUser& edit) {
    model::UpdateUserRequest r = edit.request;
    r.display_name = trimmed(r.display_name);
    // The single group_id is derived again from the list, because the picker changes group_ids
    // alone. With the list {B, C} it becomes B; with an empty list it becomes nullopt, whatever
    // edit_for had copied.
    r.group_id = r.group_ids.empty() ? std::nullopt : std::optional(r.group_ids.front());
    return r;
}

// The one place that reconciles the two group fields: a non-empty list wins, otherwise the single
// id counts as a list of one, otherwise the user has no group. Filter, table and edit form all
// rely on it.
std::vector<std::string> user_groups(const model::UserPublic& user) {
    if (!user.group_ids.empty()) return user.group_ids;
    if (user.group_id) return {*user.group_id};
    return {};
}

bool filter_keeps(const GroupFilter& filter, const model::UserPublic& user) {
    switch (filter.kind) {
        case GroupFilter::Kind::All: return true;
        case GroupFilter::Kind::NoGroup: return user_groups(user).empty();
        case GroupFilter::Kind::Group: {
            auto ids = user_groups(user);
            // Membership in any of the user's groups is enough, so a user in A and B is listed
            // under both filters.
            return std::find(ids.begin(), ids.end(), filter.id) != ids.end();
        }
    }
    return true;
}

// Builds the closed combo's caption: none gives "Keine Gruppe", three give "3 Gruppen", and
// exactly one gives that group's name.
std::string picker_face(const std::vector<std::string>& chosen, const std::vector<model::UserGroup>& offered) {
    if (chosen.empty()) return "Keine Gruppe";
    if (chosen.size() > 1) return std::to_string(chosen.size()) + " Gruppen";
    for (const model::UserGroup& g : offered)
        if (g.id == chosen.front()) return g.name;
    // Reached when the one chosen id is not among the offered groups, for example when the group
    // list is empty.
    return "1 Gruppe";
}

// Order matters because the first entry becomes group_id in the request: ticking A and then B
// sends A, and unticking A afterwards moves B to the front. Adding does not check for duplicates,
// so call it with true only for an id not yet in the list.
void tick_group(std::vector<std::string>& chosen, const std::string& id, bool ticked) {
    if (ticked)
        chosen.push_back(id);
    else
        std::erase(chosen, id);
}

std::uint32_t AdminPanel::min_password_length() const {
    // Loaded settings can raise the limit but not push it below 8: a value of 6 yields 8, a value
    // of 14 yields 14. Without loaded settings the limit is 12. The create and the reset form
    // share this rule.
    return settings ? std::max<std::uint32_t>(settings->min_password_length, 8) : 12;
}

std::string AdminPanel::group_label(const std::optional<std::string>& id) const {
    if (id)
        for (const model::UserGroup& g : groups)
            if (g.id == *id) return g.name;
    // The dash stands both for no id and for an id that matches no loaded group.
    return "–";
}

std::string AdminPanel::group_text(const model::UserPublic& user) const {
    std::string out;
    for (const std::string& id : user_groups(user)) {
        if (!out.empty()) out += ", ";
        out += group_label(id);
    }
    return out.empty() ? "–" : out;
}

// Returns pointers into users, so the result must be dropped before that vector is changed or
// replaced. users_view consumes it within a single loop.
std::vector<const model::UserPublic*> AdminPanel::listed_users() const {
    std::vector<const model::UserPublic*> out;
    for (const model::UserPublic& u : users)
        if (filter_keeps(group_filter, u)) out.push_back(&u);
    return out;
}

bool AdminPanel::can_create_user(bool busy) const {
    // Name lengths are judged after trimming, as create_request trims too: " ab " counts as 2
    // characters and is refused. The password is measured untrimmed because it is sent exactly as
    // typed.
    return !busy && text::char_count(text::trim(new_username)) >= 3 && !text::trim(new_display_name).empty() &&
           text::char_count(new_password) >= min_password_length();
}

model::CreateUserRequest AdminPanel::create_request() const {
    model::CreateUserRequest r;
    // The login name is trimmed and lowercased, so " M.Muster " is sent as "m.muster".
    r.username = text::to_lower(text::trim(new_username));
    r.password = new_password;
    r.display_name = trimmed(new_display_name);
    r.role = new_role;
    r.is_admin = new_is_admin;
    r.group_ids = new_groups;
    // Mirrors the first chosen group into the single field, the same rule as in update_request.
    r.group_id = new_groups.empty() ? std::nullopt : std::optional(new_groups.front());
    return r;
}

// ---------------------------------------------------------------------------------------------
// The record

model::Settings AdminPanel::initial_form() {
    model::Settings s;
    s.anonymize_after_days = 0;
    s.delete_after_days = 0;
    s.audit_retention_days = 365;
    s.audit_max_entries = 20000;
    s.session_idle_minutes = 120;
    s.session_max_hours = 12;
    // Equals the fallback that min_password_length() uses while no settings are loaded; change
    // both together.
    s.min_password_length = 12;
    s.abuse_max_per_minute = 300;
    s.abuse_lock_minutes = 60;
    s.abuse_mode = 0;
    s.require_totp_for_admins = true;
    s.show_web_app_link = true;
    s.capture_protection_required = false;
    return s;
}

AdminPanel::AdminPanel() {
    // When nothing is stored, power keeps the value it was initialised with.
    if (auto stored = razad_basis::settings::Settings::load().power) power = *stored;
}

// Destroying a string does not overwrite its buffer, so the secrets are wiped before the members
// go.
AdminPanel::~AdminPanel() { forget_secrets(); }

void AdminPanel::forget_secrets() {
    // The list holds pointers because a list of strings would copy the secrets and wipe just the
    // copies. A new password field in the panel has to be added here.
    for (std::string* secret : {&backup_password, &backup_repeat, &restore_password, &new_password, &reset_password})
        wipe(*secret);
}

// Closes and empties the forms of the users tab together, whichever action finished, so unsaved
// input in another open form is dropped as well. The buttons themselves leave their forms open
// after queueing an action; this call is what clears them.
void AdminPanel::user_action_done() {
    new_username.clear();
    new_display_name.clear();
    wipe(new_password);
    wipe(reset_password);
    new_group_name.clear();
    new_is_admin = false;
    reset_for.reset();
    edit.reset();
    renaming.reset();
}

// Draws one frame and returns what the user asked for in it. Nothing is carried out here: the
// views append to actions, and the caller gets them in click order of drawing, with a confirmed
// action last.
std::vector<AdminAction> AdminPanel::ui(const model::UserPublic& me, bool busy) {
    std::vector<AdminAction> actions;
    for (AdminTab t : kAdminTabs) {
        // Users is treated as the first tab and starts the line; the other tabs are placed beside
        // it. Moving it from the front of kAdminTabs would break the row.
        if (t != AdminTab::Users) ImGui::SameLine();
        const char* label = tab_label(t);
        // The explicit size is needed because a Selectable with width 0 stretches over the
        // remaining line and would leave no room for the next tab. The click sets tab before the
        // switch below, so the new page appears in the same frame.
        if (ImGui::Selectable(label, tab == t, 0, ImGui::CalcTextSize(label))) tab = t;
    }
    ImGui::Separator();
    switch (tab) {
        case AdminTab::Users:
            ImGui::BeginChild("##users_tab");
            users_view(me, busy, actions);
            ui::space(12);
            groups_view(busy, actions);
            // ImGui requires EndChild after each BeginChild, whatever BeginChild returned, so the
            // call stands outside any condition.
            ImGui::EndChild();
            break;
        case AdminTab::Retention:
            ImGui::BeginChild("##retention_tab");
            retention_view(me, busy, actions);
            ImGui::EndChild();
            break;
        case AdminTab::Audit: audit_view(busy, actions); break;
        case AdminTab::Server: server_view(actions); break;
        case AdminTab::Learning:
            ImGui::BeginChild("##learning_tab");
            learning_view(busy, actions);
            ImGui::EndChild();
            break;
    }
    // Drawn after the tab, so a question raised by a button above appears in the same frame. It is
    // also independent of the selected tab and stays open when the user switches.
    confirm_dialog(actions);
    return actions;
}

// ---------------------------------------------------------------------------------------------
// Users tab

void role_combo(const char* id, model::Role& role) {
    // The combo's own id "##role" is the same in each form; the pushed id keeps the new-user and
    // edit combos apart.
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(pt(160));
    if (ImGui::BeginCombo("##role", role_label(role))) {
        // Admin is left out on purpose of the data model used by the forms: administration is
        // granted through the separate is_admin tick.
        for (model::Role r : {model::Role::Technician, model::Role::Viewer})
            if (ImGui::Selectable(role_label(r), role == r)) role = r;
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void groups_picker(const char* id, std::vector<std::string>& chosen, const std::vector<model::UserGroup>& offered) {
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(pt(160));
    const std::string face = picker_face(chosen, offered);
    if (ImGui::BeginCombo("##groups", face.c_str())) {
        if (offered.empty()) ui::weak("Noch keine Gruppen angelegt");
        for (const model::UserGroup& g : offered) {
            bool ticked = std::find(chosen.begin(), chosen.end(), g.id) != chosen.end();
            // Widget ids come from the group id rather than the name, so two groups with the same
            // name still get separate checkboxes.
            ImGui::PushID(g.id.c_str());
            // The checkbox works on a local copy of the state; tick_group is called only when it
            // was toggled, so the id is added when absent and erased when present.
            if (ImGui::Checkbox(g.name.c_str(), &ticked)) tick_group(chosen, g.id, ticked);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void AdminPanel::users_view(const model::UserPublic& me, bool busy, std::vector<AdminAction>& actions) {
    // 1. Locked accounts.
    if (!locked_users.empty()) {
        framed([&] {
            ui::text("Gesperrt wegen auffälliger Nutzung", tone_colour(Tone::Bad));
            for (const model::LockedUser& l : locked_users) {
                ImGui::PushID(l.user_id.c_str());
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(l.username.c_str());
                ImGui::SameLine();
                std::string until = l.until;
                // Turns the T between date and time into a space for display; it works on a copy,
                // so the stored value stays as received.
                std::replace(until.begin(), until.end(), 'T', ' ');
                ui::weak("bis " + until + " UTC");
                ImGui::SameLine();
                ImGui::BeginDisabled(busy);
                if (small_button("Freigeben")) actions.emplace_back(AdminAction::UnlockUser{l.user_id});
                ImGui::EndDisabled();
                ImGui::PopID();
            }
        });
    }

    // 2. Header row with the filter.
    ImGui::PushFont(theme::font(theme::TextStyle::Heading));
    ImGui::AlignTextToFramePadding();
    ui::strong("Benutzer");
    ImGui::PopFont();
    ImGui::SameLine();
    if (widgets::button("⟳")) {
        actions.emplace_back(AdminAction::LoadUsers{});
        // Groups are reloaded with the users because the table resolves group ids to names through
        // the groups list.
        actions.emplace_back(AdminAction::LoadGroups{});
    }
    widgets::hover_text("Neu laden");
    ImGui::SameLine();
    ImGui::TextDisabled("|");
    ImGui::SameLine();
    // If the filtered group is no longer in the list, group_label gives the dash while the filter
    // itself stays set.
    std::string face = group_filter.kind == GroupFilter::Kind::All       ? "Alle Gruppen"
                       : group_filter.kind == GroupFilter::Kind::NoGroup ? "Ohne Gruppe"
                                                                         : group_label(group_filter.id);
    ImGui::SetNextItemWidth(pt(180));
    if (ImGui::BeginCombo("##group_filter", face.c_str())) {
        if (ImGui::Selectable("Alle Gruppen", group_filter.kind == GroupFilter::Kind::All)) group_filter = {};
        if (ImGui::Selectable("Ohne Gruppe", group_filter.kind == GroupFilter::Kind::NoGroup))
            group_filter = {GroupFilter::Kind::NoGroup, {}};
        for (const model::UserGroup& g : groups) {
            ImGui::PushID(g.id.c_str());
            GroupFilter mine{GroupFilter::Kind::Group, g.id};
            if (ImGui::Selectable(g.name.c_str(), group_filter == mine)) group_filter = mine;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }

    // 3. Help text.
    ui::weak(
        "Rolle bestimmt das Arbeiten (Prüfer misst, Betrachter sieht nur). Das Admin-Häkchen gibt zusätzlich die "
        "Verwaltung frei. Gruppen dienen nur dem Ordnen.");

    // 4. The table.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(8), pt(3)});
    if (ImGui::BeginTable("##users", 7, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        for (const char* head : {"Benutzer", "Name", "Gruppen", "Rolle", "Admin", "2FA", "Aktionen"}) {
            ImGui::TableNextColumn();
            ui::strong(head);
        }
        // The row buttons copy ids and names into edit, reset_for and confirm and leave users
        // alone, so the pointers stay valid throughout the loop.
        for (const model::UserPublic* u : listed_users()) {
            ImGui::PushID(u->id.c_str());
            ImGui::TableNextRow();
            auto cell = [](const std::string& t) {
                ImGui::TableNextColumn();
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(t.c_str());
            };
            cell(u->username);
            cell(u->display_name);
            cell(group_text(*u));
            cell(role_label(u->role));
            ImGui::TableNextColumn();
            // Either form of the admin right counts, the flag or the role, matching how edit_for
            // fills the tick.
            if (u->is_admin || u->role == model::Role::Admin) {
                ImGui::AlignTextToFramePadding();
                ui::text("✔ Admin", tone_colour(Tone::Mark));
            }
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            if (u->totp_enabled)
                ui::text("aktiv", tone_colour(Tone::Good));
            else
                ui::text("fehlt", tone_colour(Tone::Warn));
            ImGui::TableNextColumn();
            // Replaces a form that is already open, including its unsaved changes.
            if (small_button("Bearbeiten …")) edit = edit_for(*u);
            ImGui::SameLine();
            if (small_button("Passwort …")) {
                reset_for = u->id;
                // Empties the field when the target changes, so a password typed for one user
                // cannot be submitted for the next.
                wipe(reset_password);
            }
            // Administrators get neither deletion nor 2FA removal on their own row. For other
            // users these buttons just raise the question; the action follows from confirm_dialog.
            if (u->id != me.id) {
                if (u->totp_enabled) {
                    ImGui::SameLine();
                    if (small_button("2FA entfernen")) confirm = Confirm{Confirm::RemoveTotp{u->id, u->username}};
                }
                ImGui::SameLine();
                if (small_button("Löschen")) confirm = Confirm{Confirm::DeleteUser{u->id, u->username}};
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    // Belongs to the push before BeginTable and must run even when BeginTable returns false,
    // whereas EndTable may only follow a true result.
    ImGui::PopStyleVar();

    // 5. The edit form.
    if (edit) {
        ui::space(8);
        edit_user_view(me, busy, actions);
    }

    // 6. The password reset form.
    if (reset_for) {
        ui::space(8);
        std::string name;
        // Searches all users rather than the filtered list, so the form keeps its name when the
        // filter hides that user. The name stays empty if the id is not found.
        for (const model::UserPublic& u : users)
            if (u.id == *reset_for) name = u.username;
        framed([&] {
            ui::strong("Neues Passwort für " + name);
            ui::weak("Alle Sitzungen dieses Benutzers werden beendet. Passwort persönlich übergeben.");
            ImGui::SetNextItemWidth(pt(220));
            ImGui::InputText("##reset_password", &reset_password, ImGuiInputTextFlags_Password);
            ImGui::SameLine();
            ImGui::BeginDisabled(busy || text::char_count(reset_password) < min_password_length());
            // The action holds its own copy of the password, which forget() can wipe; the typed
            // one stays in the field until user_action_done or cancelling.
            if (widgets::button("Setzen")) actions.emplace_back(AdminAction::ResetPassword{*reset_for, reset_password});
            ImGui::EndDisabled();
            ImGui::SameLine();
            if (widgets::button("Abbrechen##reset")) {
                reset_for.reset();
                wipe(reset_password);
            }
        });
    }

    // 7. The new-user form.
    ui::space(12);
    framed([&] {
        ui::strong("Neuer Benutzer");
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(4), pt(3)});
        if (ImGui::BeginTable("##new_user", 2, ImGuiTableFlags_SizingFixedFit)) {
            auto label = form_label;
            label("Benutzername");
            ImGui::InputTextWithHint("##new_username", "z. B. m.muster", &new_username);
            label("Anzeigename");
            ImGui::InputText("##new_display_name", &new_display_name);
            label("Startpasswort");
            ImGui::InputText("##new_password", &new_password, ImGuiInputTextFlags_Password);
            label("Rolle");
            role_combo("new_role", new_role);
            label("Gruppen");
            groups_picker("new_groups", new_groups, groups);
            // The empty label fills the first column so that the checkbox lands under the other
            // controls.
            label("");
            ImGui::Checkbox("Administrator (Verwaltung, erweiterte Rechte)##new", &new_is_admin);
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::BeginDisabled(!can_create_user(busy));
        if (widgets::button("Benutzer anlegen")) actions.emplace_back(AdminAction::CreateUser{create_request()});
        ImGui::EndDisabled();
    });
}

void AdminPanel::edit_user_view(const model::UserPublic& me, bool busy, std::vector<AdminAction>& actions) {
    if (!edit) return;
    // Compares ids, so the lock on the admin tick below applies just to the signed-in
    // administrator's own account.
    const bool own = edit->user_id == me.id;
    framed([&] {
        ui::strong("Konto " + edit->username + " bearbeiten");
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(4), pt(3)});
        if (ImGui::BeginTable("##edit_user", 2, ImGuiTableFlags_SizingFixedFit)) {
            auto label = form_label;
            label("Anzeigename");
            ImGui::InputText("##edit_display_name", &edit->request.display_name);
            label("Rolle");
            role_combo("edit_role", edit->request.role);
            label("Gruppen");
            groups_picker("edit_groups", edit->request.group_ids, groups);
            label("");
            ImGui::BeginDisabled(own);
            ImGui::Checkbox("Administrator (Verwaltung, erweiterte Rechte)##edit", &edit->request.is_admin);
            ImGui::EndDisabled();
            if (own) widgets::hover_text("Das eigene Admin-Häkchen kann nicht entfernt werden");
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ui::weak(
            "Ändern sich Rolle oder Admin-Häkchen, wird das Konto abgemeldet und erhält die neuen Rechte bei der "
            "nächsten Anmeldung.");
        ImGui::BeginDisabled(busy || text::trim(edit->request.display_name).empty());
        bool save = widgets::button("Speichern##edit");
        ImGui::EndDisabled();
        ImGui::SameLine();
        bool cancel = widgets::button("Abbrechen##edit");
        // Both clicks are handled after the last widget, because the widgets above access *edit.
        // Saving sends a normalised copy and leaves the form open.
        if (save) actions.emplace_back(AdminAction::UpdateUser{edit->user_id, update_request(*edit)});
        if (cancel) edit.reset();
    });
}

// ---------------------------------------------------------------------------------------------
// Groups

void AdminPanel::groups_view(bool busy, std::vector<AdminAction>& actions) {
    framed([&] {
        ui::strong("Gruppen");
        if (groups.empty()) ui::weak("Noch keine Gruppen.");
        // Clicks are collected during the loop and applied after it. Changing renaming at once
        // could switch other rows between text and input within the frame, and the commit branch
        // still reads renaming->second after the cancel button.
        std::optional<std::pair<std::string, std::string>> start_rename;
        bool stop_rename = false;
        std::optional<AdminAction> flag_change, rename;
        for (const model::UserGroup& g : groups) {
            ImGui::PushID(g.id.c_str());
            if (renaming && renaming->first == g.id) {
                ImGui::SetNextItemWidth(pt(200));
                bool enter = ImGui::InputText("##rename", &renaming->second, ImGuiInputTextFlags_EnterReturnsTrue);
                ImGui::SameLine();
                // The button stands first because || stops at a true left side: with enter first,
                // the button would not be drawn in the frame where Enter is pressed.
                bool commit = small_button("✔") || enter;
                ImGui::SameLine();
                if (small_button("✖")) stop_rename = true;
                if (commit) {
                    std::string name = trimmed(renaming->second);
                    // A name of blanks sends nothing and leaves the input open. The nullopt means
                    // the rename carries no value for the exemption, while the checkbox below
                    // sends the current name along with the new flag.
                    if (!name.empty()) rename = AdminAction::UpdateGroup{g.id, name, std::nullopt};
                }
            } else {
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(g.name.c_str());
                ImGui::SameLine();
                ui::weak(text::counted(g.members, "Konto", "Konten"));
                ImGui::SameLine();
                // A local copy, since the loaded group is const here; the tick shows the new state
                // for good once the groups list itself holds it.
                bool exempt = g.abuse_exempt;
                if (ImGui::Checkbox("nie sperren", &exempt))
                    flag_change = AdminAction::UpdateGroup{g.id, g.name, exempt};
                widgets::hover_text(
                    "Konten dieser Gruppe werden bei auffälliger Nutzung (sehr viele Abrufe) weder gemeldet noch "
                    "gesperrt, z. B. für Messgeräte oder Schnittstellen");
                ImGui::SameLine();
                if (small_button("Umbenennen")) start_rename = std::pair{g.id, g.name};
                ImGui::SameLine();
                if (small_button("Löschen")) confirm = Confirm{Confirm::DeleteGroup{g.id, g.name, g.members}};
            }
            ImGui::PopID();
        }
        if (start_rename) renaming = std::move(start_rename);
        if (stop_rename) renaming.reset();
        if (flag_change) actions.push_back(std::move(*flag_change));
        if (rename) actions.push_back(std::move(*rename));

        ImGui::SetNextItemWidth(pt(200));
        ImGui::InputTextWithHint("##new_group", "Neue Gruppe, z. B. Team Bern", &new_group_name);
        ImGui::SameLine();
        ImGui::BeginDisabled(busy || text::trim(new_group_name).empty());
        if (widgets::button("Anlegen")) actions.emplace_back(AdminAction::CreateGroup{trimmed(new_group_name)});
        ImGui::EndDisabled();
    });
}

void AdminPanel::confirm_dialog(std::vector<AdminAction>& actions) {
    if (!confirm) return;
    // The texts are built before the buttons are evaluated, because confirm may be reset at the
    // end of this function.
    const ConfirmText t = confirm_text(*confirm);
    // Position and pivot of one half put the window's middle on the viewport's middle in each
    // frame, so it stays centred when its size or the main window changes.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    // ImGui hides everything from ## on but uses the whole string as the id, which keeps this
    // window apart from others with the same title.
    ImGui::Begin((t.title + "##admin_confirm").c_str(), nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    widgets::window_shadow();
    ImGui::TextUnformatted(t.message.c_str());
    ui::space(8);
    bool yes = widgets::button((t.button + "##confirm").c_str());
    ImGui::SameLine();
    bool no = widgets::button("Abbrechen##confirm");
    ImGui::End();
    if (yes) {
        // The action must be built before the reset, since it reads *confirm. With neither button
        // clicked, confirm stays set and the window is drawn again in the next frame.
        actions.push_back(confirmed_action(*confirm));
        confirm.reset();
    } else if (no) {
        confirm.reset();
    }
}

}  // namespace veriroz_razad::admin_ui
