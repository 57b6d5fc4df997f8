#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::project_data_ui(const model::Project&, bool, std::optional<std::pair<std::string, model::ProjectInput>>&) {}

}  // namespace veriroz_razad::app
