#pragma once
// The "Projekte" tab's shared records: the flags of a frame and what the two panes ask for.
//
// Neither pane sends anything while it is drawn: each writes what the user asked for into the
// frame's `PaneOutput`, and the tab carries it out after both panes are drawn, in a fixed order.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "basis/texture.h"
#include "shared/model.h"

namespace veriroz_razad::app {

namespace model = razad_shared::model;

// Computed once per frame and shared by both panes.
struct PaneFlags {
    // Offline mode, or the session's user is a technician.
    bool technician = false;
    // The session's user has the administrator flag or the role admin.
    bool administrator = false;
    // A session exists and the program is not in offline mode.
    bool online = false;
};

// What the user asked for in this frame; empty at the start of every frame.
struct PaneOutput {
    // --- The list pane ---
    bool refresh = false;
    bool create = false;
    // A row or one of its bars was clicked.
    std::optional<std::string> clicked;
    // A row's "Offline" bar was clicked: that project, and whether it is to be checked out or in.
    std::optional<std::string> action_id;
    bool check_out = false;
    bool check_in = false;
    // --- The detail pane (and a row's "Live" bar for `open_plan`) ---
    std::optional<std::pair<std::string, model::ProjectInput>> save_data;
    std::optional<std::pair<std::string, std::int32_t>> save_threshold;
    std::optional<std::pair<std::string, std::string>> load_map;  // (project id, address)
    bool discard = false;
    bool unlock = false;
    bool open_plan = false;
    bool share = false;
    bool delete_ = false;
    std::optional<std::vector<std::string>> save_inspectors;
    std::optional<model::Project> report;
};

// The address map of one project and address (`RazadApp::map`).
struct MapState {
    enum class State : std::uint8_t { Loading, Ready, NotFound, Failed };
    State state = State::Loading;
    razad_basis::texture::Texture texture;  // only Ready
    std::string message;                    // only Failed
    std::string project_id;
    std::string address;  // untrimmed, as it was when the map was asked for
    // Answers still to come for maps asked for before this one (the worker answers in order);
    // they are dropped, so that a map of an earlier address never shows.
    std::uint32_t outdated = 0;

    // Answers still to come once this map is replaced: the earlier ones and its own while loading.
    std::uint32_t pending() const { return outdated + (state == State::Loading ? 1 : 0); }
};

}  // namespace veriroz_razad::app
