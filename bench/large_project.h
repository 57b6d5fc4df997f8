/*
 * Fills a project in a fixed order: header texts, floors, points with their telegrams, then walls.
 * One generator state runs through all of it, so equal counts give equal projects, while another
 * point count also changes the wall values. Timelines are built through the model's own
 * ensure_measurement and record_telegram calls instead of being written directly.
 */
#pragma once
// A large project for the benchmarks: `points` measuring points on two floors, each with two
// measurements of 200 timeline entries, and `walls` walls (2,000 points and 5,000 walls make about
// 65 MB of compact JSON).
#include <cstdint>
#include <string>

#include "shared/model.h"

namespace razad_bench {

inline razad_shared::model::Project large_project(int points, int walls) {
    using namespace razad_shared::model;
    Project p;
    p.id = "7f0c2a4e-5b1d-4c3e-9a8f-0123456789ab";
    p.name = "Überbauung Sonnenhalde";
    p.customer_name = "Muster Immobilien AG";
    p.address = "Bahnhofstrasse 12, 8001 Zürich";
    p.inspector = "R. Keller";
    p.description = "Funkausleuchtung aller Geschosse";
    p.created_at = "2024-03-01T08:00:00Z";
    p.updated_at = "2024-03-02T17:45:12.5Z";
    // Must be filled before the loops, which pick a floor with i % 2 and so need exactly these two
    // entries.
    p.floors = {Floor{"f-0a1b2c3d4e5f", "EG", true, "eg.png", Crop{0.05, 0.1, 0.95, 0.9}, 42.5, "ab12cd34"},
                Floor{"f-1a2b3c4d5e6f", "OG", true, "og.png", std::nullopt, 42.5, "ef56ab78"}};
    // Must not be zero: the shifts and XORs below would then return zero forever.
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    auto next = [&] { return seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17; };
    // Declared outside the loops, so time keeps rising by 700 to 1599 per telegram across all
    // measurements and points.
    std::uint64_t t = 1'709'280'000'000;
    for (int i = 0; i < points; ++i) {
        MeasurementPoint& pt = p.points.emplace_back();
        // The suffix has four digits up to i = 8999; beyond that the id grows longer but stays
        // unique.
        pt.id = "3f2504e0-4f89-41d3-9a0c-0305e82c" + std::to_string(1000 + i);
        pt.label = "M" + std::to_string(i + 1);
        pt.x = static_cast<double>(next() % 1000000) / 1e6;
        pt.y = static_cast<double>(next() % 1000000) / 1e6;
        pt.floor_id = p.floors[i % 2].id;
        for (int o = 0; o < 2; ++o) {
            std::size_t m = pt.ensure_measurement("origin-" + std::to_string(o), "0581F2C" + std::to_string(o),
                                                  CaptureMode::Continuous);
            pt.measurements[m].receiver = "ZOD300";
            for (int k = 0; k < 200; ++k) {
                auto level = static_cast<RepeaterLevel>(next() % 3);
                // About one telegram in four gets two values, the others one, each from -55 down
                // to -94.
                std::vector<std::int32_t> values(next() % 4 == 0 ? 2 : 1);
                for (auto& v : values) v = -55 - static_cast<std::int32_t>(next() % 40);
                t += 700 + next() % 900;
                // Annotates only when record_telegram returns true; the text goes with k = 0, 10,
                // ... 190.
                if (pt.record_telegram(m, level, values, static_cast<std::uint32_t>(values.size()), t))
                    pt.measurements[m].annotate_last(k % 10 == 0 ? std::optional<std::string>("21.3 °C · 44 % rF") : std::nullopt,
                                                     "ZOD300", std::nullopt);
            }
        }
    }
    for (int i = 0; i < walls; ++i) {
        Wall& w = p.walls.emplace_back();
        w.id = "9b2e6c1a-8d4f-4e7b-b3a2-5c6d7e8f" + std::to_string(1000 + i);
        w.x1 = static_cast<double>(next() % 1000000) / 1e6;
        w.y1 = static_cast<double>(next() % 1000000) / 1e6;
        w.x2 = static_cast<double>(next() % 1000000) / 1e6;
        w.y2 = static_cast<double>(next() % 1000000) / 1e6;
        w.material = static_cast<WallMaterial>(next() % 6);
        w.floor_id = p.floors[i % 2].id;
        // Walls with i divisible by 15 get both the type and the thickness.
        if (i % 3 == 0) w.wall_type = "sia-mauerwerk";
        if (i % 5 == 0) w.thickness_m = 0.25;
    }
    return p;
}

}  // namespace razad_bench
