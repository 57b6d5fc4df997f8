#pragma once
// The upload check: before the changes of an offline copy taken by an older program version (or
// refused by the server) go up, its walls, points and zones are compared with the server's state
// element by element, checked, repaired, and the user decides per element which version goes into
// the upload. This module holds the dialog's state and rules and the dialog itself.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/sync/offline.h"
#include "platform/result.h"
#include "shared/model_project.h"

namespace veriroz_razad::integration {

namespace model = razad_shared::model;

enum class Kind : std::uint8_t { Wall = 0, Point = 1, Zone = 2 };
// "Wand", "Punkt", "Bereich".
const char* kind_name(Kind kind);

enum class Choice : std::uint8_t { Local = 0, Server = 1, Discard = 2 };

// The comparison of one element.
struct Status {
    enum Tag : std::uint8_t {
        Same,        // on both sides with the same JSON text
        New,         // only here (or no server state is known)
        Differs,     // on both sides, the texts differ
        ServerOnly,  // only on the server
        Invalid,     // the local element fails a check; not compared
    };
    Tag tag = New;
    std::vector<std::string> issues;  // Invalid: the failed checks, never empty

    bool operator==(const Status&) const = default;
};

struct Row {
    std::string id;
    std::string label;
    Status status;
    Kind kind = Kind::Wall;
    Choice choice = Choice::Local;

    bool operator==(const Row&) const = default;
};

// One correction of a measuring point, asked for by the dialog's point editor.
struct PointFix {
    struct SetLabel { std::string text; };
    // The sender id of the measurement at `index`, trimmed and upper-cased.
    struct SetSender { std::string text; std::size_t index = 0; };
    struct ClearSender { std::size_t index = 0; };
    struct SetFloor { std::string floor_id; };
    struct AutoFix { std::vector<model::Floor> floors; };
    std::variant<SetLabel, SetSender, ClearSender, SetFloor, AutoFix> v;
};

// What the user decided in the dialog.
struct IntegrationAction {
    struct Upload { model::Project project; };
    struct KeepServer {};
    struct Later {};
    std::variant<Upload, KeepServer, Later> v;
};

// What the dialog shows in a frame, taken from the state before drawing.
struct IntegrationView {
    std::array<std::size_t, 5> counts{};  // rows by status, in the order of `Status::Tag`
    std::size_t open_invalid = 0;         // invalid rows not set to "verwerfen"
    std::string main_label;               // "Übernehmen und hochladen" or "Noch {} ungültig"
    bool main_enabled = false;
    bool fix_all = false;      // "Ungültige automatisch korrigieren"
    bool keep_server = false;  // "Server-Stand behalten"
    // The rows shown, with the choices offered for each.
    struct RowView {
        std::size_t index = 0;
        bool local = false;
        bool server = false;
        bool discard = true;
    };
    std::vector<RowView> rows;
};

// The state of one open upload check.
struct Integration {
    std::string project_id;  // the local project's id, to match the server's answer
    model::Project local;    // changed in place by the repairs
    std::vector<Row> rows;
    std::string reason;      // shown at the top of the dialog
    std::optional<model::Project> server;
    std::optional<std::uint64_t> server_seq;  // the server's change number its state holds, when told
    std::optional<std::string> error;  // why the server's state could not be fetched
    bool loading = true;
    bool only_differences = true;

    // The state for a local project, compared without the server's state until it arrives.
    static Integration create(model::Project local, std::string reason);

    // The answer to the request for the server's state: a project (rows compared anew, every
    // choice back to its default) with the change number it holds, or an error text (rows and
    // server state stay).
    void set_server(razad_platform::Result<model::Project> answer, std::optional<std::uint64_t> seq = std::nullopt);
    // Compares again, keeping each row's choice by kind and id.
    void rebuild();
    // Repairs every local element (points by `auto_fix_point`, walls and zones into the plan and
    // onto an existing floor), then compares again.
    void fix_all(const std::vector<model::Floor>& floors);
    // Applies one correction to the first local point with the id, then compares again.
    void apply_fix(const std::string& point_id, const PointFix& fix);
    // The project to upload: the local one with its walls, points and zones as the choices say.
    model::Project merge_for_upload() const;

    // Carries out the user's decision on the project's offline copy in `store` (this state's
    // server project is the one kept by "Server-Stand behalten") and gives the status text.
    // Uploading puts the chosen walls, points and zones into the copy for the regular upload;
    // keeping the server's state takes its lists (devices included) and deletes the plan images
    // replaced on this device; both leave the copy at the current API level without a recorded
    // problem, and the server's state compared with becomes the copy's base when the server told
    // the change number it holds. The copy as written, when one was.
    struct Outcome {
        std::string status;
        std::optional<offline::OfflineProject> saved;
    };
    Outcome carry_out(const IntegrationAction& action, const std::optional<offline::OfflineStore>& store) const;

    // Whether the server's state holds an element of the kind and id.
    bool server_has(Kind kind, const std::string& id) const;

    // What the dialog shows now.
    IntegrationView view() const;
    // Draws the dialog for one frame in the current GUI context; the user's decision, or none.
    std::optional<IntegrationAction> ui();
};

// The rows of a local project against the server's state (none: nothing on the server): points,
// then walls, then zones; per kind each local element in order, then the server's elements that
// are not here.
std::vector<Row> build_rows(const model::Project& local, const std::optional<model::Project>& server);

// The compact JSON text of an element as the model's writer gives it.
std::string json(const model::Wall& e);
std::string json(const model::MeasurementPoint& e);
std::string json(const model::IgnoreZone& e);

// The failed checks of an element (empty: valid), with the floors it may lie on.
std::vector<std::string> wall_issues(const model::Wall& w, const std::vector<model::Floor>& floors);
std::vector<std::string> zone_issues(const model::IgnoreZone& z, const std::vector<model::Floor>& floors);
std::vector<std::string> point_issues(const model::MeasurementPoint& p, const std::vector<model::Floor>& floors);

// Whether a sender id is exactly 8 hexadecimal characters.
bool valid_sender(std::string_view id);

// Brings a point into the plan, cuts its texts and lists to their limits and moves it onto the
// first floor when its floor is gone (off every floor when there are none). Sender ids stay.
void auto_fix_point(model::MeasurementPoint& p, const std::vector<model::Floor>& floors);

// The point editor of an invalid point's row: writes at most one correction into `fix`.
void point_fix_ui(const model::MeasurementPoint& p, const std::vector<model::Floor>& floors,
                  std::optional<std::pair<std::string, PointFix>>& fix);

}  // namespace veriroz_razad::integration
