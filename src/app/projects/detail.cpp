#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::project_detail(const PaneFlags&, PaneOutput&) {}
void RazadApp::carry_out_detail(const PaneOutput&) {}

}  // namespace veriroz_razad::app
