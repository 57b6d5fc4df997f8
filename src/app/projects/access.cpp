#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::project_access_ui(const model::Project&) {}

}  // namespace veriroz_razad::app
