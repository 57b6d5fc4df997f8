// Plan images, address maps and element lists between the program and the server.
#include "app/api/api_read.h"
#include "app/api/transfer.h"
#include "basis/image.h"
#include "app/sync/api_sync.h"

namespace veriroz_razad::api {

RAZAD_SEND_JSON(model::PlanVersionDetail)

using razad_platform::fail;
using http::Method;

namespace {

// A GET of `path` for an image: the answer, none for 404, or the message of a failed call.
Result<std::optional<http::Response>> get_image(http::Client& c, const Session& s, const ApiPath& path) {
    // An id refused while the path was built comes back as an error here, before anything is sent.
    auto request = prepare(s, Method::Get, path);
    if (!request) return std::move(request).take_error();
    request->limit = http::Limit::Transfer;
    auto sent = c.send(std::move(*request));
    if (!sent) return fail("Verbindung fehlgeschlagen: " + sent.error());
    // Must come before the success check, or a project without an image would be reported as a
    // failed call. The body is left unread so that the callers can look at its announced size
    // first.
    if (sent->status() == 404) return std::optional<http::Response>();
    if (!sent->success()) return fail(error_parts(*sent).message);
    return std::optional<http::Response>(std::move(*sent));
}

// Shared by the upload (PUT) and the download (GET) of a floor's plan.
ApiPath plan_path(std::string_view project, std::string_view floor) {
    return api_path({"/api/projects/", project_id(project), "/floors/", floor_id(floor), "/plan"});
}

// Judges by the announced length alone. An answer without one counts as 0 and passes, so the reads
// that follow are given kPlanCap as well.
bool too_large(const http::Response& r) { return r.content_length().value_or(0) > kPlanCap; }

}  // namespace

Result<model::Project> upload_plan(http::Client& client, const Progress& progress, const Session& session,
                                   std::string_view project, std::string_view floor,
                                   const std::optional<std::string>& file_name, std::string bytes) {
    auto request = prepare(session, Method::Put, plan_path(project, floor));
    if (!request) return std::move(request).take_error();
    // Begun after the request is known to be valid, so a refused id never starts a transfer. The
    // size must be taken here because the bytes are moved into the body further down.
    transfer::TransferGuard guard = progress->begin(transfer::TransferKind::Upload, bytes.size());
    // Without a file name the parameter is left out altogether; check-in and push upload their
    // plans that way.
    if (file_name) request->query.emplace_back("name", *file_name);
    request->content_type = "application/octet-stream";
    request->body = std::make_shared<transfer::ProgressReader>(std::move(bytes), progress);
    request->limit = http::Limit::Transfer;
    return send_json<model::Project>(client, std::move(request));
}

// Has three outcomes: the bytes, an empty optional when the server has no plan (404), or an error.
// Callers must test the result and then the optional inside it.
Download download_plan(http::Client& client, const Progress& progress, const Session& session,
                       std::string_view project, std::string_view floor) {
    auto answer = get_image(client, session, plan_path(project, floor));
    if (!answer) return std::move(answer).take_error();
    if (!*answer) return std::optional<std::string>();
    http::Response& r = **answer;
    if (too_large(r)) return fail("Grundriss ist grösser als erlaubt");
    // Begun after the size check, so a plan that is too large never appears as a transfer. The
    // total is 0 when the server announces no length.
    transfer::TransferGuard guard = progress->begin(transfer::TransferKind::Download, r.content_length().value_or(0));
    auto body = transfer::read_with_progress(r, progress->done, kPlanCap);
    if (!body) return fail("Download abgebrochen: " + body.error());
    return std::optional<std::string>(std::move(*body));
}

// Same three outcomes as download_plan, but without progress and with the map's own cap, checked
// against the announced length and again while reading.
Download download_map(http::Client& client, const Session& session, std::string_view project) {
    auto answer = get_image(client, session, api_path({"/api/projects/", project_id(project), "/map"}));
    if (!answer) return std::move(answer).take_error();
    if (!*answer) return std::optional<std::string>();
    http::Response& r = **answer;
    if (r.content_length().value_or(0) > kMapCap) return fail("Karte ist grösser als erlaubt");
    auto body = r.read_all(kMapCap);
    if (!body) return fail("Karte nicht ladbar: " + body.error());
    return std::optional<std::string>(std::move(*body));
}

// The pixel limit stays at the default of Caps, whereas decode_map sets its own.
Result<RgbaImage> decode_plan(std::string_view bytes) {
    razad_basis::image::Caps caps;
    caps.max_bytes = bytes.size();  // the bytes are here already; only the pixels are capped
    return razad_basis::image::decode_into(bytes, kPictureSide, kPictureSide, caps);
}

Result<RgbaImage> decode_map(std::string_view bytes) {
    razad_basis::image::Caps caps;
    caps.max_bytes = kMapCap;
    caps.max_pixels = kMapPixels;
    return razad_basis::image::decode_into(bytes, kMapSide, kMapSide, caps);
}

// Joins a download and its decoder: a failed download stays an error, a missing image stays none
// without calling the decoder, and bytes that cannot be decoded become an error.
Result<std::optional<RgbaImage>> decoded(Download bytes, Result<RgbaImage> (*decode)(std::string_view)) {
    if (!bytes) return std::move(bytes).take_error();
    if (!*bytes) return std::optional<RgbaImage>();
    auto picture = decode(**bytes);
    if (!picture) return std::move(picture).take_error();
    return std::optional<RgbaImage>(std::move(*picture));
}

Result<std::optional<RgbaImage>> load_plan(http::Client& client, const Progress& progress, const Session& session,
                                           std::string_view project, std::string_view floor) {
    return decoded(download_plan(client, progress, session, project, floor), decode_plan);
}

Result<std::optional<RgbaImage>> load_map(http::Client& client, const Session& session, std::string_view project) {
    return decoded(download_map(client, session, project), decode_map);
}

// Makes two calls, first for the version's details and then for its image. The details are
// required, so their failure ends it. The image is optional in part: a refusal by the server or an
// undecodable picture still returns the details, while a lost connection, an oversized answer or
// an aborted read fails the whole call.
Result<std::pair<model::PlanVersionDetail, std::optional<RgbaImage>>> load_plan_version(
    http::Client& client, const Session& session, std::string_view project, std::string_view floor,
    std::int64_t version) {
    // Checked once and used in both paths, so the two calls address the same floor.
    const auto id = project_id(project), fl = floor_id(floor);
    auto detail = send_json<model::PlanVersionDetail>(
        client, prepare(session, Method::Get, api_path({"/api/projects/", id, "/floors/", fl, "/versions/", number(version)})));
    if (!detail) return std::move(detail).take_error();
    using Out = std::pair<model::PlanVersionDetail, std::optional<RgbaImage>>;
    auto request = prepare(session, Method::Get,
                           api_path({"/api/projects/", id, "/floors/", fl, "/versions/", number(version), "/plan"}));
    if (!request) return std::move(request).take_error();
    auto sent = client.send(std::move(*request));
    if (!sent) return fail("Verbindung fehlgeschlagen: " + sent.error());
    // Covers every unsuccessful status, not just the 404 that get_image treats as a missing image.
    if (!sent->success()) return Out{std::move(*detail), std::nullopt};
    if (too_large(*sent)) return fail("Planbild nicht lesbar: Antwort grösser als erlaubt");
    auto body = sent->read_all(kPlanCap);
    if (!body) return fail("Planbild nicht lesbar: " + body.error());
    auto picture = decode_plan(*body);
    // Unlike load_plan, a picture that cannot be decoded becomes none here, so the version's lists
    // stay usable.
    return Out{std::move(*detail), picture ? std::optional<RgbaImage>(std::move(*picture)) : std::nullopt};
}

// Writes each list with a PUT of its own and stops at the first failure. This is not one
// transaction: if the zones fail, the walls and devices sent before them are already on the
// server. Without floors the floor list is not sent at all, whereas an empty vector is sent as an
// empty list.
Result<model::Project> save_floor_plan(http::Client& client, const Session& session, std::string_view project,
                                       const std::optional<std::vector<model::Floor>>& floors,
                                       const std::vector<model::Wall>& walls,
                                       const std::vector<model::MeasurementPoint>& points,
                                       const std::vector<model::FoundDevice>& devices,
                                       const std::vector<model::IgnoreZone>& zones) {
    // Generic in the record type, so one lambda serves all the lists; every call answers with a
    // project.
    auto put = [&](const ApiPath& path, const auto& records) {
        auto request = prepare(session, Method::Put, path);
        return send_json<model::Project>(client, std::move(with_json(request, records)));
    };
    const PathPart id = project_id(project);
    // The floor list goes first, the same order check_in keeps when it sends the floors itself and
    // passes none here.
    if (floors)
        if (auto saved = put(api_path({"/api/projects/", id, "/floors"}), *floors); !saved) return saved;
    if (auto saved = put(api_path({"/api/projects/", id, "/walls"}), walls); !saved) return saved;
    if (auto saved = put(api_path({"/api/projects/", id, "/devices"}), devices); !saved) return saved;
    if (auto saved = put(api_path({"/api/projects/", id, "/zones"}), zones); !saved) return saved;
    // The answers of the earlier calls are dropped. This last one is returned because it is given
    // after all the lists were written.
    return put(api_path({"/api/projects/", id, "/points"}), points);
}

}  // namespace veriroz_razad::api
