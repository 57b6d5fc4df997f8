#pragma once
// The floor-plan editor's requests to the application. The editor never talks to the server or a
// worker: whatever it needs from them it leaves as one pending `EditorAction`, which the
// application takes after the editor's frame and carries out.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "shared/walltype.h"

namespace razad_planer {

struct EditorAction {
    // Save the open plan.
    struct Save {};
    // Fetch the plan image of a floor.
    struct RequestPlan {
        std::string floor_id;
    };
    // Render the pages of a PDF plan file.
    struct RenderPdf {
        std::string path;
    };
    // Take over replaced plan images: (floor id, encoded image bytes) each.
    struct ReplacePlan {
        std::vector<std::pair<std::string, std::string>> plans;
    };
    // List the plan versions of a floor.
    struct ListVersions {
        std::string floor_id;
    };
    // Load one plan version for the preview.
    struct LoadVersion {
        std::string floor_id;
        std::int64_t version = 0;
    };
    // Save the floor's current state as a plan version.
    struct SaveVersion {
        std::string floor_id;
    };
    struct DeleteVersion {
        std::string floor_id;
        std::int64_t version = 0;
    };
    // Restore a plan version, the plan image alone or with the elements.
    struct RestoreVersion {
        std::string floor_id;
        std::int64_t version = 0;
        bool plan_only = false;
    };
    // Read the vector drawing of a CAD PDF page (page counted from 1) for wall finding.
    struct ReadPdfVectors {
        std::string floor_id;
        std::string path;
        std::uint64_t page = 1;
    };
    // Store the company's custom wall types locally and upload them.
    struct SaveWallTypes {
        std::vector<razad_shared::walltype::WallType> types;
    };

    using Variant = std::variant<Save, RequestPlan, RenderPdf, ReplacePlan, ListVersions, LoadVersion, SaveVersion,
                                 DeleteVersion, RestoreVersion, ReadPdfVectors, SaveWallTypes>;
    Variant v;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, EditorAction>)
    EditorAction(T&& action) : v(std::forward<T>(action)) {}
};

}  // namespace razad_planer
