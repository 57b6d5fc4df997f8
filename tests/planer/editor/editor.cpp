/*
 * Builds model values with just the fields the editor tests look at, and manages the editor under
 * test. SetUp goes through fresh(), which a test may call again; each call destroys the previous
 * editor, so references to it dangle. The clock and the temporary APPDATA belong to the fixture
 * and outlive these changes of editor.
 */
#include "editor.h"

#include <chrono>
#include <thread>

#include "planer/editor/lib.h"

namespace razad_test {

model::Floor floor_of(std::string id, std::string name, bool has_plan) {
    model::Floor f;
    f.id = std::move(id);
    f.name = std::move(name);
    f.has_plan = has_plan;
    return f;
}

model::Wall wall_on(std::optional<std::string> floor, double x1, double y1, double x2, double y2) {
    model::Wall w;
    // The id comes from the coordinates alone: two walls with the same ends get the same id, even
    // on different floors.
    w.id = "w-" + std::to_string(x1) + std::to_string(y1) + std::to_string(x2) + std::to_string(y2);
    w.x1 = x1, w.y1 = y1, w.x2 = x2, w.y2 = y2;
    w.floor_id = std::move(floor);
    return w;
}

model::MeasurementPoint point_on(std::optional<std::string> floor, std::string id, double x, double y) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = "M" + p.id;
    p.x = x, p.y = y;
    p.floor_id = std::move(floor);
    return p;
}

model::IgnoreZone zone_on(std::optional<std::string> floor, double x1, double y1, double x2, double y2) {
    model::IgnoreZone z;
    z.id = "z";
    z.x1 = x1, z.y1 = y1, z.x2 = x2, z.y2 = y2;
    z.floor_id = std::move(floor);
    return z;
}

model::FoundDevice device_of(std::string id) {
    model::FoundDevice d;
    d.id = std::move(id);
    return d;
}

razad_basis::image::RgbaImage picture(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
    razad_basis::image::RgbaImage img{w, h, {}};
    img.pixels.reserve(std::size_t{w} * h * 4);
    // The widening to size_t comes before the product, which could wrap in 32 bits.
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) img.pixels.insert(img.pixels.end(), rgba.begin(), rgba.end());
    return img;
}

// The index of the variant's alternative; two requests of one kind compare equal whatever they
// carry.
std::size_t kind_of(const razad_planer::EditorAction& action) { return action.v.index(); }

EditorTest::EditorTest() = default;
EditorTest::~EditorTest() = default;

void EditorTest::SetUp() { fresh(); }

razad_planer::FloorPlanEditor& EditorTest::fresh() {
    ed = std::make_unique<razad_planer::FloorPlanEditor>();
    ed->set_clock(clock);
    return *ed;
}

model::Project EditorTest::project() const {
    model::Project p;
    p.id = "p1";
    p.updated_at = "2025-03-07T13:05:59Z";
    p.floors = {floor_of("f1", "EG", true), floor_of("f2", "OG")};
    return p;
}

void EditorTest::wait_for_floor_prints() {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 30s;
    // A timeout ends the loop without a test failure, so the caller's own checks have to notice
    // it.
    while (ed->floor_prints_rev != ed->revision && std::chrono::steady_clock::now() < until) {
        ed->refresh_floor_prints();
        std::this_thread::sleep_for(1ms);
    }
}

}  // namespace razad_test
