// The preparation caches of the report jobs: decoded plans reduced for print with their visible part
// as JPEG, and finished heat images, each found again by a SipHash-1-3 key over its inputs.
#include <bit>

#include "app/report/report_prep.h"
#include "shared/hash.h"
#include "shared/json.h"

namespace veriroz_razad::report_prep {

namespace img = razad_basis::image;
using razad_shared::hash::SipHash13;

std::atomic<std::uint64_t> PREVIEW_GEN{0};
Cache<std::shared_ptr<const PlanPrep>> PLANS;
Cache<report::HeatImage> HEATS;

namespace {

// The byte count goes in ahead of the bytes and a 0 or 1 ahead of the crop, so input of varying
// length cannot run into the next field and give another input's key.
std::uint64_t plan_key(std::string_view bytes, const std::optional<razad_shared::model::Crop>& crop) {
    SipHash13 h;
    h.add_u64(bytes.size()).add(bytes).add_u64(crop ? 1 : 0);
    if (crop) {
        h.add_u64(4);
        // Hashes the bit pattern, so two crops share a key only when their values agree bit for
        // bit; nothing is rounded.
        for (double v : *crop) h.add_u64(std::bit_cast<std::uint64_t>(v));
    }
    return h.value();
}

// The visible part of the plan flattened onto white, as JPEG of quality 88; none when encoding fails.
std::optional<std::string> visible_jpeg(const img::RgbaImage& image, const std::optional<razad_shared::model::Crop>& crop) {
    // Works on its own image, so the flattening below leaves the alpha of the print image as it
    // was.
    img::RgbaImage part = report::visible_part(image, crop);
    for (std::size_t i = 0; i + 3 < part.pixels.size(); i += 4) {
        const unsigned a = part.pixels[i + 3];
        // Blends each colour with white by its alpha, since JPEG has no transparency: colour 100
        // at alpha 51 gives (100 * 51 + 204 * 255) / 255 = 224. The alpha is read before the loop
        // and set to 255 only after it.
        for (std::size_t k = i; k < i + 3; ++k) part.pixels[k] = static_cast<std::uint8_t>((part.pixels[k] * a + (255 - a) * 255) / 255);
        part.pixels[i + 3] = 255;
    }
    auto jpeg = img::encode_jpeg(part, 88);
    if (!jpeg) return std::nullopt;
    return std::move(jpeg).value();
}

}  // namespace

// The cache lock is held only inside find and remember, not while decoding. Two threads that miss
// the same key both prepare the plan, and the later store replaces the earlier one; callers keep
// what they got through the shared pointer.
std::shared_ptr<const PlanPrep> plan(std::string_view bytes, const std::optional<razad_shared::model::Crop>& crop) {
    const std::uint64_t key = plan_key(bytes, crop);
    if (std::optional<std::shared_ptr<const PlanPrep>> hit = PLANS.find(key)) return *hit;
    img::Result<img::RgbaImage> decoded = timed("Plan dekodieren", [&] { return img::decode(bytes); });
    // A plan that cannot be decoded is not kept: it is tried afresh on every call.
    if (!decoded) return nullptr;
    img::RgbaImage image =
        timed("Plan verkleinern", [&] { return report::fit_for_print(std::move(decoded).value(), crop); });
    std::optional<std::string> jpeg = timed("Plan als JPEG", [&] { return visible_jpeg(image, crop); });
    auto prepared = std::make_shared<const PlanPrep>(PlanPrep{std::move(image), std::move(jpeg)});
    remember(PLANS, key, std::shared_ptr<const PlanPrep>(prepared));
    return prepared;
}

report::HeatImage heat(const razad_shared::model::Project& project, std::string_view floor_id,
                       const report::ReportOptions& options,
                       std::optional<std::pair<std::uint32_t, std::uint32_t>> plan_size,
                       std::span<const razad_shared::walltype::WallType> types,
                       const std::function<std::optional<razad_basis::image::RgbaImage>()>& compute) {
    auto compact = [](const auto& value) {
        try {
            return razad_shared::json::compact(value);
        } catch (...) {
            return std::string();
        }
    };
    const std::string json = compact(project);
    const std::string library = compact(std::vector<razad_shared::walltype::WallType>(types.begin(), types.end()));
    SipHash13 h;
    // The floor id and the options text carry no length, so a 0xFF byte, which valid UTF-8 never
    // contains, ends each of them. Without it, "a" followed by "bc" would hash like "ab" followed
    // by "c".
    h.add_u64(json.size()).add(json).add(floor_id).add_u8(0xFF).add(report::to_text(options)).add_u8(0xFF);
    h.add_u64(plan_size ? 1 : 0);
    if (plan_size) h.add_u32(plan_size->first).add_u32(plan_size->second);
    h.add_u64(library.size()).add(library);
    const std::uint64_t key = h.value();
    // A hit may hold a null image, meaning an earlier computation gave none; the outer optional
    // tells that apart from a miss.
    if (std::optional<report::HeatImage> hit = HEATS.find(key)) return *hit;
    // If compute throws, the time is still recorded but nothing is stored, so the next call
    // computes again.
    std::optional<razad_basis::image::RgbaImage> made = timed("Heatmap", compute);
    report::HeatImage result;
    if (made) result = std::make_shared<const razad_basis::image::RgbaImage>(std::move(*made));
    remember(HEATS, key, report::HeatImage(result));
    return result;
}

}  // namespace veriroz_razad::report_prep
