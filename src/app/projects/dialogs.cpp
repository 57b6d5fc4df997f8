#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::discard_dialog() {}
void RazadApp::delete_project_dialog() {}

}  // namespace veriroz_razad::app
