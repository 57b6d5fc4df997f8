// The address map of the detail pane: what is shown per state, and the request for a new map.
#include "app/projects/map.h"

#include <algorithm>

#include "app/api/api_requests.h"
#include "app/projects/pane.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/sync/offline.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "platform/launch.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace widgets = razad_basis::widgets;
using razad_basis::theme::pt;

std::string form_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string map_search_url(std::string_view address) {
    return std::string(kMapSearchBase) + "/search?query=" + form_encode(address);
}

namespace {

// The map image at its own aspect ratio, at most min(available width, 560 points) wide, with
// rounded corners.
void map_image(const razad_basis::texture::Texture& texture) {
    const ImVec2 natural = texture.size();
    const float width = std::min({natural.x, ImGui::GetContentRegionAvail().x, pt(560)});
    const ImVec2 size{width, width * natural.y / natural.x};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    ImGui::GetWindowDrawList()->AddImageRounded(texture.id(), min, {min.x + size.x, min.y + size.y}, {0, 0}, {1, 1},
                                                IM_COL32_WHITE, pt(8));
}

}  // namespace

void RazadApp::map_section(const model::Project& project, PaneOutput& out) {
    if (razad_shared::text::trim(project.address).empty()) return;
    if (!map || map->project_id != project.id || map->address != project.address) {
        out.load_map = std::pair{project.id, project.address};
        return;
    }
    switch (map->state) {
        case MapState::State::Loading:
            widgets::spinner();
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ui::weak("Karte wird geladen …");
            break;
        case MapState::State::Ready:
            if (!map->texture || map->texture.width() == 0 || map->texture.height() == 0) {
                ui::weak("Keine Karte zu dieser Adresse");
                break;
            }
            map_image(map->texture);
            ui::small_weak("© OpenStreetMap-Mitwirkende");
            ImGui::SameLine();
            if (widgets::link("In OpenStreetMap öffnen")) {
                if (auto opened = razad_platform::open_default(map_search_url(project.address)); !opened)
                    status = opened.error();
            }
            break;
        case MapState::State::NotFound: ui::weak("Keine Karte zu dieser Adresse"); break;
        case MapState::State::Failed: ui::weak("Karte nicht verfügbar: " + map->message); break;
    }
}

void RazadApp::load_map(const std::string& project_id, const std::string& address) {
    // Every map request is answered, in order: a map still loading has one answer to come.
    map = MapState{MapState::State::Loading, {}, {}, project_id, address, map ? map->pending() : 0};
    if (has_copy(project_id) || !session) {
        std::optional<std::string> bytes = offline_store ? offline_store->load_map(project_id) : std::nullopt;
        send(api::Request::DecodeMap{project_id, std::move(bytes)});
    } else {
        send(api::Request::LoadMap{*session, project_id});
    }
}

void RazadApp::forget_map() {
    // A map of no project: the next detail pane asks for its own, and the answers still to come
    // stay counted, so that a late one never shows.
    if (map) map = MapState{MapState::State::NotFound, {}, {}, {}, {}, map->pending()};
}

}  // namespace veriroz_razad::app
