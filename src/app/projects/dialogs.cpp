// The two confirmations of the projects screen: throwing a local copy away, and deleting a project
// on the server.
#include <imgui.h>

#include <algorithm>

#include "app/api/api_requests.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/sync/offline.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"

namespace veriroz_razad::app {

namespace widgets = razad_basis::widgets;

namespace {

// None stands for a frame without a click. The dialogs are drawn anew in each frame while their
// prompt is set, so None means "ask again" and leaves the prompt open.
enum class Choice { None, Confirm, Cancel };

// A fixed window in the middle of the screen: the question, a weak second line, and the
// confirming button followed by "Abbrechen".
Choice confirmation(const char* title, const std::string& question, const char* note, const char* confirm) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5, 0.5 puts the window's own middle on the middle of the screen. It is set in
    // each frame because the window sizes itself to its text, and a longer project name would
    // otherwise shift it off centre.
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::Begin(title, nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    widgets::window_shadow();
    ImGui::TextUnformatted(question.c_str());
    ui::weak(note);
    ui::space(8);
    Choice choice = Choice::None;
    if (widgets::button(confirm)) choice = Choice::Confirm;
    ImGui::SameLine();
    if (widgets::button("Abbrechen")) choice = Choice::Cancel;
    ImGui::End();
    return choice;
}

}  // namespace

void RazadApp::discard_dialog() {
    if (!discard_prompt) return;
    // A copy of the id, because the prompt it comes from is reset below while the id is still
    // needed.
    const std::string target = *discard_prompt;
    const offline::CopyHeader* found = offline_copies.find(target);
    // The copy can disappear while the question is open. There is nothing left to discard then, so
    // the prompt closes without an answer.
    if (!found) {
        discard_prompt.reset();
        return;
    }
    // Held by value: the list that `found` points into is replaced or emptied further down.
    const offline::CopyHeader copy = *found;
    const std::string& name = copy.project.name;
    const std::string question =
        copy.is_new ? "Das offline angelegte Projekt „" + name + "“ endgültig löschen?"
                    : "Alle offline gemachten Änderungen an „" + name + "“ verwerfen und das Projekt wieder freigeben?";
    const Choice choice =
        confirmation("Lokale Kopie verwerfen", question, "Das lässt sich nicht rückgängig machen.", "Verwerfen");
    if (choice == Choice::None) return;
    // Both answers close the prompt before anything is carried out, so the question does not come
    // back in the next frame.
    discard_prompt.reset();
    if (choice == Choice::Cancel) return;
    if (!copy.is_new) {
        // The server releases its lock; the answer removes the copy and reloads the list.
        if (session) send(api::Request::Unlock{*session, target});
        return;
    }
    if (offline_store) {
        offline_store->remove(target);
        // The headers are read again instead of erasing one entry, so the list in memory follows
        // what the store holds after the removal.
        offline_copies = offline_store->headers();
    } else {
        offline_copies.clear();
    }
    // A project created offline has no counterpart on the server here, so it also has to leave the
    // list, the selection and the editor, or these would keep an id without a project.
    std::erase_if(projects, [&](const model::Project& p) { return p.id == target; });
    if (selected == target) selected.reset();
    if (editor.project_id == target) reset_editor();
    status = "Offline angelegtes Projekt gelöscht";
}

void RazadApp::delete_project_dialog() {
    if (!delete_prompt) return;
    const std::string target = *delete_prompt;
    // The lookup serves the question's text alone. If the project is no longer listed, the name is
    // empty and the deletion still goes by the id.
    auto listed = std::find_if(projects.begin(), projects.end(), [&](const model::Project& p) { return p.id == target; });
    const std::string name = listed != projects.end() ? listed->name : std::string();
    const Choice choice = confirmation(
        "Projekt löschen", "Projekt „" + name + "“ mit allen Messpunkten, Wänden und dem Grundriss endgültig löschen?",
        "In den Sicherungen bleibt es bis zum Ablauf der Sicherungsfrist erhalten.", "Endgültig löschen");
    if (choice == Choice::None) return;
    delete_prompt.reset();
    if (choice == Choice::Cancel) return;
    if (session) {
        // The unlock ends with the request instead of running on for its remaining seconds.
        delete_unlock.reset();
        send(api::Request::DeleteProject{*session, target});
    }
    if (selected == target) selected.reset();
    if (editor.project_id == target) reset_editor();
}

}  // namespace veriroz_razad::app
