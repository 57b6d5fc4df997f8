// The project data form of the detail pane, and the conversion of a picture into the logo.
#include "app/projects/data_editor.h"

#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "basis/image.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shared/base64.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace image = razad_basis::image;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using razad_basis::theme::pt;
using razad_platform::fail;
using razad_platform::Result;

namespace {

// The picture format a file name's extension names.
Result<image::Format> format_of(const std::filesystem::path& file) {
    // Lowered first, so that "PLAN.PNG" and "plan.png" are treated alike.
    const std::string ext = razad_shared::text::to_lower(file.extension().string());
    if (ext == ".png") return image::Format::Png;
    if (ext == ".jpg" || ext == ".jpeg") return image::Format::Jpeg;
    if (ext == ".webp") return image::Format::Webp;
    if (ext.empty()) return fail("Bild nicht lesbar: die Datei hat keine Endung (PNG oder JPG)");
    return fail("Bild nicht lesbar: unbekanntes Bildformat „" + ext + "“ (PNG oder JPG)");
}

const char* format_name(image::Format format) {
    switch (format) {
        case image::Format::Png: return "PNG";
        case image::Format::Jpeg: return "JPEG";
        case image::Format::Webp: return "WebP";
    }
    return "";
}

}  // namespace

// Goes from the file name to the Base64 text and stops at the first step that fails, so a caller
// gets either a complete logo or one message to show.
Result<std::string> project_logo_base64(const std::filesystem::path& file) {
    auto format = format_of(file);
    if (!format) return std::move(format).take_error();
    const image::Caps caps;
    // One byte more than the cap lets the decoder tell a file that is too large.
    auto bytes = razad_platform::read_regular_file(file, caps.max_bytes + 1);
    if (!bytes) return fail("Bild nicht lesbar: " + bytes.error());
    // The extension is only a claim. A JPEG renamed to ".png" is refused here, before decoding,
    // with a message that names the expected format.
    if (image::detect(*bytes) != *format)
        return fail(std::string("Bild nicht lesbar: die Datei ist kein ") + format_name(*format) + "-Bild");
    auto picture = image::decode(*bytes, caps);
    if (!picture) return std::move(picture).take_error();
    // Both sides shrink together: 1600 × 800 becomes 400 × 200, while 300 × 200 already fits and
    // skips the resizing.
    const image::Size fit = image::fit_size(picture->width, picture->height, kLogoSide, kLogoSide);
    if (fit.width != picture->width || fit.height != picture->height)
        *picture = image::resize(*picture, fit.width, fit.height);
    auto png = image::encode_png(*picture);
    if (!png) return fail("Logo nicht speicherbar: " + png.error());
    std::string text = razad_shared::base64::encode(*png);
    // Checked on the finished text, since the size of a PNG depends on its content and not just on
    // its sides. Base64 turns 3 bytes into 4 characters, so 300000 bytes give exactly 400000
    // characters and pass; one byte more gives 400004 and fails.
    if (text.size() > kLogoChars) return fail("Logo ist zu gross, bitte ein einfacheres Bild wählen");
    return text;
}

FormCheck check_form(const model::Project& project, const model::ProjectInput& working) {
    FormCheck check;
    // The working copy was itself filled by to_input, so an untouched form compares equal, and so
    // does one typed back to its old state.
    check.changed = working != project.to_input();
    check.message = working.validate_extra();
    // A name made only of blanks counts as empty. It gives no message, so the form merely greys
    // out its save button.
    check.valid = !razad_shared::text::trim(working.name).empty() && !check.message;
    return check;
}

std::string logo_size_text(const std::string& logo) {
    // Whole kilobytes: 2047 bytes show as "1 KB" and anything under 1024 as "0 KB".
    const std::size_t bytes = razad_shared::base64::decoded_size(logo).value_or(0);
    return std::to_string(bytes / 1024) + " KB";
}

void take_logo(const std::filesystem::path& file, model::ProjectInput& working, std::string& status) {
    auto logo = project_logo_base64(file);
    if (!logo) {
        status = logo.error();
        return;
    }
    working.logo = std::move(*logo);
}

namespace {

// A grid row: the label, then a text field 260 points wide.
void text_row(const char* label, const char* id, std::string& value) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(pt(260));
    // This overload from imgui_stdlib resizes the string while the user types, so the text has no
    // fixed maximum length here.
    ImGui::InputText(id, &value);
}

// The logo row: choose or replace, and remove or the size.
void logo_row(model::ProjectInput& working, std::string& status) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Logo");
    ImGui::TableNextColumn();
    // The click is kept and handled after hover_text, which has to follow its button directly.
    const bool choose = widgets::button(working.logo ? "Logo ersetzen …" : "Logo wählen …");
    widgets::hover_text("PNG oder JPG; wird auf 400 px verkleinert und erscheint in den Berichten dieses Projekts");
    if (choose) {
        // The desktop's patterns tell letter case apart; the extension is read in either case.
        const razad_platform::FileFilter pictures{"Bild", {"*.png", "*.jpg", "*.jpeg", "*.PNG", "*.JPG", "*.JPEG"}};
        // With no file chosen, both the logo and the status line stay as they are.
        if (auto file = razad_platform::open_file_dialog("Logo wählen", {pictures}))
            take_logo(*file, working, status);
    }
    // Tested after the choice, so a logo picked just now shows its button and size in the same
    // frame.
    if (!working.logo) return;
    ImGui::SameLine();
    if (widgets::button("Entfernen")) {
        working.logo.reset();
        // The logo is gone now, and the size text below would read an empty optional.
        return;
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ui::small_weak(logo_size_text(*working.logo));
}

}  // namespace

void RazadApp::project_data_ui(const model::Project& project, bool editable,
                               std::optional<std::pair<std::string, model::ProjectInput>>& handover) {
    if (!editable) {
        ui::small_weak("Nur online und mit Bearbeiten-Recht änderbar (nicht ausgecheckt).");
        return;
    }
    // The working copy lives in the app so that typing lasts from frame to frame. It is filled
    // from the project at first and when another project is shown, which drops unsaved edits of
    // the former one.
    if (!data_edit || data_edit->first != project.id) data_edit = std::pair{project.id, project.to_input()};
    model::ProjectInput& working = data_edit->second;

    // ImGui keeps the text of an active field under its id. With the project in the id, that text
    // cannot pass to the same field of another project.
    ImGui::PushID(project.id.c_str());
    if (widgets::begin_grid("project_data_grid", 2, {8, 4})) {
        text_row("Projektname", "##name", working.name);
        text_row("Kunde", "##customer", working.customer_name);
        text_row("Adresse", "##address", working.address);
        text_row("Externe Prüfer", "##inspector", working.inspector);
        text_row("Auftragsnummer", "##order_number", working.order_number);
        text_row("Gebäude / Objekt", "##building", working.building);
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Beschreibung");
        ImGui::TableNextColumn();
        // Two lines of text plus the frame padding above and below.
        const float two_rows = ImGui::GetTextLineHeight() * 2 + ImGui::GetStyle().FramePadding.y * 2;
        ImGui::InputTextMultiline("##description", &working.description, {pt(260), two_rows});
        logo_row(working, status);
        widgets::end_grid();
    }

    // Checked after the fields, so the buttons follow what was typed in this very frame.
    const FormCheck check = check_form(project, working);
    ImGui::BeginDisabled(!(check.changed && check.valid));
    // Hands over a copy. project_detail resets `data_edit` only after this function has returned,
    // since `working` refers into it.
    if (widgets::button("Speichern")) handover = std::pair{project.id, working};
    ImGui::EndDisabled();
    if (check.changed) {
        ImGui::SameLine();
        // Also offered while the form is invalid, so a name that was cleared by mistake can be
        // brought back.
        if (widgets::button("Verwerfen")) working = project.to_input();
    }
    if (check.message) {
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ui::text(*check.message, theme::visuals().error);
    }
    ImGui::PopID();
}

}  // namespace veriroz_razad::app
