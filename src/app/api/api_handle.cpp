// The dispatcher of the API worker: the one place that visits a request, handing it to its job
// (api_jobs_*.cpp) and turning an internal fault into the answer of its kind; and the local jobs.
#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "app/api/api_jobs.h"
#include "app/report/pdf.h"
#include "app/report/pdf_vector.h"
#include "app/sync/api_sync.h"
#include "platform/thread.h"

namespace veriroz_razad::api {

using namespace jobs;

// --- Local jobs ---

// The plan files stored on this device, floor by floor, then with a session the plans of the
// other floors with a plan from the server; a floor whose plan cannot be had has none.
Response Jobs::operator()(Request::LoadFloorImages& r) {
    std::vector<FloorPlan> images;
    if (r.store) {
        for (const auto& floor : r.project.floors)
            if (auto bytes = r.store->load_floor_plan(r.project.id, floor.id))
                images.emplace_back(floor.id, std::move(*bytes));
    }
    if (r.session) {
        for (const auto& floor : r.project.floors) {
            auto have = [&](const FloorPlan& i) { return i.first == floor.id; };
            if (!floor.has_plan || std::any_of(images.begin(), images.end(), have)) continue;
            if (auto bytes = download_plan(c, progress, *r.session, r.project.id, floor.id); bytes && *bytes)
                images.emplace_back(floor.id, std::move(**bytes));
        }
    }
    return Response::FloorImages{std::move(r.project), std::move(images)};
}

Response Jobs::operator()(Request::DecodePlan& r) {
    return Response::PlanImage{r.project_id, r.floor_id, decoded(std::move(r.bytes), decode_plan)};
}

Response Jobs::operator()(Request::DecodeMap& r) { return Response::MapImage{r.project_id, decoded(std::move(r.bytes), decode_map)}; }

Response Jobs::operator()(Request::RenderPdfPages& r) {
    auto rendered = pdf::render(r.path);
    if (!rendered) return Response::PdfPages{std::move(rendered).take_error(), std::nullopt};
    return Response::PdfPages{std::move(rendered->pages), std::move(rendered->failed)};
}

Response Jobs::operator()(Request::ReadPdfVectors& r) {
    auto page = pdf_vector::read(r.path, r.page);
    if (!page) return Response::PdfVectors{r.floor_id, std::move(page).take_error()};
    auto found = razad_planer::vecwalls::recognise(*page);
    if (!found) return Response::PdfVectors{r.floor_id, std::move(found).take_error()};
    auto [all, walls] = std::move(found).value();
    return Response::PdfVectors{r.floor_id, Response::PdfWalls{std::move(page).value(), std::move(all), std::move(walls)}};
}

namespace {

// Puts `value` in place of `member` by destroying and building it: assigning would compile the
// whole record's assignment for this one rare path. `value` is built without throwing.
template <class M, class V>
void rebuild(M& member, V&& value) noexcept {
    std::destroy_at(&member);
    std::construct_at(&member, std::forward<V>(value));
}

// The answer of a request whose job failed through an internal fault: its identifiers echoed, the
// message as its failure.
template <class R>
Response internal_fault(const R& r, std::string message) {
    using A = typename R::Answer;
    if constexpr (std::is_same_v<A, Response::FloorImages>) {
        return A{r.project, {}};
    } else {
        A a;
        if constexpr (requires { a.project_id = r.project_id; }) a.project_id = r.project_id;
        if constexpr (requires { a.floor_id = r.floor_id; }) a.floor_id = r.floor_id;
        if constexpr (requires { a.revision = r.revision; }) a.revision = r.revision;
        // Answers about an offline copy echo the copy's project id (and the push its stamp).
        if constexpr (requires { a.project_id = r.copy.project.id; }) a.project_id = r.copy.project.id;
        if constexpr (requires { a.updated_at = r.copy.project.updated_at; }) a.updated_at = r.copy.project.updated_at;
        if constexpr (std::is_same_v<A, Response::LoggedIn>)
            rebuild(a.result, LoginFailure{std::move(message), false});
        else if constexpr (requires { a.result; })
            rebuild(a.result, fail(std::move(message)));
        else if constexpr (requires { a.error; })
            a.error = std::move(message);
        return a;
    }
}

// The job of the request kind at index I.
template <std::size_t I>
Response run(Jobs& jobs, Request::Variant& v) {
    auto& r = *std::get_if<I>(&v);
    try {
        return jobs(r);
    } catch (...) {
        return internal_fault(r, "Interner Fehler: " + razad_platform::exception_text(std::current_exception()));
    }
}

// One entry per request kind, by index: a table instead of std::visit, whose machinery for this
// many alternatives costs more to compile than the jobs themselves.
template <std::size_t... I>
constexpr auto job_table(std::index_sequence<I...>) {
    return std::array<Response (*)(Jobs&, Request::Variant&), sizeof...(I)>{&run<I>...};
}
constexpr auto kJobs = job_table(std::make_index_sequence<std::variant_size_v<Request::Variant>>{});

}  // namespace

Response handle(http::Client& client, const Progress& progress, Request request) {
    if (!request.v || request.v->valueless_by_exception()) return Response::Done{fail("Interner Fehler: leere Anfrage")};
    Jobs jobs{client, progress};
    return kJobs[request.v->index()](jobs, *request.v);
}

}  // namespace veriroz_razad::api
