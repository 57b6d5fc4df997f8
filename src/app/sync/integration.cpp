// The upload check's rules: rows, checks, repairs and the project to upload.
#include "app/sync/integration.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "app/api/session.h"
#include "platform/clock.h"
#include "shared/json.h"
#include "shared/text.h"

namespace veriroz_razad::integration {

namespace text = razad_shared::text;

namespace {

// Limits of a measuring point: the check and the repair use the same ones.
constexpr std::size_t kLabel = 100, kNote = 4000, kMeasurements = 64, kEep = 16, kReceiver = 64, kTimeline = 1000,
                      kValues = 16, kSampleText = 300, kSampleReceiver = 64, kSampleBy = 100;

const char* const kOutside = "liegt ausserhalb des Plans";
const char* const kNoFloor = "Etage gibt es nicht mehr";
const char* const kBadSender = "Sender-ID nicht 8 Hex-Zeichen";
const char* const kLongData = "Messdaten zu lang (EEP, Empfänger oder Einzelmessungen)";

// Corners up to a tenth outside the plan still pass: 1.05 is accepted, 1.2 is not. The finiteness
// test has to be there because NaN fails both comparisons and would count as inside.
bool outside(double v) { return !std::isfinite(v) || v < -0.1 || v > 1.1; }
// Lengths are counted with `text::char_count`, not as `size()`, so the limits hold for characters
// and agree with `cut` below. A missing optional text is never too long.
bool longer(const std::string& s, std::size_t n) { return text::char_count(s) > n; }
bool longer(const std::optional<std::string>& s, std::size_t n) { return s && longer(*s, n); }

// Shortens in place: the prefix that `first_chars` returns gives the size to keep, so the cut
// falls where that function ends a character. A text within the limit keeps its size.
void cut(std::string& s, std::size_t n) { s.resize(text::first_chars(s, n).size()); }
void cut(std::optional<std::string>& s, std::size_t n) {
    if (s) cut(*s, n);
}
// Drops entries from the end, so the first `n` stay in their order; a shorter list is left alone.
template <class T>
void cut(std::vector<T>& list, std::size_t n) {
    if (list.size() > n) list.resize(n);
}

// Not finite: 0.5; otherwise limited to 0..1.
void into_plan(double& v) { v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5; }

// An element without a floor id counts as known, so it neither raises an issue nor gets moved.
// With an empty floor list every id that is set is unknown.
bool known_floor(const std::optional<std::string>& id, const std::vector<model::Floor>& floors) {
    return !id || std::any_of(floors.begin(), floors.end(), [&](const model::Floor& f) { return f.id == *id; });
}

// A floor that is gone becomes the first floor, or none when there is no floor.
void onto_floor(std::optional<std::string>& id, const std::vector<model::Floor>& floors) {
    if (known_floor(id, floors)) return;
    if (floors.empty())
        id.reset();
    else
        id = floors.front().id;
}

void add_floor_issue(std::vector<std::string>& out, const std::optional<std::string>& id,
                     const std::vector<model::Floor>& floors) {
    if (!known_floor(id, floors)) out.emplace_back(kNoFloor);
}

// These limits must stay the ones `auto_fix_point` cuts to; a lower limit here would leave a point
// invalid after its repair.
bool sample_too_long(const model::TimelineSample& s) {
    return s.values.size() > kValues || longer(s.text, kSampleText) || longer(s.receiver, kSampleReceiver) ||
           longer(s.by, kSampleBy);
}
bool measurement_too_long(const model::Measurement& m) {
    return longer(m.eep, kEep) || longer(m.receiver, kReceiver) || m.timeline.size() > kTimeline ||
           std::any_of(m.timeline.begin(), m.timeline.end(), sample_too_long);
}

// Trimming only decides whether the label counts as blank. The text shown is the untrimmed label,
// cut to 60 characters, which is shorter than the 100 a label may have.
std::string label_of(const model::MeasurementPoint& p) {
    if (text::trim(p.label).empty()) return "(ohne Bezeichnung)";
    return std::string(text::first_chars(p.label, 60));
}
std::string label_of(const model::Wall& w) { return "Wand " + std::string(model::fmt(w.material)); }
std::string label_of(const model::IgnoreZone&) { return "Ignorierter Bereich"; }

// Overloads by element type, so that the template `rows_for` can call one name for points, walls
// and zones.
std::vector<std::string> issues_of(const model::MeasurementPoint& p, const std::vector<model::Floor>& f) { return point_issues(p, f); }
std::vector<std::string> issues_of(const model::Wall& w, const std::vector<model::Floor>& f) { return wall_issues(w, f); }
std::vector<std::string> issues_of(const model::IgnoreZone& z, const std::vector<model::Floor>& f) { return zone_issues(z, f); }

// The rows of one kind: each local element, then the server's elements not here.
template <class T>
void rows_for(Kind kind, const std::vector<T>& local, const std::vector<T>& server,
              const std::vector<model::Floor>& floors, std::vector<Row>& out) {
    // The keys are views into the ids of `server` and `local`, so neither list may change while
    // the two maps are in use.
    std::unordered_map<std::string_view, const T*> on_server;
    for (const T& e : server) on_server[e.id] = &e;  // a repeated id: the later one
    std::unordered_map<std::string_view, bool> here;
    for (const T& e : local) {
        here[e.id] = true;
        Row row{e.id, label_of(e), {}, kind, Choice::Local};
        // Issues come before the comparison: an element that breaks a rule is shown as invalid
        // even when the server holds exactly the same one.
        if (auto issues = issues_of(e, floors); !issues.empty()) {
            row.status = Status{Status::Invalid, std::move(issues)};
        } else if (auto it = on_server.find(e.id); it != on_server.end()) {
            // Equal means the same compact JSON, so a field that is not written to JSON makes no
            // difference here.
            row.status.tag = json(e) == json(*it->second) ? Status::Same : Status::Differs;
        } else {
            row.status.tag = Status::New;
        }
        out.push_back(std::move(row));
    }
    // Elements only the server has start with the choice `Server`, so they stay in the project
    // unless the user decides otherwise. Their values are not checked for issues.
    for (const T& e : server)
        if (!here.count(e.id)) out.push_back(Row{e.id, label_of(e), Status{Status::ServerOnly, {}}, kind, Choice::Server});
}

// The choice of the first row of the kind and id; none without such a row.
std::optional<Choice> choice_of(const std::vector<Row>& rows, Kind kind, const std::string& id) {
    // Local rows stand before server-only rows of the same kind, and the first match decides. When
    // a local id occurs twice, the choice of its first row therefore holds for both elements.
    for (const Row& r : rows)
        if (r.kind == kind && r.id == id) return r.choice;
    return std::nullopt;
}

// Builds the list to upload: local elements in their order, then the server's extra ones. Example:
// local A (Local), B (Server) and C (Discard), server B' and D (Server) give A, B', D.
template <class T>
std::vector<T> chosen(Kind kind, const std::vector<T>& local, const std::vector<T>& server, const std::vector<Row>& rows) {
    auto first_on_server = [&](const std::string& id) -> const T* {
        for (const T& e : server)
            if (e.id == id) return &e;
        return nullptr;
    };
    std::vector<T> out;
    std::unordered_map<std::string_view, bool> here;
    for (const T& e : local) {
        // Noted before the choice is looked at, so a discarded element also counts as here.
        // Otherwise the loop over the server's list could bring its id back.
        here[e.id] = true;
        // A local element without a row is kept. In the server loop below it is the other way
        // round: without a row, an element stays out.
        switch (choice_of(rows, kind, e.id).value_or(Choice::Local)) {
            case Choice::Local: out.push_back(e); break;
            case Choice::Discard: break;
            case Choice::Server:
                // The server's first element of the id; the local one when the server has none,
                // so that a choice the dialog no longer offers loses nothing.
                if (const T* s = first_on_server(e.id))
                    out.push_back(*s);
                else
                    out.push_back(e);
                break;
        }
    }
    for (const T& e : server)
        if (!here.count(e.id) && choice_of(rows, kind, e.id) == Choice::Server) out.push_back(e);
    return out;
}

}  // namespace

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Wall: return "Wand";
        case Kind::Point: return "Punkt";
        case Kind::Zone: return "Bereich";
    }
    // Reached only by a value that is none of the three kinds.
    return "";
}

std::string json(const model::Wall& e) { return razad_shared::json::compact(e); }
std::string json(const model::MeasurementPoint& e) { return razad_shared::json::compact(e); }
std::string json(const model::IgnoreZone& e) { return razad_shared::json::compact(e); }

// Both cases are accepted, but nothing is trimmed: "01a2b3c4" passes, while " 01a2b3c" has eight
// characters and fails because of the blank.
bool valid_sender(std::string_view id) {
    return id.size() == 8 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// One message covers all four coordinates, however many of them lie outside.
std::vector<std::string> wall_issues(const model::Wall& w, const std::vector<model::Floor>& floors) {
    std::vector<std::string> out;
    if (outside(w.x1) || outside(w.y1) || outside(w.x2) || outside(w.y2)) out.emplace_back(kOutside);
    add_floor_issue(out, w.floor_id, floors);
    return out;
}

std::vector<std::string> zone_issues(const model::IgnoreZone& z, const std::vector<model::Floor>& floors) {
    std::vector<std::string> out;
    if (outside(z.x1) || outside(z.y1) || outside(z.x2) || outside(z.y2)) out.emplace_back(kOutside);
    add_floor_issue(out, z.floor_id, floors);
    return out;
}

// Each rule adds its message at most once, whatever the number of measurements that break it. An
// empty list means the point may go up as it is; a blank label is no issue.
std::vector<std::string> point_issues(const model::MeasurementPoint& p, const std::vector<model::Floor>& floors) {
    std::vector<std::string> out;
    if (outside(p.x) || outside(p.y)) out.emplace_back(kOutside);
    if (longer(p.label, kLabel)) out.push_back("Bezeichnung länger als " + std::to_string(kLabel) + " Zeichen");
    if (longer(p.note, kNote)) out.push_back("Notiz länger als " + std::to_string(kNote) + " Zeichen");
    if (p.measurements.size() > kMeasurements) out.push_back("mehr als " + std::to_string(kMeasurements) + " Messungen");
    // A measurement without a sender id is fine; only an id that is set must have the right form.
    if (std::any_of(p.measurements.begin(), p.measurements.end(),
                    [](const model::Measurement& m) { return m.sender_id && !valid_sender(*m.sender_id); }))
        out.emplace_back(kBadSender);
    if (std::any_of(p.measurements.begin(), p.measurements.end(), measurement_too_long)) out.emplace_back(kLongData);
    add_floor_issue(out, p.floor_id, floors);
    return out;
}

// Brings a point within the limits `point_issues` checks, except for sender ids: a wrong one
// cannot be derived from the data, so it stays and keeps the row invalid until it is set or
// cleared by hand.
void auto_fix_point(model::MeasurementPoint& p, const std::vector<model::Floor>& floors) {
    into_plan(p.x);
    into_plan(p.y);
    cut(p.label, kLabel);
    cut(p.note, kNote);
    // Cut before the loop, so that only the measurements that stay are worked through.
    cut(p.measurements, kMeasurements);
    for (model::Measurement& m : p.measurements) {
        cut(m.eep, kEep);
        cut(m.receiver, kReceiver);
        cut(m.timeline, kTimeline);
        for (model::TimelineSample& s : m.timeline) {
            cut(s.values, kValues);
            cut(s.text, kSampleText);
            cut(s.receiver, kSampleReceiver);
            cut(s.by, kSampleBy);
        }
    }
    onto_floor(p.floor_id, floors);
}

std::vector<Row> build_rows(const model::Project& local, const std::optional<model::Project>& server) {
    // Stands in for a server project that is not there: its empty lists give no server rows, and
    // each local element without issues becomes `New`.
    static const model::Project nothing;
    const model::Project& s = server ? *server : nothing;
    std::vector<Row> rows;
    rows.reserve(local.points.size() + local.walls.size() + local.zones.size());
    // Floors are checked against the local project's list, not the server's, because the upload
    // keeps the local floors.
    rows_for(Kind::Point, local.points, s.points, local.floors, rows);
    rows_for(Kind::Wall, local.walls, s.walls, local.floors, rows);
    rows_for(Kind::Zone, local.zones, s.zones, local.floors, rows);
    return rows;
}

Integration Integration::create(model::Project local, std::string reason) {
    Integration out;
    // The id and the rows are taken from `local` before it is moved into the result.
    out.project_id = local.id;
    out.rows = build_rows(local, std::nullopt);
    out.local = std::move(local);
    out.reason = std::move(reason);
    return out;
}

// Takes the answer of the load. On failure only the message is kept, and the rows go on without a
// server state. On success the rows are built anew with their default choices; unlike `rebuild`,
// this does not carry over choices made before.
void Integration::set_server(razad_platform::Result<model::Project> answer, std::optional<std::uint64_t> seq) {
    loading = false;
    if (!answer) {
        error = answer.error();
        return;
    }
    server = std::move(*answer);
    // Belongs to the project stored with it: `carry_out` moves the copy's base only when it has
    // both.
    server_seq = seq;
    rows = build_rows(local, server);
}

void Integration::rebuild() {
    // Keyed by kind and id together, since a wall and a point could share an id. The key owns its
    // string because the rows it comes from are replaced next.
    std::map<std::pair<Kind, std::string>, Choice> kept;
    for (const Row& r : rows) kept[{r.kind, r.id}] = r.choice;
    rows = build_rows(local, server);
    for (Row& r : rows) {
        auto it = kept.find({r.kind, r.id});
        // A row that was not there before keeps the default from `build_rows`.
        if (it == kept.end()) continue;
        // "Server" stays only where the server has the element.
        r.choice = it->second == Choice::Server && !server_has(r.kind, r.id) ? Choice::Local : it->second;
    }
}

// Repairs every local element, not only the invalid ones: a coordinate of 1.05 passes the check
// but becomes 1.0, so a row that was `Same` can turn into `Differs`. `floors` should match
// `local.floors`, against which `rebuild` checks again.
void Integration::fix_all(const std::vector<model::Floor>& floors) {
    for (model::MeasurementPoint& p : local.points) auto_fix_point(p, floors);
    auto fix = [&](auto& e) {
        for (double* v : {&e.x1, &e.y1, &e.x2, &e.y2}) into_plan(*v);
        onto_floor(e.floor_id, floors);
    };
    for (model::Wall& w : local.walls) fix(w);
    for (model::IgnoreZone& z : local.zones) fix(z);
    rebuild();
}

// Changes one local point and checks everything again. An unknown id changes no point, but the
// rows are still rebuilt.
void Integration::apply_fix(const std::string& point_id, const PointFix& fix) {
    auto p = std::find_if(local.points.begin(), local.points.end(), [&](const auto& q) { return q.id == point_id; });
    if (p != local.points.end()) {
        std::visit(
            [&](const auto& f) {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, PointFix::SetLabel>) {
                    p->label = f.text;
                } else if constexpr (std::is_same_v<F, PointFix::SetSender>) {
                    // The index is checked because the list may have become shorter since the fix
                    // was offered. The text is only trimmed and put in upper case, " 01a2b3c4"
                    // becoming "01A2B3C4"; whether it is a valid id shows in the rows after
                    // `rebuild`.
                    if (f.index < p->measurements.size())
                        p->measurements[f.index].sender_id = text::to_ascii_upper(text::trim(f.text));
                } else if constexpr (std::is_same_v<F, PointFix::ClearSender>) {
                    if (f.index < p->measurements.size()) p->measurements[f.index].sender_id.reset();
                } else if constexpr (std::is_same_v<F, PointFix::SetFloor>) {
                    p->floor_id = f.floor_id;
                } else {
                    // The remaining alternative is the automatic repair, which brings its own
                    // floor list.
                    auto_fix_point(*p, f.floors);
                }
            },
            fix.v);
    }
    rebuild();
}

model::Project Integration::merge_for_upload() const {
    static const model::Project nothing;
    const model::Project& s = server ? *server : nothing;
    // Everything but the three lists, floors and devices included, comes from the local project.
    model::Project out = local;
    out.points = chosen(Kind::Point, local.points, s.points, rows);
    out.walls = chosen(Kind::Wall, local.walls, s.walls, rows);
    out.zones = chosen(Kind::Zone, local.zones, s.zones, rows);
    return out;
}

// Without a server state the answer is no, which makes `rebuild` turn a kept choice of `Server`
// back into `Local`.
bool Integration::server_has(Kind kind, const std::string& id) const {
    if (!server) return false;
    auto in = [&](const auto& list) { return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == id; }); };
    switch (kind) {
        case Kind::Wall: return in(server->walls);
        case Kind::Point: return in(server->points);
        case Kind::Zone: return in(server->zones);
    }
    return false;
}

// Carries the decision into the stored copy. The outcome has the copy only when it was saved;
// postponing and every failure give a message alone.
Integration::Outcome Integration::carry_out(const IntegrationAction& action,
                                            const std::optional<offline::OfflineStore>& store) const {
    // Comes before the store is looked at, so that postponing works without one.
    if (std::holds_alternative<IntegrationAction::Later>(action.v))
        return {"Lokale Daten bleiben bis zum Übernehmen auf diesem Gerät (Benutzermenü → Daten übernehmen …)", std::nullopt};
    if (!store) return {"Übernehmen fehlgeschlagen: Kein Offline-Speicher verfügbar", std::nullopt};
    // The change is made to the copy as it is stored now, not to `local`, so its other fields and
    // flags are kept.
    std::optional<offline::OfflineProject> copy = store->load(project_id);
    if (!copy) return {"Übernehmen fehlgeschlagen: Projekt ist nicht offline vorhanden", std::nullopt};
    model::Project& p = copy->project;
    std::string done;
    // Only the three lists are taken over; the flag marks them as still to be uploaded.
    if (const auto* upload = std::get_if<IntegrationAction::Upload>(&action.v)) {
        p.points = upload->project.points;
        p.walls = upload->project.walls;
        p.zones = upload->project.zones;
        copy->floor_changed = true;
        done = "Daten übernommen, werden hochgeladen";
    } else {
        if (!server) return {"Übernehmen fehlgeschlagen: Server-Stand nicht verfügbar", std::nullopt};
        // The plan images replaced here are discarded with the rest of the local state.
        std::vector<std::string> replaced = copy->changed_plans;
        // `plan_changed` names no floor; it stands for the plan of the first one, or "main"
        // without floors. The id has to be read before the server's floors replace the local ones
        // below.
        if (copy->plan_changed) replaced.emplace_back(p.floors.empty() ? std::string("main") : p.floors.front().id);
        for (const std::string& floor : replaced) store->remove_floor_plan(p.id, floor);
        p.points = server->points;
        p.walls = server->walls;
        p.zones = server->zones;
        p.floors = server->floors;
        p.devices = server->devices;
        // With the lists, floors and devices now the server's, no flag may ask for an upload any
        // more.
        copy->floor_changed = copy->plan_changed = copy->floors_changed = copy->devices_changed = false;
        copy->changed_plans.clear();
        done = "Server-Stand übernommen";
    }
    // The copy is in step with the server's state it was compared with; what others change after it
    // is merged when it goes up without the lock.
    if (server && server_seq) copy->reconcile_base(*server, *server_seq);
    copy->client_api = api::kApiLevel;
    copy->push_problem.reset();
    p.updated_at = razad_platform::now_utc();
    // Saved before the outcome is built, so the caller never gets a copy that the store refused.
    if (auto saved = store->save(*copy); !saved) return {"Übernehmen fehlgeschlagen: " + saved.error(), std::nullopt};
    return {done, std::move(copy)};
}

}  // namespace veriroz_razad::integration
