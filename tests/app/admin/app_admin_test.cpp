// The administration screen as the application drives it against the loopback server: users,
// groups and locked accounts, policies and the retention run, the audit log with its chain check,
// the learned values and the system overview, backups and restores with their passwords, and the
// fresh panel after logout.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>

#include "../shell/shell.h"
#include "app/admin/admin_ui.h"
#include "app/account/account.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "platform/files.h"
#include "shared/json_value.h"
#include "support/api_server.h"

using namespace veriroz_razad;
using razad_test::ApiServer;
using razad_test::Reply;
using Action = admin_ui::AdminAction;
namespace model = razad_shared::model;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "Chefin-Passwort-1";
constexpr const char* kBackupPassword = "Sicherung-2026-geheim";

class AppAdmin : public razad_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        chef = server.add_user({"", "chef", kPassword, "Chefin", "admin", std::nullopt});
        anna = server.add_user({"", "anna", "Anna-Passwort-12", "Anna Muster", "technician", "123456"});
        auto& a = start();
        a.login_server = server.base();
        a.login_user = "chef";
        a.login_password = kPassword;
        a.submit_login();
        answer();
        ASSERT_TRUE(a.session) << a.login_error.value_or("");
        answers(5);
        server.clear_seen();
    }
    // Dispatches the action and applies every answer, the reloads after a change included.
    void act(Action action) {
        app->admin_dispatch(std::move(action));
        answers(10);
        EXPECT_EQ(app->requests_in_flight, 0u);
    }
    const model::UserPublic* user_named(const std::string& name) const {
        for (const auto& u : app->admin.users)
            if (u.username == name) return &u;
        return nullptr;
    }

    ApiServer server;
    std::string chef, anna;
};

model::CreateUserRequest new_user(std::string name, std::string password, std::vector<std::string> groups) {
    model::CreateUserRequest r;
    r.username = std::move(name);
    r.password = std::move(password);
    r.display_name = "Neue Person";
    r.role = model::Role::Technician;
    r.group_id = groups.empty() ? std::nullopt : std::optional(groups.front());
    r.group_ids = std::move(groups);
    return r;
}

}  // namespace

// Users and groups from creation to deletion; every success empties the forms and reloads the
// lists, every failure only reports and keeps them.
TEST_F(AppAdmin, UsersAndGroups) {
    auto& a = *app;
    auto& p = a.admin;
    for (Action load : {Action{Action::LoadUsers{}}, Action{Action::LoadGroups{}}}) act(std::move(load));
    EXPECT_EQ(p.users.size(), 2u);
    EXPECT_TRUE(p.groups.empty());

    act(Action::CreateGroup{"Team Bern"});
    EXPECT_EQ(a.status, "Gruppe Team Bern angelegt");
    ASSERT_EQ(p.groups.size(), 1u);
    const std::string team = p.groups[0].id;

    p.new_username = "neu";
    p.new_display_name = "Neue Person";
    p.new_password = "Start-Passwort-1";
    act(Action::CreateUser{new_user("neu", "Start-Passwort-1", {team})});
    EXPECT_EQ(a.status, "Benutzer neu angelegt");
    EXPECT_TRUE(p.new_username.empty() && p.new_password.empty()) << "the form is emptied by the success";
    const model::UserPublic* neu = user_named("neu");
    ASSERT_TRUE(neu);
    EXPECT_EQ(neu->group_ids, std::vector<std::string>{team});
    EXPECT_EQ(p.groups[0].members, 1u);
    const std::string neu_id = neu->id;

    // A taken name and a short password: the server's text, the form kept.
    p.new_username = "neu";
    act(Action::CreateUser{new_user("neu", "Start-Passwort-1", {})});
    EXPECT_NE(a.status.find("Benutzername vergeben"), std::string::npos) << a.status;
    EXPECT_NE(a.status.find("409"), std::string::npos) << a.status;
    EXPECT_EQ(p.new_username, "neu");
    act(Action::CreateUser{new_user("kurz", "Zu-wenig", {})});
    EXPECT_NE(a.status.find("Passwort zu kurz"), std::string::npos) << a.status;

    model::UpdateUserRequest change;
    change.display_name = "Neue Chefin";
    change.role = model::Role::Viewer;
    change.is_admin = true;
    act(Action::UpdateUser{neu_id, change});
    EXPECT_EQ(a.status, "neu gespeichert");
    ASSERT_TRUE(user_named("neu"));
    EXPECT_TRUE(user_named("neu")->is_admin);
    EXPECT_TRUE(user_named("neu")->group_ids.empty());

    act(Action::UpdateGroup{team, "Team Basel", std::nullopt});
    EXPECT_EQ(a.status, "Gruppe umbenannt");
    act(Action::UpdateGroup{team, "Team Basel", true});
    EXPECT_EQ(a.status, "Gruppe gespeichert");
    ASSERT_EQ(p.groups.size(), 1u);
    EXPECT_EQ(p.groups[0].name, "Team Basel");
    EXPECT_TRUE(p.groups[0].abuse_exempt);

    act(Action::ResetPassword{neu_id, "Anderes-Passwort-2"});
    EXPECT_EQ(a.status, "Passwort zurückgesetzt, Sitzungen beendet");
    act(Action::RemoveTotp{anna});
    EXPECT_EQ(a.status, "2FA entfernt");
    EXPECT_FALSE(user_named("anna")->totp_enabled);
    act(Action::DeleteGroup{team});
    EXPECT_EQ(a.status, "Gruppe gelöscht");
    EXPECT_TRUE(p.groups.empty());
    act(Action::DeleteUser{neu_id});
    EXPECT_EQ(a.status, "Benutzer gelöscht");
    EXPECT_FALSE(user_named("neu"));
    act(Action::DeleteUser{neu_id});
    EXPECT_NE(a.status.find("404"), std::string::npos) << a.status;
    EXPECT_EQ(p.users.size(), 2u) << "a failure keeps the list";
}

// Locked accounts come with the groups; a failed locked list empties itself without a message and
// the groups that follow still arrive. The users answer renews the administrator's own record.
TEST_F(AppAdmin, LockedAccountsAndOwnRecord) {
    auto& a = *app;
    server.lock_user(anna, "2026-03-09T15:00:00Z");
    act(Action::LoadGroups{});
    ASSERT_EQ(a.admin.locked_users.size(), 1u);
    EXPECT_EQ(a.admin.locked_users[0].username, "anna");
    act(Action::UnlockUser{anna});
    EXPECT_EQ(a.status, "Sperre aufgehoben");
    EXPECT_TRUE(a.admin.locked_users.empty());

    server.lock_user(anna, "2026-03-09T15:00:00Z");
    act(Action::LoadGroups{});
    ASSERT_EQ(a.admin.locked_users.size(), 1u);
    server.add_group("Team");
    server.answer("GET", "/api/admin/locked", Reply::error(500, "Datenbank belegt"));
    a.status = "vorher";
    act(Action::LoadGroups{});
    EXPECT_TRUE(a.admin.locked_users.empty());
    EXPECT_EQ(a.status, "vorher");
    EXPECT_EQ(a.admin.groups.size(), 1u);

    model::UpdateUserRequest own;
    own.display_name = "Chefin Neu";
    own.role = model::Role::Admin;
    act(Action::UpdateUser{chef, own});
    EXPECT_EQ(a.session->user.display_name, "Chefin Neu");
}

// The administrator switches the own second factor on in the account window: the header's
// reminder (the session's record) goes at once, the user list shows it, and both stay so after
// logging in again, which now asks for the code.
TEST_F(AppAdmin, OwnSecondFactorStaysOnAfterLoggingInAgain) {
    auto& a = *app;
    ASSERT_FALSE(a.session->user.totp_enabled) << "the reminder shows";
    a.send(api::Request::TotpSetup{*a.session});
    answer();
    a.send(api::Request::TotpEnable{*a.session, "654321"});
    answer();
    EXPECT_EQ(a.account.result, std::pair(true, std::string("Zwei-Faktor-Anmeldung ist aktiv.")));
    EXPECT_TRUE(a.session->user.totp_enabled) << "the reminder is gone";
    act(Action::LoadUsers{});
    ASSERT_TRUE(user_named("chef"));
    EXPECT_TRUE(user_named("chef")->totp_enabled) << "the list says 2FA is on";
    EXPECT_TRUE(a.session->user.totp_enabled);

    a.logout();
    answers(5);
    log_in(server.base(), "chef", kPassword);
    EXPECT_FALSE(a.session);
    EXPECT_TRUE(a.totp_required) << "the next login asks for the code";
    a.totp_code = "654321";
    a.submit_login();
    answer();
    ASSERT_TRUE(a.session) << a.login_error.value_or("");
    EXPECT_TRUE(a.session->user.totp_enabled) << "the reminder stays away";
    answers(5);
    act(Action::LoadUsers{});
    ASSERT_TRUE(user_named("chef"));
    EXPECT_TRUE(user_named("chef")->totp_enabled);
}

// The administrator's own second factor, switched on and off in the account window, shows in the
// user list of the open "Verwaltung" screen with the next frame, without a reload of the list.
TEST_F(AppAdmin, OwnAccountChangesReachTheUserListAtOnce) {
    auto& a = *app;
    act(Action::LoadUsers{});
    a.tab = app::Tab::Verwaltung;
    // Whether the screen (with the scroll area of its tab) drew anything in the colour of "fehlt";
    // anna has her second factor.
    const auto shows_missing = [&] {
        frame();
        const ImU32 missing = admin_ui::tone_colour(admin_ui::Tone::Warn);
        bool drawn = false;
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active && std::string_view(w->Name).find("##verwaltung") != std::string_view::npos)
                drawn |= std::any_of(w->DrawList->VtxBuffer.begin(), w->DrawList->VtxBuffer.end(),
                                     [&](const ImDrawVert& v) { return v.col == missing; });
        return drawn;
    };
    EXPECT_TRUE(shows_missing()) << "chef has no second factor yet";

    answers(10);  // what the frames asked for besides
    a.send(api::Request::TotpSetup{*a.session});
    answers(10);
    server.clear_seen();
    a.send(api::Request::TotpEnable{*a.session, "654321"});
    answers(10);
    EXPECT_TRUE(user_named("chef")->totp_enabled);
    EXPECT_FALSE(shows_missing()) << "chef's row says \"aktiv\"";

    answers(10);
    a.send(api::Request::TotpDisable{*a.session, kPassword, "654321"});
    answers(10);
    EXPECT_FALSE(user_named("chef")->totp_enabled);
    EXPECT_TRUE(shows_missing());
    for (const auto& seen : server.seen()) EXPECT_NE(seen.path, "/api/admin/users") << "no reload was needed";
}

// The settings arrive into both copies; the server's stored answer replaces them after a save;
// the retention run reports its counts.
TEST_F(AppAdmin, PoliciesAndRetention) {
    auto& a = *app;
    act(Action::LoadSettings{});
    ASSERT_TRUE(a.admin.settings);
    EXPECT_EQ(a.admin.settings_form, *a.admin.settings);
    model::Settings s = *a.admin.settings;
    s.anonymize_after_days = 30;
    s.delete_after_days = 400;
    a.admin.settings_form.session_max_hours = 99;  // an unsaved edit
    act(Action::SaveSettings{s});
    ASSERT_TRUE(a.admin.settings);
    EXPECT_EQ(a.admin.settings->delete_after_days, 400u);
    EXPECT_EQ(a.admin.settings_form, *a.admin.settings);
    const auto body = nlohmann::json::parse(server.seen().back().body);
    EXPECT_EQ(body["anonymize_after_days"], 30);

    act(Action::RunRetention{});
    EXPECT_EQ(a.status, "Aufbewahrungsregeln angewendet");
    ASSERT_TRUE(a.admin.retention_report);
    EXPECT_EQ(admin_ui::retention_line(*a.admin.retention_report),
              "Letzter Lauf: 1 anonymisiert, 0 gelöscht, 3 Audit-Einträge, 2 Kundenlinks, 5 Sitzungen entfernt");
}

// The newest page of the audit log, newest first; the chain check finds an entry changed after
// the fact.
TEST_F(AppAdmin, AuditLogAndChain) {
    auto& a = *app;
    for (int i = 0; i < 620; ++i) server.add_audit("login.ok", i % 50 ? "info" : "warning", "anna", "Eintrag " + std::to_string(i));
    act(Action::LoadAudit{});
    ASSERT_EQ(a.admin.audit.size(), ApiServer::kAuditPage);
    EXPECT_EQ(a.admin.audit.front().detail, "Eintrag 619");
    EXPECT_GT(a.admin.audit.front().id, a.admin.audit.back().id);

    act(Action::VerifyAudit{});
    ASSERT_TRUE(a.admin.audit_check);
    EXPECT_TRUE(a.admin.audit_check->ok);
    EXPECT_EQ(a.admin.audit_check->checked, 620u);
    EXPECT_EQ(a.admin.audit_check->head_hash.value_or("").size(), 32u);
    EXPECT_EQ(admin_ui::verify_line(*a.admin.audit_check).text, "✔ Kette intakt: 620 Einträge geprüft");

    server.tamper_audit(17);
    act(Action::VerifyAudit{});
    EXPECT_FALSE(a.admin.audit_check->ok);
    EXPECT_EQ(admin_ui::verify_line(*a.admin.audit_check).text,
              "✖ Kette unterbrochen bei Eintrag 17. Möglicherweise manipuliert.");

    // A failed check keeps the earlier result; the message goes to the status line.
    server.answer("GET", "/api/admin/audit/verify", Reply::error(503, "Prüfung belegt"));
    act(Action::VerifyAudit{});
    EXPECT_FALSE(a.admin.audit_check->ok);
    EXPECT_NE(a.status.find("Prüfung belegt"), std::string::npos) << a.status;
}

// The overview is neither counted nor lowers the count; the learned values and their 404.
TEST_F(AppAdmin, OverviewAndLearnedValues) {
    auto& a = *app;
    a.admin_dispatch(Action::LoadSystem{});
    EXPECT_EQ(a.requests_in_flight, 0u);
    a.apply_answer(next_answer());
    EXPECT_EQ(a.requests_in_flight, 0u);
    ASSERT_TRUE(a.admin.system);
    EXPECT_FALSE(a.admin.system_loading);

    server.set_learning(nlohmann::json::array(
        {{{"type_id", "_db_per_m"}, {"start_db", nullptr}, {"points", {{{"day", "2026-03-02"}, {"db", 0.42}, {"samples", 30}}}}}}));
    act(Action::LoadLearning{});
    ASSERT_TRUE(a.admin.learning);
    ASSERT_EQ(a.admin.learning_rows().size(), 1u);
    EXPECT_EQ(a.admin.learning_rows()[0].unit, "dB/m");

    server.answer("GET", "/api/admin/learning", Reply::error(404, "Not Found"));
    act(Action::LoadLearning{});
    ASSERT_TRUE(a.admin.learning_error);
    EXPECT_TRUE(admin_learn::server_lacks_history(*a.admin.learning_error)) << *a.admin.learning_error;
    EXPECT_TRUE(a.admin.learning) << "the older table stays";

    act(Action::RunServerUpdate{});
    EXPECT_EQ(a.status, "Update angefordert. Der Server ist gleich einige Minuten nicht erreichbar.");
    server.answer("POST", "/api/admin/update", Reply::error(409, "Kein Update eingerichtet"));
    act(Action::RunServerUpdate{});
    EXPECT_EQ(a.status.rfind("Update nicht möglich: ", 0), 0u) << a.status;
}

// A backup is stored in the chosen file; only its password opens it again, and the restore sends
// the choice. The passwords travel only in the requests.
TEST_F(AppAdmin, BackupAndRestore) {
    auto& a = *app;
    const fs::path target = dir.path() / "sicherungen" / "veriroz-razad-sicherung-2026-03-09.zip";
    fs::create_directories(target.parent_path());
    a.admin.backup_busy = true;
    act(Action::DownloadBackup{kBackupPassword, target.string()});
    EXPECT_FALSE(a.admin.backup_busy);
    ASSERT_EQ(server.backups().size(), 1u);
    EXPECT_EQ(server.backups()[0].second, kBackupPassword);
    auto stored = razad_platform::read_file(target);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, server.backups()[0].first);
    EXPECT_EQ(a.status, "Sicherung gespeichert: " + target.string() + " (0.0 MB)");
    EXPECT_FALSE(fs::exists(fs::path(target).replace_extension("part")));

    act(Action::DownloadBackup{"kurz", (dir.path() / "zwei.zip").string()});
    EXPECT_EQ(a.status.rfind("Sicherung fehlgeschlagen: ", 0), 0u) << a.status;
    EXPECT_FALSE(fs::exists(dir.path() / "zwei.zip"));

    // The wrong password: nothing to choose from.
    a.admin.backup_busy = true;
    act(Action::InspectRestore{target.string(), "Falsches-Passwort"});
    EXPECT_FALSE(a.admin.backup_busy);
    EXPECT_FALSE(a.admin.restore);
    EXPECT_EQ(a.status.rfind("Sicherung nicht übernehmbar: ", 0), 0u) << a.status;
    EXPECT_NE(a.status.find("403"), std::string::npos) << a.status;
    act(Action::InspectRestore{(dir.path() / "fehlt.zip").string(), kBackupPassword});
    EXPECT_NE(a.status.find("Datei nicht lesbar: "), std::string::npos) << a.status;

    server.add_project({{"id", "p-1"}, {"name", "Schulhaus"}, {"updated_at", "2026-03-01T10:00:00Z"}});
    act(Action::InspectRestore{target.string(), kBackupPassword});
    EXPECT_EQ(a.status, "Sicherung geprüft: Auswahl in der Verwaltung");
    ASSERT_TRUE(a.admin.restore);
    const auto& check = *a.admin.restore;
    EXPECT_EQ(check.api_version, 23u);
    EXPECT_EQ(check.api_here, 24u);
    ASSERT_EQ(check.projects.size(), 2u);
    EXPECT_EQ(admin_ui::restore_project_text(check.projects[1]), "Altbau · – · Stand 2025-02-01 10:00 · hier gelöscht");
    const auto seen = server.seen();
    auto inspect = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s.path == "/api/admin/restore/inspect"; });
    ASSERT_NE(inspect, seen.end());
    EXPECT_EQ(inspect->body, *stored) << "the archive goes up unchanged";

    act(Action::ApplyRestore{check.token, {"p-1", "p-gone"}, false, true});
    EXPECT_EQ(a.status, "2 Projekte übernommen");
    EXPECT_FALSE(a.admin.restore);
    ASSERT_TRUE(server.last_restore());
    EXPECT_EQ(server.last_restore()->dump(),
              R"({"as_copy":true,"ids":["p-1","p-gone"],"mode":"projects","token":"restore-1"})");

    a.admin.set_restore_inspect(*razad_shared::json::parse_value(R"({"token":"unbekannt"})"));
    act(Action::ApplyRestore{"unbekannt", {}, true, false});
    EXPECT_EQ(a.status.rfind("Wiederherstellen fehlgeschlagen: ", 0), 0u) << a.status;
    EXPECT_TRUE(a.admin.restore) << "a failure keeps the choice";
    for (const auto& s : server.seen()) EXPECT_EQ(s.path.find(kBackupPassword), std::string::npos);
    EXPECT_EQ(a.status.find(kBackupPassword), std::string::npos);
}

// Logout replaces the panel; a late answer fills the fresh one; without a session nothing is sent.
TEST_F(AppAdmin, LogoutGivesAFreshPanel) {
    auto& a = *app;
    act(Action::LoadUsers{});
    a.admin.tab = admin_ui::AdminTab::Audit;
    a.admin.backup_password = "halb getippt";
    a.admin_dispatch(Action::LoadUsers{});
    auto late = next_answer();
    a.logout();
    EXPECT_TRUE(a.admin.users.empty());
    EXPECT_EQ(a.admin.tab, admin_ui::AdminTab::Users);
    EXPECT_TRUE(a.admin.backup_password.empty());
    a.apply_answer(std::move(late));
    EXPECT_EQ(a.admin.users.size(), 2u);
    answer();  // the logout itself, counted like every request
    server.clear_seen();
    a.admin_dispatch(Action::LoadAudit{});
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_TRUE(server.seen().empty());
}

// Every tab draws for an administrator in both looks; a user without the right sees only the note.
TEST_F(AppAdmin, EveryTabDraws) {
    auto& a = *app;
    for (Action load : {Action{Action::LoadUsers{}}, Action{Action::LoadGroups{}}, Action{Action::LoadSettings{}},
                        Action{Action::LoadAudit{}}})
        act(std::move(load));
    a.tab = app::Tab::Verwaltung;
    for (auto mode : {razad_basis::theme::ThemeMode::Light, razad_basis::theme::ThemeMode::Dark}) {
        razad_basis::theme::set_mode(mode);
        for (admin_ui::AdminTab t : admin_ui::kAdminTabs) {
            a.admin.tab = t;
            frame();
            answers(5);
            frame();
        }
    }
    EXPECT_TRUE(a.admin.system_loading || a.admin.system) << "the server tab asked for its overview";
    a.session->user.role = model::Role::Technician;
    a.session->user.is_admin = false;
    frame();
}
