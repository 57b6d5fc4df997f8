#pragma once
// The administration screen "Verwaltung": its state, its five tabs and what it asks the
// application to do. The screen never talks to the server: each server operation leaves it as an
// `AdminAction`, which the application turns into one or two requests to the API worker, and the
// answers come back into the panel's fields or through its setters. UI thread only.
//
// Next to the drawing code stand the rules it follows (what a click sends, when a button is
// enabled, how a figure is written) as plain functions, so that they can be checked without a
// window.
#include <imgui.h>
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/admin/admin_learn.h"
#include "platform/clock.h"
#include "shared/model_access.h"
#include "shared/model_audit.h"
#include "shared/model_settings.h"
#include "shared/model_status.h"
#include "shared/model_users.h"
#include "shared/walllearn.h"
#include "shared/walltype.h"

namespace veriroz_razad::admin_ui {

namespace model = razad_shared::model;
using Instant = razad_platform::Clock::time_point;

struct AdminAction {
    struct LoadUsers {};
    struct CreateUser {
        razad_shared::model::CreateUserRequest user;
    };
    struct ResetPassword {
        std::string user_id;
        std::string password;
    };
    struct RemoveTotp {
        std::string user_id;
    };
    struct DeleteUser {
        std::string user_id;
    };
    struct UpdateUser {
        std::string user_id;
        razad_shared::model::UpdateUserRequest update;
    };
    // The locked accounts first, then the groups.
    struct LoadGroups {};
    struct CreateGroup {
        std::string name;
    };
    // Rename a group; the flag is present when the group's exemption from locking is set or cleared.
    struct UpdateGroup {
        std::string group_id;
        std::string name;
        std::optional<bool> abuse_exempt;
    };
    struct DeleteGroup {
        std::string group_id;
    };
    struct UnlockUser {
        std::string user_id;
    };
    struct LoadSettings {};
    struct SaveSettings {
        razad_shared::model::Settings settings;
    };
    struct RunRetention {};
    struct LoadAudit {};
    struct LoadLearning {};
    struct VerifyAudit {};
    struct LoadSystem {};
    // Ask the server to install its available update.
    struct RunServerUpdate {};
    struct DownloadBackup {
        std::string password;
        std::string path;
    };
    struct InspectRestore {
        std::string path;
        std::string password;
    };
    // Restore from the inspected backup: the chosen projects or the whole database, as copies or
    // in place.
    struct ApplyRestore {
        std::string token;
        std::vector<std::string> ids;
        bool all = false;
        bool as_copy = false;
    };

    using Variant =
        std::variant<LoadUsers, CreateUser, ResetPassword, RemoveTotp, DeleteUser, UpdateUser, LoadGroups, CreateGroup,
                     UpdateGroup, DeleteGroup, UnlockUser, LoadSettings, SaveSettings, RunRetention, LoadAudit,
                     LoadLearning, VerifyAudit, LoadSystem, RunServerUpdate, DownloadBackup, InspectRestore,
                     ApplyRestore>;
    Variant v;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, AdminAction>)
    AdminAction(T&& action) : v(std::forward<T>(action)) {}
};

// ---------------------------------------------------------------------------------------------
// Tabs, confirmations and colours

enum class AdminTab : std::uint8_t { Users, Retention, Audit, Server, Learning };
inline constexpr std::array<AdminTab, 5> kAdminTabs{AdminTab::Users, AdminTab::Retention, AdminTab::Audit,
                                                    AdminTab::Server, AdminTab::Learning};
// "Benutzer", "Aufbewahrung & Richtlinien", "Audit-Log", "Server", "Lern-Werte".
const char* tab_label(AdminTab tab);

// A destructive action waiting for the administrator's answer.
struct Confirm {
    struct DeleteUser {
        std::string user_id;
        std::string username;
    };
    struct RemoveTotp {
        std::string user_id;
        std::string username;
    };
    struct DeleteGroup {
        std::string group_id;
        std::string name;
        std::uint32_t members = 0;
    };
    std::variant<DeleteUser, RemoveTotp, DeleteGroup> v;
};

// The window title, the question and the label of the confirm button.
struct ConfirmText {
    std::string title;
    std::string message;
    std::string button;
};
ConfirmText confirm_text(const Confirm& confirm);
// The action a confirmed confirmation sends.
AdminAction confirmed_action(const Confirm& confirm);

// The colour roles of the screen's texts; each status colour has a dark and a light variant.
enum class Tone : std::uint8_t { Normal, Weak, Good, Warn, Bad, Mark };
ImU32 tone_colour(Tone tone);

// A line of text with its colour role.
struct Line {
    std::string text;
    Tone tone = Tone::Normal;
    bool operator==(const Line&) const = default;
};

// Overwrites a secret's whole buffer and empties it.
void wipe(std::string& secret);
// Wipes the passwords an action carries (also what a move left behind in it).
void forget(AdminAction& action);

// ---------------------------------------------------------------------------------------------
// Users and groups


// The open edit form of a user.
struct EditUser {
    std::string user_id;
    std::string username;
    model::UpdateUserRequest request;
};
// The form for a user: an admin role becomes viewer with the administrator tick.
EditUser edit_for(const model::UserPublic& user);
// What "Speichern" sends: the display name trimmed, the first group as the single group.
model::UpdateUserRequest update_request(const EditUser& edit);

// Which users the table lists.
struct GroupFilter {
    enum class Kind : std::uint8_t { All, NoGroup, Group };
    Kind kind = Kind::All;
    std::string id;
    bool operator==(const GroupFilter&) const = default;
};

// The group ids of a user: `group_ids`, else the single `group_id`, else none.
std::vector<std::string> user_groups(const model::UserPublic& user);
bool filter_keeps(const GroupFilter& filter, const model::UserPublic& user);
// The face of the group choice: "Keine Gruppe", the one group's name ("1 Gruppe" when unknown) or
// "{n} Gruppen".
std::string picker_face(const std::vector<std::string>& chosen, const std::vector<model::UserGroup>& offered);
// Ticking appends the id; unticking removes every occurrence.
void tick_group(std::vector<std::string>& chosen, const std::string& id, bool ticked);

// Draws a role drop-down offering "Prüfer" and "Betrachter"; its face shows any role.
void role_combo(const char* id, model::Role& role);
// Draws the menu button of the group choice with one check box per offered group.
void groups_picker(const char* id, std::vector<std::string>& chosen, const std::vector<model::UserGroup>& offered);

// ---------------------------------------------------------------------------------------------
// Retention and policies, audit log

// "Letzter Lauf: … Sitzungen entfernt".
std::string retention_line(const model::RetentionReport& report);
// "Speichern": edited, valid and nothing in flight.
bool can_save_settings(const model::Settings& form, const model::Settings& loaded, bool busy);
// The 2FA rule can be switched on only by an administrator with an own second factor.
bool totp_rule_enabled(bool me_totp, bool ticked);
// "nichts tun", "nur warnen (Test)", "warnen und sperren" (any value above 2: the last).
const char* abuse_mode_text(std::uint8_t mode);

// The time of an entry: every "T" a blank, trailing "Z"s removed.
std::string audit_time(std::string_view created_at);
// Whether the entry passes the filter (already lower-cased): in event, actor or detail.
bool audit_passes(const model::AuditEntry& entry, std::string_view lowered_filter);
Tone severity_tone(std::string_view severity);
Line verify_line(const model::AuditVerifyResult& result);

// ---------------------------------------------------------------------------------------------
// Server tab: overview helpers

// "1,5 GB", "12 MB", "3 KB".
std::string format_bytes(std::uint64_t bytes);
// Every "T" a blank, the first 16 characters: "2025-03-01 14:05". (`short` of the tab.)
std::string short_stamp(std::string_view text);
// "2 T 3 h", "3 h 5 min", "59 min".
std::string uptime_text(std::uint64_t seconds);
// The colour of a load fraction: below 0.7 normal, below 0.9 high, else (and not a number)
// critical.
Tone load_tone(float fraction);
// "K0 ", …, "K10".
std::string core_label(std::size_t index);
// Used bytes and the fraction of the total (at most 1, 0 for a zero total).
struct Usage {
    std::uint64_t used = 0;
    float fraction = 0;
};
Usage usage(std::uint64_t total, std::uint64_t available);
// The reload interval of the overview in seconds: 2 before the first one, else its sampling
// interval, at least 1.
std::uint32_t reload_interval(const std::optional<model::SystemOverview>& system);

// A framed section with a title in strong monospace text.
void panel(const char* title, const std::function<void()>& contents);
// A bar showing a fraction with a text inside.
void meter(float fraction, const std::string& text);
// A small chart of percentages, the newest on the right edge.
void sparkline(const std::vector<float>& values);
// A three-column grid row: label, a check box with a days field, the hint.
void days_row(const char* label, std::uint32_t& days, const char* hint);

// ---------------------------------------------------------------------------------------------
// Power estimate and energy chart

// Base load in W, W per vCPU at full load, tariff in Rappen per kWh.
using Power = std::array<float, 3>;
inline constexpr Power kPowerDefaults{2.0f, 6.0f, 30.0f};

// base + clamp(load, 0, 100) / 100 × per_vcpu × vcpus.
float power_watts(float base, float per_vcpu, std::uint32_t vcpus, float load);

// The figures of the estimate for an overview.
struct PowerFigures {
    std::uint32_t vcpus = 1;
    float average = 0;  // mean of the history, else the current load
    float now_w = 0;
    float avg_w = 0;
    float full_w = 0;  // per_vcpu × vCPUs
    double year_kwh = 0;
    double year_chf = 0;
    // Watts of "Leerlauf", "Ø jetzt", "50 %", "Volllast".
    std::array<float, 4> bars{};
};
PowerFigures power_figures(const model::SystemOverview& system, const Power& power);
// Yearly cost in CHF of a constant draw.
double year_cost(double watts, float tariff);

enum class EnergyUnit : std::uint8_t { Wh, kWh };
const char* unit_name(EnergyUnit unit);
// Two decimals, trailing zeros and point removed: "2.5", "10", "0".
std::string fmt_axis(double value);
// 100 and more without decimals, from 10 one decimal, below 10 two decimals.
std::string fmt_energy(double value);

// The chart of one period of the load history.
struct EnergyView {
    std::string title;
    std::vector<model::EnergyBucket> buckets;
    EnergyUnit unit = EnergyUnit::Wh;
    std::vector<double> values;  // per bucket, in `unit`; 0 without samples
    double total = 0;            // in `unit`
    double cost_chf = 0;
    bool measured = false;  // some bucket has samples
};
EnergyView energy_view(const model::EnergyHistory& energy, int period, const Power& power, std::uint32_t vcpus);
// The value axis for the largest value: n steps of 1, 2 or 5 times a power of ten.
struct AxisScale {
    int n = 1;
    double step = 1;
    double top = 1;
};
AxisScale axis_scale(double largest);
// Every how many buckets a caption is written, for a column width in points.
std::size_t caption_every(float column_width);

void power_panel(const model::SystemOverview& system, Power& power);
void energy_chart(const model::SystemOverview& system, const Power& power);

// ---------------------------------------------------------------------------------------------
// Server update

struct UpdateView {
    std::string status;
    Tone tone = Tone::Normal;
    bool in_progress = false;
};
UpdateView update_view(const model::UpdateStatus& update);
// "2024-05-01 03:00:00 UTC", "–" when empty.
std::string checked_text(std::string_view checked_at);
void update_panel(const model::UpdateStatus& update, bool may_update, std::vector<AdminAction>& actions);

// ---------------------------------------------------------------------------------------------
// Backup and restore

// "mindestens 12 Zeichen", "Passwörter verschieden" or none.
std::optional<std::string> backup_problem(const std::string& password, const std::string& repeat);
// "veriroz-razad-sicherung-2026-03-09.zip" for the UTC date.
std::string backup_file_name(const razad_platform::DateTime& utc);

// One project in an uploaded backup.
struct RestoreProject {
    std::string id;
    std::string name;
    std::string customer_name;
    std::string updated_at;
    std::optional<std::string> here_updated_at;
    bool operator==(const RestoreProject&) const = default;
};

// The server's check of an uploaded backup, with the administrator's choice.
struct RestoreInspect {
    std::vector<RestoreProject> projects;
    std::string token;
    std::string created;
    std::uint64_t plans_added = 0;
    std::uint64_t api_version = 0;
    std::uint64_t api_here = 0;
    std::set<std::string> selected;
    bool whole_database = false;
    bool as_copy = false;
};
// Reads the check's answer key by key; anything missing or of another type takes its default.
RestoreInspect read_restore_inspect(const nlohmann::json& value);
// "Name · Kunde · Stand … · hier …".
std::string restore_project_text(const RestoreProject& project);
// "Wiederherstellen": something chosen, the confirmation word typed, nothing running.
bool can_restore(const RestoreInspect& inspect, std::string_view confirm_word, bool busy);

// The native dialogs of the backup sections (tests replace them).
struct FileDialogs {
    // Where to save a backup, proposing the file name.
    std::function<std::optional<std::filesystem::path>(const std::string&)> save_backup;
    // The backup archive to restore.
    std::function<std::optional<std::filesystem::path>()> open_backup;
    // The current UTC time.
    std::function<razad_platform::DateTime()> utc_now;
};
FileDialogs platform_dialogs();

// ---------------------------------------------------------------------------------------------
// The panel

class AdminPanel {
public:
    // A fresh panel; reads the power inputs from the user settings.
    AdminPanel();
    ~AdminPanel();
    AdminPanel(AdminPanel&&) = default;
    AdminPanel& operator=(AdminPanel&&) = default;

    // Wipes every password typed into the panel.
    void forget_secrets();

    // Draws the screen for one frame and returns what the administrator asked for, in order.
    std::vector<AdminAction> ui(const model::UserPublic& me, bool busy);

    // --- Answers handed back by the application ---
    void set_system(model::SystemOverview overview);
    void system_failed(std::string message);
    // A user or group action succeeded: the forms are emptied and closed.
    void user_action_done();
    void set_restore_inspect(const nlohmann::json& value);
    void restore_done();
    void set_learning(std::vector<razad_shared::walllearn::LearnHistory> history);
    void learning_failed(std::string message);

    // --- Rules ---
    // The least password length of the forms: 12 without settings, else the server's, at least 8.
    std::uint32_t min_password_length() const;
    // The name of the group, "–" without id or for an unknown one.
    std::string group_label(const std::optional<std::string>& id) const;
    // "Benutzer anlegen": name ≥ 3 characters, display name, password long enough, not busy.
    bool can_create_user(bool busy) const;
    model::CreateUserRequest create_request() const;
    // The users the table lists, in the server's order.
    std::vector<const model::UserPublic*> listed_users() const;
    // The group text of a user: names joined by ", ", "–" without groups.
    std::string group_text(const model::UserPublic& user) const;
    // Whether the overview is due at `now`; a due load is marked as sent.
    bool system_due(Instant now);
    // The rows of the learned values for the current view.
    std::vector<admin_learn::Row> learning_rows() const;

    // --- The tabs (drawn by `ui`) ---
    void users_view(const model::UserPublic& me, bool busy, std::vector<AdminAction>& actions);
    void edit_user_view(const model::UserPublic& me, bool busy, std::vector<AdminAction>& actions);
    void groups_view(bool busy, std::vector<AdminAction>& actions);
    void confirm_dialog(std::vector<AdminAction>& actions);
    void retention_view(const model::UserPublic& me, bool busy, std::vector<AdminAction>& actions);
    void audit_view(bool busy, std::vector<AdminAction>& actions);
    void server_view(std::vector<AdminAction>& actions);
    void backup_ui(std::vector<AdminAction>& actions);
    void restore_ui(std::vector<AdminAction>& actions);
    void learning_view(bool busy, std::vector<AdminAction>& actions);

    // --- State ---
    std::vector<model::UserPublic> users;
    std::vector<model::UserGroup> groups;
    std::vector<model::LockedUser> locked_users;
    std::optional<EditUser> edit;
    std::vector<std::string> new_groups;
    std::string new_group_name;
    // (group id, edited name)
    std::optional<std::pair<std::string, std::string>> renaming;
    GroupFilter group_filter;
    std::vector<model::AuditEntry> audit;
    std::optional<model::AuditVerifyResult> audit_check;
    std::optional<std::vector<razad_shared::walllearn::LearnHistory>> learning;
    std::optional<std::string> learning_error;
    // The company's wall types, renewed by the application before every draw.
    std::vector<razad_shared::walltype::WallType> wall_types;
    std::optional<model::SystemOverview> system;
    std::optional<std::string> system_error;
    std::string backup_password;
    std::string backup_repeat;
    std::optional<std::filesystem::path> restore_file;
    std::string restore_password;
    std::string restore_confirm;
    std::optional<RestoreInspect> restore;
    std::string new_username;
    std::string new_display_name;
    std::string new_password;
    std::optional<std::string> reset_for;
    std::string reset_password;
    std::optional<Confirm> confirm;
    std::string audit_filter;

    AdminTab tab = AdminTab::Users;
    std::optional<model::RetentionReport> retention_report;
    std::optional<model::Settings> settings;
    model::Settings settings_form = initial_form();
    Power power = kPowerDefaults;
    std::optional<Instant> system_requested_at;
    bool system_loading = false;
    bool learning_loading = false;
    bool learning_monthly = false;
    bool backup_busy = false;
    bool new_is_admin = false;
    model::Role new_role = model::Role::Technician;

    // The monotonic clock of the overview's reload rule and the native dialogs.
    const razad_platform::Clock* clock = &razad_platform::steady_clock();
    FileDialogs dialogs = platform_dialogs();

    // The form's values before the first settings answer replaces them.
    static model::Settings initial_form();

private:
    // The power inputs as they stood before the section was drawn, saved when they changed.
    void save_power(const Power& before);
};

}  // namespace veriroz_razad::admin_ui
