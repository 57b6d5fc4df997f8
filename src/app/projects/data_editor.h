#pragma once
// The project data form: its checks, and turning a picture file into a project's logo.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"
#include "shared/model.h"

namespace veriroz_razad::app {

// The logo's longer side at most, in pixels.
inline constexpr std::uint32_t kLogoSide = 400;
// The longest logo text the server takes.
inline constexpr std::size_t kLogoChars = 400000;

// The picture file (PNG, JPEG or WebP, by the file name's extension) as a project logo: reduced to
// fit 400 × 400 pixels (never enlarged), encoded as PNG, as Base64 text. Fails with
// "Bild nicht lesbar: …", "Logo nicht speicherbar: …" or "Logo ist zu gross, bitte ein
// einfacheres Bild wählen".
razad_platform::Result<std::string> project_logo_base64(const std::filesystem::path& file);

// What the form's buttons show for the working copy of a project's data.
struct FormCheck {
    // The copy differs from the project's stored data.
    bool changed = false;
    // The name is not blank and every rule holds.
    bool valid = false;
    // The first rule that fails (a blank name is none).
    std::optional<std::string> message;
};
FormCheck check_form(const razad_shared::model::Project& project, const razad_shared::model::ProjectInput& working);

// "{} KB" of the logo's decoded bytes (rounded down; text that is no Base64 counts as 0 bytes).
std::string logo_size_text(const std::string& logo);

// The logo of the file put into the working copy; a failure goes into `status` and leaves the
// copy's logo as it was.
void take_logo(const std::filesystem::path& file, razad_shared::model::ProjectInput& working, std::string& status);

}  // namespace veriroz_razad::app
