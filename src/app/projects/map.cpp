#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::map_section(const model::Project&, PaneOutput&) {}
void RazadApp::load_map(const std::string&, const std::string&) {}

}  // namespace veriroz_razad::app
