// Draws the "Verwaltung" screen of the program, logged in as an administrator against the loopback
// server, and saves one PNG per tab, for looking at it under Xvfb:
// admin_preview <light|dark> <folder> writes users.png, retention.png, audit.png, server.png,
// learning.png and restore.png into the folder.
#include <chrono>
#include <cmath>
#include <string>

#include "app/admin/admin_ui.h"
#include "app/shell/app.h"
#include "app_preview.h"
#include "shared/json_value.h"
#include "support/api_server.h"

namespace app = veriroz_razad::app;
namespace admin_ui = veriroz_razad::admin_ui;
using json = nlohmann::json;

namespace {

// A missing `cpu` is written as an explicit null, so the key is present in each bucket; `hours` is
// the length of time the bucket covers, 1 for an hour and 24 for a day below.
json bucket(const std::string& label, std::optional<double> cpu, double hours) {
    return {{"label", label}, {"avg_cpu", cpu ? json(*cpu) : json(nullptr)}, {"hours", hours}};
}

// A server with people besides the administrator, groups, a locked account, an audit log, learned
// values and a busy machine.
void fill(razad_test::ApiServer& server) {
    // The id the server returns is kept because lock_user below needs it. The administrator is
    // already on the server, as run adds its user before it calls `fill`.
    const std::string anna = server.add_user({"", "anna", "Anna-Passwort-12", "Anna Muster", "technician", "123456"});
    server.add_user({"", "ben", "Ben-Passwort-123", "Ben Beispiel", "viewer", std::nullopt});
    server.add_user({"", "m.muster", "Max-Passwort-12", "Max Muster", "technician", std::nullopt});
    server.add_group("Team Bern");
    server.add_group("Messgeräte");
    server.lock_user(anna, "2026-03-09T15:30:00Z");
    // The columns stand in the order add_audit takes them.
    const char* events[][4] = {{"login.ok", "info", "anna", "aus 10.0.0.12"},
                               {"login.failed", "warning", "ben", "falsches Passwort"},
                               {"user.create", "info", "chef", "Benutzer m.muster"},
                               {"abuse.lock", "critical", "anna", "600 Anfragen pro Minute"},
                               {"backup.download", "info", "chef", "Sicherung erstellt"}};
    // Repeats the five events six times each; the divisor must match the number of rows in
    // `events`.
    for (int i = 0; i < 30; ++i) {
        const auto& e = events[i % 5];
        server.add_audit(e[0], e[1], e[2], e[3]);
    }
    // The four series differ in shape: three points, two points, one point with a start value, and
    // no points at all.
    json learning = json::array();
    learning.push_back({{"type_id", "_db_per_m"}, {"start_db", nullptr},
                        {"points", {{{"day", "2026-02-23"}, {"db", 0.38}, {"samples", 40}},
                                    {{"day", "2026-03-02"}, {"db", 0.41}, {"samples", 64}},
                                    {{"day", "2026-03-09"}, {"db", 0.44}, {"samples", 90}}}}});
    learning.push_back({{"type_id", "sia-mauerwerk"}, {"start_db", nullptr},
                        {"points", {{{"day", "2026-03-02"}, {"db", 9.1}, {"samples", 25}},
                                    {{"day", "2026-03-09"}, {"db", 10.4}, {"samples", 51}}}}});
    learning.push_back({{"type_id", "alt-typ"}, {"start_db", 6.0},
                        {"points", {{{"day", "2026-03-09"}, {"db", 5.2}, {"samples", 22}}}}});
    learning.push_back({{"type_id", "sia-holz"}, {"start_db", nullptr}, {"points", json::array()}});
    server.set_learning(learning);

    json o = json::object();
    o["swap_free"] = 0;
    o["hostname"] = "razad-server";
    o["os"] = "Debian GNU/Linux 12";
    o["kernel"] = "6.1.0-18-amd64";
    o["cpu_model"] = "AMD EPYC 7763 64-Core";
    o["server_version"] = "2.5.0";
    // 3 days and 5 hours, 277200 seconds.
    o["uptime_secs"] = 3 * 86400 + 5 * 3600;
    o["load"] = {0.42, 0.37, 0.30};
    o["cpu_total"] = 37.5;
    o["cpu_cores"] = {22.0, 71.0, 93.0, 12.0};
    json cpu = json::array(), mem = json::array();
    // Dividing by 7.0 and 11.0 keeps the fraction, so the curves are smooth: CPU swings between 10
    // and 60, memory between 58 and 66, around the 62.5 percent that 3 of 8 GiB available gives.
    for (int i = 0; i < 90; ++i) {
        cpu.push_back(35 + 25 * std::sin(i / 7.0));
        mem.push_back(62 + 4 * std::cos(i / 11.0));
    }
    o["cpu_history"] = cpu;
    o["mem_history"] = mem;
    // The ull suffix makes the shift 64 bits wide; 8 << 30 does not fit a 32-bit int.
    o["mem_total"] = 8ull << 30;
    o["mem_available"] = 3ull << 30;
    o["swap_total"] = 0;
    o["service_mem"] = 420ull << 20;
    o["service_mem_limit"] = 1ull << 30;
    // One disk with plenty of room and one with 18 of 200 GiB left, about 91 percent full.
    o["disks"] = {{{"label", "System"}, {"path", "/"}, {"total", 80ull << 30}, {"available", 51ull << 30}},
                  {{"label", "Daten"}, {"path", "/var/lib/razad"}, {"total", 200ull << 30}, {"available", 18ull << 30}}};
    o["db_bytes"] = 48ull << 20;
    o["plans_bytes"] = 3ull << 30;
    o["plans_files"] = 412;
    // The administrator and the three people added above.
    o["users"] = 4;
    o["projects"] = 57;
    o["active_sessions"] = 3;
    o["sample_interval_secs"] = 2;
    o["update"] = {{"enabled", true}, {"requested", false}, {"schedule", "täglich 03:00"}, {"state", "current"},
                   {"installed", "2.5.0"}, {"available", "2.5.0"}, {"checked_at", "2026-03-09T03:00:12Z"}, {"message", ""}};
    json hours = json::array();
    // Labels run from 00 to 23. The first three hours have no value; the others scatter between 20
    // and 79, for example h = 3: 111 % 60 = 51, so 71.
    for (int h = 0; h < 24; ++h)
        hours.push_back(bucket((h < 10 ? "0" : "") + std::to_string(h), h < 3 ? std::nullopt : std::optional(20.0 + (h * 37) % 60), 1));
    json days = json::array();
    for (int d = 1; d <= 14; ++d) days.push_back(bucket(std::to_string(d) + ".3.", 30.0 + (d * 13) % 40, 24));
    // The empty lists need json::array(), since a plain {} would become null.
    o["energy"] = {{"hours", hours}, {"days", days}, {"week", json::array()}, {"week_label", "KW 11"},
                   {"months", json::array()}, {"year", 2026}, {"years", json::array()}};
    server.set_system(o);
}

}  // namespace

int main(int argc, char** argv) {
    // Designated initializers must keep the order of the fields in AppPreview.
    const razad_preview::AppPreview preview{
        .width = 1400, .height = 940, .title = "Verwaltung",
        .user = {"", "chef", "Chefin-Passwort-1", "Claudia Chef", "admin", "123456"}, .fill = fill};
    return preview.run(argc, argv, [](app::RazadApp& razad, razad_test::ApiServer&, const auto& frames) {
        razad.tab = app::Tab::Verwaltung;
        // The elements are wrapped in AdminAction so that the list has a single type; `load` is a
        // copy, which is why it can be moved from.
        for (auto load : {admin_ui::AdminAction{admin_ui::AdminAction::LoadUsers{}},
                          admin_ui::AdminAction{admin_ui::AdminAction::LoadGroups{}},
                          admin_ui::AdminAction{admin_ui::AdminAction::LoadSettings{}},
                          admin_ui::AdminAction{admin_ui::AdminAction::LoadAudit{}}})
            razad.admin_dispatch(std::move(load));
        // Draws without saving, for at least 450 ms, so that the replies can arrive: the at()
        // calls below need three users and one group in the lists.
        frames(30, nullptr);
        razad.admin.edit = admin_ui::edit_for(razad.admin.users.at(2));
        razad.admin.new_groups = {razad.admin.groups.at(0).id};
        frames(6, "users.png");
        // Ends the editing, which would otherwise stay set for the following pictures.
        razad.admin.edit.reset();
        razad.admin.tab = admin_ui::AdminTab::Retention;
        // Set after the settings were requested and given time to load; the values are only put
        // into the form, no save is dispatched.
        razad.admin.settings_form.delete_after_days = 30;
        razad.admin.settings_form.anonymize_after_days = 60;
        razad.admin_dispatch(admin_ui::AdminAction::RunRetention{});
        frames(20, "retention.png");
        razad.admin.tab = admin_ui::AdminTab::Audit;
        razad.admin_dispatch(admin_ui::AdminAction::VerifyAudit{});
        frames(20, "audit.png");
        razad.admin.tab = admin_ui::AdminTab::Server;
        frames(40, "server.png");
        razad.admin.tab = admin_ui::AdminTab::Learning;
        frames(30, "learning.png");
        razad.admin.tab = admin_ui::AdminTab::Server;
        // The inspection result is given directly, without a backup file. Project p1 is newer here
        // than in the backup, p2 has no date here, and the two API versions differ. The text must
        // stay valid JSON, as the parse result is dereferenced unchecked.
        razad.admin.set_restore_inspect(*razad_shared::json::parse_value(
            R"({"token":"t","created":"2026-03-01T08:00:00Z","plans_added":2,"api_version":23,"api_here":24,
                "projects":[{"id":"p1","name":"Schulhaus Bümpliz","customer_name":"Stadt Bern","updated_at":"2026-02-27T16:20:00Z","here_updated_at":"2026-03-08T09:12:00Z"},
                            {"id":"p2","name":"Altbau","customer_name":"","updated_at":"2025-02-01T10:00:00Z","here_updated_at":null}]})"));
        // Needs the `restore` state, so it comes after set_restore_inspect.
        razad.admin.restore->selected.insert("p1");
        razad.admin.backup_password = "zu kurz";
        // The group id is made up; the question is only drawn and never answered.
        razad.admin.confirm = admin_ui::Confirm{admin_ui::Confirm::DeleteGroup{"g", "Team Bern", 0}};
        frames(8, "restore.png");
    });
}
