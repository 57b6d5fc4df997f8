#pragma once
// What the canvas paints of subsystems that fill their data from outside: the coverage analysis,
// the change marks of a synchronisation and the cursors of live collaboration. Those subsystems
// hand the canvas these views (see the hooks in lib.h); the canvas only reads them.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shared/model.h"

namespace razad_planer {

using PlanPos = std::array<double, 2>;

// A coverage-analysis result as the canvas shows it.
struct CoverageView {
    ImTextureID heat = nullptr;  // the heat image over the plan, none while there is none
    bool refining = false;       // the background refinement is still running
    struct IsoLine {
        float level = 0;  // dBm
        std::vector<std::array<PlanPos, 2>> segments;
    };
    std::vector<IsoLine> iso;
    struct Grid {
        std::size_t columns = 0, rows = 0;
        std::vector<std::optional<float>> values;  // row-major, dBm
    };
    std::optional<Grid> grid;
    struct Comparison {
        double x = 0, y = 0;  // plan position
        double delta = 0;     // measured minus simulated, dB
        ImU32 strip = 0;
    };
    std::vector<Comparison> comparisons;
    // Proposed repeater positions and the position each serves (walked up to the shorter list).
    std::vector<PlanPos> hints;
    std::vector<PlanPos> served;
};

// A change mark of a synchronisation as the canvas shows it.
struct MarkView {
    enum class Change : std::uint8_t { New, Changed, Deleted, Conflict };
    Change change = Change::New;
    // The element the mark names and, when the mark carries one, its stored form.
    enum class Element : std::uint8_t { Wall, Point, Zone };
    Element element = Element::Wall;
    std::string id;
    std::variant<std::monostate, razad_shared::model::Wall, razad_shared::model::MeasurementPoint,
                 razad_shared::model::IgnoreZone>
        stored;
};

// The pointer of another participant of a live session.
struct RemoteCursor {
    std::string floor_id;
    double x = 0, y = 0;  // plan position
    std::string name;
    std::array<std::uint8_t, 3> colour{};
};

}  // namespace razad_planer
