// The administration screen in the application: its tab content, and the answers of the
// administration requests put back into the panel, the session and the status line.
#include <variant>

#include "app/admin/admin_ui.h"
#include "app/api/api_responses.h"
#include "app/shell/app.h"
#include "basis/theme.h"

namespace veriroz_razad::app {

// Draws the panel for administrators and collects the actions it returns, which are dispatched
// after the child region is closed. The role is read from the session on each frame, so a change
// that apply_admin_answer writes there takes effect at the next drawing.
void RazadApp::admin_view() {
    if (!session) return;
    if (!is_administrator(session->user)) {
        ImGui::TextUnformatted("Keine Berechtigung");
        return;
    }
    // The frame keeps 12 points free on the right and at the bottom as well.
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float margin = razad_basis::theme::pt(12);
    // ImGui reads a zero or negative child size as relative to the remaining space, so the size is
    // held at 1 or more. With 10 available and a margin of 12, the width would be -2 and becomes
    // 1.
    ImGui::BeginChild("##verwaltung", {std::max(avail.x - margin, 1.0f), std::max(avail.y - margin, 1.0f)});
    admin.wall_types = wall_types;
    const model::UserPublic me = session->user;
    std::vector<admin_ui::AdminAction> actions = admin.ui(me, requests_in_flight > 0);
    ImGui::EndChild();
    // A move leaves the source in an unspecified state, so forget still runs on the action after
    // its dispatch.
    for (admin_ui::AdminAction& action : actions) {
        admin_dispatch(std::move(action));
        admin_ui::forget(action);
    }
}

void RazadApp::reset_admin() {
    // Has to run before the assignment, since afterwards the old panel's contents can no longer be
    // reached.
    admin.forget_secrets();
    admin = admin_ui::AdminPanel();
    // The fresh panel does not know the application's clock, so it is handed over again after each
    // reset.
    admin.clock = services_.clock;
}

// Carries the session's user into the matching entry of the panel's list, so callers must update
// the session first. An AdminUsers answer goes the other way, from the list into the session.
void RazadApp::own_account_changed() {
    if (!session) return;
    for (model::UserPublic& u : admin.users)
        if (u.id == session->user.id) u = session->user;
}

bool RazadApp::apply_admin_answer(api::Response& response) {
    using A = api::Response;
    using Action = admin_ui::AdminAction;
    // Stays true for each alternative named below, errors included. Overload resolution prefers an
    // exact lambda to the generic one, so only unnamed alternatives set it to false.
    bool handled = true;
    std::visit(Overloaded{
                   [&](A::AdminUsers& a) {
                       if (!a.result) {
                           status = a.result.error();
                           return;
                       }
                       // Looks up the logged-in user while the result is still intact; the move
                       // into the panel below must come after it.
                       if (session)
                           for (const model::UserPublic& u : a.result.value())
                               if (u.id == session->user.id) session->user = u;
                       admin.users = std::move(a.result).value();
                   },
                   [&](A::AdminGroups& a) {
                       if (a.result)
                           admin.groups = std::move(a.result).value();
                       else
                           status = a.result.error();
                   },
                   [&](A::LockedUsers& a) {
                       // A failed fetch empties the list instead of leaving old entries, and it
                       // does not touch the status line.
                       if (a.result)
                           admin.locked_users = std::move(a.result).value();
                       else
                           admin.locked_users.clear();
                   },
                   [&](A::AdminDone& a) {
                       if (!a.result) {
                           status = a.result.error();
                           return;
                       }
                       status = a.result.value();
                       admin.user_action_done();
                       // An administrative action may have altered users or groups, so both lists
                       // are requested again. A failed action returned earlier and keeps the lists
                       // as they are.
                       admin_dispatch(Action::LoadUsers{});
                       admin_dispatch(Action::LoadGroups{});
                   },
                   [&](A::AdminSettings& a) {
                       if (!a.result) {
                           status = a.result.error();
                           return;
                       }
                       // Stored twice: one copy holds the state as loaded, the other fills the
                       // form. The value is therefore copied, not moved.
                       admin.settings = a.result.value();
                       admin.settings_form = a.result.value();
                   },
                   [&](A::RetentionDone& a) {
                       if (!a.result) {
                           status = a.result.error();
                           return;
                       }
                       admin.retention_report = a.result.value();
                       status = "Aufbewahrungsregeln angewendet";
                       refresh();
                   },
                   [&](A::Audit& a) {
                       if (a.result)
                           admin.audit = std::move(a.result).value();
                       else
                           status = a.result.error();
                   },
                   [&](A::AuditVerified& a) {
                       if (a.result)
                           admin.audit_check = a.result.value();
                       else
                           status = a.result.error();
                   },
                   [&](A::LearnHistory& a) {
                       // Both outcomes go to the panel, so an error here does not appear in the
                       // status line; the system overview works the same way.
                       if (a.result)
                           admin.set_learning(std::move(a.result).value());
                       else
                           admin.learning_failed(a.result.error());
                   },
                   [&](A::SystemOverview& a) {
                       if (a.result)
                           admin.set_system(std::move(a.result).value());
                       else
                           admin.system_failed(a.result.error());
                   },
                   [&](A::UpdateRequested& a) {
                       status = a.result ? "Update angefordert. Der Server ist gleich einige Minuten nicht erreichbar."
                                         : "Update nicht möglich: " + a.result.error();
                   },
                   [&](A::BackupSaved& a) {
                       // Cleared before the result is looked at, so a failure does not leave the
                       // panel busy. The two restore answers keep the same order.
                       admin.backup_busy = false;
                       status = a.result ? a.result.value() : "Sicherung fehlgeschlagen: " + a.result.error();
                   },
                   [&](A::RestoreInspected& a) {
                       admin.backup_busy = false;
                       // The request can succeed and still bring no value, so both levels are
                       // tested. The order matters: value() is read only once the result is known
                       // to be good, and the double access below relies on both tests.
                       if (!a.result || !a.result.value()) {
                           status = "Sicherung nicht übernehmbar: " + (a.result ? std::string("leere Antwort") : a.result.error());
                           return;
                       }
                       admin.set_restore_inspect(*a.result.value());
                       status = "Sicherung geprüft: Auswahl in der Verwaltung";
                   },
                   [&](A::RestoreApplied& a) {
                       admin.backup_busy = false;
                       if (!a.result) {
                           status = "Wiederherstellen fehlgeschlagen: " + a.result.error();
                           return;
                       }
                       // The panel finishes its restore step before the data is fetched anew; a
                       // failed restore returned above, with neither step done.
                       admin.restore_done();
                       status = a.result.value();
                       refresh();
                   },
                   [&](auto&) { handled = false; },
               },
               response.v);
    return handled;
}

}  // namespace veriroz_razad::app
