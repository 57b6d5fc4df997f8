#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::projects_view() {}
void RazadApp::projects_list(const PaneFlags&, PaneOutput&) {}
void RazadApp::carry_out_list(const PaneOutput&) {}
void RazadApp::create_project() {}

}  // namespace veriroz_razad::app
