// The project access editor of the detail pane: groups and persons with their rights, the web-app
// flag, and saving the whole list.
#include "app/projects/access.h"

#include <algorithm>
#include <array>
#include <functional>

#include "app/api/api_requests.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using razad_basis::theme::pt;

// Edits who may use a project, working directly on the loaded access list, so levels, ticks and
// limits change only in memory until the save button sends the whole list. When another project is
// shown, project_access_ui requests its list, the groups and the user names, and shows a spinner
// until the list is there. Groups and persons then each get a grid and an add menu. The grid
// reports the row to remove and the menu the index to add, and the caller changes the vectors.
// Entries hold ids; the label functions look up the names to show.
std::string person_label(const model::UserName& user) { return user.display_name + " (" + user.username + ")"; }

std::string group_label(const std::vector<model::UserGroup>& groups, const std::string& id) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const model::UserGroup& g) { return g.id == id; });
    return it == groups.end() ? "(gelöschte Gruppe)" : it->name;
}

std::string user_label(const std::vector<model::UserName>& users, const std::string& id) {
    auto it = std::find_if(users.begin(), users.end(), [&](const model::UserName& u) { return u.id == id; });
    return it == users.end() ? "(gelöschtes Konto)" : person_label(*it);
}

namespace {

// The entries of `all` whose id (`key`) is not the id (`entry_key`) of any entry of `taken`.
template <class Known, class Entry>
std::vector<const Known*> not_taken(const std::vector<Known>& all, const std::vector<Entry>& taken,
                                    std::string Entry::*entry_key) {
    std::vector<const Known*> out;
    // Going through `all` keeps its order in the menus. The pointers lead into `all`, so the
    // result holds only as long as that vector is neither changed nor destroyed.
    for (const Known& k : all)
        if (std::none_of(taken.begin(), taken.end(), [&](const Entry& e) { return e.*entry_key == k.id; }))
            out.push_back(&k);
    return out;
}

}  // namespace

// Computed anew from the current list, so a group removed from the grid is offered again and an
// added one disappears from the menu.
std::vector<const model::UserGroup*> offered_groups(const std::vector<model::UserGroup>& groups,
                                                    const model::ProjectAccessList& list) {
    return not_taken(groups, list.groups, &model::ProjectAccess::group_id);
}

std::vector<const model::UserName*> offered_users(const std::vector<model::UserName>& users,
                                                  const model::ProjectAccessList& list) {
    return not_taken(users, list.users, &model::UserAccess::user_id);
}

std::optional<std::uint32_t> limit_of(int value) {
    // Tested before the cast: -1 would otherwise turn into 4294967295, a huge limit instead of
    // none.
    if (value <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

namespace {

// The index is the number of the access level. The combo casts a level to an index and a chosen
// index back to a level, so the order here has to match the enumerators of AccessLevel.
constexpr std::array<const char*, 3> kLevels{"Ansehen", "Messen und Bearbeiten", "Verwalten"};

// A number field for a guest-link limit: 0 (an absent limit) shows `zero`; typed or dragged
// values stay within 0 … max; a change stores 0 as absent.
void limit_field(const char* id, std::optional<std::uint32_t>& limit, int max, const char* zero, bool enabled) {
    // The drag field works on a signed int, so a limit above 2147483647 is cut to that value
    // instead of becoming negative in the cast.
    int value = static_cast<int>(std::min<std::uint32_t>(limit.value_or(0), 0x7FFFFFFF));
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(pt(110));
    // At 0 the text `zero` is the format; it has no placeholder and so stands in place of the
    // number. The limit is written only when the field reports a change, so just showing a stored
    // value above `max` does not alter it.
    if (ImGui::DragInt(id, &value, 0.25f, 0, max, value == 0 ? zero : "%d", ImGuiSliderFlags_AlwaysClamp))
        limit = limit_of(std::clamp(value, 0, max));
    ImGui::EndDisabled();
}

// One grid of rights (groups or persons) with its header; returns the row whose "Entfernen" was
// clicked.
template <class Entry>
std::optional<std::size_t> rights_grid(const char* grid_id, const char* first_header, const char* level_id,
                                       std::vector<Entry>& entries,
                                       const std::function<std::string(const Entry&)>& name) {
    std::optional<std::size_t> removed;
    // The eight columns match the eight headers and the eight cells of a row; a cell more or less
    // would shift all that follow. Leaving here skips end_grid too, so begin and end stay paired.
    if (!widgets::begin_grid(grid_id, 8, {10, 4}, true)) return removed;
    const ImU32 bold = theme::visuals().text_colour();
    for (const char* header : {first_header, "Stufe", "Export", "Gästelink", "Web-App", "Link max. Tage",
                               "Link max. Aufrufe", ""}) {
        ImGui::TableNextColumn();
        ui::text(header, bold, 0, true);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        // The widgets have the same ids in each row, such as "##level"; the row index on the id
        // stack keeps them apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(name(e).c_str());
        ImGui::TableNextColumn();
        ImGui::PushID(level_id);
        ImGui::SetNextItemWidth(pt(180));
        const auto level = static_cast<std::size_t>(e.level);
        // A level beyond the table shows the last text instead of reading past the array: 5 gives
        // min(5, 2) = 2. The stored level changes only when an item is clicked.
        if (ImGui::BeginCombo("##level", kLevels[std::min(level, kLevels.size() - 1)])) {
            for (std::size_t l = 0; l < kLevels.size(); ++l)
                if (ImGui::Selectable(kLevels[l], l == level)) e.level = static_cast<model::AccessLevel>(l);
            ImGui::EndCombo();
        }
        ImGui::PopID();
        ImGui::TableNextColumn();
        ImGui::Checkbox("##export", &e.export_);
        ImGui::TableNextColumn();
        ImGui::Checkbox("##share", &e.share);
        ImGui::TableNextColumn();
        ImGui::Checkbox("##web", &e.web);
        ImGui::TableNextColumn();
        // The two limits can be edited only while the guest link right is ticked. Taking the tick
        // away greys them out but keeps their values in the entry.
        limit_field("##days", e.share_max_days, 365, "7 (Standard)", e.share);
        ImGui::TableNextColumn();
        limit_field("##opens", e.share_max_opens, 100000, "unbegrenzt", e.share);
        ImGui::TableNextColumn();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetStyle().FramePadding.y);  // in line with the row
        // The row is only noted here. Erasing it at once would shift the entries while the loop is
        // still drawing them, so the caller erases after the grid has ended.
        if (widgets::small_button("Entfernen") && !removed) removed = i;
        ImGui::PopID();
    }
    widgets::end_grid();
    return removed;
}

// The offered entries as buttons; returns the index of the one clicked (the menu closes).
std::optional<std::size_t> menu_buttons(const std::vector<std::string>& labels) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The index as id keeps two entries with the same label apart, such as groups of equal
        // name.
        ImGui::PushID(static_cast<int>(i));
        if (widgets::button(labels[i].c_str()) && !chosen) chosen = i;
        ImGui::PopID();
    }
    // Closes the popup being drawn, so this function has to be called between BeginPopup and
    // EndPopup; a child window inside the popup is fine too.
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
}

}  // namespace

void RazadApp::project_access_ui(const model::Project& project) {
    // `access_for` remembers the project asked for, so the three requests go out once per change
    // of project and not in each frame.
    if (!access_for || *access_for != project.id) {
        access_for = project.id;
        if (session) {
            send(api::Request::LoadAccess{*session, project.id});
            send(api::Request::LoadGroups{*session});
            send(api::Request::LoadUserNames{*session});
        }
    }
    // `access` may still hold the list of the project shown before. The id stored with it decides,
    // so that one project's rights are never edited under another.
    if (!access || access->first != project.id) {
        widgets::spinner();
        return;
    }
    model::ProjectAccessList& list = access->second;
    ImGui::PushID(project.id.c_str());

    ImGui::Checkbox("In der Web-App ausblenden", &list.web_hidden);
    widgets::hover_text("Das Projekt erscheint in der Web-App für niemanden; im Programm bleibt es sichtbar");
    ui::small_weak_wrapped(
        "Admins, der Ersteller und zugewiesene Prüfer haben immer Zugriff. Alle anderen über eine Gruppe oder als "
        "einzelne Person.");

    // The type is spelled out because rights_grid deduces Entry from this argument as well, which
    // fails for a bare lambda.
    const std::function<std::string(const model::ProjectAccess&)> group_name = [&](const model::ProjectAccess& e) {
        return group_label(groups, e.group_id);
    };
    if (auto removed = rights_grid("access_grid", "Gruppe", "access_level", list.groups, group_name))
        list.groups.erase(list.groups.begin() + static_cast<std::ptrdiff_t>(*removed));
    if (widgets::button("Gruppe hinzufügen …")) ImGui::OpenPopup("add_group");
    if (ImGui::BeginPopup("add_group")) {
        const auto offered = offered_groups(groups, list);
        if (offered.empty()) ui::weak("Keine weitere Gruppe (Gruppen legt ein Admin unter Verwaltung an)");
        std::vector<std::string> labels;
        for (const model::UserGroup* g : offered) labels.push_back(g->name);
        if (auto chosen = menu_buttons(labels)) {
            model::ProjectAccess entry;
            // Only the group is filled in; the rights start with the defaults of ProjectAccess.
            // The pointer leads into `groups`, which the push_back on the list does not touch.
            entry.group_id = offered[*chosen]->id;
            list.groups.push_back(std::move(entry));
        }
        ImGui::EndPopup();
    }

    ui::space(6);
    ui::text("Personen", theme::visuals().text_colour(), 0, true);
    const std::function<std::string(const model::UserAccess&)> user_name = [&](const model::UserAccess& e) {
        return user_label(user_names, e.user_id);
    };
    if (auto removed = rights_grid("access_users", "Person", "user_level", list.users, user_name))
        list.users.erase(list.users.begin() + static_cast<std::ptrdiff_t>(*removed));
    if (widgets::button("Person hinzufügen …")) ImGui::OpenPopup("add_user");
    ImGui::SameLine();
    // Drawn here to stand beside the add button, but acted on only at the end, when the popup has
    // made its changes to the list.
    const bool save = widgets::button("Zugriff speichern");
    if (ImGui::BeginPopup("add_user")) {
        const auto offered = offered_users(user_names, list);
        std::vector<std::string> labels;
        float width = 0;
        for (const model::UserName* u : offered) {
            labels.push_back(person_label(*u));
            // The scrolling child window is given a fixed width, so the widest button is measured
            // first; room for the scrollbar and padding is added below.
            width = std::max(width, widgets::button_width(labels.back()));
        }
        if (!labels.empty()) {
            // The list scrolls once it is higher than 300 points.
            const float height = std::min(pt(300), ImGui::GetFrameHeightWithSpacing() * static_cast<float>(labels.size()));
            ImGui::BeginChild("people", {width + ImGui::GetStyle().ScrollbarSize + ImGui::GetStyle().WindowPadding.x, height});
            if (auto chosen = menu_buttons(labels)) {
                model::UserAccess entry;
                entry.user_id = offered[*chosen]->id;
                list.users.push_back(std::move(entry));
            }
            ImGui::EndChild();
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    if (save) save_access(project.id);
}

void RazadApp::save_access(const std::string& project_id) {
    // Without a session, or with a list that belongs to another project, nothing is sent and the
    // status line keeps its text.
    if (!session || !access || access->first != project_id) return;
    send(api::Request::SaveAccess{*session, project_id, access->second});
    status = "Zugriff wird gespeichert …";
}

}  // namespace veriroz_razad::app
