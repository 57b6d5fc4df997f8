#pragma once
// Work that must not hold up the frame, each on a short-lived thread of its own: a job whose result
// is a status text, and the reading of an offline copy's changed plan images before its upload.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/api/api.h"
#include "app/shell/repaint.h"
#include "app/sync/offline.h"
#include "platform/channel.h"
#include "platform/result.h"

namespace veriroz_razad::server {

// Runs `job` on a thread of its own; its text arrives on the receiver, followed by a repaint. An
// internal fault gives "Fehler im Hintergrund: {}" with its message.
razad_platform::Receiver<std::string> background(std::function<std::string()> job, std::shared_ptr<Repaint> repaint);

// The plan images of the copy that go up with it, read from the store: the floors in
// `changed_plans` and, when `plan_changed` is set, the first floor ("main" without floors), each
// once and only while the floor still exists. A plan that is due but cannot be read fails the
// whole list ("Grundriss „{name}“ auf diesem Gerät nicht lesbar"): an upload without it would
// clear its change mark while the server still has the old image.
razad_platform::Result<std::vector<api::FloorPlan>> load_local_plans(const offline::OfflineStore* store,
                                                                    const offline::OfflineProject& copy);

}  // namespace veriroz_razad::server
