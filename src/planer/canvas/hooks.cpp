// The services of later subsystems that the canvas calls, as they stand until those subsystems
// land: live collaboration. It replaces its part here with its own.
#include "planer/editor/lib.h"

namespace razad_planer {

// Live collaboration: no session is ever open yet.
bool FloorPlanEditor::live_active() const { return false; }
bool FloorPlanEditor::live_waiting() const { return false; }
void FloorPlanEditor::live_flush() {}
void FloorPlanEditor::set_own_cursor(std::optional<std::tuple<std::string, double, double>>) {}
std::vector<RemoteCursor> FloorPlanEditor::remote_cursors() const { return {}; }

}  // namespace razad_planer
