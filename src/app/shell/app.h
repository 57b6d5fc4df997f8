#pragma once
// The application: the one state object `RazadApp` that owns every screen's state and the handles
// of every worker for the whole run, its start-up and shutdown, and the frame loop that applies the
// workers' results, draws the login screen or the main screen with its header, tabs and status
// line, and caps the frame rate.
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api/session.h"
#include "app/shell/app_frame_cap.h"
#include "app/shell/app_rules.h"
#include "app/shell/app_status.h"
#include "app/shell/app_window.h"
#include "app/shell/repaint.h"
#include "basis/login_anim.h"
#include "platform/channel.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "shared/eep.h"
#include "shared/esp3.h"
#include "shared/model.h"
#include "shared/model_share.h"
#include "shared/model_status.h"
#include "shared/model_users.h"

// The floor-plan editor, the administration panel, the API worker and the state of the areas that
// few sources use (the server watcher, the live connection, the stick, the offline copies, the
// recording, the account windows, the report window) are held on the heap and their types declared
// ahead: the files that use them include their headers, the others compile without them.
namespace razad_basis::settings {
struct Experimental;
struct Settings;
}  // namespace razad_basis::settings
namespace razad_platform {
struct FileFilter;
}  // namespace razad_platform
namespace razad_shared::delta {
struct Mark;
}  // namespace razad_shared::delta
namespace razad_shared::walltype {
struct WallType;
}  // namespace razad_shared::walltype
namespace veriroz_razad::transfer {
struct TransferSnapshot;
}  // namespace veriroz_razad::transfer
namespace razad_planer {
class FloorPlanEditor;
struct EditorAction;
}  // namespace razad_planer
namespace veriroz_razad::admin_ui {
class AdminPanel;
struct AdminAction;
}  // namespace veriroz_razad::admin_ui
namespace veriroz_razad::account {
struct AccountDialog;
struct AccountAction;
}  // namespace veriroz_razad::account
namespace veriroz_razad::help {
struct Help;
}  // namespace veriroz_razad::help
namespace veriroz_razad::integration {
struct Integration;
}  // namespace veriroz_razad::integration
namespace veriroz_razad::live {
struct LiveConnection;
}  // namespace veriroz_razad::live
namespace veriroz_razad::logger {
struct Clocks;
struct Entry;
class Logger;
}  // namespace veriroz_razad::logger
namespace veriroz_razad::notice {
struct Notice;
}  // namespace veriroz_razad::notice
namespace veriroz_razad::offline {
class CopyHeaders;
class OfflineStore;
}  // namespace veriroz_razad::offline
namespace veriroz_razad::pairing {
struct Pairing;
}  // namespace veriroz_razad::pairing
namespace veriroz_razad::project_row {
struct RowInfo;
}  // namespace veriroz_razad::project_row
namespace veriroz_razad::splitter {
class Splitter;
}  // namespace veriroz_razad::splitter
namespace veriroz_razad::sync {
class SyncWatcher;
}  // namespace veriroz_razad::sync
namespace veriroz_razad::usb {
struct PortInfo;
struct ScanResult;
class UsbHandle;
}  // namespace veriroz_razad::usb

namespace veriroz_razad::app {

namespace model = razad_shared::model;
using razad_basis::settings::Experimental;
using razad_basis::settings::Settings;

// A visitor made of several lambdas, for `std::visit`.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

struct MapState;
struct PaneOutput;
struct ReportPreview;
enum class ReportExport : std::uint8_t;

// One row of the live telegram list.
struct LiveTelegram {
    std::string time;  // local receive time, "HH:MM:SS"
    razad_shared::esp3::Erp1Telegram telegram;
    Instant at;
};

inline constexpr std::size_t kLiveTelegrams = 300;

// The longest the program waits at its end for the last save, the check-in and running jobs.
inline constexpr std::chrono::milliseconds kExitWait{10'000};

// One entry of the sync issue log.
struct SyncIssue {
    std::string time;
    std::string message;
    std::optional<std::string> project;
    std::string part;
};

// The sync badge and the sync issue log.
struct SyncState {
    std::vector<SyncIssue> sync_issues;
    std::optional<std::pair<std::string, Instant>> last_failure;
    std::optional<std::string> last_sync;
    bool sync_log_open = false;
};

// The reachability of the server at the current address, shared with the ping threads.
struct PingState {
    std::string address;
    // None: no ping answered for this address yet; an empty status: the server did not answer.
    std::optional<std::optional<model::ServerStatus>> outcome;
    std::optional<Instant> started_at;
    // A ping for this address answered that the server installs an update.
    bool was_updating = false;
    bool busy = false;
};

struct SharedPing {
    std::mutex mutex;
    PingState state;
};

// The program window as the frame loop uses it.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    virtual Viewport viewport() const = 0;
    virtual void set_title(const std::string& title) = 0;
    // Keeps the window out of screen captures, or allows them again; true when that state holds.
    virtual bool protect_from_capture(bool protect) = 0;
    // The time the previous frame took to compute and draw, when known.
    virtual std::optional<float> cpu_ms() const = 0;
    // Closes the window after this frame; the ordinary shutdown follows.
    virtual void close() = 0;
};

// What the application uses of the world; tests replace the clock, the pacing and the port list.
// The functions start out as the program's own (app.cpp).
struct Services {
    Services();

    std::shared_ptr<Repaint> repaint;
    const razad_platform::Clock* clock = &razad_platform::steady_clock();
    FrameCap* frame_cap = &FrameCap::program();
    std::function<std::vector<usb::PortInfo>()> list_ports;
    // The clock of the stick's version probes (none: the real one).
    std::shared_ptr<const razad_platform::Clock> stick_clock;
    // The wall clock of the telegram recording: whole seconds since 1970 UTC.
    std::function<std::int64_t()> unix_seconds;
    // The port sharing of the live tab.
    splitter::Splitter* splitter;
    std::function<std::optional<model::ServerStatus>(std::string_view)> ping;
    std::function<api::ApiWorker()> spawn_worker;
    // Starts a fetch of the maker's notices.
    std::function<razad_platform::Receiver<std::vector<notice::Notice>>()> fetch_notices;
    // Whether the program may replace its own file (probed once per run).
    std::function<bool()> can_replace_self;
    // Puts a downloaded program file with this SHA-256 in place of the program and starts it.
    std::function<razad_platform::Status(const std::string&, const std::string&)> replace_self;
    // The file dialogs of the report window's exports: where to save (title, suggested name,
    // filters) and which folder; none when cancelled.
    std::function<std::optional<std::filesystem::path>(const std::string&, const std::string&,
                                                       const std::vector<razad_platform::FileFilter>&)>
        save_file;
    std::function<std::optional<std::filesystem::path>(const std::string&)> choose_folder;
};

class RazadApp {
public:
    // Start-up: settings, theme and zoom on the current ImGui context, the API worker, the change
    // watcher, the cached wall types, the login animation choice.
    explicit RazadApp(Services services);
    ~RazadApp();
    RazadApp(const RazadApp&) = delete;
    RazadApp& operator=(const RazadApp&) = delete;

    // One frame, between `ImGui::NewFrame` and `ImGui::Render`.
    void update(AppWindow& window);
    // Shutdown after the last frame: stores the window geometry, saves what was edited since the
    // last automatic save, checks the auto-opened project in and lets running report jobs end,
    // waiting at most 10 s for all of it (a job gets at least 1 s).
    void on_exit();
    // The last two steps of `on_exit`, waiting at most `limit` for the answers.
    void finish_work(std::chrono::milliseconds limit = kExitWait);

    // --- Frame steps (called by `update`; public so that tests can run one at a time) ---
    void track_window(const Viewport& viewport);
    void apply_capture_protection(AppWindow& window);
    void poll_api();
    void apply_answer(api::Response response);
    void poll_background();
    void stick_section();
    void auto_usb();
    void remember_zoom();
    void update_title(AppWindow& window);
    void auto_notices();
    std::optional<std::optional<model::ServerStatus>> ping_server();
    // The automatic pass that keeps the open plan, the checked-out copies and the project list in
    // step with the server (after the answers, the jobs and the ping; before the main screen).
    void auto_sync();
    void watch_server();
    void login_screen();
    void main_screen();
    void windows();
    // The report window: its preview, its pending company templates and its exports; nothing
    // while it is closed.
    void report_window();
    void login_animation();
    void cap_frame_rate();

    // --- Actions ---
    // Raises the requests in flight and queues the request on the API worker.
    void send(api::Request request);
    void admin_dispatch(admin_ui::AdminAction action);
    // Carries out the floor-plan editor's request; messages go to the editor's message line.
    void editor_dispatch(razad_planer::EditorAction action);
    void submit_login();
    // The projects available offline for the login screen's server and user, counted as offline
    // work lists them.
    std::size_t offline_count() const;
    // Brings the kept copies of the store's cache into the store (not those locked by someone or
    // already there), with their plan and map images.
    void copies_to_offline();
    void start_offline();
    void leave_offline();
    void logout();
    void select_now(std::string project_id);
    void sync_editor();
    bool can_edit(const model::Project& project) const;
    void refresh();
    void close_auto_opened();
    void replace_project(model::Project project);
    // The points of a listed project as the user has them: for the one open in the editor those the
    // editor holds, saved or not (also those a live session carries), else the listed ones. The
    // editor's are taken again only once they changed.
    const std::vector<model::MeasurementPoint>& held_points(const model::Project& listed) const;
    // A listed project as the user has it: for the one open in the editor its `held_points` and the
    // editor's walls and ignore zones.
    model::Project as_held(model::Project project) const;
    // Opens the report window (in place of an open one) on the project and its floors' plan files,
    // with the options of the settings, and asks the server for the company templates.
    void open_report(model::Project project, std::vector<api::FloorPlan> images);
    // Asks for the export's file or folder and starts its job; the PDF export closes the window.
    void start_export(ReportExport kind);

    // --- Server coordination ---
    // Saves the open plan: into the offline store for a checked-out project, else to the server.
    void save_floor_plan();
    // Asks for a floor's plan image: decoded from the offline copy, else downloaded.
    void request_plan(std::string project_id, std::string floor_id);
    // Uploads a checked-out copy with its changed plans and releases the lock.
    void check_in_now(const std::string& project_id);
    // After a login: drops unchanged kept copies and checks in what an automatic check-out or
    // offline work left behind.
    void check_in_leftovers();
    // Records a failed sync step in the issue log; `part` is one of the fixed step texts.
    void sync_fail(std::string part, std::optional<std::string> project_id, std::string message);
    // A job on a thread of its own whose result is applied to the application in a later frame.
    void in_background(std::function<std::function<void(RazadApp&)>()> job);
    enum class Upload { CheckIn, Push };
    // Reads the copy's changed plans on a thread (when there is a store) and sends the check-in or
    // push with them; counted as in flight at once.
    void send_with_plans(const std::string& project_id, api::Session session, Upload kind);
    // After a new project list: drops kept copies of projects no longer listed, restamps unchanged
    // ones and fetches changed ones again (at most every 30 s).
    void keep_copies_fresh();
    // Fetches the kept copy of a project again.
    void refresh_copy(const std::string& project_id);
    // Writes a fetched kept copy on a thread of its own.
    void store_copy(model::Project project, std::vector<api::FloorPlan> plans, std::optional<std::string> map,
                    std::optional<std::uint64_t> base_seq);
    // The labels of the sync badge in the header (right to left) and the window of the issue log.
    void sync_log_window();
    void start_client_update();
    // Applies the downloaded update: hands the login over and replaces the program, or reports why
    // not.
    void finish_client_update(razad_platform::Result<std::string> file);
    // The buttons of the notice window, for the first pending notice: "OK", "Neue Adresse
    // übernehmen", "Später".
    enum class NoticeChoice { Ok, Adopt, Later };
    void notice_choice(NoticeChoice choice);
    // The pairing window asked for a new key (true) or to end the pairing (false).
    void pairing_decision(bool renew);
    void start_capture_pause();
    void connect_stick(const std::string& port, const std::string& label);
    void close_stick();
    // Drops the stick and lets the automatic connection search again at once.
    void restart_search();

    // --- Projects tab ---
    // The tab: the project list on the left, the selected project's details in the middle; carries
    // out what the panes asked for after both are drawn.
    void projects_view();
    void projects_list(const PaneFlags& flags, PaneOutput& out);
    // What the list shows of a project in this frame, with its `held_points`.
    project_row::RowInfo list_row(const model::Project& listed, const PaneFlags& flags, float pulse) const;
    // The list's own outputs: refresh, selection, creation, check-out and check-in.
    void carry_out_list(const PaneOutput& out);
    // Creates the project of the create form: on the server, or as a local copy offline.
    void create_project();
    // The two confirmations of the projects screen, drawn every frame while their target is set.
    void discard_dialog();
    void delete_project_dialog();
    // The detail pane of the selected project, and the tab's carrying out of its outputs (unlock,
    // discard, open plan, share, delete, report, threshold, data, map, inspectors; in this order).
    void project_detail(const PaneFlags& flags, PaneOutput& out);
    void carry_out_detail(const PaneOutput& out);
    void threshold_row(const model::Project& project, PaneOutput& out);
    void actions_row(const model::Project& project, const offline::CopyState* copy,
                     const PaneFlags& flags, PaneOutput& out);
    void guest_link_block();
    // The report row of the project with its points as the user has them.
    void report_row(const model::Project& project, const std::vector<model::MeasurementPoint>& points, PaneOutput& out);
    void inspectors_section(const model::Project& project, const PaneFlags& flags,
                            PaneOutput& out);
    // The address map section and the carrying out of its request.
    void map_section(const model::Project& project, PaneOutput& out);
    void load_map(const std::string& project_id, const std::string& address);
    void forget_map();
    // The project data form; a form to save is handed back through `handover`.
    void project_data_ui(const model::Project& project, bool editable,
                         std::optional<std::pair<std::string, model::ProjectInput>>& handover);
    void project_access_ui(const model::Project& project);
    // "Zugriff speichern": sends the access list being edited for the project (with a session).
    void save_access(const std::string& project_id);
    // Every measurement of the project's measurement points, with levels, best value and grade.
    void measurement_summary(const std::vector<const model::MeasurementPoint*>& rows,
                             const std::vector<model::MeasurementPoint>& all, std::int32_t threshold) const;

    // --- Live tab ---
    void live_view();
    void splitter_ui();
    void logger_ui();
    // The recordings list; `message` takes what its buttons report.
    void logger_files_ui(const std::vector<logger::Entry>& files, const std::filesystem::path* running,
                         std::optional<std::string>& message);
    void live_stats_ui();
    void live_sender_ui();
    // What the live tab's controls do.
    void disconnect_stick();
    // "Erneut suchen" / "Automatisch verbinden": the automatic connection on, every port probed anew.
    void search_again();
    // A fixed receiver port (none: automatic search) or a forwarding port (none: off) was chosen.
    void choose_fixed_port(std::optional<std::string> port);
    void choose_forward(std::optional<std::string> port);
    // The profile of a sender chosen by hand (none: from its teach-in telegram again).
    void choose_profile(const std::string& sender, std::optional<std::string> eep);
    void start_logger();
    // Ends the running recording, if any, and reports it in the status line.
    void stop_logger();
    enum class SplitterAction { Install, Share, Unshare, Uninstall };
    // Starts a port-sharing job for the port (share and unshare), with the stick closed.
    void start_splitter(SplitterAction action, const std::string& port = {});
    // The profile used to decode a sender in the live tab: chosen by hand, else learnt from its
    // teach-in telegram.
    std::optional<std::string> live_profile(const std::string& sender) const;
    // The same with the senders' profiles chosen by hand (`sender_eeps` of the settings) at hand.
    std::optional<std::string> live_profile(const std::string& sender,
                                            const std::map<std::string, std::string>& chosen) const;
    // What the live tab asks of the measuring work's sender list (the floor-plan editor's): none
    // of it is known until the editor feeds its list. Ids are compared without ASCII case.
    std::optional<std::string> sender_eep(const std::string& sender) const;
    std::optional<razad_shared::eep::DeviceCategory> sender_category(const std::string& sender) const;
    std::optional<std::uint8_t> sender_energy(const std::string& sender) const;
    bool is_favorite(const std::string& sender) const;
    // The reception threshold in dBm that colours levels: the floor-plan editor's.
    std::int32_t threshold() const;
    logger::Clocks logger_clocks() const;

    Instant now() const { return services_.clock->now(); }
    // How long the frame-rate cap waited in the last frame.
    float frame_wait_ms() const { return frame_wait_ms_; }
    Repaint& repaint() { return *services_.repaint; }

    // --- Workers, channels and shared objects ---
private:
    // The worker itself, made before and dropped after the reference below that names it.
    std::unique_ptr<api::ApiWorker> api_owner_;

public:
    api::ApiWorker& api;

private:
    // The members whose types few sources need, made before and dropped after the references
    // below that name them (app.cpp).
    struct Parts;
    std::unique_ptr<Parts> parts_;

public:
    // Tells when the server's projects changed; the server coordination hands it the session.
    sync::SyncWatcher& watcher;
    // The live-collaboration connection of the project open in the editor, and whether it has
    // delivered its welcome.
    std::optional<live::LiveConnection>& live;
    bool live_welcomed = false;
    std::uint64_t requests_in_flight = 0;
    std::vector<razad_platform::Receiver<std::function<void(RazadApp&)>>> jobs;
    std::vector<razad_platform::Receiver<std::string>> report_jobs;
    std::shared_ptr<SharedPing> ping = std::make_shared<SharedPing>();
    std::optional<usb::UsbHandle>& usb;
    std::optional<razad_platform::Receiver<usb::ScanResult>>& stick_scan;
    // The USB port names of the automatic connection's last attempt, listed on a thread.
    std::optional<razad_platform::Receiver<std::vector<std::string>>> port_list;
    std::optional<razad_platform::Receiver<razad_platform::Result<std::string>>> splitter_job;

    // --- Session and login screen ---
    std::optional<api::Session> session;
    bool offline_mode = false;
    std::string login_server;
    std::string login_user;
    std::string login_password;
    std::string totp_code;
    bool totp_required = false;
    bool login_pending = false;
    std::optional<std::string> login_error;
    bool edit_server = false;
    ImVec2 login_button{0, 0};
    std::optional<razad_basis::login_anim::Rect> login_card;
    razad_basis::login_anim::Kind anim_kind = razad_basis::login_anim::Kind::Welle;
    std::optional<razad_basis::login_anim::Anim> anim;
    // (from the card, variant: 0 login or offline start, 1 logout, 2 preview)
    std::optional<std::pair<bool, int>> anim_request;

    // --- Screens and project data ---
private:
    // The editor itself, made before and dropped after the reference below that names it.
    std::unique_ptr<razad_planer::FloorPlanEditor> editor_owner_;

public:
    razad_planer::FloorPlanEditor& editor;
    // Files dropped on the window since the last frame.
    std::vector<std::string> dropped_files;
    Tab tab = Tab::Projekte;
    std::string status = "Bereit";
    std::optional<Instant> status_changed_at;
    std::string last_logged;
    std::optional<Instant> requests_since;
    std::optional<Instant> build_since;
    bool client_update_running = false;
    std::deque<LogEntry> messages;
    bool messages_open = false;
    std::string title;
    std::vector<model::Project> projects;
    offline::CopyHeaders& offline_copies;
    std::optional<offline::OfflineStore>& offline_store;
    std::optional<std::string> selected;
    std::optional<std::string> auto_opened;
    std::optional<std::string> unsaved_prompt;
    std::optional<std::string> delete_prompt;
    std::optional<std::string> discard_prompt;
    std::optional<std::string> auto_checkout;
    std::optional<std::string> auto_checkout_failed;
    std::map<std::string, Instant> copy_refreshed;
    std::optional<std::uint64_t> saving;
    bool leftovers_done = false;
    model::ProjectInput project_form;
    std::vector<model::UserName> user_names;
    std::vector<model::UserGroup> groups;
    // The access list the access editor works on, with its project id.
    std::optional<std::pair<std::string, model::ProjectAccessList>> access;
    // Every inspector the server knows.
    std::vector<model::Inspector> inspectors;
    std::vector<razad_shared::walltype::WallType> wall_types;
    Experimental& experimental;
    SyncState sync;
    ServerState server_state;
    std::optional<model::ShareCreated> share_link;
    // --- Projects tab ---
    bool show_create = false;
    // The threshold being edited, for one project.
    std::optional<std::pair<std::string, std::int32_t>> threshold_edit;
    // Validity (days) and opens (none: any number) of the next guest link.
    std::uint32_t share_days = 7;
    std::optional<std::uint32_t> share_opens;
    // The delete protection lifted for one project at that instant.
    std::optional<std::pair<std::string, Instant>> delete_unlock;
    // The address map of the shown project.
    std::optional<MapState>& map;
    // The open project's points as `held_points` took them from the editor, with the generation of
    // the editor's list they were taken at.
    mutable std::optional<std::pair<std::uint64_t, std::vector<model::MeasurementPoint>>> held_points_;
    // The project data form's working copy, for one project.
    std::optional<std::pair<std::string, model::ProjectInput>> data_edit;
    // The project whose access list, groups and user names were last asked for.
    std::optional<std::string> access_for;
    bool slope_default_requested = false;
    bool wall_learning_requested = false;
    // Merge marks of a check-in, waiting for the editor to open that project.
    std::map<std::string, std::vector<razad_shared::delta::Mark>> pending_marks;
    // The checked-out copy whose push is in flight.
    std::optional<std::string> pushing;
    // The `updated_at` of each copy whose check-in is in flight, as it was sent.
    std::map<std::string, std::string> checking_in;
    // The open upload check of a copy that cannot go up as it is.
    std::optional<integration::Integration>& integration;
    // The last receiver state reported to the server.
    struct ReceiverReport {
        std::optional<std::string> project_id;
        std::optional<std::string> stick;
        bool connected = false;
        Instant at;
    };
    std::optional<ReceiverReport> receiver_report;
    // A change signal of the watcher waits for its project-list refresh.
    bool watch_pending = false;
    std::optional<Instant> list_requested_at;
    std::optional<Instant> scans_requested_at;
    std::optional<Instant> last_freshness_check;
    // Kept copies whose refetch is under way.
    std::set<std::string> refreshing;
    // Writers of kept copies; their text goes to the status line.
    std::vector<razad_platform::Receiver<std::string>> copy_jobs;

    // --- Stick and live tab ---
    bool auto_connect = true;
    std::optional<std::string> stick_port;
    std::optional<std::string> stick_label;
    std::optional<std::string> stick_error;
    std::optional<razad_shared::esp3::Diagnostics> diagnostics;
    std::optional<razad_platform::Result<std::string>> forward_state;
    std::optional<razad_platform::Result<std::string>> splitter_result;
    std::vector<std::string> stick_tried;
    std::optional<Instant> stick_search_at;
    std::deque<LiveTelegram> live_telegrams;
    std::optional<std::string> selected_sender;
    // Senders of the statistics table: 0 all, 1 favourites, 2 the selected one.
    std::uint8_t stats_filter = 0;
    std::optional<logger::Logger>& logger;
    std::uint32_t logger_hours = 24;
    std::optional<std::pair<Instant, std::vector<logger::Entry>>>& logger_files;

    // --- Timers and cached values of the frame loop ---
    std::optional<Geometry> window;
    float zoom = 1.0f;
    bool capture_setting = false;
    std::optional<Instant> capture_setting_at;
    std::optional<bool> capture_applied;
    std::optional<Instant> capture_pause_until;
    std::optional<Instant> notices_fetched_at;
    std::optional<Instant> unreachable_since;

    // --- Administration ---
private:
    // The panel itself, made before and dropped after the reference below that names it.
    std::unique_ptr<admin_ui::AdminPanel> admin_owner_;

public:
    admin_ui::AdminPanel& admin;

    // --- Account, help and service ---
    veriroz_razad::account::AccountDialog& account;
    std::optional<veriroz_razad::pairing::Pairing>& pairing;
    veriroz_razad::help::Help& help;
    // The report window, present while it is open.
    std::optional<ReportPreview>& preview;
    std::optional<razad_platform::Receiver<std::vector<notice::Notice>>>& notice_fetch;
    // Notices waiting to be shown, the first one in the notice window.
    std::vector<notice::Notice>& notices;
    // The window closes after this frame (a new version has been started).
    bool close_requested = false;

private:
    // What the header asks for in a frame.
    struct HeaderRequest {
        bool client_update = false;
        bool server_update = false;
    };
    // Each `apply_…` takes an answer of its own kind (named after it in app/api/api_responses.h).
    void apply_logged_in(api::Response& response);
    // The answers of the project list and the projects screen.
    void apply_projects(api::Response& response);
    void apply_inspectors_saved(api::Response& response);
    // The answers about the open floor plan.
    void apply_plan_saved(api::Response& response);
    void apply_plan_uploaded(api::Response& response);
    void apply_plan_restored(api::Response& response);
    // The answers of check-out, check-in and the offline copies.
    void apply_checked_out(api::Response& response);
    void apply_checked_in(api::Response& response);
    void apply_changes_pushed(api::Response& response);
    void apply_unlocked(api::Response& response);
    // Records why a copy's changes could not go up and lets the upload check open for it again.
    void to_upload_check(const std::string& project_id, const std::string& problem);
    // Moves a copy created offline to the id the server gave it, with every plan marked changed.
    bool move_copy(const std::string& from, const std::string& to);
    // The open plan's live-collaboration connection: opened, fed and closed as the automatic pass
    // asks.
    void live_connection_step();
    // Ends the live session: the editor's last changes are queued at once, then the connection
    // is dropped (its thread sends them before it closes) and the editor leaves the session.
    void close_live();
    // Whether a working live session carries the open plan's changes (welcomed, not lost).
    bool live_connected() const;
    // The integration dialog of a copy that needs it, and the user's decision.
    void integration_step();
    // The header's sync badge, drawn right to left ending at `right`; the left end of what it drew.
    float sync_badge(float right, float top, float height);
    // The answers of the administration requests; false for others.
    bool apply_admin_answer(api::Response& response);
    // The content of the "Verwaltung" tab.
    void admin_view();
    // A fresh administration panel on the application's clock (the old one's passwords wiped).
    void reset_admin();
    // The session's own user record, changed in the account window, replaces its entry in the
    // administration's user list, as a loaded list replaces the session's record.
    void own_account_changed();
    // The answers of the account window, the phone pairing and the client update; false for others.
    bool apply_account_answer(api::Response& response);
    void send_account_action(veriroz_razad::account::AccountAction action);
    void account_window();
    void pairing_window();
    void notice_window();
    // "Nur ansehen: ausgecheckt von {holder}" above the floor plan of a project that cannot be edited.
    void read_only_banner(const std::string& holder);
    // "Handy koppeln …" above the floor plan of the project.
    void phone_scanner_bar(const std::string& project_id);
    bool has_copy(const std::string& project_id) const;
    // Stores a replaced plan image in the project's offline copy.
    void replace_offline_plan(const std::string& project, const std::string& floor, const std::string& bytes);
    // A fresh editor in place of the open one (the clock of the application kept).
    void reset_editor();
    void header(HeaderRequest& request);
    void status_bar();
    void tab_buttons(bool in_menu);
    void tab_content();
    void floorplan_view();
    void main_dialogs();
    // "Ungespeicherte Änderungen": the open plan has unsaved changes and another project was chosen.
    void switch_dialog();
    void status_area();
    void version_notice(HeaderRequest& request);
    void status_log_window();
    void user_menu_items();
    void experimental_menu();
    void login_card_content(const std::optional<std::optional<model::ServerStatus>>& server, std::size_t copies,
                            bool& offline_clicked);
    // `offline_count` for the login screen, counted again when the server or user text changes, and
    // when the copy files changed, which is looked at every 2 s at most: the screen redraws
    // continuously, and the count reads every copy.
    std::size_t login_copy_count();

    Services services_;
    // Per-frame layout: the heights of the header and the status bar in the previous frame.
    float header_height_ = 0;
    float status_height_ = 0;
    float frame_wait_ms_ = 0;
    // The login screen's last count of the copies available offline.
    struct CopyCount {
        std::string server;
        std::string user;
        std::string files;  // the stamps of the store's and its cache's copy files
        std::size_t count = 0;
        Instant at;
    };
    std::optional<CopyCount> login_copies_;
};

}  // namespace veriroz_razad::app
