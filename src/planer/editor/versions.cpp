// Plan versions: the answers of the application, the version bar under the canvas, the preview
// window, the local time text and the fingerprint of a floor.
#include "planer/editor/versions.h"

#include <chrono>
#include <cstdio>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "shared/hash.h"
#include "shared/json.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace text = razad_shared::text;
using theme::pt;

namespace versions {

namespace {

// A decimal field with an optional leading sign at bytes [from, from + n).
std::optional<int> field(std::string_view text, std::size_t from, std::size_t n) {
    // The caller has to make sure that the range lies within the text and is not empty, because
    // the first byte is read without a check. local_stamp does so with its length test.
    std::string_view f = text.substr(from, n);
    std::size_t i = (f[0] == '+' || f[0] == '-') ? 1 : 0;
    // A sign without digits is no number. "+5" gives 5 and "-3" gives -3, while "-" and "1a" give
    // nothing.
    if (i == f.size()) return std::nullopt;
    int v = 0;
    for (std::size_t k = i; k < f.size(); ++k) {
        if (f[k] < '0' || f[k] > '9') return std::nullopt;
        // Cannot overflow for the fields read here, which are at most four bytes long.
        v = v * 10 + (f[k] - '0');
    }
    return f[0] == '-' ? -v : v;
}

// True where a UTF-8 character starts or the text ends. Continuation bytes have the bits 10 at the
// top, so in a two-byte letter such as "ä" position 0 is a boundary and position 1 is not.
bool boundary(std::string_view text, std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

// Uses the offset of this machine. The overload below takes the offset as a function, so that the
// conversion itself does not depend on the system.
std::string local_stamp(std::string_view text) { return local_stamp(text, razad_platform::local_utc_offset); }

// Reads year, month, day, hour and minute from fixed byte positions, takes them as UTC and writes
// them as local time. What stands between the fields and after the minutes is not looked at. Text
// that cannot be read this way comes back unchanged. In a zone two hours ahead, 22:30 turns into
// 00:30 of the following day.
std::string local_stamp(std::string_view text, const OffsetAt& offset_at) {
    const std::string unchanged(text);
    // The minutes end at byte 16, so shorter text cannot hold all fields, and the reads below rely
    // on this length.
    if (text.size() < 16) return unchanged;
    // These are the starts and ends of the five fields. None of them may fall inside a multi-byte
    // character.
    for (std::size_t at : {0, 4, 5, 7, 8, 10, 11, 13, 14, 16})
        if (!boundary(text, at)) return unchanged;
    auto year = field(text, 0, 4), month = field(text, 5, 2), day = field(text, 8, 2), hour = field(text, 11, 2),
         minute = field(text, 14, 2);
    if (!year || !month || !day || !hour || !minute) return unchanged;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                              std::chrono::day(static_cast<unsigned>(*day))};
    // date.ok() rejects days a month does not have, but it is not enough alone: a signed field
    // such as "-9" becomes a huge unsigned number above, and chrono does not specify what it
    // stores for it. The plain numbers are therefore tested as well.
    if (*month < 1 || *month > 12 || *day < 1 || !date.ok() || *hour < 0 || *hour > 23 || *minute < 0 ||
        *minute > 59)
        return unchanged;
    // Days since the Unix epoch turned into seconds, plus the time of day. One day after the epoch
    // at 01:30 gives 86400 + 3600 + 1800 = 91800.
    const std::int64_t unix = sys_days(date).time_since_epoch().count() * 86400LL + *hour * 3600LL + *minute * 60LL;
    // The offset in force at the stored instant, not today's: a summer time stays a summer time.
    const std::int32_t offset = offset_at(unix).value_or(0);
    const razad_platform::DateTime local = razad_platform::civil_time(unix, 0, offset);
    // The offset can carry the last hours of the year 9999 into a five-digit year, which is then
    // not written.
    if (local.year < -9999 || local.year > 9999) return unchanged;
    char out[40];
    std::snprintf(out, sizeof out, "%02d.%02d.%d %02d:%02d", local.day, local.month, local.year, local.hour,
                  local.minute);
    return out;
}

}  // namespace versions

// ---------------------------------------------------------------------------------------------
// Answers and the fingerprint

void FloorPlanEditor::set_versions(const std::string& floor_id,
                                   razad_platform::Result<std::vector<model::PlanVersion>> result) {
    // A version being saved, deleted or restored on this floor is done with: the bar shows the list.
    unsay(About::Versions, floor_id);
    // Reset on failure as well, since versions_bar sends no request while this is set.
    versions->loading = false;
    // Also recorded for a failed answer, otherwise the bar would ask again each time it is drawn.
    // If the user has moved to another floor meanwhile, the id differs from the current one and
    // the bar requests the right list.
    versions->list_floor = floor_id;
    if (!result) {
        versions->list.clear();
        versions->error = result.error();
        return;
    }
    versions->list = std::move(result).value();
    // An old error has to go, because the bar shows an error in preference to the list.
    versions->error.reset();
}

void FloorPlanEditor::set_version_preview(
    razad_platform::Result<std::tuple<model::PlanSnapshot, model::PlanVersion,
                                      std::optional<razad_basis::image::RgbaImage>>> result) {
    // Ends the "…" mark in the version bar whether or not the load worked.
    versions->loading_version.reset();
    if (!result) {
        // A preview that is already open stays as it is when another version fails to load.
        message = "Version nicht ladbar: " + result.error();
        return;
    }
    // These are references into `result`, so the moves below take the data out of it without
    // copying.
    auto& [snapshot, version, image] = result.value();
    versions::VersionPreview preview{std::move(snapshot), std::move(version), {}};
    // Without an image the texture stays empty, and version_window shows a line of text in its
    // place.
    if (image) preview.texture = razad_basis::texture::upload(*image);
    versions->preview = std::move(preview);
}

// Forgetting the floor makes versions_bar request the list again when it is next drawn. The
// loading flag has to be cleared too, because it would hold that request back.
void FloorPlanEditor::invalidate_versions() {
    versions->list_floor.reset();
    versions->loading = false;
}

// Hashes the floor and its own walls, points and zones as compact JSON and keeps the low 24 bits
// as six hex digits. Being this short, equal prints do not prove equal content. The order of the
// elements counts, so a mere reordering of a list usually gives another print.
std::string floor_fingerprint(const model::Floor& fl, std::string_view first_floor, const CowList<model::Wall>& walls,
                              const CowList<model::MeasurementPoint>& points, const std::vector<model::IgnoreZone>& zones) {
    // The hash is fed element by element, as the bytes of the whole text would be, without
    // holding that text (with the points' timelines it runs to hundreds of megabytes).
    model::Floor plain = fl;
    // Cleared on the copy so that this flag has no influence on the print.
    plain.has_plan = false;
    razad_shared::hash::Fnv1a h;
    std::string piece = razad_shared::json::compact(plain);
    h.add(piece);
    // Writes each list as "|[a,b]" and an empty one as "|[]". The brackets keep the lists apart,
    // so that an element cannot count for the neighbouring list.
    auto array = [&](const auto& list) {
        h.add("|[");
        bool first = true;
        for (const auto& e : list) {
            // An element without a floor id belongs to the first floor. If that is "eg", such a
            // wall counts for the print of "eg" and is skipped for "og".
            if (e.floor_id ? *e.floor_id != fl.id : first_floor != fl.id) continue;
            if (!first) h.add(",");
            first = false;
            // One buffer serves all elements, so it has to be emptied before the next one is
            // appended.
            piece.clear();
            razad_shared::json::append_compact(piece, e);
            h.add(piece);
        }
        h.add("]");
    };
    array(walls);
    array(points);
    array(zones);
    char out[8];
    // The mask leaves at most six digits, which fit the buffer with the closing zero. Smaller
    // values are padded, so 0xab12 becomes "00ab12".
    std::snprintf(out, sizeof out, "%06llx", static_cast<unsigned long long>(h.value() & 0xFFFFFF));
    return out;
}

// Computes the print of the current state directly on the calling thread, unlike
// refresh_floor_prints.
std::string FloorPlanEditor::floor_version(const model::Floor& fl) const {
    return floor_fingerprint(fl, default_floor_id(), walls, points, zones);
}

namespace {

// The lists a fingerprint job reads: shared with the editor, whose edits copy what they change.
struct PrintInput {
    // Floors and zones are plain vectors and are copied for the job; only the walls and points are
    // shared.
    std::vector<model::Floor> floors;
    std::string first_floor;
    CowList<model::Wall> walls;
    CowList<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
};

}  // namespace

// What the worker sends back: one print per floor id, together with the input it worked on.
struct FloorPrintResult {
    std::map<std::string, std::string> prints;
    // The shared lists come back with the result, so that the editor's thread lets go of them.
    PrintInput input;
};

struct FloorPrintJob {
    // The revision the input was taken from, which may be older than the editor's by the time the
    // result arrives.
    std::uint64_t revision = 0;
    razad_platform::Receiver<FloorPrintResult> rx;
};

// Meant to be called repeatedly. Each call first collects a finished job and then starts a new one
// if the prints are out of date, so at most one job is tracked at a time and the caller does not
// wait for the hashing.
void FloorPlanEditor::refresh_floor_prints() {
    if (print_job_) {
        std::optional<FloorPrintResult> done = print_job_->rx.try_recv();
        // No result on an open channel means that the worker is still busy. A closed channel
        // without a result means that it ended without sending one, and the job is cleared away
        // below.
        if (!done && !print_job_->rx.disconnected()) return;
        // A failed job leaves the old prints; the next change starts another.
        if (done) floor_prints = std::move(done->prints);
        // Takes the job's revision and not the current one. If a job started at revision 7
        // finishes after an edit to 8, the test below sees 7 against 8 and starts the next job at
        // once.
        floor_prints_rev = print_job_->revision;
        print_job_.reset();
    }
    // The count is compared as well, so that a job also starts when the revision matches but
    // prints are missing, for instance before the first run.
    if (floor_prints_rev == revision && floor_prints.size() == floors.size()) return;
    // On a thread: the prints of a large plan take seconds. The tabs show the previous prints
    // until the new ones arrive.
    auto [tx, rx] = razad_platform::channel<FloorPrintResult>();
    try {
        // The input is captured here on the editor's thread, so the worker reads its own snapshot
        // and not the editor's members. The lambda is mutable because it moves that input and uses
        // the sender.
        razad_platform::spawn_thread([tx = std::move(tx), wake = wake,
                                      input = PrintInput{floors, default_floor_id(), walls, points, zones}]() mutable {
            FloorPrintResult r;
            for (const model::Floor& f : input.floors)
                r.prints[f.id] = floor_fingerprint(f, input.first_floor, input.walls, input.points, input.zones);
            // Has to come after the loop, which reads the input until its last floor.
            r.input = std::move(input);
            // Sending fails once the receiver is gone, and then nobody needs waking.
            if (tx.send(std::move(r)) && wake) wake();
        }).detach();
        // Set only after the thread has started, so a failed start leaves no job to wait for. A
        // worker that finishes earlier is no problem, because its result waits in the channel.
        print_job_ = std::make_shared<FloorPrintJob>(FloorPrintJob{revision, std::move(rx)});
    } catch (...) {
        // No thread: the prints of this revision stay as they are.
        floor_prints_rev = revision;
    }
}

// ---------------------------------------------------------------------------------------------
// The version bar and the preview window

void FloorPlanEditor::versions_bar(bool editable) {
    versions::Versions& vs = *versions;
    // Asks for the list when none is held for the current floor, but not while an answer is
    // outstanding or other requests are queued. As this runs on each drawing, the loading flag set
    // below is what keeps the request from being repeated.
    if ((!vs.list_floor || *vs.list_floor != current_floor) && !vs.loading && requests.empty()) {
        vs.loading = true;
        // Emptied at once so that the versions of the previous floor are not offered under this
        // one.
        vs.list.clear();
        request(EditorAction::ListVersions{current_floor});
    }
    const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    widgets::FlowRow row;
    // The flow row needs the width of an item before it is drawn, hence the text is measured first
    // here and below.
    row.next(ImGui::CalcTextSize("Versionen:").x);
    widgets::text("Versionen:", weak);
    row.next(widgets::button_width("● Aktuell"));
    // All three button states get the same colour and the click is ignored: this button only marks
    // the current state.
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(37, 99, 235, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(37, 99, 235, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(37, 99, 235, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
    ImGui::Button("● Aktuell");
    // The number has to match the four pushes above.
    ImGui::PopStyleColor(4);
    widgets::hover_text("Plan und Inhalt, wie sie jetzt sind");
    if (vs.loading) {
        row.next(ImGui::GetFrameHeight());
        widgets::spinner();
    } else if (vs.error) {
        row.next(ImGui::CalcTextSize(vs.error->c_str()).x);
        widgets::small_text(*vs.error, theme::alarm_colour());
    } else if (vs.list.empty()) {
        const char* hint = "Noch keine älteren Stände – beim Ersetzen des Plans entsteht automatisch eine Version";
        // The hint is drawn in small text, so its width at the normal size is scaled down for the
        // line break.
        row.next(ImGui::CalcTextSize(hint).x * 0.75f);
        widgets::small_text(hint, weak);
    } else {
        for (const model::PlanVersion& pv : vs.list) {
            // An empty loading_version equals no id, so only the version being fetched gets the "…
            // " in front.
            std::string label = (vs.loading_version == pv.id ? "… " : "") + versions::local_stamp(pv.created_at);
            row.next(ImGui::CalcTextSize(label.c_str()).x);
            // Versions saved within the same minute have the same label, so the version id tells
            // them apart.
            ImGui::PushID(static_cast<int>(pv.id));
            const bool shown = vs.preview && vs.preview->version.id == pv.id;
            // The size is given because a Selectable otherwise takes the rest of the line and
            // leaves no room for the next version.
            if (ImGui::Selectable(label.c_str(), shown, 0, ImGui::CalcTextSize(label.c_str()))) {
                // Stays set until set_version_preview receives the answer, be it a version or an
                // error.
                vs.loading_version = pv.id;
                request(EditorAction::LoadVersion{current_floor, pv.id});
            }
            std::string hover = (pv.note.empty() ? std::string("Version") : pv.note) + "\n" +
                                versions::local_stamp(pv.created_at) + " · " + pv.created_by + "\n" +
                                text::counted(pv.points, "Messpunkt", "Messpunkte") + ", " +
                                text::counted(pv.walls, "Wand", "Wände");
            if (pv.plan_name) hover += "\nPlan: " + *pv.plan_name;
            widgets::hover_text(hover);
            ImGui::PopID();
        }
    }
    if (editable) {
        row.next(widgets::button_width("Version sichern"), pt(6));
        if (ImGui::SmallButton("Version sichern")) request(EditorAction::SaveVersion{current_floor});
        widgets::hover_text(
            "Aktuellen Plan mit Wänden, Punkten und Bereichen als Version festhalten (gespeicherter Stand)");
    }
}

// Shows the loaded version with its plan and contents, and offers restoring and deleting. Clicks
// are only noted while drawing and carried out after the window is closed off, because each of
// them ends by dropping the preview that the drawing reads.
void FloorPlanEditor::version_window(bool editable) {
    if (!versions->preview) return;
    versions::VersionPreview& pv = *versions->preview;
    const model::PlanVersion& ver = pv.version;
    const ImVec2 screen = ImGui::GetMainViewport()->Size;
    // Applies only to the first appearance: 60 by 70 percent of the screen, but at least 480 by
    // 400 points. On a screen 1920 wide that is a width of 1152.
    ImGui::SetNextWindowSize({std::max(0.6f * screen.x, pt(480)), std::max(0.7f * screen.y, pt(400))},
                             ImGuiCond_FirstUseEver);
    bool open = true;
    // ImGui takes the window's identity from the part after "###". The title can therefore change
    // with the version while the window keeps its place and size.
    const std::string title = "Version vom " + versions::local_stamp(ver.created_at) + "###version_preview";
    bool full = false, plan_only = false, remove = false;
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        widgets::small_text((ver.note.empty() ? std::string("Version") : ver.note) + " · " + ver.created_by + " · " +
                                text::counted(pv.snapshot.points.size(), "Messpunkt", "Messpunkte") + ", " +
                                text::counted(pv.snapshot.walls.size(), "Wand", "Wände") + ", " +
                                text::counted(pv.snapshot.zones.size(), "Bereich", "Bereiche"),
                            theme::visuals().text_colour());
        if (ver.plan_name) widgets::small_text("Plan: " + *ver.plan_name, theme::visuals().weak_text_colour());
        const std::string reason =
            dirty ? "Zuerst speichern (Strg+S)" : "Der aktuelle Stand wird vorher selbst zur Version";
        // Both ways of restoring are blocked while there are unsaved changes, and the hover text
        // then asks the user to save first.
        ImGui::BeginDisabled(dirty || !editable);
        full = widgets::button("Wiederherstellen");
        ImGui::EndDisabled();
        widgets::hover_text("Plan und Inhalt dieser Etage zurückholen. " + reason);
        ImGui::SameLine();
        ImGui::BeginDisabled(dirty || !editable);
        plan_only = widgets::button("Nur Plan");
        ImGui::EndDisabled();
        widgets::hover_text("Nur das Planbild (mit Ausschnitt und Massstab) zurückholen, Punkte und Wände bleiben. " +
                            reason);
        if (editable) {
            ImGui::SameLine(0, pt(6));
            ImGuiStorage* memory = ImGui::GetStateStorage();
            // Deleting takes two clicks, and the first is remembered under the id of this version.
            // A preview of another version therefore starts again with the plain delete button.
            const ImGuiID key = ImGui::GetID(("delete_confirm" + std::to_string(ver.id)).c_str());
            if (!memory->GetBool(key)) {
                if (widgets::button("Version löschen")) memory->SetBool(key, true);
                widgets::hover_text("Diese Version endgültig entfernen (der aktuelle Stand bleibt)");
            } else {
                ImGui::PushStyleColor(ImGuiCol_Text, theme::alarm_colour());
                remove = widgets::button("Wirklich löschen");
                ImGui::PopStyleColor();
                ImGui::SameLine();
                if (widgets::button("Abbrechen")) memory->SetBool(key, false);
            }
        }
        ImGui::Separator();
        if (!pv.texture) {
            ImGui::TextUnformatted("Planbild nicht verfügbar.");
        } else {
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            const float w = static_cast<float>(pv.texture.width()), h = static_cast<float>(pv.texture.height());
            // The smaller ratio makes the whole image fit while keeping its proportions: 2000 by
            // 1000 in an area of 800 by 600 gives min(0.4, 0.6) = 0.4, so 800 by 400. The inner
            // limits prevent a division by zero, and the lower bound of 0.05 keeps the size
            // positive when hardly any space is left.
            const float s = std::max(std::min(avail.x / std::max(w, 1.0f), avail.y / std::max(h, 1.0f)), 0.05f);
            const ImVec2 at = ImGui::GetCursorScreenPos(), size{w * s, h * s};
            // Drawing through the draw list does not move the layout on, so this reserves the area
            // of the image.
            ImGui::Dummy(size);
            ImDrawList* painter = ImGui::GetWindowDrawList();
            painter->AddImage(pv.texture.id(), at, {at.x + size.x, at.y + size.y});
            // Coordinates in the snapshot are fractions of the plan's width and height. With the
            // image starting at 100 and 800 wide, x = 0.25 lands at 300.
            auto map = [&](double x, double y) {
                return ImVec2{at.x + static_cast<float>(x) * size.x, at.y + static_cast<float>(y) * size.y};
            };
            // The two corners of a zone may be stored in either order, so they are sorted before
            // drawing. Zones come first, then walls and points, so that the later ones lie on top.
            for (const model::IgnoreZone& z : pv.snapshot.zones)
                painter->AddRectFilled(map(std::min(z.x1, z.x2), std::min(z.y1, z.y2)),
                                       map(std::max(z.x1, z.x2), std::max(z.y1, z.y2)), IM_COL32(0, 0, 0, 70));
            for (const model::Wall& wl : pv.snapshot.walls)
                painter->AddLine(map(wl.x1, wl.y1), map(wl.x2, wl.y2), IM_COL32(71, 85, 105, 255), pt(2.5f));
            ImFont* font = theme::font(theme::Family::Proportional, 11);
            for (const model::MeasurementPoint& p : pv.snapshot.points) {
                const ImVec2 c = map(p.x, p.y);
                painter->AddCircleFilled(c, pt(5), IM_COL32(37, 99, 235, 255));
                // A segment count of 0 lets ImGui choose the number from the radius.
                painter->AddCircle(c, pt(5), IM_COL32_WHITE, 0, pt(1.5f));
                // Places the label to the upper right of the dot: its top lies 18 points above the
                // centre, which leaves 7 below the text of 11.
                painter->AddText(font, pt(11), {c.x + pt(7), c.y - pt(7) - pt(11)}, IM_COL32(30, 30, 30, 255),
                                 p.label.c_str());
            }
        }
    }
    // Called even if Begin returned false, as ImGui requires for windows.
    ImGui::End();
    if (remove) {
        // `ver` refers into the preview, so the request has to be built before the preview is
        // reset.
        request(EditorAction::DeleteVersion{ver.floor_id, ver.id});
        versions->preview.reset();
    } else if (full || plan_only) {
        // plan_only tells the two buttons apart: true brings back just the plan image, false the
        // contents as well.
        request(EditorAction::RestoreVersion{ver.floor_id, ver.id, plan_only});
        versions->preview.reset();
    } else if (!open) {
        versions->preview.reset();
    }
}

}  // namespace razad_planer
