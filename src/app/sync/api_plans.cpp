// Plan images, address maps and element lists between the program and the server.
#include "app/api/transfer.h"
#include "app/sync/api_paths.h"
#include "app/sync/api_sync.h"

namespace veriroz_razad::api {

using razad_platform::fail;
using http::Method;

namespace {

// A GET of `path` for an image: the answer, none for 404, or the message of a failed call.
Result<std::optional<http::Response>> get_image(http::Client& c, const Session& s, const Result<std::string>& path) {
    if (!path) return fail(path.error());
    http::Call request = prepare(s, Method::Get, *path);
    request.limit = http::Limit::Transfer;
    auto sent = c.send(std::move(request));
    if (!sent) return fail("Verbindung fehlgeschlagen: " + sent.error());
    if (sent->status() == 404) return std::optional<http::Response>();
    if (!sent->success()) return fail(error_parts(*sent).message);
    return std::optional<http::Response>(std::move(*sent));
}

bool too_large(const http::Response& r) { return r.content_length().value_or(0) > kPlanCap; }

}  // namespace

Result<model::Project> upload_plan(http::Client& client, const Progress& progress, const Session& session,
                                   std::string_view project_id, std::string_view floor_id,
                                   const std::optional<std::string>& file_name, std::string bytes) {
    auto path = paths::floor(project_id, floor_id, "/plan");
    if (!path) return fail(path.error());
    transfer::TransferGuard guard = progress->begin(transfer::TransferKind::Upload, bytes.size());
    http::Call request = prepare(session, Method::Put, *path);
    if (file_name) request.query.emplace_back("name", *file_name);
    request.content_type = "application/octet-stream";
    request.body = std::make_shared<transfer::ProgressReader>(std::move(bytes), progress);
    request.limit = http::Limit::Transfer;
    return send_json<model::Project>(client, std::move(request));
}

Download download_plan(http::Client& client, const Progress& progress, const Session& session,
                       std::string_view project_id, std::string_view floor_id) {
    auto answer = get_image(client, session, paths::floor(project_id, floor_id, "/plan"));
    if (!answer) return std::move(answer).take_error();
    if (!*answer) return std::optional<std::string>();
    http::Response& r = **answer;
    if (too_large(r)) return fail("Grundriss ist grösser als erlaubt");
    transfer::TransferGuard guard = progress->begin(transfer::TransferKind::Download, r.content_length().value_or(0));
    auto body = transfer::read_with_progress(r, progress->done, kPlanCap);
    if (!body) return fail("Download abgebrochen: " + body.error());
    return std::optional<std::string>(std::move(*body));
}

Download download_map(http::Client& client, const Session& session, std::string_view project_id) {
    auto answer = get_image(client, session, paths::project(project_id, "/map"));
    if (!answer) return std::move(answer).take_error();
    if (!*answer) return std::optional<std::string>();
    http::Response& r = **answer;
    if (too_large(r)) return fail("Karte ist grösser als erlaubt");
    auto body = r.read_all(kPlanCap);
    if (!body) return fail("Karte nicht ladbar: " + body.error());
    return std::optional<std::string>(std::move(*body));
}

Result<model::Project> save_floor_plan(http::Client& client, const Session& session, std::string_view project_id,
                                       const std::optional<std::vector<model::Floor>>& floors,
                                       const std::vector<model::Wall>& walls,
                                       const std::vector<model::MeasurementPoint>& points,
                                       const std::vector<model::FoundDevice>& devices,
                                       const std::vector<model::IgnoreZone>& zones) {
    auto put = [&](const char* list, const auto& records) -> Result<model::Project> {
        auto path = paths::project(project_id, list);
        if (!path) return fail(path.error());
        http::Call request = prepare(session, Method::Put, *path);
        with_json(request, records);
        return send_json<model::Project>(client, std::move(request));
    };
    if (floors)
        if (auto saved = put("/floors", *floors); !saved) return saved;
    if (auto saved = put("/walls", walls); !saved) return saved;
    if (auto saved = put("/devices", devices); !saved) return saved;
    if (auto saved = put("/zones", zones); !saved) return saved;
    return put("/points", points);
}

}  // namespace veriroz_razad::api
