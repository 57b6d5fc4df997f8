// The jobs of projects, plans, plan versions and offline copies, with the answer records they read.
#include "app/api/api_jobs.h"
#include "app/api/api_read.h"
#include "app/sync/api_sync.h"

namespace veriroz_razad::api {

using namespace jobs;

// Runs the jobs on projects and their floors. Simple ones make one JSON call and wrap its outcome;
// those that change a project as a whole answer with a sentence, while plan versions, access and
// inspectors return the data the server sends back. Plan transfers and offline copies hand their
// work to the sync functions, often with the progress, and add only the ids that let the receiver
// place the answer. Several jobs move large parts out of their request, so whatever the answer
// needs from it must be read first.
RAZAD_SEND_JSON(model::Project)
RAZAD_SEND_JSON(std::vector<model::Project>)
RAZAD_SEND_JSON(std::vector<model::PlanVersion>)
RAZAD_SEND_JSON(model::ProjectAccessList)
RAZAD_SEND_JSON(std::vector<model::UserGroup>)
RAZAD_SEND_JSON(std::vector<model::UserName>)
RAZAD_SEND_JSON(std::vector<model::Inspector>)

namespace {
// Shared by creating and copying; for a copy it shows the name the server gave it, as the request
// holds only the id of the source.
std::string created_text(const model::Project& p) { return quoted("Projekt ", p.name, " angelegt"); }
}  // namespace

Response Jobs::operator()(Request::ListProjects& r) { return Response::Projects{list_projects(c, r.session)}; }

Response Jobs::operator()(Request::LoadProject& r) {
    // Handed to load_project empty and read after the call; it goes into the answer without a
    // value if the call left it so.
    std::optional<std::uint64_t> seq;
    auto project = load_project(c, r.session, r.project_id, seq);
    return Response::Project{r.project_id, std::move(project), seq};
}

Response Jobs::operator()(Request::SaveProject& r) {
    auto saved = call_json<model::Project>(c, r.session, Method::Put, api_path({"/api/projects/", project_id(r.project_id)}), r.input);
    // The saved record is used for its name only and then dropped; the receiver gets the sentence,
    // not the project.
    return Response::Done{
        done_with(std::move(saved), [](const model::Project& p) { return quoted("Projekt ", p.name, " gespeichert"); })};
}

Response Jobs::operator()(Request::CreateProject& r) {
    auto created = call_json<model::Project>(c, r.session, Method::Post, "/api/projects", r.input);
    return Response::Done{done_with(std::move(created), created_text)};
}

Response Jobs::operator()(Request::CopyProject& r) {
    auto copy = call_json<model::Project>(c, r.session, Method::Post, api_path({"/api/projects/", project_id(r.project_id), "/copy"}));
    return Response::Done{done_with(std::move(copy), created_text)};
}

Response Jobs::operator()(Request::DeleteProject& r) {
    return Response::Done{
        done_with(call_empty(c, r.session, Method::Delete, api_path({"/api/projects/", project_id(r.project_id)})), "Projekt gelöscht")};
}

Response Jobs::operator()(Request::LoadAccess& r) {
    return Response::Access{
        r.project_id, call_json<model::ProjectAccessList>(c, r.session, Method::Get, api_path({"/api/projects/", project_id(r.project_id), "/access"}))};
}

Response Jobs::operator()(Request::SaveAccess& r) {
    // The extra true at the end marks an answer to saving; LoadAccess leaves that field out,
    // though both answers are of the same kind.
    return Response::Access{r.project_id,
                            call_json<model::ProjectAccessList>(c, r.session, Method::Put,
                                                                api_path({"/api/projects/", project_id(r.project_id), "/access"}), r.access),
                            true};
}

Response Jobs::operator()(Request::LoadGroups& r) {
    return Response::Groups{call_json<std::vector<model::UserGroup>>(c, r.session, Method::Get, "/api/groups")};
}

Response Jobs::operator()(Request::LoadUserNames& r) {
    return Response::UserNames{call_json<std::vector<model::UserName>>(c, r.session, Method::Get, "/api/users/names")};
}

Response Jobs::operator()(Request::LoadPlanVersions& r) {
    return Response::PlanVersions{r.project_id, r.floor_id,
                                  call_json<std::vector<model::PlanVersion>>(
                                      c, r.session, Method::Get, api_path({"/api/projects/", project_id(r.project_id), "/floors/", floor_id(r.floor_id), "/versions"}))};
}

Response Jobs::operator()(Request::CreatePlanVersion& r) {
    // Creating, deleting and loading versions all answer with the list for the floor, so the
    // receiver replaces its list in each case and needs no second request.
    return Response::PlanVersions{
        r.project_id, r.floor_id,
        call_json<std::vector<model::PlanVersion>>(c, r.session, Method::Post,
                                                   api_path({"/api/projects/", project_id(r.project_id), "/floors/",
                                                             floor_id(r.floor_id), "/versions"}),
                                                   model::CreatePlanVersion{})};
}

Response Jobs::operator()(Request::DeletePlanVersion& r) {
    // For version 3 the path ends in /versions/3; the restore job below adds /restore to the same
    // form.
    auto path = api_path({"/api/projects/", project_id(r.project_id), "/floors/", floor_id(r.floor_id), "/versions/",
                          number(r.version)});
    return Response::PlanVersions{r.project_id, r.floor_id,
                                  call_json<std::vector<model::PlanVersion>>(c, r.session, Method::Delete, path)};
}

Response Jobs::operator()(Request::RestorePlanVersion& r) {
    auto path = api_path({"/api/projects/", project_id(r.project_id), "/floors/", floor_id(r.floor_id), "/versions/",
                          number(r.version), "/restore"});
    // The server returns the whole project, not just the floor, because a restore with plan_only =
    // false may reach beyond the plan.
    return Response::PlanRestored{
        r.floor_id, call_json<model::Project>(c, r.session, Method::Post, path, model::RestorePlanVersion{r.plan_only})};
}

Response Jobs::operator()(Request::LoadInspectors& r) {
    return Response::Inspectors{call_json<std::vector<model::Inspector>>(c, r.session, Method::Get, "/api/inspectors")};
}

Response Jobs::operator()(Request::SaveInspectors& r) {
    return Response::InspectorsSaved{
        call_json<model::Project>(c, r.session, Method::Put, api_path({"/api/projects/", project_id(r.project_id), "/inspectors"}), r.inspectors)};
}

Response Jobs::operator()(Request::Unlock& r) {
    // Unlocking deletes the lock of the project and answers with the project as the server now has
    // it.
    return Response::Unlocked{call_json<model::Project>(c, r.session, Method::Delete, api_path({"/api/projects/", project_id(r.project_id), "/lock"}))};
}

// Plan transfers, offline copies and their merge: the sync calls.
Response Jobs::operator()(Request::SaveFloorPlan& r) {
    // The revision is not part of what is saved; it only travels back. If the editor's counter
    // goes from 7 to 9 during the save, the answer still says 7, which shows that later changes
    // are not covered.
    return Response::FloorPlanSaved{save_floor_plan(c, r.session, r.project_id, r.floors, r.walls, r.points, r.devices, r.zones),
                                    r.revision};
}

Response Jobs::operator()(Request::UploadPlan& r) {
    // The bytes are moved, not copied, so the file is not held twice; the request has no usable
    // bytes afterwards.
    return Response::PlanUploaded{r.floor_id,
                                  upload_plan(c, progress, r.session, r.project_id, r.floor_id, r.file_name, std::move(r.bytes))};
}

Response Jobs::operator()(Request::LoadPlanVersion& r) {
    return Response::PlanVersion{r.project_id, load_plan_version(c, r.session, r.project_id, r.floor_id, r.version)};
}

Response Jobs::operator()(Request::LoadPlan& r) {
    return Response::PlanImage{r.project_id, r.floor_id, load_plan(c, progress, r.session, r.project_id, r.floor_id)};
}

Response Jobs::operator()(Request::CheckOut& r) { return Response::CheckedOut{check_out(c, progress, r.session, r.project_id)}; }

Response Jobs::operator()(Request::FetchDelta& r) {
    // Copied before the next line moves the offline copy away; read later, the id could already be
    // empty.
    std::string id = r.copy.project.id;
    return Response::DeltaMerged{std::move(id), delta_marks(c, r.session, std::move(r.copy))};
}

Response Jobs::operator()(Request::FetchCopy& r) {
    return Response::CopyFetched{fetch_copy(c, progress, r.session, r.project_id, r.keep_plans, r.keep_map)};
}

Response Jobs::operator()(Request::CheckIn& r) {
    // The answer is created before the call because check_in also gets its new_id and marks fields
    // to fill, besides returning the result.
    Response::CheckedIn a;
    a.project_id = r.copy.project.id;
    // The copy is passed without a move and stays whole, while the plans are handed over.
    a.result = check_in(c, progress, r.session, r.copy, std::move(r.plans), a.new_id, a.marks);
    return a;
}

Response Jobs::operator()(Request::PushChanges& r) {
    // Braces evaluate from left to right, so id and updated_at are taken before the push runs. The
    // answer thus names the state of the copy that was pushed, whatever push_changes does later.
    return Response::ChangesPushed{r.copy.project.id, r.copy.project.updated_at,
                                   push_changes(c, progress, r.session, r.copy, std::move(r.plans))};
}

Response Jobs::operator()(Request::LoadMap& r) { return Response::MapImage{r.project_id, load_map(c, r.session, r.project_id)}; }

}  // namespace veriroz_razad::api
