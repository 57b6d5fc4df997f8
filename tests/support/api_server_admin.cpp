// The administration routes of the loopback server: users with groups and administration rights,
// locked accounts, groups with member counts and the lock exemption, the policies, an audit log
// with a hash chain that every change extends, the learning history, the system overview, the
// self-update, and backups that can only be restored with the password they were made with.
#include <algorithm>
#include <cstdio>
#include <set>

#include "support/api_server.h"
#include "support/api_server_state.h"

namespace razad_test {

using json = nlohmann::json;
using Args = std::vector<std::string>;

// State behind the administration routes, reached through `s_->admin_`. The public functions here
// take the state lock before they touch it. `admin_routes` creates it, so nothing here may be used
// before that call has run.
struct ApiServer::AdminData {
    struct Rights {
        bool is_admin = false;
        std::vector<std::string> groups;
    };
    // Kept beside the user records and keyed by id, so a user can lack an entry; `admin_fields`
    // then adds nothing. Whoever deletes a user or a group must clean up here too.
    std::map<std::string, Rights> rights;  // user id → administration right and groups
    // One object per lock with "user_id", "username" and "until". Locking the same user twice
    // gives two entries, and unlocking removes both.
    std::vector<json> locked;
    // Oldest first; each entry with the "hash" that chains it to the one before.
    std::vector<json> audit;
    // Ids start at 1 and also feed `stamp`, so an entry's time follows from its id and test runs
    // give the same log each time.
    std::int64_t next_audit = 1;
    json settings = json::object();
    json learning = json::array();
    // While this is none, the system route answers with `system_overview()`.
    std::optional<json> system;
    std::vector<std::pair<std::string, std::string>> backups;  // body, password
    // A token gets in here when an archive was inspected with its right password; applying a
    // restore demands a token from this set.
    std::set<std::string> restores;                           // tokens of inspected backups
    std::optional<json> last_restore;
};

namespace {

// Turns a counter into a made-up UTC time, one minute per step from 1 March 2025. For n = 1500 the
// day is 1 + 1 = 2, the hour 25 % 24 = 1 and the minute 0, giving "2025-03-02T01:00:00Z". The day
// wraps after 28, so from n = 40320 on the times repeat and no longer rise with the id.
std::string stamp(std::int64_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "2025-03-%02dT%02d:%02d:00Z", static_cast<int>(1 + n / 1440 % 28),
                  static_cast<int>(n / 60 % 24), static_cast<int>(n % 60));
    return text;
}

// FNV-1a over the previous hash and the entry's fields.
std::string chain(const std::string& previous, const json& e) {
    std::uint64_t h = 1469598103934665603ull;
    // The "hash" member is left out on purpose: the same call then gives the same result before
    // the hash is stored and when the chain is checked later. The order of the fields and the "|"
    // between them are part of the hash, so changing either changes every hash from the first
    // entry on.
    std::string all = previous + "|" + std::to_string(e["id"].get<std::int64_t>()) + "|" + e["created_at"].get<std::string>() +
                      "|" + e["event"].get<std::string>() + "|" + e["severity"].get<std::string>() + "|" +
                      e["actor"].get<std::string>() + "|" + e["detail"].get<std::string>();
    // The unsigned type matters for the umlauts in the details: a signed char would be
    // sign-extended and flip the upper bits of `h`, giving other hashes on other platforms.
    for (unsigned char c : all) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    // The 16 hex digits are written twice, which makes a text of 32 characters with no more
    // information than the 64-bit value.
    return std::string(hex) + std::string(hex);
}

// Lays the given values over a full set of defaults. A missing key gets its default and an unknown
// key is dropped, so the result has the same members whatever came in: {"min_password_length": 8,
// "foo": 1} gives 8 for the length, the defaults for the rest and no "foo".
json settings_with_defaults(const json& stored) {
    json s{{"anonymize_after_days", 0},   {"delete_after_days", 0},          {"audit_retention_days", 365},
           {"audit_max_entries", 20000},  {"session_idle_minutes", 120},     {"session_max_hours", 12},
           {"require_totp_for_admins", true}, {"min_password_length", 12},   {"show_web_app_link", false},
           {"capture_protection_required", false}, {"abuse_mode", 1},       {"abuse_max_per_minute", 300},
           {"abuse_lock_minutes", 60}};
    for (const auto& [key, value] : stored.items())
        if (s.contains(key)) s[key] = value;
    return s;
}

}  // namespace

// Adds the rights to a user's JSON in `out`. It takes no lock itself, so the caller must hold the
// state lock.
void ApiServer::admin_fields(const User& user, json& out) const {
    auto it = s_->admin_->rights.find(user.id);
    if (it == s_->admin_->rights.end()) return;
    // The role "admin" counts as well as the stored flag, so an administrator by role is reported
    // as one even when the flag is false.
    out["is_admin"] = it->second.is_admin || user.role == "admin";
    // The single "group_id" is the first of the groups, or null without any; "group_ids" carries
    // them all. Both come from the same list and so cannot disagree.
    out["group_id"] = it->second.groups.empty() ? json(nullptr) : json(it->second.groups.front());
    out["group_ids"] = it->second.groups;
}

// An unknown id locks nobody and raises no error. The user name is copied into the entry at this
// moment.
void ApiServer::lock_user(const std::string& user_id, const std::string& until) {
    std::lock_guard lock(s_->mutex_);
    for (const User& u : s_->users_)
        if (u.id == user_id) s_->admin_->locked.push_back({{"user_id", u.id}, {"username", u.username}, {"until", until}});
}

std::int64_t ApiServer::add_audit(const std::string& event, const std::string& severity, const std::string& actor,
                                  const std::string& detail) {
    std::lock_guard lock(s_->mutex_);
    AdminData& d = *s_->admin_;
    const std::int64_t id = d.next_audit++;
    json e{{"id", id}, {"created_at", stamp(id)}, {"event", event}, {"severity", severity}, {"actor", actor}, {"detail", detail}};
    // The hash must be computed last, once all other fields are set. The very first entry is
    // chained to an empty text, which is also where the verify route starts.
    e["hash"] = chain(d.audit.empty() ? std::string() : d.audit.back()["hash"].get<std::string>(), e);
    d.audit.push_back(std::move(e));
    return id;
}

void ApiServer::tamper_audit(std::int64_t id) {
    std::lock_guard lock(s_->mutex_);
    // The stored hash stays as it was, so the verify route finds a mismatch at exactly this entry.
    // An unknown id changes nothing.
    for (json& e : s_->admin_->audit)
        if (e["id"] == id) e["detail"] = e["detail"].get<std::string>() + " (geändert)";
}

void ApiServer::set_learning(json history) {
    std::lock_guard lock(s_->mutex_);
    s_->admin_->learning = std::move(history);
}

void ApiServer::set_system(json overview) {
    std::lock_guard lock(s_->mutex_);
    s_->admin_->system = std::move(overview);
}

std::vector<std::pair<std::string, std::string>> ApiServer::backups() const {
    std::lock_guard lock(s_->mutex_);
    return s_->admin_->backups;
}

std::string ApiServer::add_backup(const std::string& password) {
    std::lock_guard lock(s_->mutex_);
    AdminData& d = *s_->admin_;
    // The running number makes each archive different. That is needed because the inspection
    // recognises a backup by comparing its whole content.
    std::string archive = "PK\x03\x04 razad-backup-" + std::to_string(d.backups.size() + 1) + " ";
    archive += std::string(3000, 'x');
    d.backups.emplace_back(archive, password);
    return archive;
}

std::optional<json> ApiServer::last_restore() const {
    std::lock_guard lock(s_->mutex_);
    return s_->admin_->last_restore;
}

void ApiServer::admin_routes() {
    // Must come before any route can run, since the handlers use the state without checking for
    // null. The shared pointer also remembers how to delete it, so code that sees only the forward
    // declaration can still destroy it.
    s_->admin_ = std::make_shared<AdminData>();
    // The helpers below are local to this function, so the handlers capture them by value. The
    // copies still work on the same state, because the helpers hold only `this` or nothing.
    auto admin = [this](UserHandler body) { return signed_in(std::move(body), true); };
    auto find_user = [this](const std::string& id) {
        return std::find_if(s_->users_.begin(), s_->users_.end(), [&](const User& u) { return u.id == id; });
    };
    // Broken JSON gives a discarded value instead of an exception. It is not an object, so the
    // handlers' `is_object()` test turns it into a 400. That test must come first: looking up a
    // key in a discarded value would throw, while a key missing from an object just reads as null
    // and fails the type test.
    auto body_of = [](const Seen& r) { return json::parse(r.body, nullptr, false); };
    // The state lock is recursive: handlers may call the public functions.
    auto audit = [this](const User& actor, const std::string& event, const std::string& detail) {
        add_audit(event, "info", actor.username, detail);
    };
    // Accepts both forms of group membership. The list wins when it has at least one text in it;
    // other items are skipped. An empty or missing list falls back to the single id: {"group_ids":
    // [], "group_id": "g-2"} gives "g-2".
    auto group_ids = [](const json& body) {
        std::vector<std::string> ids;
        // `body` is const here, and looking up a missing key in a const object is undefined, so
        // `contains` has to be asked first.
        if (body.contains("group_ids") && body["group_ids"].is_array())
            for (const json& id : body["group_ids"])
                if (id.is_string()) ids.push_back(id);
        if (ids.empty() && body.contains("group_id") && body["group_id"].is_string()) ids.push_back(body["group_id"]);
        return ids;
    };
    // Read anew for each request, so a changed policy applies to the next password. Lengths are
    // compared in bytes: an umlaut in UTF-8 counts as two.
    auto min_length = [this] {
        return settings_with_defaults(s_->admin_->settings)["min_password_length"].get<std::size_t>();
    };

    // Users.
    on("GET", "/api/admin/users", admin([this](const User&, const Seen&, const Args&) {
           json list = json::array();
           for (const User& u : s_->users_) list.push_back(user_json(u));
           return Reply::json(200, list);
       }));
    on("POST", "/api/admin/users", admin([=, this](const User& me, const Seen& r, const Args&) {
           json body = body_of(r);
           if (!body.is_object() || !body["username"].is_string() || !body["password"].is_string())
               return Reply::error(400, "Ungültige Anfrage");
           std::string name = body["username"];
           // The taken name is checked before the password length, so a request with both problems
           // gets 409, not 400.
           if (std::any_of(s_->users_.begin(), s_->users_.end(), [&](const User& u) { return u.username == name; }))
               return Reply::error(409, "Benutzername vergeben");
           if (body["password"].get<std::string>().size() < min_length())
               return Reply::error(400, "Passwort zu kurz");
           // Users and groups draw their numbers from one counter, so "u-7" may be followed by
           // "g-8". Without a role the new user becomes a "viewer", unlike the default of the
           // `User` struct.
           User user{"u-" + std::to_string(s_->next_id_++), name, body["password"], body.value("display_name", ""),
                     body.value("role", "viewer"), std::nullopt};
           s_->users_.push_back(user);
           s_->admin_->rights[user.id] = {body.value("is_admin", false), group_ids(body)};
           audit(me, "user.create", "Benutzer " + name);
           return Reply::json(200, user_json(user));
       }));
    on("PUT", "/api/admin/users/{}", admin([=, this](const User& me, const Seen& r, const Args& a) {
           auto user = find_user(a[0]);
           if (user == s_->users_.end()) return Reply::error(404, "Benutzer nicht gefunden");
           json body = body_of(r);
           if (!body.is_object()) return Reply::error(400, "Ungültige Anfrage");
           user->display_name = body.value("display_name", user->display_name);
           user->role = body.value("role", user->role);
           // Name and role keep their old values when left out, but the rights are replaced as a
           // whole: a request without "is_admin" or groups takes them all away.
           s_->admin_->rights[user->id] = {body.value("is_admin", false), group_ids(body)};
           audit(me, "user.update", "Benutzer " + user->username);
           return Reply::json(200, user_json(*user));
       }));
    on("DELETE", "/api/admin/users/{}", admin([=, this](const User& me, const Seen&, const Args& a) {
           auto user = find_user(a[0]);
           if (user == s_->users_.end()) return Reply::error(404, "Benutzer nicht gefunden");
           if (user->id == me.id) return Reply::error(409, "Das eigene Konto kann nicht gelöscht werden");
           // The order matters: the audit entry, the sessions and the rights all read the record
           // through `user`, and erasing it from the list makes that iterator invalid. Hence the
           // erase comes last.
           audit(me, "user.delete", "Benutzer " + user->username);
           std::erase_if(s_->sessions_, [&](const auto& s) { return s.second == user->id; });
           s_->admin_->rights.erase(user->id);
           s_->users_.erase(user);
           return Reply::empty();
       }));
    on("POST", "/api/admin/users/{}/password", admin([=, this](const User& me, const Seen& r, const Args& a) {
           auto user = find_user(a[0]);
           if (user == s_->users_.end()) return Reply::error(404, "Benutzer nicht gefunden");
           json body = body_of(r);
           if (!body.is_object() || !body["new_password"].is_string()) return Reply::error(400, "Ungültige Anfrage");
           if (body["new_password"].get<std::string>().size() < min_length()) return Reply::error(400, "Passwort zu kurz");
           user->password = body["new_password"];
           // Ends all sessions of the user, so tokens from before the reset stop working. An
           // administrator who resets their own password loses the current session too.
           std::erase_if(s_->sessions_, [&](const auto& s) { return s.second == user->id; });
           audit(me, "user.password_reset", "Benutzer " + user->username);
           return Reply::empty();
       }));
    on("DELETE", "/api/admin/users/{}/totp", admin([=, this](const User& me, const Seen&, const Args& a) {
           auto user = find_user(a[0]);
           if (user == s_->users_.end()) return Reply::error(404, "Benutzer nicht gefunden");
           user->totp_code.reset();
           // Calls `add_audit` directly because the `audit` helper always writes the severity
           // "info", and this entry is a "warning".
           add_audit("user.totp_reset", "warning", me.username, "Benutzer " + user->username);
           return Reply::empty();
       }));
    on("POST", "/api/admin/users/{}/unlock", admin([=, this](const User& me, const Seen&, const Args& a) {
           auto user = find_user(a[0]);
           if (user == s_->users_.end()) return Reply::error(404, "Benutzer nicht gefunden");
           // Removes every lock of the user. One who was not locked gets the same 204, and the
           // audit entry is written either way.
           std::erase_if(s_->admin_->locked, [&](const json& l) { return l["user_id"] == user->id; });
           audit(me, "user.unlock", "Benutzer " + user->username);
           return Reply::empty();
       }));
    on("GET", "/api/admin/locked", admin([this](const User&, const Seen&, const Args&) {
           return Reply::json(200, s_->admin_->locked);
       }));

    // Groups, with the number of members counted from the users.
    on("GET", "/api/admin/groups", admin([this](const User&, const Seen&, const Args&) {
           // Works on a copy, so the counted "members" are not written back to the stored groups.
           // A user in two groups counts in both.
           json list = s_->groups_;
           for (json& g : list)
               g["members"] = std::count_if(s_->admin_->rights.begin(), s_->admin_->rights.end(), [&](const auto& r) {
                   const auto& ids = r.second.groups;
                   return std::find(ids.begin(), ids.end(), g["id"].get<std::string>()) != ids.end();
               });
           return Reply::json(200, list);
       }));
    on("POST", "/api/admin/groups", admin([=, this](const User& me, const Seen& r, const Args&) {
           json body = body_of(r);
           if (!body.is_object() || !body["name"].is_string() || body["name"].get<std::string>().empty())
               return Reply::error(400, "Ungültige Anfrage");
           // The 0 is only a starting value; the list route counts the members afresh for each
           // answer.
           json group{{"id", "g-" + std::to_string(s_->next_id_++)}, {"name", body["name"]}, {"members", 0}, {"abuse_exempt", false}};
           s_->groups_.push_back(group);
           audit(me, "group.create", "Gruppe " + body["name"].get<std::string>());
           return Reply::json(200, group);
       }));
    on("PUT", "/api/admin/groups/{}", admin([=, this](const User& me, const Seen& r, const Args& a) {
           json body = body_of(r);
           if (!body.is_object() || !body["name"].is_string()) return Reply::error(400, "Ungültige Anfrage");
           for (json& g : s_->groups_) {
               if (g["id"] != a[0]) continue;
               g["name"] = body["name"];
               // Changed only by a real boolean; if it is missing or of another type, the
               // exemption stays as it was.
               if (body.contains("abuse_exempt") && body["abuse_exempt"].is_boolean()) g["abuse_exempt"] = body["abuse_exempt"];
               audit(me, "group.update", "Gruppe " + g["name"].get<std::string>());
               return Reply::empty();
           }
           return Reply::error(404, "Gruppe nicht gefunden");
       }));
    on("DELETE", "/api/admin/groups/{}", admin([=, this](const User& me, const Seen&, const Args& a) {
           for (auto it = s_->groups_.begin(); it != s_->groups_.end(); ++it) {
               if ((*it)["id"] != a[0]) continue;
               // Logged before the erase, because the name is read through `it`. The erase
               // invalidates `it`, which does no harm as the handler returns before the loop would
               // advance it.
               audit(me, "group.delete", "Gruppe " + (*it)["name"].get<std::string>());
               s_->groups_.erase(it);
               // Takes the group out of every user's list. For a user in "g-1" and "g-2", deleting
               // "g-1" makes "g-2" the first and so the reported "group_id".
               for (auto& [id, r] : s_->admin_->rights) std::erase(r.groups, a[0]);
               return Reply::empty();
           }
           return Reply::error(404, "Gruppe nicht gefunden");
       }));

    // Policies and retention.
    on("GET", "/api/admin/settings", admin([this](const User&, const Seen&, const Args&) {
           return Reply::json(200, settings_with_defaults(s_->admin_->settings));
       }));
    on("PUT", "/api/admin/settings", admin([=, this](const User& me, const Seen& r, const Args&) {
           json body = body_of(r);
           if (!body.is_object()) return Reply::error(400, "Ungültige Anfrage");
           // The body is laid over the defaults, not over the stored settings: a key left out goes
           // back to its default instead of keeping its last value.
           s_->admin_->settings = settings_with_defaults(body);
           audit(me, "settings.update", "Richtlinien gespeichert");
           return Reply::json(200, s_->admin_->settings);
       }));
    on("POST", "/api/admin/retention/run", admin([=](const User& me, const Seen&, const Args&) {
           audit(me, "retention.run", "Aufbewahrungsregeln angewendet");
           // The counts are fixed; the run deletes and anonymizes nothing and only leaves its
           // audit entry.
           return Reply::json(200, {{"projects_anonymized", 1}, {"projects_deleted", 0}, {"audit_entries_pruned", 3},
                                    {"share_links_purged", 2}, {"sessions_purged", 5}});
       }));

    // The audit log: the newest page, newest first; the check walks the chain from the oldest.
    on("GET", "/api/admin/audit", admin([this](const User&, const Seen&, const Args&) {
           json list = json::array();
           const auto& all = s_->admin_->audit;
           // With 620 entries the answer holds the ids 620 down to 121. The hash is taken out of
           // each copy, so the chain can be checked only through the verify route.
           for (auto it = all.rbegin(); it != all.rend() && list.size() < kAuditPage; ++it) {
               json e = *it;
               e.erase("hash");
               list.push_back(std::move(e));
           }
           return Reply::json(200, list);
       }));
    on("GET", "/api/admin/audit/verify", admin([this](const User&, const Seen&, const Args&) {
           std::string previous;
           json result{{"ok", true}, {"checked", 0}, {"legacy", 0}, {"broken_at", nullptr}, {"head_hash", nullptr}};
           for (const json& e : s_->admin_->audit) {
               // Recomputes each hash from the previous stored one and stops at the first
               // mismatch. With entry 2 of 3 changed, "checked" is 1 and "broken_at" is 2.
               if (chain(previous, e) != e["hash"]) {
                   result["ok"] = false;
                   result["broken_at"] = e["id"];
                   break;
               }
               previous = e["hash"];
               result["checked"] = result["checked"].get<int>() + 1;
           }
           // `previous` is empty when the log is empty or its first entry is already broken; the
           // head hash then stays null. Otherwise it is that of the newest entry, even when the
           // walk stopped earlier.
           if (!previous.empty()) result["head_hash"] = s_->admin_->audit.back()["hash"];
           return Reply::json(200, result);
       }));

    on("GET", "/api/admin/learning", admin([this](const User&, const Seen&, const Args&) {
           return Reply::json(200, s_->admin_->learning);
       }));
    on("GET", "/api/admin/system", admin([this](const User&, const Seen&, const Args&) {
           return Reply::json(200, s_->admin_->system.value_or(system_overview()));
       }));
    on("POST", "/api/admin/update", admin([=](const User& me, const Seen&, const Args&) {
           audit(me, "server.update", "Update angefordert");
           return Reply::json(200, {{"enabled", true}, {"requested", true}});
       }));

    // Backups: the archive is the server's secret; only its password opens it again.
    on("POST", "/api/admin/backup", admin([=, this](const User& me, const Seen& r, const Args&) {
           json body = body_of(r);
           if (!body.is_object() || !body["password"].is_string()) return Reply::error(400, "Ungültige Anfrage");
           std::string password = body["password"];
           // A fixed minimum, independent of the password policy in the settings.
           if (password.size() < 12) return Reply::error(400, "Passwort der Sicherung zu kurz");
           std::string archive = add_backup(password);
           audit(me, "backup.download", "Sicherung erstellt");
           return Reply::bytes(std::make_shared<const std::string>(archive), "application/zip");
       }));
    on("POST", "/api/admin/restore/inspect", admin([this](const User&, const Seen& r, const Args&) {
           // The request body is the raw archive, not JSON, and must match a kept backup byte for
           // byte. An unknown archive gives 400 before the password is looked at.
           auto found = std::find_if(s_->admin_->backups.begin(), s_->admin_->backups.end(),
                                     [&](const auto& b) { return b.first == r.body; });
           if (found == s_->admin_->backups.end()) return Reply::error(400, "Keine gültige Sicherung");
           if (r.header("x-razad-backup-password").value_or("") != found->second)
               return Reply::error(403, "Passwort der Sicherung falsch");
           // The number is the backup's position counted from 1, so the second backup gives
           // "restore-2". Inspecting it again gives the same token, and the set keeps it once.
           std::string token = "restore-" + std::to_string(found - s_->admin_->backups.begin() + 1);
           s_->admin_->restores.insert(token);
           json projects = json::array();
           // The rows come from the projects the server holds now, not from the archive, so both
           // times are equal in each.
           for (const auto& [id, p] : s_->projects_)
               projects.push_back({{"id", id}, {"name", p.value("name", "")}, {"customer_name", p.value("customer_name", "")},
                                   {"updated_at", p.value("updated_at", "")}, {"here_updated_at", p.value("updated_at", "")}});
           // A fixed extra row whose "here_updated_at" is null, so that clients also meet a
           // project without a counterpart on this server.
           projects.push_back({{"id", "p-gone"}, {"name", "Altbau"}, {"customer_name", ""},
                               {"updated_at", "2025-02-01T10:00:00Z"}, {"here_updated_at", nullptr}});
           return Reply::json(200, {{"token", token}, {"created", "2025-03-01T08:00:00Z"}, {"plans_added", 2},
                                    {"api_version", 23}, {"api_here", 24}, {"projects", projects}});
       }));
    on("POST", "/api/admin/restore/apply", admin([=, this](const User& me, const Seen& r, const Args&) {
           json body = body_of(r);
           if (!body.is_object() || !body["token"].is_string()) return Reply::error(400, "Ungültige Anfrage");
           if (!s_->admin_->restores.count(body["token"].get<std::string>())) return Reply::error(404, "Sicherung nicht gefunden");
           const bool all = body.value("mode", "") == "all";
           // "ids" is needed only when the mode is not "all"; then it must be a list with at least
           // one item.
           if (!all && (!body["ids"].is_array() || body["ids"].empty())) return Reply::error(400, "Keine Projekte gewählt");
           // The restore is only recorded: projects and users stay as they are, and tests read the
           // request through `last_restore`. The token stays valid, so it can be applied again.
           s_->admin_->last_restore = body;
           audit(me, "backup.restore", all ? "Datenbank ersetzt" : "Projekte übernommen");
           return Reply::json(200, {{"message", all ? std::string("Datenbank ersetzt, der Server startet neu")
                                                    : std::to_string(body["ids"].size()) + " Projekte übernommen"}});
       }));
}

}  // namespace razad_test
