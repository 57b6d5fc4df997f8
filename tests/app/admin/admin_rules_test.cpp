// The rules of the administration screen as plain functions: what its buttons send and when they
// are enabled, the texts it writes, the reload rule of the server overview, the power estimate
// and the energy chart, the restore check, and the rows of the learned wall values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/admin/admin_ui.h"
#include "platform/clock.h"
#include "shared/json_value.h"

using namespace veriroz_razad::admin_ui;
namespace learn = veriroz_razad::admin_learn;
namespace model = razad_shared::model;
using razad_shared::walllearn::LearnHistory;
using razad_shared::walllearn::LearnPoint;

namespace {

// The id doubles as the username. The list of groups and the single group are set separately, so
// tests can build accounts with either form, both or none.
model::UserPublic user(std::string id, model::Role role, std::vector<std::string> groups = {},
                       std::optional<std::string> group = std::nullopt) {
    model::UserPublic u;
    u.id = id;
    u.username = id;
    u.display_name = "Name " + id;
    u.role = role;
    u.group_ids = std::move(groups);
    u.group_id = std::move(group);
    return u;
}

model::UserGroup group(std::string id, std::string name) {
    model::UserGroup g;
    g.id = std::move(id);
    g.name = std::move(name);
    return g;
}

// Each point gets 25 samples; tests that care about the count build their points themselves. A
// start of std::nullopt stands for a history without a recorded start value.
LearnHistory history(std::string type, std::optional<double> start, std::vector<std::pair<std::string, double>> points) {
    LearnHistory h;
    h.type_id = std::move(type);
    h.start_db = start;
    for (auto& [day, db] : points) h.points.push_back(LearnPoint{day, db, 25});
    return h;
}

}  // namespace

TEST(AdminFormat, Texts) {
    // The unit follows the raw size, before rounding. That is why one byte less than a megabyte
    // reads "1024 KB" and not "1 MB". KB round up (1025 bytes give 2), while MB round to the
    // nearest number: 2.5 gives 2, just under 1024 gives 1024. From a gigabyte on there is one
    // decimal with a comma.
    const std::pair<std::uint64_t, const char*> bytes[] = {
        {0, "0 KB"},          {1, "1 KB"},         {1025, "2 KB"},           {1048575, "1024 KB"},
        {1048576, "1 MB"},    {2621440, "2 MB"},   {1073741823, "1024 MB"},  {1073741824, "1,0 GB"},
        {1610612736, "1,5 GB"},
    };
    for (auto [n, text] : bytes) EXPECT_EQ(format_bytes(n), text) << n;

    // At most the two largest units are shown and the remainder is cut off: 2 days, 3 hours and 59
    // minutes read "2 T 3 h".
    const std::pair<std::uint64_t, const char*> uptimes[] = {
        {59, "0 min"}, {3599, "59 min"}, {3 * 3600 + 5 * 60, "3 h 5 min"}, {86399, "23 h 59 min"},
        {86400, "1 T 0 h"}, {2 * 86400 + 3 * 3600 + 59 * 60, "2 T 3 h"},
    };
    for (auto [s, text] : uptimes) EXPECT_EQ(uptime_text(s), text) << s;

    // Seconds and zone are cut off. Text too short for a time stamp comes back unchanged.
    EXPECT_EQ(short_stamp("2025-03-01T14:05:09Z"), "2025-03-01 14:05");
    EXPECT_EQ(short_stamp("kurz"), "kurz");
    EXPECT_EQ(audit_time("2024-05-01T08:15:00Z"), "2024-05-01 08:15:00");
    // Fractions of a second stay, and every Z at the end is removed, not just one.
    EXPECT_EQ(audit_time("2024-05-01T08:15:00.250ZZ"), "2024-05-01 08:15:00.250");
    EXPECT_EQ(audit_time("2024-05-01T08:15:00"), "2024-05-01 08:15:00");
    // Numbers below ten get a trailing blank, so the labels are equally long up to K99.
    EXPECT_EQ(core_label(0), "K0 ");
    EXPECT_EQ(core_label(9), "K9 ");
    EXPECT_EQ(core_label(11), "K11");
    EXPECT_EQ(checked_text("2024-05-01T03:00:00Z"), "2024-05-01 03:00:00 UTC");
    EXPECT_EQ(checked_text(""), "–");

    // Each limit belongs to the worse side: exactly 0.7 warns and exactly 0.9 is bad. NaN compares
    // false with both limits and must not end up as a good value.
    EXPECT_EQ(load_tone(0.699f), Tone::Good);
    EXPECT_EQ(load_tone(0.7f), Tone::Warn);
    EXPECT_EQ(load_tone(0.9f), Tone::Bad);
    EXPECT_EQ(load_tone(std::numeric_limits<float>::quiet_NaN()), Tone::Bad);
    // The arguments are the total and the free amount. More free than total gives 0 used instead
    // of wrapping around as an unsigned number, and a total of 0 gives a fraction of 0 without
    // dividing. In the last case (200 - 50) / 200 = 0.75.
    EXPECT_EQ(usage(100, 150).used, 0u);
    EXPECT_EQ(usage(0, 0).fraction, 0.0f);
    EXPECT_FLOAT_EQ(usage(200, 50).fraction, 0.75f);

    // The mode is a plain number from the server; the unknown 7 reads like the strictest mode, 2.
    for (auto [m, text] : {std::pair{0, "nichts tun"}, {1, "nur warnen (Test)"}, {2, "warnen und sperren"}, {7, "warnen und sperren"}})
        EXPECT_STREQ(abuse_mode_text(static_cast<std::uint8_t>(m)), text);
    // The five numbers all differ, so a swapped field would show up in the text.
    model::RetentionReport r{1, 2, 3, 4, 5};
    EXPECT_EQ(retention_line(r),
              "Letzter Lauf: 1 anonymisiert, 2 gelöscht, 3 Audit-Einträge, 4 Kundenlinks, 5 Sitzungen entfernt");
}

TEST(AdminAudit, FilterChainAndSeverity) {
    model::AuditEntry e{7, "2025-01-01T10:00:00Z", "login.failed", "warning", "admin", "aus Bern"};
    EXPECT_TRUE(audit_passes(e, ""));
    EXPECT_TRUE(audit_passes(e, "admin"));
    EXPECT_TRUE(audit_passes(e, "failed"));
    // The filter is used as typed: a lone blank is searched for, not trimmed to an empty filter
    // that lets everything through.
    EXPECT_TRUE(audit_passes(e, " "));   // "aus Bern" holds a blank
    EXPECT_FALSE(audit_passes(e, "2025"));  // the time is not searched
    EXPECT_FALSE(audit_passes(e, "warn"));  // nor the severity
    EXPECT_EQ(severity_tone("critical"), Tone::Bad);
    EXPECT_EQ(severity_tone("warning"), Tone::Warn);
    // The words are matched exactly, so a different case counts as unknown and gets the neutral
    // mark.
    EXPECT_EQ(severity_tone("Critical"), Tone::Mark);
    EXPECT_EQ(severity_tone(""), Tone::Mark);

    // Without broken_at the line still names an entry, number 0, so it never has a gap.
    model::AuditVerifyResult broken;
    broken.ok = false;
    EXPECT_EQ(verify_line(broken), (Line{"✖ Kette unterbrochen bei Eintrag 0. Möglicherweise manipuliert.", Tone::Bad}));
    broken.broken_at = 12;
    EXPECT_EQ(verify_line(broken).text, "✖ Kette unterbrochen bei Eintrag 12. Möglicherweise manipuliert.");
    model::AuditVerifyResult ok;
    ok.ok = true;
    ok.checked = 40;
    EXPECT_EQ(verify_line(ok), (Line{"✔ Kette intakt: 40 Einträge geprüft", Tone::Good}));
    // The addition in brackets appears only when there are entries without a hash.
    ok.legacy = 3;
    EXPECT_EQ(verify_line(ok).text, "✔ Kette intakt: 40 Einträge geprüft (3 ältere Einträge ohne Hash)");
}

TEST(AdminUsers, FormsAndGroups) {
    // An admin role becomes viewer with the administrator tick; saving sends the first group.
    model::UserPublic chef = user("chef", model::Role::Admin, {}, "g2");
    // The form keeps role and administrator right apart, so the role Admin is split into Viewer
    // plus the tick. The single group_id moves into the list, because the form edits only the
    // list.
    EditUser e = edit_for(chef);
    EXPECT_EQ(e.request.role, model::Role::Viewer);
    EXPECT_TRUE(e.request.is_admin);
    EXPECT_EQ(e.request.group_ids, std::vector<std::string>{"g2"});
    // Blanks stay in the form while typing and are removed only when the request is built.
    e.request.display_name = "  Chefin  ";
    e.request.group_ids = {"g3", "g1"};
    model::UpdateUserRequest sent = update_request(e);
    EXPECT_EQ(sent.display_name, "Chefin");
    EXPECT_EQ(sent.group_id, "g3");
    // An empty list must also clear the single group, otherwise the account would stay in its
    // former one.
    e.request.group_ids.clear();
    EXPECT_EQ(update_request(e).group_id, std::nullopt);

    // Membership: group_ids, else the single group_id.
    const model::UserPublic both = user("a", model::Role::Viewer, {"g1", "g2"}, "g9");
    const model::UserPublic single = user("b", model::Role::Viewer, {}, "g1");
    const model::UserPublic none = user("c", model::Role::Viewer);
    EXPECT_EQ(user_groups(both), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(user_groups(single), std::vector<std::string>{"g1"});
    // A filter built without arguments keeps everybody. A filter on a group can outlive that
    // group; "gx" then simply matches nobody.
    const GroupFilter all, without{GroupFilter::Kind::NoGroup, ""}, g1{GroupFilter::Kind::Group, "g1"},
        gone{GroupFilter::Kind::Group, "gx"};
    for (const model::UserPublic* u : {&both, &single, &none}) EXPECT_TRUE(filter_keeps(all, *u));
    EXPECT_TRUE(filter_keeps(without, none));
    EXPECT_FALSE(filter_keeps(without, single));
    EXPECT_TRUE(filter_keeps(g1, single));
    EXPECT_FALSE(filter_keeps(g1, none));
    EXPECT_FALSE(filter_keeps(gone, both));

    const std::vector<model::UserGroup> offered{group("g1", "Bern"), group("g2", "Basel")};
    // One known group shows its name. A single unknown one falls back to the count, as do two or
    // more, known or not.
    EXPECT_EQ(picker_face({}, offered), "Keine Gruppe");
    EXPECT_EQ(picker_face({"g2"}, offered), "Basel");
    EXPECT_EQ(picker_face({"gx"}, offered), "1 Gruppe");
    EXPECT_EQ(picker_face({"g1", "g2", "gx"}, offered), "3 Gruppen");
    std::vector<std::string> chosen;
    // Groups are kept in the order they were ticked, not sorted. This matters because the first
    // one is sent as the single group.
    tick_group(chosen, "g2", true);
    tick_group(chosen, "g1", true);
    EXPECT_EQ(chosen, (std::vector<std::string>{"g2", "g1"}));
    // Duplicates count in the face (three entries), but one untick removes every copy, so "g2"
    // cannot stay behind unseen.
    chosen.push_back("g2");
    EXPECT_EQ(picker_face(chosen, offered), "3 Gruppen");
    tick_group(chosen, "g2", false);
    EXPECT_EQ(chosen, std::vector<std::string>{"g1"});

    AdminPanel p;
    p.groups = offered;
    EXPECT_EQ(p.group_label("g1"), "Bern");
    EXPECT_EQ(p.group_label(std::nullopt), "–");
    EXPECT_EQ(p.group_label("gx"), "–");
    EXPECT_EQ(p.group_text(both), "Bern, Basel");
    // An unknown group keeps its place as a dash instead of being dropped, so the number of
    // memberships stays visible.
    EXPECT_EQ(p.group_text(user("d", model::Role::Viewer, {"gx", "g1"})), "–, Bern");
    EXPECT_EQ(p.group_text(none), "–");
    p.users = {both, single, none};
    p.group_filter = without;
    // Only the account with neither a list nor a single group passes. The filter uses the same
    // membership rule as above, so "b" with its lone group_id is left out.
    ASSERT_EQ(p.listed_users().size(), 1u);
    EXPECT_EQ(p.listed_users()[0]->id, "c");
}

TEST(AdminUsers, NewUserAndPasswordRules) {
    AdminPanel p;
    EXPECT_EQ(p.min_password_length(), 12u);  // before the settings arrive
    // The server's setting counts only from 8 upwards: 6 is raised to 8, while 10 and 20 are taken
    // as they are.
    for (auto [server, least] : {std::pair{6u, 8u}, {10u, 10u}, {20u, 20u}}) {
        model::Settings s = AdminPanel::initial_form();
        s.min_password_length = server;
        p.settings = s;
        EXPECT_EQ(p.min_password_length(), least) << server;
    }
    // Without settings the minimum is 12 again, which the passwords below are measured against.
    p.settings.reset();
    p.new_username = "  M.Muster ";
    p.new_display_name = " Max ";
    p.new_password = "elf Zeichen";  // 11
    EXPECT_FALSE(p.can_create_user(false));
    // The ö takes two bytes, but characters are counted. The blank in front counts too, because
    // passwords are not trimmed; the request below sends it unchanged.
    p.new_password = " zwölf Zeich";  // 12 with the blank in front
    EXPECT_TRUE(p.can_create_user(false));
    // The argument tells that another action is still running, which blocks even a complete form.
    EXPECT_FALSE(p.can_create_user(true));
    p.new_groups = {"g2", "g1"};
    p.new_is_admin = true;
    model::CreateUserRequest r = p.create_request();
    // The username is trimmed and put into lower case, the display name only trimmed.
    EXPECT_EQ(r.username, "m.muster");
    EXPECT_EQ(r.display_name, "Max");
    EXPECT_EQ(r.password, " zwölf Zeich");
    // Technician is the preset role. The administrator tick travels in its own field and does not
    // change it.
    EXPECT_EQ(r.role, model::Role::Technician);
    EXPECT_TRUE(r.is_admin);
    EXPECT_EQ(r.group_id, "g2");
    EXPECT_EQ(r.group_ids, (std::vector<std::string>{"g2", "g1"}));
    // Length is checked after trimming, so " ab " counts as two letters and is too short.
    p.new_username = " ab ";
    EXPECT_FALSE(p.can_create_user(false));
    p.new_username = "äöü";  // three letters, six bytes
    EXPECT_TRUE(p.can_create_user(false));
    EXPECT_EQ(p.create_request().username, "äöü");
    // Lower case works beyond ASCII: the umlauts are converted as well.
    p.new_username = "ÄÖÜ";
    EXPECT_EQ(p.create_request().username, "äöü");
    p.new_display_name = "  ";
    EXPECT_FALSE(p.can_create_user(false));

    // Any success empties the new-user form but keeps its role and groups, and closes the others.
    p.new_role = model::Role::Viewer;
    // Every form gets some content first, so that the checks after user_action_done() show real
    // clearing and not just initial values.
    p.reset_for = "u1";
    p.reset_password = "geheim";
    p.edit = edit_for(user("u1", model::Role::Viewer));
    p.renaming = std::pair<std::string, std::string>{"g1", "Neu"};
    p.new_group_name = "Team";
    p.user_action_done();
    EXPECT_TRUE(p.new_username.empty() && p.new_display_name.empty() && p.new_password.empty());
    EXPECT_TRUE(p.reset_password.empty() && p.new_group_name.empty());
    EXPECT_FALSE(p.new_is_admin || p.reset_for || p.edit || p.renaming);
    EXPECT_EQ(p.new_role, model::Role::Viewer);
    EXPECT_EQ(p.new_groups, (std::vector<std::string>{"g2", "g1"}));
}

TEST(AdminUsers, Confirmations) {
    // Each case pairs a confirmation with its exact wording and the action it leads to. The action
    // must carry the id, not the name shown in the text.
    const struct {
        Confirm confirm;
        ConfirmText text;
        AdminAction::Variant action;
    } cases[] = {
        {{Confirm::DeleteUser{"u1", "anna"}},
         {"Benutzer löschen", "Benutzer „anna“ endgültig löschen? Seine Sitzungen werden beendet.", "Löschen"},
         AdminAction::DeleteUser{"u1"}},
        {{Confirm::RemoveTotp{"u2", "ben"}},
         {"2FA entfernen", "2FA von „ben“ entfernen? Nur tun, wenn die Identität geprüft ist (z. B. persönlich).", "Entfernen"},
         AdminAction::RemoveTotp{"u2"}},
        {{Confirm::DeleteGroup{"g1", "Team", 1}},
         {"Gruppe löschen", "Gruppe „Team“ löschen? Ihr 1 Konto bleibt bestehen, nur ohne Gruppe.", "Löschen"},
         AdminAction::DeleteGroup{"g1"}},
    };
    for (const auto& c : cases) {
        ConfirmText t = confirm_text(c.confirm);
        EXPECT_EQ(t.title, c.text.title);
        EXPECT_EQ(t.message, c.text.message);
        EXPECT_EQ(t.button, c.text.button);
        AdminAction a = confirmed_action(c.confirm);
        // Comparing the index shows whether the right kind of action came out. With a different
        // kind, std::get below would throw as well, and the test fails either way.
        EXPECT_EQ(a.v.index(), c.action.index());
        std::visit(
            [&](const auto& got) {
                using T = std::decay_t<decltype(got)>;
                // The alternatives have different fields, so each id is compared only where the
                // type has it. Without the compile-time check the lambda would not compile for
                // every alternative.
                if constexpr (requires { got.user_id; }) {
                    EXPECT_EQ(got.user_id, std::get<T>(c.action).user_id);
                }
                if constexpr (requires { got.group_id; }) {
                    EXPECT_EQ(got.group_id, std::get<T>(c.action).group_id);
                }
            },
            a.v);
    }
}

TEST(AdminSettings, SaveAndTwoFactorRule) {
    model::Settings loaded = AdminPanel::initial_form();
    model::Settings form = loaded;
    EXPECT_FALSE(can_save_settings(form, loaded, false));  // nothing edited
    form.anonymize_after_days = 365;
    // Equal periods would make both steps due on the same day, so saving needs at least 366
    // against 365.
    form.delete_after_days = 365;
    EXPECT_FALSE(can_save_settings(form, loaded, false));  // deletion must come later
    form.delete_after_days = 366;
    EXPECT_TRUE(can_save_settings(form, loaded, false));
    EXPECT_FALSE(can_save_settings(form, loaded, true));
    // Zero for both equals what was loaded, so nothing is left to save. It also shows that the
    // comparison is with the loaded values and not with whether something was ever touched.
    form.delete_after_days = 0;
    form.anonymize_after_days = 0;
    EXPECT_FALSE(can_save_settings(form, loaded, false));  // back to the loaded values
    form.show_web_app_link = !form.show_web_app_link;
    EXPECT_TRUE(can_save_settings(form, loaded, false));

    // The first argument says whether the administrator has a second factor, the second whether
    // the rule is currently on. Requiring the first to switch it on keeps administrators from
    // locking themselves out.
    EXPECT_TRUE(totp_rule_enabled(true, false));
    EXPECT_TRUE(totp_rule_enabled(false, true));   // may be switched off
    EXPECT_FALSE(totp_rule_enabled(false, false));  // but not on without an own second factor
}

TEST(AdminServer, ReloadRule) {
    razad_platform::ManualClock clock;
    AdminPanel p;
    // The panel keeps only a pointer, so the clock is declared first and outlives it.
    p.clock = &clock;
    // system_due() is more than a question: a yes also marks the request as pending and notes its
    // time. Whoever gets true must send the request and later report set_system() or
    // system_failed(), otherwise no further one becomes due.
    EXPECT_TRUE(p.system_due(clock.now()));  // at once
    EXPECT_TRUE(p.system_loading);
    clock.advance(std::chrono::seconds(10));
    EXPECT_FALSE(p.system_due(clock.now()));  // a pending request blocks the next
    // A failure ends the pending state but does not restart the wait. Ten seconds have passed
    // since the request, so the next one is due at once.
    p.system_failed("Zeitüberschreitung");
    EXPECT_TRUE(p.system_due(clock.now()));  // 2 s before the first overview, counted from the request
    p.system_failed("Zeitüberschreitung");
    // The last request went out at the current time, so 1999 ms are too few and the next
    // millisecond completes the 2 s.
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_FALSE(p.system_due(clock.now()));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(p.system_due(clock.now()));

    model::SystemOverview o;
    // From the first overview on, the server's own sampling interval replaces the 2 s, since
    // asking more often would bring no new values.
    o.sample_interval_secs = 5;
    p.set_system(o);
    EXPECT_FALSE(p.system_error);
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_FALSE(p.system_due(clock.now()));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(p.system_due(clock.now()));
    // An interval of 0 is raised to 1 s, which keeps the screen from asking in every frame.
    o.sample_interval_secs = 0;
    p.set_system(o);
    EXPECT_EQ(reload_interval(p.system), 1u);
    EXPECT_EQ(reload_interval(std::nullopt), 2u);
    // The error is stored beside the overview, not in its place, so the last known figures can
    // still be shown.
    p.system_failed("kaputt");
    EXPECT_EQ(p.system_error, "kaputt");
    EXPECT_TRUE(p.system) << "the older overview stays";
}

TEST(AdminServer, UpdateStates) {
    // A pending request outranks the reported state: in the first case "failed" belongs to the
    // previous run and must not be shown. States are matched exactly, and unknown ones such as
    // "Running" read as ready.
    const struct {
        bool requested;
        const char* state;
        const char* text;
        Tone tone;
        bool running;
    } cases[] = {
        {true, "failed", "Angefordert, startet gleich", Tone::Warn, true},
        {false, "failed", "Fehlgeschlagen", Tone::Bad, false},
        {false, "running", "Update läuft", Tone::Warn, true},
        {false, "updated", "Aktualisiert", Tone::Good, false},
        {false, "current", "Aktuell", Tone::Good, false},
        {false, "waiting", "Wartet auf ruhigen Moment bzw. die Nacht", Tone::Warn, false},
        {false, "Running", "Bereit", Tone::Normal, false},
        {false, "", "Bereit", Tone::Normal, false},
    };
    for (const auto& c : cases) {
        model::UpdateStatus u;
        u.enabled = true;
        u.requested = c.requested;
        u.state = c.state;
        UpdateView v = update_view(u);
        EXPECT_EQ(v.status, c.text) << c.state;
        EXPECT_EQ(v.tone, c.tone) << c.state;
        EXPECT_EQ(v.in_progress, c.running) << c.state;
    }
}

TEST(AdminPower, EstimateAndChart) {
    // The arguments are base power, watts per core, number of cores and load in percent: 2 + 6 * 4
    // * 0.5 = 14. Load beyond 0 to 100 is clamped, which gives 26 and 2.
    EXPECT_FLOAT_EQ(power_watts(2, 6, 4, 50), 14);
    EXPECT_FLOAT_EQ(power_watts(2, 6, 4, 150), 26);  // clamped to 100 %
    EXPECT_FLOAT_EQ(power_watts(2, 6, 4, -5), 2);

    model::SystemOverview o;
    o.cpu_total = 80;
    PowerFigures f = power_figures(o, kPowerDefaults);
    EXPECT_EQ(f.vcpus, 1u);             // no cores reported: one
    EXPECT_FLOAT_EQ(f.average, 80);     // no history: the current load
    o.cpu_cores = {10, 20, 30, 40};
    // The average comes from the history, (10 + 30) / 2 = 20, and the current load of 80 no longer
    // matters.
    o.cpu_history = {10, 30};
    f = power_figures(o, kPowerDefaults);
    EXPECT_EQ(f.vcpus, 4u);
    EXPECT_FLOAT_EQ(f.average, 20);
    // At 20 % load this is 2 + 0.2 * 24 = 6.8 W, which makes about 59.6 kWh and 17.87 CHF a year.
    EXPECT_FLOAT_EQ(f.avg_w, 2 + 0.2f * 24);
    // This is the load part alone, 4 * 6 W. The bars include the base of 2 W, so the one for full
    // load reaches 26.
    EXPECT_FLOAT_EQ(f.full_w, 24);
    EXPECT_NEAR(f.year_kwh, f.avg_w * 24 * 365 / 1000.0, 1e-3);
    EXPECT_NEAR(f.year_chf, f.year_kwh * 0.30, 1e-3);
    EXPECT_FLOAT_EQ(f.bars[2], 2 + 12);
    EXPECT_FLOAT_EQ(f.bars[3], 26);

    // Two decimals at most, and zeros at the end are dropped only after the decimal point, so 10
    // does not turn into 1.
    for (auto [v, text] : {std::pair{2.5, "2.5"}, {10.0, "10"}, {0.0, "0"}, {0.126, "0.13"}})
        EXPECT_EQ(fmt_axis(v), text) << v;
    // About three significant digits: no decimals in the hundreds, one in the tens, two below.
    for (auto [v, text] : {std::pair{250.4, "250"}, {12.34, "12.3"}, {3.14159, "3.14"}})
        EXPECT_EQ(fmt_energy(v), text) << v;
    const struct {
        double largest;
        int n;
        double step;
    } axes[] = {{0, 1, 1}, {-3, 1, 1}, {std::numeric_limits<double>::infinity(), 1, 1}, {10, 2, 5}, {7, 4, 2}, {1, 2, 0.5}, {123, 3, 50}};
    // The scale uses n steps of a round size, and its top must reach the largest value: 7 gives 4
    // * 2 = 8, 123 gives 3 * 50 = 150. Zero, negative and infinite values fall back to one step of
    // 1, so the chart never divides by zero.
    for (const auto& a : axes) {
        AxisScale s = axis_scale(a.largest);
        EXPECT_EQ(s.n, a.n) << a.largest;
        EXPECT_DOUBLE_EQ(s.step, a.step) << a.largest;
        EXPECT_DOUBLE_EQ(s.top, a.n * a.step) << a.largest;
    }
    EXPECT_EQ(caption_every(48), 1u);
    EXPECT_EQ(caption_every(10), 3u);

    // Buckets without samples count 0; Wh below 1 kWh, kWh from the week on when larger.
    model::EnergyHistory e;
    e.hours = {{"10", 50.0f, 1}, {"11", std::nullopt, 0}};
    e.year = 2026;
    // The last number is the hours covered: 5 W over 744 hours are 3720 Wh, shown as 3.72 kWh at a
    // cost of about 1.12 CHF.
    e.months = {{"Jan", 50.0f, 744}};
    EnergyView hours = energy_view(e, 0, kPowerDefaults, 1);
    EXPECT_EQ(hours.unit, EnergyUnit::Wh);
    EXPECT_TRUE(hours.measured);
    ASSERT_EQ(hours.values.size(), 2u);
    EXPECT_DOUBLE_EQ(hours.values[0], 5.0);  // 2 W + 50 % of 6 W for one hour
    EXPECT_DOUBLE_EQ(hours.values[1], 0.0);
    EXPECT_EQ(hours.title, "letzte 24 Stunden");
    EnergyView months = energy_view(e, 3, kPowerDefaults, 1);
    EXPECT_EQ(months.unit, EnergyUnit::kWh);
    EXPECT_EQ(months.title, "Jahr 2026");
    EXPECT_NEAR(months.total, 5.0 * 744 / 1000, 1e-9);
    EXPECT_NEAR(months.cost_chf, months.total * 0.30, 1e-9);
    // No day was recorded, so the view says that nothing was measured instead of passing off zeros
    // as a result.
    EnergyView days = energy_view(e, 1, kPowerDefaults, 1);
    EXPECT_FALSE(days.measured);
    // An index beyond the last range gives the longest range and does not read past the end.
    EXPECT_EQ(energy_view(e, 9, kPowerDefaults, 1).title, "letzte 5 Jahre");
}

TEST(AdminBackup, PasswordsNamesAndTheRestoreCheck) {
    // The length is checked before equality, so the two matching entries of 11 characters, and the
    // two empty ones below, get the message about the length.
    EXPECT_EQ(backup_problem("elf-Zeichen", "elf-Zeichen"), "mindestens 12 Zeichen");
    EXPECT_EQ(backup_problem("zwoelf-Zeich", "zwoelf-Zeichx"), "Passwörter verschieden");
    EXPECT_EQ(backup_problem("ääääääääääää", "ääääääääääää"), std::nullopt);  // 12 characters, 24 bytes
    EXPECT_EQ(backup_problem("", ""), "mindestens 12 Zeichen");
    razad_platform::DateTime utc{};
    utc.year = 2026;
    // Month and day are padded to two digits, so the file names sort by date.
    utc.month = 3;
    utc.day = 9;
    EXPECT_EQ(backup_file_name(utc), "veriroz-razad-sicherung-2026-03-09.zip");

    // Reading never fails on valid JSON. Missing or wrongly typed fields, or a top level that is
    // no object, leave the defaults in place.
    auto check = [](const char* text) { return read_restore_inspect(*razad_shared::json::parse_value(text)); };
    RestoreInspect empty = check("{}");
    EXPECT_TRUE(empty.projects.empty() && empty.token.empty() && empty.created.empty());
    EXPECT_EQ(empty.api_version, 0u);
    EXPECT_EQ(check("[1,2]").plans_added, 0u);
    // Only a whole number without sign or decimal point is accepted. Even "3.0" and the text "3"
    // count as 0.
    for (const char* n : {"2.5", "-1", "3.0", "\"3\""})
        EXPECT_EQ(check((std::string("{\"plans_added\":") + n + "}").c_str()).plans_added, 0u) << n;
    RestoreInspect full = check(R"({"token":"t1","created":"2026-03-01T08:00:00Z","plans_added":3,"api_version":23,
        "api_here":24,"projects":[{"id":"p1","name":"Haus","customer_name":"","updated_at":"2026-03-09T14:05:33Z",
        "here_updated_at":null},{"id":"p2","name":"Schule","customer_name":"Gemeinde","updated_at":"2026-03-01T10:00:00Z",
        "here_updated_at":"2026-03-01T10:00:00Z"},{"id":"p3","name":"Hof","updated_at":"2026-03-01T10:00:00Z",
        "here_updated_at":"2026-03-02T11:30:00Z"},7]})");
    EXPECT_EQ(full.token, "t1");
    EXPECT_EQ(full.plans_added, 3u);
    EXPECT_EQ(full.api_version, 23u);
    // The entry 7 is no object, yet it keeps its place as an empty project, so the list is as long
    // as the server's.
    ASSERT_EQ(full.projects.size(), 4u);
    // An empty customer and a missing one both read as a dash. The last part compares the two
    // stamps: null means deleted here, equal means the same, and a different one is shown with its
    // time.
    EXPECT_EQ(restore_project_text(full.projects[0]), "Haus · – · Stand 2026-03-09 14:05 · hier gelöscht");
    EXPECT_EQ(restore_project_text(full.projects[1]), "Schule · Gemeinde · Stand 2026-03-01 10:00 · hier gleich");
    EXPECT_EQ(restore_project_text(full.projects[2]), "Hof · – · Stand 2026-03-01 10:00 · hier geändert 2026-03-02 11:30");
    EXPECT_EQ(full.projects[3], RestoreProject{});

    EXPECT_FALSE(can_restore(full, "WIEDERHERSTELLEN", false));  // nothing chosen
    full.selected.insert("p1");
    // Blanks around the word are forgiven, its case is not. At least one project must also be
    // chosen and no other action running.
    EXPECT_TRUE(can_restore(full, "  WIEDERHERSTELLEN ", false));
    EXPECT_FALSE(can_restore(full, "wiederherstellen", false));
    EXPECT_FALSE(can_restore(full, "WIEDERHERSTELLEN", true));
    full.selected.clear();
    // Restoring the whole database needs no chosen projects, only the typed word.
    full.whole_database = true;
    EXPECT_TRUE(can_restore(full, "WIEDERHERSTELLEN", false));

    // A new check replaces the choice and asks for the archive again.
    AdminPanel p;
    p.restore_file = "/tmp/alt.zip";
    // The panel starts with a file from an earlier check, so the empty field afterwards shows that
    // it was really cleared.
    p.set_restore_inspect(*razad_shared::json::parse_value(R"({"token":"t2"})"));
    ASSERT_TRUE(p.restore);
    EXPECT_FALSE(p.restore_file);
    EXPECT_TRUE(p.restore->selected.empty());
    EXPECT_FALSE(p.restore->whole_database || p.restore->as_copy);
    p.restore_done();
    EXPECT_FALSE(p.restore);
}

TEST(AdminLearning, DateLabels) {
    // Only a full date is rearranged; a month without a day stays as it is.
    EXPECT_EQ(learn::short_day("2026-03-09"), "09.03.2026");
    EXPECT_EQ(learn::short_day("2026-03"), "2026-03");
    EXPECT_EQ(learn::month_label("2026-03-01"), "März 2026");
    // One plus sign before the month is accepted as part of the number, two are not. Months
    // outside 1 to 12 leave the text unchanged.
    EXPECT_EQ(learn::month_label("2026-+5"), "Mai 2026");
    for (const char* same : {"2026-13-01", "2026-00", "2026", "2026-x1", "2026-++3"}) EXPECT_EQ(learn::month_label(same), same);
    EXPECT_EQ(learn::month_short("2026-03"), "Mär 26");
    EXPECT_EQ(learn::month_short("2026-05"), "Mai 26");
    EXPECT_EQ(learn::month_short("2026-13"), "2026-13");
    EXPECT_EQ(learn::month_short("kein"), "Jan in");  // read as January of the year "kein"
    // The first text is the narrow column title, the second the long form with the year. The flag
    // says whether the keys are months or week starts.
    EXPECT_EQ(learn::column_header("2026-03-09", false), (std::pair<std::string, std::string>{"09.03.", "Woche ab 09.03.2026"}));
    EXPECT_EQ(learn::column_header("2026-03", true), (std::pair<std::string, std::string>{"Mär 26", "März 2026"}));
    // A server without this function is recognised by the error text alone: by 404, or by "not
    // found" in any case.
    EXPECT_TRUE(learn::server_lacks_history("Status 404"));
    EXPECT_TRUE(learn::server_lacks_history("Not Found"));
    EXPECT_TRUE(learn::server_lacks_history("nOT fOUND"));
    EXPECT_FALSE(learn::server_lacks_history("Status 500"));
}

TEST(AdminLearning, RowsColumnsAndChange) {
    using razad_shared::walltype::WallType;
    const auto builtin = razad_shared::walltype::builtin_wall_types();
    // front() on an empty list would be undefined, so the test stops here first.
    ASSERT_FALSE(builtin.empty());
    // The expectations use whatever value the built-in type has, so a changed default does not
    // break the test.
    const WallType& first = builtin.front();
    WallType own;
    own.id = "eigen-1";
    own.name = "Glaswand";
    own.attenuation_db = 4;

    // The order is deliberately the reverse of the expected one: a deleted type without points,
    // then the test's own type, a built-in one and the value per metre.
    std::vector<LearnHistory> h{
        history("xyz", std::nullopt, {}),
        history(own.id, 10.0, {{"2026-03-02", 10}, {"2026-03-09", 11}, {"2026-03-30", 11.5}, {"2026-04-06", 9}}),
        history(first.id, std::nullopt, {{"2026-04-06", first.attenuation_db}}),
        history(std::string(learn::kPerMetre), std::nullopt, {{"2026-04-06", 0.4}}),
    };
    std::vector<learn::Row> weekly = learn::rows(h, {own}, false);
    ASSERT_EQ(weekly.size(), 4u);
    EXPECT_EQ(weekly[0].unit, "dB/m");  // per metre first
    EXPECT_EQ(weekly[0].name, "Dämpfung pro Meter (Standard neuer Projekte)");
    EXPECT_EQ(weekly[0].planner_db, 0.4);
    // Values per metre are small and get two decimals.
    EXPECT_EQ(learn::value_text(weekly[0], 0.4), "0.40");
    // Then by start among rows with points; rows without points last.
    EXPECT_EQ(weekly.back().name, "xyz (gelöscht)");
    EXPECT_FALSE(learn::change_of(weekly.back()));
    // Rows are sorted by rising start. Which of the two comes first depends on the built-in value,
    // so the expected places are worked out here.
    const bool own_first = 10.0 <= first.attenuation_db;  // equal starts keep the server's order
    EXPECT_EQ(weekly[own_first ? 1 : 2].name, "Glaswand");
    const learn::Row& glass = weekly[own_first ? 1 : 2];
    EXPECT_EQ(glass.start, 10.0);
    // The planner uses the type's own 4 dB, not the learned values around 10.
    EXPECT_EQ(glass.planner_db, 4.0);
    EXPECT_EQ(weekly[own_first ? 2 : 1].start, first.attenuation_db);  // no start: the type's value

    // The columns are the dates of all rows, sorted and without repeats: 2026-04-06 occurs in
    // three rows but gives one column.
    EXPECT_EQ(learn::columns(weekly, false), (std::vector<std::string>{"2026-03-02", "2026-03-09", "2026-03-30", "2026-04-06"}));
    std::vector<learn::Row> monthly = learn::rows(h, {own}, true);
    EXPECT_EQ(learn::columns(monthly, true), (std::vector<std::string>{"2026-03", "2026-04"}));
    for (const learn::Row& r : monthly)
        if (r.name == "Glaswand") {
            ASSERT_EQ(r.history.points.size(), 2u);
            EXPECT_EQ(r.history.points[0].db, 11.5);  // the last point of March
        }
    EXPECT_EQ(learn::monthly_points({{"2026-0", 1, 1}, {"2026-0", 2, 1}}).size(), 2u);  // too short to merge

    // Only the 12 latest periods.
    std::vector<std::pair<std::string, double>> weeks;
    // The fourteen keys run from 2026-01-01 to 2026-01-14. Twelve columns remain, so the two
    // oldest days drop out.
    for (int d = 1; d <= 14; ++d) weeks.push_back({"2026-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d), 5});
    auto cols = learn::columns(learn::rows({history(own.id, 5.0, weeks)}, {own}, false), false);
    ASSERT_EQ(cols.size(), 12u);
    EXPECT_EQ(cols.front(), "2026-01-03");

    // Change against the start, with its colour.
    learn::Row row;
    row.unit = "dB";
    row.start = 10.0;
    // The difference is last minus start, and the percentage refers to the start: 1.5 / 10 = 15 %.
    // The sign is always written, even for zero.
    const struct {
        double last;
        const char* text;
        learn::Trend trend;
    } changes[] = {{11.5, "+1.5 (+15 %)", learn::Trend::Up}, {10.0, "+0.0 (+0 %)", learn::Trend::Flat},
                   {9.0, "-1.0 (-10 %)", learn::Trend::Down}};
    for (const auto& c : changes) {
        row.history.points = {LearnPoint{"2026-01-01", c.last, 30}};
        auto change = learn::change_of(row);
        ASSERT_TRUE(change);
        EXPECT_EQ(learn::change_text(*change), c.text);
        EXPECT_EQ(learn::trend_of(change->delta), c.trend);
        EXPECT_EQ(change->samples, 30u);
    }
    // A start of 0 has no percentage, so 0 % is shown instead of a division by zero. The
    // difference itself stays correct.
    row.start = 0.0;
    row.history.points = {LearnPoint{"2026-01-01", 8, 30}};
    EXPECT_EQ(learn::change_text(*learn::change_of(row)), "+8.0 (+0 %)");
    // Without a start, and with the type's value not filled in by rows(), the first of the two
    // points takes its place: 5 - 4 = 1, which is 25 % of 4.
    row.start.reset();
    row.history.points = {LearnPoint{"2026-01-01", 4, 30}, LearnPoint{"2026-01-08", 5, 30}};
    EXPECT_EQ(learn::change_text(*learn::change_of(row)), "+1.0 (+25 %)");  // measured from the first point
}
