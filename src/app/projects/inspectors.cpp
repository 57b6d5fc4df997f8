#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::inspectors_section(const model::Project&, const PaneFlags&, PaneOutput&) {}

}  // namespace veriroz_razad::app
