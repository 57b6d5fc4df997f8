// The services of later subsystems that the canvas calls, as they stand until those subsystems
// land: the coverage analysis (its frame driver and its result), the change marks of the project
// sync and live collaboration. Each subsystem replaces its part here with its own.
#include "planer/editor/lib.h"

namespace razad_planer {

// Coverage analysis: keeps the analysis up to date once per canvas frame; nothing runs yet.
void FloorPlanEditor::update_analysis() {}

// Coverage analysis: the result as the canvas shows it; none while there is no analysis.
const CoverageView* FloorPlanEditor::coverage() const { return nullptr; }

// Project sync: the change marks of the last merge; none without a sync.
std::vector<MarkView> FloorPlanEditor::mark_views() const { return {}; }

// Live collaboration: no session is ever open yet.
bool FloorPlanEditor::live_active() const { return false; }
bool FloorPlanEditor::live_waiting() const { return false; }
void FloorPlanEditor::live_flush() {}
void FloorPlanEditor::set_own_cursor(std::optional<std::tuple<std::string, double, double>>) {}
std::vector<RemoteCursor> FloorPlanEditor::remote_cursors() const { return {}; }

}  // namespace razad_planer
