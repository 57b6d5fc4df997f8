#pragma once
// The floor-plan editor: the state of the "Grundriss" screen (the open project's floors, walls,
// points, zones and devices, the shown floor and its plan images, view and tool state, undo and
// redo, the unsaved-change tracking) and its requests to the application. The editor never talks
// to the server or a worker: whatever it needs from them it leaves as a pending `EditorAction`,
// which the application takes after the editor's frame and carries out; answers come back through
// the editor's entry points. UI thread only.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "basis/image.h"
#include "basis/texture.h"
#include "planer/canvas/feeds.h"
#include "planer/canvas/pick.h"
#include "planer/editor/cow_list.h"
#include "planer/editor/held.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "shared/model.h"
#include "shared/walltype.h"

// The toolkit's rectangle (<imgui_internal.h>, which the sources that use it include).
struct ImRect;

// Parts of the editor and types of its entry points that the sources using them include.
namespace razad_basis {
struct PdfPage;
}  // namespace razad_basis
namespace razad_basis::theme {
struct Rgba;
}  // namespace razad_basis::theme
namespace razad_basis::settings {
struct Experimental;
struct Settings;
}  // namespace razad_basis::settings
namespace razad_shared::esp3 {
struct Erp1Telegram;
}  // namespace razad_shared::esp3
namespace razad_shared::model {
struct ScannedDevice;
struct SlopeReport;
}  // namespace razad_shared::model
namespace razad_shared::rssi {
struct Rgb;
}  // namespace razad_shared::rssi
namespace razad_shared::walllearn {
struct WallLearned;
struct WallReport;
}  // namespace razad_shared::walllearn
namespace razad_shared::delta {
struct Mark;
}  // namespace razad_shared::delta
namespace razad_shared::live {
struct LiveState;
struct LiveMember;
struct LiveOp;
struct LiveClientMsg;
}  // namespace razad_shared::live
namespace razad_planer {
struct BubbleInput;
struct BubbleKey;
struct BubbleMaps;
struct BubbleSet;
enum class CanvasCursor : std::uint8_t;
struct Clip;
struct KeyInput;
struct ManualEntry;
struct MeasureState;
struct PointerInput;
namespace align {
struct AlignState;
struct Similarity;
}  // namespace align
namespace analysis {
struct Analysis;
}  // namespace analysis
namespace heatmap {
struct Source;
struct PathModel;
}  // namespace heatmap
namespace import {
struct FloorChoice;
struct ImportPage;
}  // namespace import
namespace live {
struct LiveSync;
}  // namespace live
namespace marks {
struct Choice;
}  // namespace marks
namespace pixsig {
struct PixSig;
}  // namespace pixsig
namespace proposals {
enum class Choice : std::uint8_t;
}  // namespace proposals
namespace vecwalls {
struct VecPage;
struct Candidate;
}  // namespace vecwalls
namespace versions {
struct Versions;
}  // namespace versions
namespace walldetect {
struct DetectJob;
struct GrayImage;
}  // namespace walldetect
namespace wallfind {
struct WallFind;
}  // namespace wallfind
}  // namespace razad_planer

namespace razad_planer {

namespace model = razad_shared::model;
using Instant = razad_platform::Clock::time_point;

struct EditorAction {
    // Save the open plan.
    struct Save {};
    // Fetch the plan image of a floor.
    struct RequestPlan {
        std::string floor_id;
    };
    // Render the pages of a PDF plan file.
    struct RenderPdf {
        std::string path;
    };
    // Take over replaced plan images: (floor id, encoded image bytes) each.
    struct ReplacePlan {
        std::vector<std::pair<std::string, std::string>> plans;
    };
    // List the plan versions of a floor.
    struct ListVersions {
        std::string floor_id;
    };
    // Load one plan version for the preview.
    struct LoadVersion {
        std::string floor_id;
        std::int64_t version = 0;
    };
    // Save the floor's current state as a plan version.
    struct SaveVersion {
        std::string floor_id;
    };
    struct DeleteVersion {
        std::string floor_id;
        std::int64_t version = 0;
    };
    // Restore a plan version, the plan image alone or with the elements.
    struct RestoreVersion {
        std::string floor_id;
        std::int64_t version = 0;
        bool plan_only = false;
    };
    // Read the vector drawing of a CAD PDF page (page counted from 1) for wall finding.
    struct ReadPdfVectors {
        std::string floor_id;
        std::string path;
        std::uint64_t page = 1;
    };
    // Store the company's custom wall types locally and upload them.
    struct SaveWallTypes {
        std::vector<razad_shared::walltype::WallType> types;
    };

    using Variant = std::variant<Save, RequestPlan, RenderPdf, ReplacePlan, ListVersions, LoadVersion, SaveVersion,
                                 DeleteVersion, RestoreVersion, ReadPdfVectors, SaveWallTypes>;
    Variant v;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, EditorAction>)
    EditorAction(T&& action) : v(std::forward<T>(action)) {}
};

// The editor's tools, in this order.
enum class Tool : std::uint8_t { Select, Pan, Wall, Point, Origin, Note, Crop, Ignore, DetectArea, Scale };

// What the select tool picks.
enum class PickFilter : std::uint8_t {
    All,
    Walls,
    Openings,
    PointsAndOrigins,
    Points,
    Origins,
    Notes,
    IgnoreZones,
    DetectArea
};

// The display name of a tool ("Wand (W)") and its description, as the hover texts show them.
std::string_view tool_name(Tool tool);
std::string_view tool_description(Tool tool);

// The nine re-bindable shortcuts, in the order of the key window and of the stored list.
enum class KeyAction : std::uint8_t { Select, Wall, Point, Origin, Note, Pan, Crop, Fit, Zoom100 };
inline constexpr std::size_t kKeyActions = 9;
using KeyBindings = std::array<ImGuiKey, kKeyActions>;

// The settings name ("select"), the label of the key window ("Auswahl") and the default key.
std::string_view key_action_name(KeyAction action);
std::string_view key_action_label(KeyAction action);
ImGuiKey default_key(KeyAction action);
KeyBindings default_keys();
// The stored name of a key ("W", "1", "F5", "PageUp"), empty for a key that cannot be bound.
std::string_view key_name(ImGuiKey key);
// The key of a stored name; none for a name that is not among the bindable keys.
std::optional<ImGuiKey> key_from_name(std::string_view name);
// The bindings stored in the settings: per action the first pair naming it, when its key is known.
KeyBindings load_keys(const razad_basis::settings::Settings& settings);
// Stores the bindings as nine (action, key) pairs into the settings file; a failed save is ignored.
void save_keys(const KeyBindings& keys);

// One selected element: a point (measurement point, origin or note) or a wall, by its index into
// the editor's list of all floors.
struct Selection {
    enum class Kind : std::uint8_t { Point, Wall };
    Kind kind = Kind::Point;
    std::size_t index = 0;
    bool operator==(const Selection&) const = default;
};

// A pointer drag in progress: its kind, the handle bits of a rectangle and an element index.
struct Drag {
    enum class Kind : std::uint8_t {
        Point,
        WallStart,
        WallEnd,
        WallMove,
        DrawWall,
        Pan,
        SelectRect,
        CropRect,
        ZoneRect,
        ScaleLine,
        CropHandle,
        ZoneHandle,
        DetectRect,
        None = 255
    };
    Kind kind = Kind::None;
    std::uint8_t handle = 0;
    std::size_t index = 0;
    bool operator==(const Drag&) const = default;
};

// The state of the shown floor's plan image.
struct PlanState {
    enum class Kind : std::uint8_t { Empty, Loading, Ready, Failed };
    Kind kind = Kind::Empty;
    std::string error;  // the failure text of `Failed`
    static PlanState failed(std::string text) { return {Kind::Failed, std::move(text)}; }
    bool operator==(const PlanState&) const = default;
};

// A reduced copy of a plan image: width × height values of `channels` bytes, rows from the top.
struct PixelCopy {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> pixels;
    bool operator==(const PixelCopy&) const = default;
};

// The small colour copy of a plan (longer side at most 256 blocks, opaque RGBA block means).
PixelCopy colour_copy(const razad_basis::image::RgbaImage& image);
// The grey copy of a plan (longer side at most 1400 blocks, the darkest grey of each block).
PixelCopy grey_copy(const razad_basis::image::RgbaImage& image);
// The plan without colours: clearly coloured pixels fade to nearly white, grey drawing stays.
razad_basis::image::RgbaImage mono_image(const razad_basis::image::RgbaImage& image);

// A plan image delivered by the application: the picture, the answer that the floor has none, or
// the error text of the failed delivery.
struct PlanDelivery {
    struct NoPlan {};
    std::variant<razad_basis::image::RgbaImage, NoPlan, std::string> outcome;
};

// The ignore zones of one id as a step found and left them: where each stood before, and what
// the step made of them (empty: they were added, or removed).
struct ZoneChange {
    std::string id;
    std::vector<std::pair<std::size_t, model::IgnoreZone>> before;
    std::vector<model::IgnoreZone> after;
    bool operator==(const ZoneChange&) const = default;
};

// A floor's width in metres as a step found and left it.
struct WidthChange {
    std::string floor_id;
    std::optional<double> before, after;
    bool operator==(const WidthChange&) const = default;
};

// One state of the walls and points, held by the undo and redo stacks, and what the step changed
// besides them where it counts as one step with them (an alignment, a zone taken from a merge).
// Points and walls share what did not change with the live lists and the other steps. The zones
// and widths are put back only where they still are as the step left them: an undo never takes
// back what the user did after the step, nor ever a device list or a floor list.
struct Snapshot {
    CowList<model::Wall> walls;
    CowList<model::MeasurementPoint> points;
    std::vector<ZoneChange> zones;
    std::vector<WidthChange> widths;
    // The step's number, the same on both stacks: what is said of the step goes when it is undone.
    std::uint64_t step = 0;
};

// The fingerprint of a floor's content: six lower-case hex digits of the FNV-1a hash over the
// floor's compact JSON (without its plan flag) and the walls, points and zones on it
// (`first_floor`: the floor of elements without a floor id).
std::string floor_fingerprint(const model::Floor& floor, std::string_view first_floor,
                              const CowList<model::Wall>& walls, const CowList<model::MeasurementPoint>& points,
                              const std::vector<model::IgnoreZone>& zones);

// The fingerprints being computed on a thread (versions.cpp).
struct FloorPrintJob;
// A bubble layout being worked out on a thread (bubbles.cpp).
struct BubbleJob;
namespace painting {
struct FrameCache;
}  // namespace painting

// A floor with content, waiting for the user's confirmation before it is deleted.
struct FloorDeletion {
    std::string floor_id;
    std::string name;
    std::size_t points = 0;
    std::size_t walls = 0;
    std::size_t zones = 0;
    bool has_plan = false;
};

// What a status message about one floor tells of, and so what ends it besides another floor being
// shown: the floor as it is (nothing else), the wall proposals shown, a wall recognition under way,
// a PDF page being read, the scale that a recognition waits for, a plan version being saved, deleted
// or restored (until the server's answer for the floor), the edit made as the undo step pushed last
// (until that step is undone).
enum class About : std::uint8_t { Floor, Proposals, Running, Reading, Scale, Versions, Step };

// The status message about one floor: its text, what it tells of, the floor it speaks of, for a
// message that states that floor's plan width the width, and for one about an edit that edit's
// undo step.
struct FloorMessage {
    std::string text;
    About about = About::Floor;
    std::string floor;
    std::optional<double> width_m;
    std::optional<std::uint64_t> step;
};

// A short notice over the canvas: its text and the GUI time at which it was first shown.
struct Toast {
    std::string text;
    std::optional<double> since;
};

// The points by id, rebuilt when the point list changes: the first point with each id and the
// palette index of each origin.
struct PointIndex {
    std::unordered_map<std::string, std::size_t> by_id;
    std::unordered_map<std::string, std::size_t> origin_number;
    std::uint64_t revision = ~std::uint64_t{0};
    std::size_t size = 0;
};

inline constexpr std::size_t kFloorLimit = 40;
// Paste adds no wall beyond this many walls.
inline constexpr std::size_t kWallLimit = 5000;
inline constexpr std::size_t kZoneLimit = 500;
inline constexpr std::size_t kUndoLimit = 100;
// Plan image files larger than this are refused.
inline constexpr std::uintmax_t kPlanFileLimit = 16'777'216;

class FloorPlanEditor {
public:
    // A fresh editor: one empty floor "Grundriss", the view options read from the settings.
    FloorPlanEditor();
    FloorPlanEditor(const FloorPlanEditor&) = delete;
    FloorPlanEditor& operator=(const FloorPlanEditor&) = delete;
    FloorPlanEditor(FloorPlanEditor&&);
    FloorPlanEditor& operator=(FloorPlanEditor&&);
    ~FloorPlanEditor();

    // --- Lifecycle ---
    // Opens a project in place of everything (tool and view options stay); true when the shown
    // floor's plan image must be fetched.
    bool load_project(const model::Project& project);
    // Takes a newer copy of the open project, keeping floor, view and selection; the floor whose
    // plan image must be fetched, if any.
    std::optional<std::string> reload(const model::Project& project);
    void update_floors(const model::Project& project);
    std::optional<std::vector<model::Floor>> changed_floors() const;
    void set_server_stamp(const model::Project& project);
    std::int32_t set_threshold(std::int32_t threshold);
    // A status message that holds on any floor.
    void set_message(std::string text);
    // A status message about one floor's walls, points, plan or scale (`floor`, else the shown
    // one): it goes for good once a floor other than that one is shown, and `unsay` takes it back
    // earlier once what it tells of is over (on `floor` when given); one about an edit
    // (`About::Step`) goes when the edit's undo step is undone.
    void say(std::string text, About about = About::Floor, const std::optional<std::string>& floor = std::nullopt);
    void unsay(About about, const std::optional<std::string>& floor = std::nullopt);
    // A message that states the plan width of a floor: it also goes once that floor has another
    // width or none.
    void say_scale(std::string text, std::string floor_id, double width_m);
    // Takes back the message about a floor once it no longer holds; run at the start of every frame.
    void drop_stale_floor_message();
    // Whether an element with this floor id lies on the shown floor.
    bool on_current(const std::optional<std::string>& floor_id) const;
    std::optional<std::string> plan_name(const std::string& floor_id) const;
    // The id of the first floor, "main" without floors: the floor of elements without a floor id.
    std::string default_floor_id() const;
    // Whether an element with this floor id belongs to the floor `id`.
    bool belongs_to(const std::optional<std::string>& floor_id, std::string_view id) const;
    const model::Floor* floor(std::string_view id) const;
    model::Floor* floor(std::string_view id);
    // The time the editor reads; tests set a manual clock.
    void set_clock(const razad_platform::Clock& clock) { clock_ = &clock; }
    Instant now() const { return clock_->now(); }

    // --- Undo, redo and the change mark ---
    void push_undo();
    // After a step that changed ignore zones or a floor's width along with its walls and points:
    // records those changes (against the state before the step) in the step pushed last.
    void step_changed_zones(const std::vector<model::IgnoreZone>& before);
    void step_changed_width(const std::string& floor_id, std::optional<double> before);
    void undo();
    void redo();
    // Marks the project changed: dirty, the revision counted up, the time of the change.
    void mark_changed();
    // The same for a change of the floor list.
    void mark_floors_changed();
    bool autosave_due() const;

    // --- Floors ---
    std::optional<std::string> add_floor(std::string name);
    void switch_floor(std::string id);
    void remove_floor(const std::string& id);
    // "Etage löschen": removes a floor at once when it holds nothing, otherwise asks first.
    void ask_remove_floor(const std::string& id);

    // --- Plan images ---
    void set_plan(const std::string& floor_id, PlanDelivery delivery);
    void plan_replaced(const std::string& floor_id);
    std::optional<EditorAction> open_plan_path(const std::string& path);
    // Uses the sample plan "Musterplan" for the shown floor.
    void use_sample_plan();

    // --- Requests to the application ---
    // Queues a request; nothing queued is ever dropped or replaced.
    void request(EditorAction action);
    // The oldest queued request, taken out of the queue.
    std::optional<EditorAction> take_request();
    bool has_requests() const { return !requests.empty(); }

    // --- Page import ---
    // The pages of a plan file, or why there are none; `failed` names the pages of the file that
    // could not be drawn and why: the import window shows it above the pages that were.
    void set_pdf_pages(razad_platform::Result<std::vector<razad_basis::PdfPage>> pages,
                       std::optional<std::string> failed = std::nullopt);
    // The floor list the import dialog offers: (id, name, has plan) per floor.
    std::vector<import::FloorChoice> floor_choices() const;
    // Confirms the import with the targets of the open dialog.
    void confirm_import();
    // Closes the import window without taking a page; the message that the file is being
    // prepared goes with it.
    void cancel_import();

    // --- Plan versions ---
    void set_versions(const std::string& floor_id, razad_platform::Result<std::vector<model::PlanVersion>> result);
    void set_version_preview(
        razad_platform::Result<std::tuple<model::PlanSnapshot, model::PlanVersion,
                                          std::optional<razad_basis::image::RgbaImage>>> result);
    void invalidate_versions();

    // --- Values the server sends ---
    // The learned wall values of all projects, replacing the held ones.
    void set_wall_learned_all(std::vector<razad_shared::walllearn::WallLearned> list);
    std::string floor_version(const model::Floor& floor) const;

    // --- Change marks of a merge (planer/sync/marks.cpp) ---
    // Replaces the marks; a list that is not empty names its size in the status line.
    void set_marks(std::vector<razad_shared::delta::Mark> list);
    // The bar above the plan: counts, authors and one row per conflict; carries out the click.
    void marks_bar();
    // What a click in the bar asks: keep the own value, take the other side's, hide all marks.
    void apply_mark_choice(const marks::Choice& choice);
    // Takes the other side's value of the mark at `index` as one undo step (nothing without one).
    void take_other(std::size_t index);

    // --- Re-alignment ---
    void start_align();
    // A primary click while an alignment runs: snaps the old position, collects the pairs.
    void align_click(ImVec2 canvas_min, ImVec2 screen);
    // The old position a click at `screen` takes: a point or wall end within 14 points, else the
    // clicked plan position.
    std::array<double, 2> align_snap(ImVec2 canvas_min, ImVec2 screen) const;
    // Moves the shown floor's points, walls and zones with the similarity, as one undo step.
    void apply_align(const align::Similarity& sim);
    // The similarity of the two collected pairs, when there are two and they define one.
    std::optional<align::Similarity> align_similarity() const;

    // --- Key bindings ---
    // Applies a key pressed while an action waits for its new key.
    void capture_key(ImGuiKey key);
    // "Standard wiederherstellen".
    void reset_keys();

    // --- Wall types (the parts the inspector and the tool row use) ---
    const razad_shared::walltype::WallType* wall_type_by_id(std::string_view id) const;
    void set_walls_type(const std::vector<std::size_t>& walls, const std::string& type_id);
    void set_wall_thickness(std::size_t wall, std::optional<double> thickness_m);
    // The walls of a wall's shape group, in list order, the wall itself when it has none.
    std::vector<std::size_t> group_of(std::size_t wall) const;
    // A combo box of the wall types; true when it changed the id.
    bool type_combo(const char* salt, std::string& id) const;
    // The colour of a wall's type, lifted when it is too dark to see; by material without a type.
    razad_basis::theme::Rgba wall_color(const model::Wall& wall) const;
    // The same for the wall's type as `walltype::type_of` found it.
    static razad_basis::theme::Rgba wall_color(const model::Wall& wall, const razad_shared::walltype::WallType* type);
    // The same for the wall tool's current wall type and material.
    razad_basis::theme::Rgba tool_color() const;

    // --- Plan scale ---
    std::optional<double> width_m() const;
    // Sets the shown floor's plan width (metres); no undo step.
    void set_width_m(std::optional<double> width);
    // The length of `scale_line` in plan widths.
    double scale_distance() const;
    // Sets the plan width from the real length of `scale_line` and closes the scale window.
    void apply_scale(double length_m);
    // The window "Massstab" while a scale measurement waits for its length.
    void scale_window();

    // --- Walls from CAD PDF pages (planer/walls/pdfwalls.cpp; windows in scale.cpp) ---
    // The worker's answer for a floor: the page, its candidates and the recognised walls, or the
    // reading's error. Keeps them, offers the page's drawing scale, and enters, proposes or
    // reports the walls.
    void set_pdf_vectors(const std::string& floor_id, razad_platform::Result<std::tuple<vecwalls::VecPage, std::vector<vecwalls::Candidate>,
                                                           std::vector<vecwalls::Candidate>>>
                             result);
    // Proposes the shown floor's recognised walls in place of the proposals; their number.
    std::uint32_t show_pdf_auto();
    // Candidates of a floor's read page as walls in plan fractions; thickness in metres with the
    // floor's plan width, else with `width_m`.
    std::vector<model::Wall> vec_walls_with(const std::string& floor_id, const std::vector<vecwalls::Candidate>& list,
                                            std::optional<double> width_m) const;
    std::vector<model::Wall> vec_walls(const std::string& floor_id, const std::vector<vecwalls::Candidate>& list) const;
    // The oldest queued page read, taken out of the queue.
    std::optional<EditorAction> take_pdf_read();
    // The page number of the PDF page the shown floor's plan came from (1 when unknown).
    std::uint64_t plan_page() const;
    // Enters a floor's recognised walls into the project as one undo step; the number entered.
    std::size_t enter_pdf_walls(const std::string& floor_id, std::optional<double> suggested_width);
    // The plan import's reads of (floor id, page number) from the imported PDF.
    void queue_pdf_reads(const std::vector<std::pair<std::string, std::size_t>>& pages);
    // Rendered pages that the wall finding asked for: one is read at once, several are offered.
    void pdf_pages_for_find(razad_platform::Result<std::vector<razad_basis::PdfPage>> pages,
                            std::optional<std::string> failed = std::nullopt);
    // The windows "Massstab erkannt" and "Seite für die Wanderkennung".
    void scale_offer_window();
    void page_pick_window();
    // "Übernehmen" of the scale offer: the offered plan width for its floor.
    void accept_scale_offer();
    // Takes the page choice's selected page: the read of that page becomes the next request.
    void confirm_page_pick();

    // --- Canvas view (src/planer/canvas/view.cpp) ---
    // One canvas frame in the screen rectangle [min, max].
    void canvas(ImVec2 min, ImVec2 max, bool editable);
    ImVec2 to_screen(ImVec2 canvas_min, double x, double y) const;
    PlanPos to_plan(ImVec2 canvas_min, ImVec2 screen) const;
    // The screen point, in whole points, from which the plan's walls, lines and points are drawn
    // and tested: positions relative to it (`to_screen(canvas_min − it, …)`) stay bit for bit the
    // same while the plan is panned by whole points. It lies a margin up and left of the plan's
    // corner.
    ImVec2 layer_origin(ImVec2 canvas_min) const;
    // The crop rectangle of the shown floor, or the whole plan.
    model::Crop visible_area() const;
    bool in_visible_area(double x, double y) const;
    PlanPos clamp_to_visible(PlanPos p) const;
    // Fits the plan (or the crop rectangle) into a canvas of this size.
    void fit_view(ImVec2 size);
    // Keeps the picture steady when the canvas changes its size; remembers the size.
    void rescale_view(ImVec2 size);
    // Asks for the fit again while the bars over the canvas are still finding their heights and the
    // fitted view is untouched (see `FitFollow`).
    void follow_insets();
    // Scales the view by `factor` about `q` (relative to the canvas corner), zoom within 0.02 … 40.
    void zoom_about(float factor, ImVec2 q);
    // The marker scale: the size factor of every symbol on the canvas.
    float point_scale() const;
    // The plan's colour under a screen position, from the small colour copy of the plan.
    std::optional<std::array<std::uint8_t, 4>> bg_at(ImVec2 canvas_min, ImVec2 screen) const;
    const PointIndex& point_index() const;
    // The index of the first point with this id.
    std::optional<std::size_t> point_by_id(std::string_view id) const;
    // The palette colour of an origin id (the first one when no origin has it).
    razad_shared::rssi::Rgb origin_colour(std::string_view origin_id) const;

    // --- Keyboard (keyboard.cpp) ---
    void handle_keys(KeyInput& keys, ImRect canvas, bool editable);

    // --- Hit testing and selection (pick.cpp) ---
    std::optional<Hit> hit_test(ImVec2 canvas_min, ImVec2 q) const;
    std::optional<Hit> hit_test_all(ImVec2 canvas_min, ImVec2 q) const;
    // False only while the select tool's pick filter leaves the wall out.
    bool wall_pickable(const model::Wall& wall) const;
    // Whether a wall's type is a door or a window.
    bool is_opening(const model::Wall& wall) const;
    // Whether the select tool picks points of this kind with the current pick filter.
    bool pick_admits(model::PointKind kind) const;
    // Whether a point of this kind is drawn with the current tool and pick filter.
    bool point_visible(model::PointKind kind) const;
    std::optional<SelKey> sel_key(const Selection& s) const;
    SelectionKeys selection_keys() const;
    void restore_selection(const SelectionKeys& keys);

    // --- Copy, paste and delete (clip.cpp) ---
    void copy_selection();
    void paste();
    // Removes the selected elements (the several selected, else the single one) as one undo step.
    void delete_selection();

    // --- Secondary click and context menu (menu.cpp) ---
    void secondary_click(const PointerInput& in, ImRect canvas, bool editable);
    // The point's measurement split off into a new measurement point beside it.
    void split_measurement(std::size_t point, std::size_t measurement);

    // --- Pointer (pointer.cpp) ---
    void handle_pointer(const PointerInput& in, ImRect canvas, bool editable);
    void merge_points(std::size_t from, std::size_t into);
    // The release of a rubber band: selects what lies inside the rectangle (screen points).
    void rubber_band(ImRect rect, ImVec2 canvas_min, bool ctrl);
    // A primary click without a drag.
    void pointer_click(ImVec2 at, ImVec2 canvas_min, bool ctrl, bool editable);
    // The wall end nearest to the pointer within 10 points, leaving out one wall.
    std::optional<PlanPos> snap_endpoint(ImVec2 canvas_min, ImVec2 pointer, std::optional<std::size_t> skip) const;
    // The plan position for a wall end at the pointer: snapped, else axis-locked, in the visible area.
    PlanPos snapped(ImVec2 canvas_min, ImVec2 pointer, std::optional<std::size_t> skip, std::optional<PlanPos> anchor,
                    bool axis_lock) const;
    // Walls shorter than this on screen (points) are not made: a wall tool edit that would leave
    // one is dropped or refused.
    static constexpr float kMinWallLength = 6;
    // Whether a wall between these plan positions would be shorter than `kMinWallLength` on screen.
    bool too_short(PlanPos a, PlanPos b) const;

    // --- Crop rectangle (crop.cpp) ---
    std::optional<std::uint8_t> crop_handle_at(ImVec2 canvas_min, ImVec2 pos) const;
    void confirm_crop(ImRect canvas);
    void set_crop(std::optional<model::Crop> crop);

    // --- Shapes made of walls (shapes.cpp) ---
    void add_shape(std::vector<PlanPos> corners);
    // A new wall of the wall tool's type and material on the shown floor, with a fresh id.
    model::Wall new_wall(PlanPos a, PlanPos b) const;
    // 24 corners of a circle (centre and radius in screen points) as plan positions.
    std::vector<PlanPos> circle_corners(ImVec2 canvas_min, ImVec2 centre, float radius) const;
    void polygon_click(ImVec2 canvas_min, ImVec2 click);
    void close_polygon();
    void shape_row();
    void paint_shape_preview(ImDrawList* painter, ImVec2 canvas_min, std::optional<ImVec2> hover) const;
    void paint_shape_fills(ImDrawList* painter, ImVec2 canvas_min) const;

    // --- Value bubbles (bubbles.cpp) ---
    BubbleSet bubble_base(ImVec2 canvas_min, const model::MeasurementPoint& point) const;
    BubbleSet bubble_layout(ImVec2 canvas_min, const model::MeasurementPoint& point) const;
    bool shown_measurement_point(const model::MeasurementPoint& point) const;
    // How far the bubbles of a point can lie from it (a cheap bound for culling and hit tests).
    float bubble_bound(const model::MeasurementPoint& point) const;
    // Brings the bubble layout up to date when its key changed, at once.
    void refresh_bubbles(ImVec2 canvas_min, float canvas_width);
    // Brings the bubble layout up to date as the canvas frame does: the first layout of a floor
    // and that of a plan with few bubbles at once, any other on a job thread, whose result a
    // later call stores when it was worked out for the key of that moment. Until then the stored
    // layout is shown. At most one job runs; a key that changed meanwhile gets the next one.
    void refresh_bubbles_async(ImVec2 canvas_min, float canvas_width);
    // A layout job runs, or the layout is behind the key of the last canvas frame.
    bool bubbles_pending() const;
    // Waits until the layout that the last canvas frame asked for is stored.
    void settle_bubbles();
    // What the bubble layout is worked out from, as it stands now.
    BubbleInput bubble_input() const;
    // `bubble_layout` of the point at `index`, kept from frame to frame until the points, the view
    // or the stored layout change.
    const BubbleSet& layout_of(ImVec2 canvas_min, std::size_t index) const;
    // `bubble_bound` of the point at `index`, kept until the points, the zoom, the marker size or
    // the stored layout change (a pan keeps it).
    float bound_of(std::size_t index) const;
    // Works out `layout_of` for the measurement points of the current floor that it does not keep
    // yet, on several threads when they are many (after a zoom, all of them); once all are kept,
    // nothing until the kept layouts are emptied.
    void lay_out_floor(ImVec2 canvas_min) const;

    // --- Painting (paint.cpp and its neighbours) ---
    void paint(ImDrawList* painter, ImRect canvas, std::optional<ImVec2> hover, double time, bool shift);
    // The pointer shape over the canvas (none: leave it as it is).
    std::optional<CanvasCursor> canvas_cursor(const PointerInput& in, ImVec2 canvas_min) const;
    // The hints over the painted plan: tool hint, analysis chip, scale hint, toast, placement preview.
    void paint_overlays(ImDrawList* painter, ImRect canvas, const PointerInput& in, double time, bool escape);

    // --- Services of other parts the canvas calls ---
    // Coverage analysis: its result as the canvas shows it (none while there is no picture).
    const CoverageView* coverage() const;
    // Project sync: the change marks as the canvas paints them.
    std::vector<MarkView> mark_views() const;

    // --- Live editing with others (planer/sync/live.cpp) ---
    // Starts or restarts a session with the server's full state.
    void live_welcome(std::string you, bool can_edit, razad_shared::live::LiveState state,
                      std::vector<razad_shared::live::LiveMember> members);
    // Applies other members' operations without sending them back; held back during a drag or
    // while a wall is being drawn.
    void live_apply(std::vector<razad_shared::live::LiveOp> ops);
    // Takes over the server's state when nothing changed here since the last state check.
    void live_resync(razad_shared::live::LiveState state);
    void live_members(std::vector<razad_shared::live::LiveMember> members);
    void live_cursor(const std::string& from, std::string floor, double x, double y);
    void live_cursor_gone(const std::string& from);
    // The own changes to send now (`force`: without waiting for the 500 ms since the last time).
    std::vector<razad_shared::live::LiveOp> live_take_ops(bool force);
    // The own pointer to report now, or its removal.
    std::optional<razad_shared::live::LiveClientMsg> live_take_cursor();
    // The hash of the plan for the server to compare, in a quiet moment.
    std::optional<razad_shared::live::LiveClientMsg> live_take_check();
    // When the session next has something to do that no input brings: own changes to compare, the
    // pointer to report, the state check or its hash to take; none while nothing waits.
    std::optional<Instant> live_due() const;
    void live_lost(std::string reason);
    void live_off();
    // The status row of the session: its state and the members (`width`: where the row wraps).
    void live_bar(float width);
    // Whether a session is open, whether others' operations wait, applying them (the canvas, when
    // no drag runs), the own pointer, and the others' pointers as the canvas draws them.
    bool live_active() const;
    bool live_waiting() const;
    void live_flush();
    void set_own_cursor(std::optional<std::tuple<std::string, double, double>> cursor);
    std::vector<RemoteCursor> remote_cursors() const;
    // A drag of elements runs or a wall waits for its second end.
    bool interacting() const;
    // --- Measurement workflow (planer/measure) ---
    // Placing points, origins and notes; measurements of a point.
    void place_measurement_point(double x, double y);
    void place_origin(double x, double y);
    void place_note(double x, double y);
    void measure_existing_point(std::size_t index);
    void remove_measurement(std::size_t point, std::size_t measurement);
    // The sender and origin proposed for the next measurement.
    std::pair<std::optional<std::string>, std::optional<std::string>> next_sender_and_origin() const;
    void take_sender_category(std::size_t point, std::size_t measurement);
    // Whether a point of kind origin has this id.
    bool origin_exists(std::string_view id) const;
    // One received telegram: the sender list, the found devices and the running capture.
    void feed(const razad_shared::esp3::Erp1Telegram& telegram);
    void update_sender(const razad_shared::esp3::Erp1Telegram& telegram, Instant at);
    void start_capture(const std::string& point_id, std::size_t measurement);
    // Look-ups in the sender list, ids compared without ASCII case; none when not listed.
    std::optional<std::string> sender_eep(std::string_view id) const;
    std::optional<std::uint8_t> sender_energy(std::string_view id) const;
    std::optional<model::DeviceCategory> sender_category(std::string_view id) const;
    bool is_favorite(std::string_view id) const;
    // Adds or removes a favourite and stores all of them in the settings.
    void toggle_favorite(const std::string& id);
    // A device reported by a paired phone; true when the devices changed.
    bool add_scanned(const model::ScannedDevice& device);
    // Brings the found devices into the sender list.
    void merge_devices();
    // The measuring section of the side panel, the sender list inside it, and the whole body.
    void measure_panel();
    void sender_list();
    void side_body(bool editable);
    // The measurement part of the inspector of a measurement point; true when it changed the plan.
    bool point_measurement_ui(std::size_t point, bool editable);
    void capture_box(ImRect canvas);
    void readings_window();
    void manual_entry_window();
    // Applies a manual entry: the path (0..2) and the typed value 40..95.
    void apply_manual_entry(const ManualEntry& entry, std::uint8_t path, std::int32_t value);
    // A value was entered by hand: the hint to enter values by hand no longer holds.
    void manual_value_entered();

    // --- Screen (drawn with ImGui; screen.cpp and its neighbours) ---
    std::optional<EditorAction> ui(bool can_edit);
    void keys_window();
    void floor_tabs(bool editable);
    void plan_buttons(bool editable);
    // Draws the tool row wrapped into `width`; its width on one line.
    float tool_icons(bool editable, float width);
    // Draws the option row of the tool wrapped into `width`; its width on one line.
    float tool_sub_row(bool editable, ImRect canvas, float width);
    void selection_panel(bool editable);
    void overlays(ImRect canvas);
    void versions_bar(bool editable);
    void version_window(bool editable);
    void align_window();
    void replaced_window();
    void pdf_dialog();
    void delete_floor_window();
    void central_panel(ImRect panel, bool editable, bool versions_flag);
    // --- Coverage analysis (planer/analysis) ---
    // Keeps the analysis of the shown floor up to date; the canvas calls it once per frame.
    void update_analysis();
    // The measured slope of the shown floor for the server, once per change.
    std::optional<model::SlopeReport> take_slope_report();
    // The learned wall attenuations of the shown floor for the server, once per change at the shown
    // precision (0.1 dB, sample counts, the set of types, the floor).
    std::optional<razad_shared::walllearn::WallReport> take_wall_report();
    // The learned values of one wall type: of the shown floor's analysis (while there is one) and
    // over all projects.
    std::pair<std::optional<razad_shared::walllearn::WallLearned>, std::optional<razad_shared::walllearn::WallLearned>>
    learned_of(std::string_view type_id) const;
    // Origins of the floors one and two places away, 15 dB weaker per ceiling.
    std::vector<std::pair<heatmap::Source, heatmap::PathModel>> other_floor_sources(std::size_t current, double mean_l0, double mean_slope) const;
    // The "Experimentell" section of the view options.
    void experimental_section(ImU32 heading);
    // The legend box over the canvas.
    void scale_box(ImRect canvas);
    // Ignore zones and detection areas on the canvas.
    std::vector<std::size_t> zone_order() const;
    std::optional<std::pair<std::size_t, std::uint8_t>> zone_handle_at(ImVec2 canvas_min, ImVec2 pos) const;
    void remove_zone_at(ImVec2 canvas_min, ImVec2 pos);
    std::optional<ImRect> detect_rect(ImVec2 canvas_min) const;
    void remove_detect_at(ImVec2 canvas_min, ImVec2 pos);

    // A box of the view options in a corner of the canvas (number 0, 2 or 3).
    void corner_box(int number, const char* title, ImRect canvas, const std::function<void()>& content);
    // The toolkit's name of the area of corner box `number`.
    static std::string corner_box_name(int number);

    // --- Project content ---
    std::optional<std::string> project_id;
    std::string server_stamp;
    std::vector<model::Floor> floors;
    std::string current_floor = "main";
    CowList<model::Wall> walls;
    CowList<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
    std::vector<model::FoundDevice> devices;
    std::int32_t threshold_dbm = -85;
    // The learned wall values of all projects, as the server last sent them.
    std::vector<razad_shared::walllearn::WallLearned> wall_learned_all;
    // The change marks of the last merge of others' changes, shown until dismissed.
    std::vector<razad_shared::delta::Mark> marks;
    // The live session, while the plan is edited together with others.
    MaybePart<::razad_planer::live::LiveSync> live;

    // --- Change tracking and history ---
    bool dirty = false;
    bool floors_dirty = false;
    std::uint64_t revision = 0;
    std::optional<Instant> changed_at;
    std::deque<Snapshot> undo_stack;
    std::vector<Snapshot> redo_stack;

    // --- Plan image of the shown floor and the per-floor caches ---
    razad_basis::texture::Texture plan_texture;
    ImVec2 plan_size{1600, 1000};
    PlanState plan_state;
    std::map<std::string, std::pair<razad_basis::texture::Texture, ImVec2>> plan_textures;
    std::map<std::string, razad_basis::texture::Texture> mono_textures;
    std::map<std::string, PixelCopy> plan_pixels;
    std::map<std::string, PixelCopy> gray_pixels;
    bool pdf_pending = false;
    std::optional<std::string> pending_image;
    std::optional<std::string> plan_file;
    MaybePart<std::vector<import::ImportPage>> import_pages;
    // What the import window says of the pages of the file that could not be drawn.
    std::optional<std::string> import_failed;
    float import_card_width = 240;
    // The last time the editor asked again for a plan that stayed "loading": (floor id, time).
    std::optional<std::pair<std::string, Instant>> plan_asked;

    // --- View ---
    float zoom = 1.0f;
    ImVec2 pan{0, 0};
    bool fit_pending = true;
    // The last fit, while its view still shows: the bars' heights it fitted into, the view it gave
    // (kept up to date by a resize) and how many more frames it follows the bars. The first frames
    // of a run measure the bars, so a fit made before that is made again once they have their
    // heights; moving or zooming the plan ends it.
    struct FitFollow {
        float top = 0, bottom = 0;
        float zoom = 0;
        ImVec2 pan{};
        int frames = 0;
    };
    std::optional<FitFollow> fit_follow;
    std::optional<ImVec2> last_canvas_size;
    float top_inset = 30;
    float bottom_inset = 0;
    float side_width = 340;
    float marker_scale = 1.0f;
    float line_width = 3.0f;
    std::uint8_t line_mode = 3;
    std::optional<model::RepeaterLevel> shown_level;
    std::array<std::optional<Instant>, 4> corner_seen;
    bool show_walls = true;
    bool show_points = true;
    bool show_labels = true;
    bool mono_plan = false;
    bool unmeasured_only = false;
    std::map<std::string, std::string> floor_prints;
    std::uint64_t floor_prints_rev = ~std::uint64_t{0};
    // Brings `floor_prints` up to date with `revision`: takes a finished computation, starts one
    // on a thread when the prints are behind and none runs.
    void refresh_floor_prints();

    MaybePart<BubbleKey> bubble_key;
    // Layouts with fewer bubbles than this are worked out inside the frame (200 spread over a
    // plan take about 2 ms, half of a frame's time).
    static constexpr std::size_t kQuickBubbles = 200;
    std::unordered_map<std::string, std::vector<ImVec2>> bubble_shifts;
    std::unordered_map<std::string, std::vector<std::size_t>> bubble_slots;
    std::unordered_map<std::string, float> bubble_turns;
    // The boxes of the notes drawn in the last frame, for hit testing.
    mutable std::vector<std::pair<std::string, ImRect>> note_boxes;

    // --- Tools and interaction in progress ---
    Tool tool = Tool::Select;
    Tool last_tool = Tool::Select;
    PickFilter pick_filter = PickFilter::PointsAndOrigins;
    std::string wall_tool_type = "sia-mauerwerk";
    model::WallMaterial wall_tool_material = model::WallMaterial::Brick;
    // What the wall tool draws: 0 straight wall, 1 circle, 2 rectangle, 3 polygon.
    std::uint8_t shape_kind = 0;
    bool fill_shapes = true;
    Drag drag;
    bool drag_moved = false;
    std::optional<std::array<double, 2>> wall_start;
    // A rectangle being dragged: (start, current) in screen points.
    std::optional<std::pair<ImVec2, ImVec2>> rect_drag;
    std::vector<std::array<double, 2>> polygon;
    std::optional<model::Crop> crop_edit;
    std::optional<std::size_t> zone_sel;
    // The known distance drawn with the scale tool and the length typed for it (the scale window
    // is open while the text is present).
    std::array<PlanPos, 2> scale_line{};
    std::optional<std::string> scale_text;
    bool scale_hint = false;
    std::map<std::string, model::Crop> detect_areas;
    // The selected repeater proposal of the coverage analysis.
    std::optional<std::size_t> selected_hint;
    // Shift tap: 2 idle, 1 armed, 0 spoiled.
    std::uint8_t shift_state = 2;
    // Escape was pressed in this canvas frame.
    bool escape_pressed = false;

    // --- Selection, messages and requests ---
    std::optional<Selection> selection;
    std::vector<Selection> selected;
    std::optional<std::string> message;
    // What `message` says of one floor, while it says it (see `say`).
    std::optional<FloorMessage> floor_message;
    std::optional<Toast> toast;
    Part<Clip> clip;
    std::deque<EditorAction> requests;
    bool save_requested = false;
    // Files dropped on the window in this frame (set by the application).
    std::vector<std::string> dropped_files;
    std::optional<std::pair<std::string, std::string>> rename;
    bool rename_focus = false;
    // A new floor's name field until it has the keyboard: the characters typed for it meanwhile.
    std::optional<std::vector<ImWchar>> rename_typed;
    std::optional<std::string> tab_pending;
    std::optional<FloorDeletion> delete_prompt;
    KeyBindings keys = default_keys();
    std::optional<KeyAction> rebinding;
    bool keys_open = false;

    // --- Flags the application sets before each frame ---
    bool receiver_connected = false;
    // The application has requests in flight: a plan that stays "loading" meanwhile is on its way.
    bool app_busy = false;
    bool server_backed = false;
    std::optional<std::string> receiver_name;
    std::optional<std::string> user_name;

    // --- Coverage analysis ---
    Part<razad_basis::settings::Experimental> experimental;
    // Set when the section changed `experimental`; the application saves it and clears the flag.
    bool experimental_changed = false;
    // The heat-map choice (heatmap, simulation, floors3d) kept while the heat map is off; 2 first: none.
    std::array<std::uint8_t, 3> heat_choice{2, 0, 0};
    // The server's default slope in dB per metre, once it has answered.
    std::optional<double> slope_default;
    // The last slope report: floor, 100 × dB per metre rounded, sample count.
    std::optional<std::tuple<std::string, std::int64_t, std::uint32_t>> slope_reported;
    // The key of the last wall report handed out: floor and each learned value at the shown precision.
    std::optional<std::string> wall_report_key;
    MaybePart<::razad_planer::analysis::Analysis> analysis;
    // The analysis as the canvas reads it, rebuilt when the analysis or its picture changes.
    CoverageView coverage_view_;
    void refresh_coverage();
    // Wakes the frame loop from another thread (set by the application); empty: nothing is woken.
    std::function<void()> wake;

    // --- Wall types (planer/walls/walltypes.cpp) ---
    // The library in use: the built-in types (with the company's attenuations) and the company's own.
    std::vector<razad_shared::walltype::WallType> wall_types = razad_shared::walltype::builtin_wall_types();
    // The company's own types as last given to `set_custom_wall_types`, in their order.
    std::vector<razad_shared::walltype::WallType> custom_wall_types;
    // The window "Wandtypen" is shown; its working copy of the own types while it is open; whether
    // its editing controls are enabled (set by the application every frame).
    bool wall_types_open = false;
    std::optional<std::vector<razad_shared::walltype::WallType>> wall_types_edit;
    bool can_edit_wall_types = false;
    // Takes the company's own types: rebuilds the library, keeps the wall tool on a known type and
    // drops the coverage analysis.
    void set_custom_wall_types(std::vector<razad_shared::walltype::WallType> list);
    // The application's list of every frame: taken over only when it differs.
    void sync_custom_wall_types(const std::vector<razad_shared::walltype::WallType>& list);
    // The window while `wall_types_open` is set; true when "Speichern" was pressed.
    bool wall_types_window();
    // "Speichern": when every type of the working copy is valid, uses it and asks the application
    // to store it; else the first failure in the status line.
    void save_wall_types();

    // --- Measurement workflow ---
    Part<MeasureState> measure;
    // The text of the sender list's search field.
    std::string sender_search;
    // The manual entry window, open while present.
    MaybePart<ManualEntry> manual_entry;
    // The path chosen in the manual entry window: 0..2, 255 none.
    std::uint8_t manual_path = 255;

    // --- Wall proposals (planer/walls/proposals.cpp): found walls, shown dashed until taken or dropped ---
    std::vector<model::Wall> proposals;
    // Admits found walls of the shown floor (inside its crop and detection area, doubling none of
    // its walls) to the proposals, appended (none doubling a proposal) or in their place; the
    // number of proposals afterwards. Sets no message.
    std::uint64_t set_found(std::vector<model::Wall> found, bool append);
    // The window "Erkannte Wände (experimentell)" while there are proposals, at the top right of
    // the canvas rectangle (below the top bar); what the user asked.
    proposals::Choice wall_proposal_window(ImRect canvas);
    // "Alle übernehmen": every proposal into the walls as one undo step; "Verwerfen": none.
    void apply_proposal_choice(proposals::Choice choice);

    // --- Walls from the plan bitmap (planer/walls/detect_run.cpp) ---
    // Per floor, the fine gray image of its plan, shared read-only with a running recognition.
    std::map<std::string, std::shared_ptr<const walldetect::GrayImage>> fine_pixels;
    // The recognition waiting for its result.
    MaybePart<walldetect::DetectJob> detect_job;
    // Starts the recognition of the shown floor on a thread of its own.
    void detect_now();
    // Takes a finished recognition's walls as proposals; run first in every frame.
    void poll_detect();
    // The click on "Wände erkennen": the recognition, or the scale tool first when the shown
    // floor has no width in metres.
    void detect_clicked();
    // The recognition waiting for a scale is given up: its hint and its message go.
    void end_scale_wait();
    // The coverage analysis is switched on (its first switch, which also shows the recognition).
    bool analysis_on() const;
    // Finding walls by example (planer/walls/find_run.cpp).
    Part<wallfind::WallFind> wall_find;
    // The finder's row in the wall tool's options.
    void wall_find_row();
    // An example click at plan fractions (fx, fy) while the example search is on.
    void example_click(double fx, double fy);
    // The look of a wall in the shown floor's gray picture; none without a picture.
    std::optional<pixsig::PixSig> pixel_sig(const model::Wall& wall) const;

    // --- Plan versions and re-alignment ---
    Part<versions::Versions> versions;
    MaybePart<align::AlignState> align;
    std::vector<std::string> align_waiting;

private:
    // Moves from one stack to the other: installs the step's walls and points, puts back its
    // zones and widths where they are still as it left them, and gives the state it replaced.
    Snapshot step_over(Snapshot step);
    void clear_selection();
    void release_floor_caches(const std::string& floor_id);
    // `switch_floor` without the early return for the shown floor.
    void show_floor(std::string id);
    // The message about a floor goes (when it is still shown) and is forgotten.
    void take_back_floor_message();
    // After the floor list was replaced: at least one floor, and the shown floor one of them.
    void keep_shown_floor();
public:
    // Asks for the shown floor's plan again when it stays "loading" while the application has
    // nothing in flight (at most every 5 s).
    void keep_plan_coming();

private:
    // A floor appended to the list, without an undo step of its own.
    std::string append_floor(std::string name);

    const razad_platform::Clock* clock_ = &razad_platform::steady_clock();
    // The number of the last undo step pushed.
    std::uint64_t steps_ = 0;
    std::shared_ptr<FloorPrintJob> print_job_;
    mutable PointIndex point_index_;
    // What `layout_of` keeps, and what it was computed for.
    struct LayoutCache {
        std::uint64_t points = 0;  // generation of the point list
        std::uint64_t maps = 0;    // `layout_generation_`
        // Where the plan's corner lies, as `to_screen` adds it up: the layouts depend on the
        // canvas corner and the pan only through it.
        ImVec2 corner{0, 0}, plan_size{0, 0};
        float zoom = 0, marker_scale = 0;
        std::optional<model::RepeaterLevel> level;
        std::vector<std::optional<BubbleSet>> sets;  // used where bubbles.h is included
        std::optional<std::string> complete;  // the floor whose measurement points all have a set
        std::vector<std::uint64_t> versions;  // of the points, as the sets saw them
        std::vector<std::string> ids;
    };
    mutable LayoutCache layout_cache_;
    // The kept bounds, and what they were worked out from.
    struct BoundCache {
        std::uint64_t points = 0, maps = 0;
        ImVec2 plan_size{0, 0};
        float zoom = 0, marker_scale = 0;
        std::vector<std::optional<float>> bounds;
        std::vector<std::uint64_t> versions;  // of the points, as the bounds saw them
    };
    // The points that changed since `versions` were taken, when they are few (and the list's
    // length is the same), with `versions` brought up to date; none when they are many.
    std::optional<std::vector<std::size_t>> few_changed(std::vector<std::uint64_t>& versions) const;
    mutable BoundCache bound_cache_;
    // The kept layouts, emptied first when what they were computed for changed.
    LayoutCache& kept_layouts(ImVec2 canvas_min) const;
    // Looks for points by id as `point_by_id`, in the index given, without changing anything
    // (safe side by side): the position of the first point with the id; `stale` is set when the
    // index did not know it.
    using FindPoint = std::function<std::optional<std::size_t>(std::string_view)>;
    std::optional<std::size_t> find_point(const PointIndex& index, std::string_view id, bool& stale) const;
    // `bubble_base`, `bubble_layout` with the points found by `find`.
    BubbleSet bubble_base(ImVec2 canvas_min, const model::MeasurementPoint& point, const FindPoint& find) const;
    BubbleSet bubble_layout(ImVec2 canvas_min, const model::MeasurementPoint& point, const FindPoint& find) const;
public:
    // What the painting of the points keeps from one frame to the next (connection-line routes,
    // label places), each checked against the frame's own inputs before it is used.
    mutable std::shared_ptr<painting::FrameCache> paint_cache_;
private:
    // Counts the refreshes that rewrote the bubble maps.
    std::uint64_t layout_generation_ = 0;
    // The bubble layout key of the moment for a canvas at `canvas_min` of that width.
    BubbleKey bubble_key_now(ImVec2 canvas_min, float canvas_width) const;
    // Puts a layout worked out for `key` in place.
    void store_bubbles(const BubbleKey& key, BubbleMaps maps);
    // Takes the result of a finished layout job (`wait`: waits for a running one to end).
    void take_bubble_job(bool wait);
    // Whether the next layout is worked out inside the frame.
    bool bubbles_at_once() const;
    std::shared_ptr<BubbleJob> bubble_job_;
    // The floor the stored bubble maps belong to.
    std::string bubble_floor_;
    // The canvas corner and width of the last frame that refreshed the layout.
    std::optional<std::pair<ImVec2, float>> bubble_canvas_;
    // The pointer drag as the canvas tracks it between frames.
    struct PointerTrack {
        int button = -1;  // 0 primary, 2 middle; -1 none
        ImVec2 origin{0, 0};
        double pressed_at = 0;
        bool dragging = false;
    } track_;
    PointerInput read_pointer(ImRect canvas, bool hovered);
};

}  // namespace razad_planer
