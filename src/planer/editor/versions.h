#pragma once
// Plan versions of a floor: the state of the version bar and the preview, and the local time text
// of a stored version time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basis/texture.h"
#include "shared/model_version.h"

namespace razad_planer::versions {

// One loaded version shown in the preview window.
struct VersionPreview {
    razad_shared::model::PlanSnapshot snapshot;
    razad_shared::model::PlanVersion version;
    razad_basis::texture::Texture texture;  // empty when the server sent no image
};

// The editor's field `versions`.
struct Versions {
    std::optional<std::int64_t> loading_version;
    std::optional<VersionPreview> preview;
    std::vector<razad_shared::model::PlanVersion> list;
    std::optional<std::string> list_floor;
    std::optional<std::string> error;
    bool loading = false;
};

// The local UTC offset in seconds at a Unix time; none when unknown.
using OffsetAt = std::function<std::optional<std::int32_t>(std::int64_t unix_seconds)>;

// A stored UTC time "YYYY-MM-DDTHH:MM…" as local "DD.MM.YYYY HH:MM", moved by the offset in force
// at that instant (UTC when unknown); text that is no such time comes back unchanged.
std::string local_stamp(std::string_view text);
std::string local_stamp(std::string_view text, const OffsetAt& offset_at);

}  // namespace razad_planer::versions
