#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::threshold_row(const model::Project&, PaneOutput&) {}
void RazadApp::actions_row(const model::Project&, const offline::OfflineProject*, const PaneFlags&,
                           PaneOutput&) {}
void RazadApp::guest_link_block() {}
void RazadApp::report_row(const model::Project&, PaneOutput&) {}

}  // namespace veriroz_razad::app
