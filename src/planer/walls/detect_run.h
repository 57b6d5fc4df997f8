#pragma once
// The editor's wall recognition run on a plan bitmap: the job it waits for and the conversion of
// the found walls into proposed walls.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "planer/walls/walldetect.h"
#include "platform/channel.h"
#include "shared/model_plan.h"
#include "shared/walltype.h"

namespace razad_planer::walldetect {

// A recognition waiting for its result: the channel the run delivers to, the floor it was started
// for, the areas it was restricted to and the size of the detection image.
struct DetectJob {
    razad_platform::Receiver<std::vector<Found>> rx;
    std::string floor;
    std::vector<Area> areas;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Starts `run` on a thread of its own and returns where its one result arrives; `wake` (when set)
// is called after it was sent. An empty receiver when no thread could be started.
razad_platform::Receiver<std::vector<Found>> start_run(RunInput input, std::function<void()> wake);

// What the conversion of one result needs to know of its floor.
struct ProposalFloor {
    std::optional<double> width_m;
    std::span<const razad_shared::walltype::WallType> types;
    // The walls already on the floor, which are not proposed again.
    std::span<const razad_shared::model::Wall> existing;
};

// The found walls as proposed walls of the job's floor: typed from the opening kind, the hatch or
// the thickness, ends in plan fractions, kept only inside every area (with 0.003 of slack) and
// where they double no existing wall.
std::vector<razad_shared::model::Wall> proposals_of(const std::vector<Found>& found, const DetectJob& job,
                                                    const ProposalFloor& floor);

}  // namespace razad_planer::walldetect
