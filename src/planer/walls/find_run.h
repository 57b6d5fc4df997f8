#pragma once
// Finding walls by example in the editor: how the picture check compares the look of a candidate
// with an example's, the file dialog of "Aus PDF lesen …", and what choosing a PDF there starts.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "planer/walls/pixsig.h"
#include "platform/dialogs.h"

namespace razad_planer {
class FloorPlanEditor;
}

namespace razad_planer::wallfind {

// Whether a candidate's look in the plan picture agrees with an example's: when either is unknown;
// or both are pairs of lines of about the same stroke width and spacing; or both are single bands
// of about the same width.
bool looks_alike(const std::optional<pixsig::PixSig>& candidate, const std::optional<pixsig::PixSig>& example);

// A dialog choosing an existing file: title, filters, starting folder; none when cancelled.
using OpenFile = std::function<std::optional<std::filesystem::path>(
    const std::string&, const std::vector<razad_platform::FileFilter>&, const std::optional<std::filesystem::path>&)>;
// The dialog that "Aus PDF lesen …" opens: the desktop's own until another is put here.
OpenFile& pdf_dialog();

// The PDF chosen with "Aus PDF lesen …": its pages are rendered for the shown floor and awaited.
void pdf_chosen(FloorPlanEditor& editor, const std::string& path);

}  // namespace razad_planer::wallfind
