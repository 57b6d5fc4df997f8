#pragma once
// Step timing of report work: the time spent in each named step, added up per thread, and the
// short summary a finished job shows in the status line ("Dokument aufbauen 1,9 s · Speichern 0,3 s").
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "app/report/images.h"
#include "basis/image.h"
#include "shared/model_plan.h"
#include "shared/model_project.h"

namespace veriroz_razad::report_prep {

using Duration = std::chrono::steady_clock::duration;

// Adds `d` to the step `name` of the calling thread's list (a new step goes to the end).
void add(std::string_view name, Duration d);

// The clock the steps are measured with (the real monotonic clock unless a test replaces it).
const razad_platform::Clock& step_clock();
void set_step_clock(const razad_platform::Clock* clock);

// Runs `work` on the calling thread, adds its duration to the step `name` (zero when the clock
// went backwards) and returns its result unchanged, also when it throws.
template <class F>
decltype(auto) timed(std::string_view name, F&& work) {
    struct Stop {
        std::string_view name;
        razad_platform::Clock::time_point start;
        ~Stop() {
            const auto end = step_clock().now();
            add(name, end > start ? end - start : Duration::zero());
        }
    } stop{name, step_clock().now()};
    return std::forward<F>(work)();
}

// The calling thread's summary: "{name} {seconds with one decimal, decimal comma} s" per step,
// joined with " · "; empty without steps. Empties the list.
std::string take_times();

// --- Preparation caches shared by the preview and the export jobs --------------------------------

// A plan image prepared for print, shared read-only; immutable once made.
struct PlanPrep {
    // Decoded and reduced for print, whole (not cropped).
    razad_basis::image::RgbaImage image;
    // The visible part flattened onto white, as JPEG (quality 88); none when encoding failed.
    std::optional<std::string> jpeg;
};

// A process-wide cache: (key, value) pairs in the order they were stored, the oldest first, under
// its own lock. Looking an entry up does not move it.
template <class V>
struct Cache {
    std::mutex lock;
    std::vector<std::pair<std::uint64_t, V>> entries;

    // The value stored under `key`, if any.
    std::optional<V> find(std::uint64_t key) {
        std::lock_guard guard(lock);
        for (const auto& [k, v] : entries)
            if (k == key) return v;
        return std::nullopt;
    }
};

// The most entries a cache holds.
inline constexpr std::size_t kCacheSize = 12;

// Stores (key, value) at the end in place of any entry with that key; when the cache held 12 or
// more entries besides, the oldest goes.
template <class V>
void remember(Cache<V>& cache, std::uint64_t key, V value) {
    std::lock_guard guard(cache.lock);
    std::erase_if(cache.entries, [key](const auto& e) { return e.first == key; });
    const bool full = cache.entries.size() >= kCacheSize;
    cache.entries.emplace_back(key, std::move(value));
    if (full) cache.entries.erase(cache.entries.begin());
}

// Prepared plans and heat images (a null heat image: the computation gave none) of every report job.
extern Cache<std::shared_ptr<const PlanPrep>> PLANS;
extern Cache<report::HeatImage> HEATS;

// The prepared plan for these bytes and crop (from the cache when known), or none when the bytes
// are not a decodable image.
std::shared_ptr<const PlanPrep> plan(std::string_view bytes, const std::optional<razad_shared::model::Crop>& crop);

// The floor's heat image from the cache, running `compute` (as step "Heatmap") only on a miss. An
// empty result is cached too. The key holds the wall-type library the image is computed with.
report::HeatImage heat(const razad_shared::model::Project& project, std::string_view floor_id,
                       const report::ReportOptions& options,
                       std::optional<std::pair<std::uint32_t, std::uint32_t>> plan_size,
                       std::span<const razad_shared::walltype::WallType> types,
                       const std::function<std::optional<razad_basis::image::RgbaImage>()>& compute);

// Counts preview renders; a preview whose number is no longer the counter's value is outdated.
extern std::atomic<std::uint64_t> PREVIEW_GEN;

}  // namespace veriroz_razad::report_prep
