#pragma once
// A floor-plan editor in tests: a temporary APPDATA, a manual clock, and helpers that build
// projects, elements and pictures. The tests include the editor's header themselves.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "support/support.h"

namespace razad_basis::image {
struct RgbaImage;
}  // namespace razad_basis::image
namespace razad_shared::model {
struct Floor;
struct FoundDevice;
struct IgnoreZone;
struct MeasurementPoint;
struct Project;
struct Wall;
}  // namespace razad_shared::model
namespace razad_planer {
struct EditorAction;
class FloorPlanEditor;
}  // namespace razad_planer

namespace razad_test {

namespace model = razad_shared::model;

model::Floor floor_of(std::string id, std::string name, bool has_plan = false);
model::Wall wall_on(std::optional<std::string> floor, double x1, double y1, double x2, double y2);
model::MeasurementPoint point_on(std::optional<std::string> floor, std::string id, double x, double y);
model::IgnoreZone zone_on(std::optional<std::string> floor, double x1, double y1, double x2, double y2);
model::FoundDevice device_of(std::string id);
// A picture of one colour.
razad_basis::image::RgbaImage picture(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba = {255, 255, 255, 255});
// The kind of a request, for comparisons.
std::size_t kind_of(const razad_planer::EditorAction& action);

class EditorTest : public ::testing::Test {
protected:
    // Made and destroyed in editor.cpp, where the editor is complete.
    EditorTest();
    ~EditorTest() override;
    void SetUp() override;
    // A fresh editor that reads the settings written so far.
    razad_planer::FloorPlanEditor& fresh();
    // A project "p1" with two floors "f1" (with a plan) and "f2".
    model::Project project() const;
    // Waits until the floor tabs' fingerprints, which are worked out on a thread, are in for the
    // editor's floors as they are now (30 s at most): the tabs have their final width.
    void wait_for_floor_prints();

    TempDir dir;
    ScopedEnv appdata{"APPDATA", dir.path().string()};
    razad_platform::ManualClock clock;
    std::unique_ptr<razad_planer::FloorPlanEditor> ed;
};

}  // namespace razad_test
