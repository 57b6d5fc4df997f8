// The services of later subsystems that the canvas calls, as they stand until those subsystems
// land: the change marks of the project sync and live collaboration. Each subsystem replaces its
// part here with its own.
#include "planer/editor/lib.h"

namespace razad_planer {

// Project sync: the change marks of the last merge; none without a sync.
std::vector<MarkView> FloorPlanEditor::mark_views() const { return {}; }

// Live collaboration: no session is ever open yet.
bool FloorPlanEditor::live_active() const { return false; }
bool FloorPlanEditor::live_waiting() const { return false; }
void FloorPlanEditor::live_flush() {}
void FloorPlanEditor::set_own_cursor(std::optional<std::tuple<std::string, double, double>>) {}
std::vector<RemoteCursor> FloorPlanEditor::remote_cursors() const { return {}; }

}  // namespace razad_planer
