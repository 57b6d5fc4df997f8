// The keyboard on the canvas: the fixed editing shortcuts, the re-bindable tool and view keys and
// the Shift tap that switches between the measurement-point and the origin tool.
#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include "planer/canvas/clip.h"
#include "planer/canvas/input.h"
#include "planer/editor/lib.h"

namespace razad_planer {

namespace {

ImGuiKey bound(const KeyBindings& keys, KeyAction a) { return keys[static_cast<std::size_t>(a)]; }

}  // namespace

// Presses are collected into flags first and acted on further down, so the effects follow the
// numbered steps and not the order in which the keys are asked for. Copy, paste and confirming the
// crop act at once.
void FloorPlanEditor::handle_keys(KeyInput& keys, ImRect canvas, bool editable) {
    // 1. Editing keys.
    const bool redo_key = keys.take(GLFW_KEY_Z, true, true) || keys.take(GLFW_KEY_Y, true);
    const bool undo_key = keys.take(GLFW_KEY_Z, true);
    const bool save_key = keys.take(GLFW_KEY_S, true);
    const bool delete_key = keys.take(GLFW_KEY_DELETE) || keys.take(GLFW_KEY_BACKSPACE);
    const bool escape = keys.take(GLFW_KEY_ESCAPE);
    escape_pressed = escape;

    // 2. Copy and paste.
    if (keys.take(GLFW_KEY_C, true)) copy_selection();
    // The key is asked for before the other conditions, so it is taken even when the plan is
    // read-only or the clipboard is empty. Copying needs no editing right.
    if (keys.take(GLFW_KEY_V, true) && editable && !clip->empty()) paste();

    // 3. Tool and view keys.
    std::optional<Tool> tool_key;
    // The order is the priority when two actions share a key: the loop stops at the first hit and
    // does not ask for the later ones.
    static constexpr std::array<std::pair<KeyAction, Tool>, 7> kToolKeys{{{KeyAction::Select, Tool::Select},
                                                                          {KeyAction::Wall, Tool::Wall},
                                                                          {KeyAction::Note, Tool::Note},
                                                                          {KeyAction::Origin, Tool::Origin},
                                                                          {KeyAction::Point, Tool::Point},
                                                                          {KeyAction::Pan, Tool::Pan},
                                                                          {KeyAction::Crop, Tool::Crop}}};
    for (const auto& [action, t] : kToolKeys)
        if (keys.take(bound(this->keys, action))) {
            tool_key = t;
            break;
        }
    const bool fit_key = keys.take(bound(this->keys, KeyAction::Fit));
    const bool zoom_key = keys.take(bound(this->keys, KeyAction::Zoom100));

    // 4. Editing.
    if (editable) {
        if (redo_key) redo();
        else if (undo_key) undo();
        if (delete_key) {
            if (tool == Tool::Select && pick_filter == PickFilter::IgnoreZones) {
                // The index is copied and cleared before the erase, because the zones behind it
                // move down and the old index would then name a different zone. An index past the
                // end is just dropped.
                const std::optional<std::size_t> z = zone_sel;
                zone_sel.reset();
                if (z && *z < zones.size()) {
                    zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(*z));
                    selected_hint.reset();
                    say("Ignorierter Bereich entfernt.");
                    mark_changed();
                }
            } else if (tool == Tool::Select && pick_filter == PickFilter::DetectArea) {
                // erase returns the number of entries removed, so the message appears only if this
                // floor had an area.
                if (detect_areas.erase(current_floor))
                    say("Erkennungsbereich entfernt: „Wände erkennen“ sucht wieder im ganzen Plan.");
            } else {
                delete_selection();
            }
        }
        if (save_key && dirty) save_requested = true;
    }

    // 5., 6. The crop rectangle being edited.
    if (crop_edit && keys.take(GLFW_KEY_ENTER)) confirm_crop(canvas);
    if (escape && crop_edit) crop_edit.reset();

    // 7. Shift tap.
    if (keys.shift) {
        // shift_state is 2 while Shift is up, 1 while it is held alone and 0 once other input has
        // come in. From 0 there is no way back to 1 before Shift is released, so Shift combined
        // with other input does not switch the tool.
        if (shift_state != 0) shift_state = keys.other_input ? 0 : 1;
    } else {
        if (shift_state == 1 && editable && (tool == Tool::Point || tool == Tool::Origin)) {
            if (tool == Tool::Point) {
                tool = Tool::Origin;
                message = "Empfänger (Ursprung) setzen – Shift wechselt zurück zum Messpunkt";
            } else {
                tool = Tool::Point;
                message = "Messpunkt setzen – Shift wechselt zum Empfänger";
            }
        }
        shift_state = 2;
    }

    // 8. Escape.
    if (escape) {
        wall_start.reset();
        polygon.clear();
        drag = Drag{};
        selection.reset();
        tool = Tool::Select;
    }
    // 9., 10. View keys.
    if (fit_key) fit_pending = true;
    // The factor is relative to the present zoom: at 2.5 it is 0.4, and 2.5 * 0.4 = 1. The fixed
    // point is the middle of the canvas.
    if (zoom_key) zoom_about(1 / zoom, {canvas.GetWidth() / 2, canvas.GetHeight() / 2});
    // 11. Tool key.
    if (tool_key && (editable || *tool_key == Tool::Select || *tool_key == Tool::Pan)) {
        // Runs after Escape, so a tool key in the same call overrides the return to Select.
        tool = *tool_key;
        wall_start.reset();
    }
}

}  // namespace razad_planer
