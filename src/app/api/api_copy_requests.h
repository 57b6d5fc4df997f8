#pragma once
// The requests that carry an offline copy or the offline store (app/sync/offline.h), declared in
// `Request` and made here so that the other senders do not parse the offline store: a file that
// builds one of them, and the worker, include this header.
#include <optional>
#include <vector>

#include "app/api/api_requests.h"
#include "app/api/session.h"
#include "app/sync/offline.h"
#include "shared/model_project.h"

namespace veriroz_razad::api {

// The offline store to read stored plans from joins this request with the offline copies.
struct Request::LoadFloorImages {
    using Answer = answers::FloorImages;
    std::optional<Session> session;
    model::Project project;
    std::optional<offline::OfflineStore> store;
};
struct Request::FetchDelta { using Answer = answers::DeltaMerged; Session session; offline::OfflineProject copy; };
// The copy and its plans replaced on this device.
struct Request::CheckIn { using Answer = answers::CheckedIn; Session session; offline::OfflineProject copy; std::vector<FloorPlan> plans; };
struct Request::PushChanges {
    using Answer = answers::ChangesPushed;
    Session session;
    offline::OfflineProject copy;
    std::vector<FloorPlan> plans;
};

}  // namespace veriroz_razad::api
