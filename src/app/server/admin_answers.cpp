// The answers of the administration requests as far as they concern the application: the status
// line, the session's own user record, the reloads after a change and the project list after
// changes to projects. The administration screen's own fields are filled beside the screen.
#include <variant>

#include "app/shell/app.h"

namespace veriroz_razad::app {

// Picks the branch by the type the answer holds and returns whether it was handled here. Branches
// that do nothing else still return true; the generic one at the end gives false for types without
// a branch of their own, since an exact match wins over it.
bool RazadApp::apply_admin_answer(api::Response& response) {
    using A = api::Response;
    using Action = admin_ui::AdminAction;
    // The failure text of an answer, into the status line.
    auto failed = [&](const auto& result, const std::string& prefix = {}) {
        // Returns true on failure, so callers read it as a reason to stop. On success the status
        // line keeps its text, and a branch with news sets it itself.
        if (result) return false;
        status = prefix + result.error();
        return true;
    };
    return std::visit(Overloaded{
                          [&](A::AdminUsers& a) {
                              // Without a session there is no own record to update, but the answer
                              // still counts as handled.
                              if (failed(a.result) || !session) return true;
                              // Keeps the signed-in user's record current. `open_report`, for
                              // example, reads it to decide whether templates may be shared.
                              for (const model::UserPublic& u : a.result.value())
                                  if (u.id == session->user.id) session->user = u;
                              return true;
                          },
                          [&](A::AdminGroups& a) { return failed(a.result), true; },
                          [&](A::LockedUsers&) { return true; },
                          [&](A::AdminDone& a) {
                              if (failed(a.result)) return true;
                              status = a.result.value();
                              // The branch does not look at which change was made, so both users
                              // and groups are loaded again. After a failure neither is.
                              admin_dispatch(Action::LoadUsers{});
                              admin_dispatch(Action::LoadGroups{});
                              return true;
                          },
                          [&](A::AdminSettings& a) { return failed(a.result), true; },
                          [&](A::RetentionDone& a) {
                              if (failed(a.result)) return true;
                              status = "Aufbewahrungsregeln angewendet";
                              // The rules may have changed the projects, so the list is fetched
                              // again.
                              refresh();
                              return true;
                          },
                          [&](A::Audit& a) { return failed(a.result), true; },
                          [&](A::LearnHistory&) { return true; },
                          [&](A::AuditVerified& a) { return failed(a.result), true; },
                          [&](A::SystemOverview&) { return true; },
                          [&](A::UpdateRequested& a) {
                              // The prefix stands only before an error: a failure "x" reads
                              // "Update nicht möglich: x".
                              if (!failed(a.result, "Update nicht möglich: "))
                                  status = "Update angefordert. Der Server ist gleich einige Minuten nicht erreichbar.";
                              return true;
                          },
                          [&](A::BackupSaved& a) {
                              if (!failed(a.result, "Sicherung fehlgeschlagen: ")) status = a.result.value();
                              return true;
                          },
                          [&](A::RestoreInspected& a) {
                              // Only the inspection has finished here, so nothing is reloaded;
                              // that follows with `RestoreApplied`.
                              if (!failed(a.result, "Sicherung nicht übernehmbar: "))
                                  status = "Sicherung geprüft: Auswahl in der Verwaltung";
                              return true;
                          },
                          [&](A::RestoreApplied& a) {
                              // Returns before the refresh, so a failed restore leaves the shown
                              // list alone and its error in the status line.
                              if (failed(a.result, "Wiederherstellen fehlgeschlagen: ")) return true;
                              status = a.result.value();
                              refresh();
                              return true;
                          },
                          [](auto&) { return false; },
                      },
                      response.v);
}

}  // namespace veriroz_razad::app
