#pragma once
// The head editor of the report window: choosing, copying and deleting letterhead templates,
// taking over and sharing company templates, the selected template's fields and the two texts of
// this report alone.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/report/branding.h"
#include "shared/model_templates.h"

namespace veriroz_razad::app {

// Asks the user for a picture file; none when cancelled. Empty: the desktop's file dialog.
using PickPicture = std::function<std::optional<std::filesystem::path>()>;

// Draws the editor inside the current window, once per frame, on the UI thread. Every change of
// the templates is saved at once; `dirty` is set when the templates or the report texts changed in
// this frame. `status` receives save and picture errors and keeps them until the next one.
// `shared` is the company list as the server last sent it; sharing and withdrawing put the whole
// new company list into `pending_shared` for the frame loop to send.
void report_head_ui(bool& dirty, branding::Templates& templates, std::string& order_number, std::string& remark,
                    std::optional<std::string>& status,
                    const std::vector<razad_shared::model::SharedTemplate>& shared, bool may_share,
                    std::optional<std::vector<razad_shared::model::SharedTemplate>>& pending_shared,
                    const PickPicture& pick = {});

}  // namespace veriroz_razad::app
