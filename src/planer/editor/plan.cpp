// The plan images of the floors: delivery, the reduced copies, replacement, plan files chosen or
// dropped, the sample plan, and the page import that turns a plan file into floor plans.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "basis/pdf_page.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/editor/sample_plan.h"
#include "planer/walls/walldetect.h"
#include "planer/walls/wallfind.h"
#include "platform/files.h"
#include "shared/text.h"

namespace razad_planer {

namespace image = razad_basis::image;
namespace texture = razad_basis::texture;

namespace {

// The message while the pages of a PDF plan file are drawn.
constexpr std::string_view kPreparingPdf = "PDF wird aufbereitet …";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reduced copies

PixelCopy colour_copy(const image::RgbaImage& img) {
    const std::size_t w = img.width, h = img.height;
    // Edge of a source block in pixels, rounded up so that the longer side of the copy stays
    // within 256. For 4000 × 3000 pixels m is 4255 / 256 = 16 and the copy becomes 250 × 188. The
    // lower bound of 1 leaves small images at their own size.
    const std::size_t m = std::max<std::size_t>(1, (std::max(w, h) + 255) / 256);
    // A block is averaged from a grid of samples, not from all its pixels: with m = 16 the step is
    // 4, so 16 of 256 pixels are read. Below 12 the step is fixed at 2, because m / 4 would be 0
    // for m under 4 and the loops would not advance.
    const std::size_t step = m < 12 ? 2 : m / 4;
    PixelCopy out{(w + m - 1) / m, (h + m - 1) / m, {}};
    out.pixels.resize(out.width * out.height * 4);
    for (std::size_t r = 0; r < out.height; ++r)
        for (std::size_t c = 0; c < out.width; ++c) {
            std::uint64_t sum[3] = {0, 0, 0}, n = 0;
            // Blocks at the right and bottom edge may be cut short; dividing by the counted n
            // keeps their average correct.
            const std::size_t x_end = std::min((c + 1) * m, w), y_end = std::min((r + 1) * m, h);
            for (std::size_t y = r * m; y < y_end; y += step)
                for (std::size_t x = c * m; x < x_end; x += step) {
                    const std::uint8_t* px = &img.pixels[(y * w + x) * 4];
                    sum[0] += px[0], sum[1] += px[1], sum[2] += px[2];
                    ++n;
                }
            std::uint8_t* o = &out.pixels[(r * out.width + c) * 4];
            for (int k = 0; k < 3; ++k) o[k] = n ? static_cast<std::uint8_t>(sum[k] / n) : 0;
            o[3] = 255;
        }
    return out;
}

namespace {

std::uint8_t grey_of(const std::uint8_t* px) {
    // Alpha is ignored. The clamp keeps the float within the byte range, outside of which the cast
    // would be undefined.
    float g = 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2];
    return static_cast<std::uint8_t>(std::clamp(g, 0.0f, 255.0f));
}

}  // namespace

PixelCopy grey_copy(const image::RgbaImage& img) {
    const std::size_t w = img.width, h = img.height;
    // Rounded up as in colour_copy, but with 1400 as the limit: 4000 × 3000 pixels give v = 3 and
    // a copy of 1334 × 1000.
    const std::size_t v = std::max<std::size_t>(1, (std::max(w, h) + 1399) / 1400);
    PixelCopy out{(w + v - 1) / v, (h + v - 1) / v, {}};
    // White is the neutral start for the minimum taken below.
    out.pixels.assign(out.width * out.height, 255);
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* row = &out.pixels[(y / v) * out.width];
        const std::uint8_t* px = &img.pixels[y * w * 4];
        // Each cell keeps the darkest of its v × v pixels. An average would fade a line one pixel
        // wide into the white around it, so every source pixel is visited here instead of a
        // sample.
        for (std::size_t x = 0; x < w; ++x, px += 4) row[x / v] = std::min(row[x / v], grey_of(px));
    }
    return out;
}

// Works at full size on a copy of the pixels, so the delivered image stays unchanged and its alpha
// carries over.
image::RgbaImage mono_image(const image::RgbaImage& img) {
    image::RgbaImage out{img.width, img.height, img.pixels};
    for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        std::uint8_t* px = &out.pixels[i];
        float g = (0.587f * px[1] + 0.299f * px[0]) + 0.114f * px[2];
        const int spread = std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
        // Clearly coloured pixels keep only 8 % of their distance from white, while greys pass
        // unchanged. Pure red has a grey value of about 76 and a spread of 255, so it becomes 255
        // - 179 * 0.08, about 240; a dark grey line of 70, 70, 70 stays at 70.
        if (spread > 40) g = 255.0f - (255.0f - g) * 0.08f;
        const auto v = static_cast<std::uint8_t>(std::clamp(g, 0.0f, 255.0f));
        px[0] = px[1] = px[2] = v;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Delivery and replacement

void FloorPlanEditor::set_plan(const std::string& floor_id, PlanDelivery delivery) {
    const bool shown = floor_id == current_floor;
    // The request counts as answered whatever the outcome, and also when another floor is shown by
    // now.
    if (plan_asked && plan_asked->first == floor_id) plan_asked.reset();
    if (auto* img = std::get_if<image::RgbaImage>(&delivery.outcome)) {
        texture::Texture colour = texture::upload(*img);
        // All stores are filled before the check for the shown floor, so a delivery for a floor
        // out of view is kept under its id. The other two outcomes are dropped for such a floor.
        plan_pixels[floor_id] = colour_copy(*img);
        gray_pixels[floor_id] = grey_copy(*img);
        fine_pixels[floor_id] = std::make_shared<const walldetect::GrayImage>(walldetect::gray_fine(*img, 4000));
        const ImVec2 size{static_cast<float>(img->width), static_cast<float>(img->height)};
        plan_textures[floor_id] = {colour, size};
        mono_textures[floor_id] = texture::upload(mono_image(*img));
        if (!shown) return;
        // Must be computed before plan_size and plan_texture are overwritten. A new image of the
        // same size keeps the current view; only a first image or a changed size asks for a new
        // fit.
        const bool refit = !plan_texture || size.x != plan_size.x || size.y != plan_size.y;
        plan_size = size;
        plan_texture = colour;
        plan_state = {PlanState::Kind::Ready, {}};
        // The or keeps a fit that was already requested.
        fit_pending = fit_pending || refit;
        return;
    }
    if (!shown) return;
    if (std::holds_alternative<PlanDelivery::NoPlan>(delivery.outcome)) {
        for (model::Floor& f : floors)
            if (f.id == floor_id && f.has_plan) {
                // The floor list is corrected too, so that floor_choices no longer reports a plan
                // for this floor.
                f.has_plan = false;
                break;
            }
        plan_texture = {};
        plan_size = {1600, 1000};
        plan_state = {};
        fit_pending = true;
        return;
    }
    // Only the error text is left as an outcome here. has_plan and the texture shown so far are
    // not touched.
    plan_state = PlanState::failed(std::get<std::string>(std::move(delivery.outcome)));
}

// Drops the textures made from the old image and marks the floor as having a plan. The reduced
// pixel copies remain until set_plan overwrites them, and plan_texture and plan_size stay as well,
// which lets set_plan compare the new size with the old one.
void FloorPlanEditor::plan_replaced(const std::string& floor_id) {
    plan_textures.erase(floor_id);
    mono_textures.erase(floor_id);
    if (model::Floor* f = floor(floor_id)) f->has_plan = true;
    if (floor_id == current_floor) plan_state = {PlanState::Kind::Loading, {}};
}

// Only a PDF returns an action, since its pages must be drawn first. An image file leaves its
// bytes in pending_image and returns nullopt, just as the errors do, so the caller can tell those
// apart only by message and pending_image.
std::optional<EditorAction> FloorPlanEditor::open_plan_path(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string name = razad_shared::text::utf8_lossy(p.filename().string());
    // Lower case makes "Plan.PDF" match ".pdf". The choice rests on the extension alone, not on
    // the content.
    const std::string ext = razad_shared::text::to_lower(razad_shared::text::utf8_lossy(p.filename().extension().string()));
    static constexpr std::array<std::string_view, 5> accepted{".png", ".jpg", ".jpeg", ".webp", ".pdf"};
    if (std::find(accepted.begin(), accepted.end(), ext) == accepted.end()) {
        message = "Nur PNG, JPEG, WebP oder PDF.";
        return std::nullopt;
    }
    plan_file = name.empty() ? std::nullopt : std::optional(name);
    wall_find->plan_path = path;
    if (ext == ".pdf") {
        pdf_pending = true;
        message = std::string(kPreparingPdf);
        return EditorAction::RenderPdf{path};
    }
    // Opened once, regular files only, never more read than one byte beyond the limit.
    auto bytes = razad_platform::read_regular_file(p, kPlanFileLimit + 1);
    if (!bytes) {
        message = "Datei nicht lesbar: " + bytes.error();
        return std::nullopt;
    }
    // The one extra byte requested above decides this: a file of exactly the limit passes, a
    // longer one arrives with limit + 1 bytes and is refused.
    if (bytes.value().size() > kPlanFileLimit) {
        message = "Datei ist grösser als 16 MB.";
        return std::nullopt;
    }
    pending_image = std::move(bytes).value();
    return std::nullopt;
}

void FloorPlanEditor::use_sample_plan() {
    model::Floor* f = floor(current_floor);
    if (!f) return;
    const std::string& png = sample_plan_png();
    // Checked before the floor is changed, so a failed encoding leaves its name, width and crop as
    // they were.
    if (png.empty()) {
        message = "Musterplan nicht verfügbar.";
        return;
    }
    f->plan_name = std::string(kSamplePlanName);
    f->width_m = kSamplePlanWidthM;
    // Width and crop belong to the drawn picture and are set together with it; the old values
    // would give the new image a wrong scale and section.
    f->crop = kSamplePlanCrop;
    mark_floors_changed();
    plan_replaced(current_floor);
    say("Musterplan übernommen, wird gespeichert …");
    request(EditorAction::ReplacePlan{{{current_floor, png}}});
}

// ---------------------------------------------------------------------------------------------
// Page import

std::vector<import::FloorChoice> FloorPlanEditor::floor_choices() const {
    std::vector<import::FloorChoice> out;
    for (const model::Floor& f : floors) out.push_back({f.id, f.name, f.has_plan});
    return out;
}

void FloorPlanEditor::set_pdf_pages(razad_platform::Result<std::vector<razad_basis::PdfPage>> pages,
                                    std::optional<std::string> failed) {
    if (wall_find->pending_pdf) {  // the wall finding asked for these pages
        pdf_pages_for_find(std::move(pages), std::move(failed));
        return;
    }
    // Reached only for the page import; pages for the wall finding leave this flag alone.
    pdf_pending = false;
    if (!pages) {
        message = pages.error();
        return;
    }
    std::vector<razad_basis::PdfPage> list = std::move(pages).value();
    // The targets must be worked out before the list is moved into import_pages, as its size is
    // needed here.
    auto targets = import::suggest_targets(list.size(), floor_choices(), current_floor);
    import_pages = import::import_pages(std::move(list), targets);
    // An error text may come along with usable pages, so it is stored beside them and does not
    // stop the import.
    import_failed = std::move(failed);
}

void FloorPlanEditor::cancel_import() {
    import_pages.reset();
    import_failed.reset();
    // Only the progress message is cleared; any other message stays.
    if (message == kPreparingPdf) message.reset();
}

void FloorPlanEditor::confirm_import() {
    if (!import_pages) return;
    // The pages are taken over and the member is emptied at once, so a second confirmation returns
    // without effect.
    std::vector<import::ImportPage> pages = std::move(*import_pages);
    import_pages.reset();
    import_failed.reset();
    const bool is_pdf = plan_file && razad_shared::text::to_lower(*plan_file).ends_with(".pdf");
    std::vector<std::pair<std::string, std::string>> uploads;
    std::vector<std::pair<std::string, std::size_t>> vector_pages;
    std::vector<std::string> gone;  // pages whose floor was deleted meanwhile

    for (import::ImportPage& page : pages) {
        const std::size_t number = page.page.number;
        std::string target;
        switch (page.target.kind) {
        case import::ImportTarget::Kind::Skip:
            continue;
        case import::ImportTarget::Kind::Floor: {
            model::Floor* f = floor(page.target.floor_id);
            // The floor is looked up again because it may have been deleted while the page choice
            // was open. The page is noted for the closing message and the others go on.
            if (!f) {
                gone.push_back("Seite " + std::to_string(number));
                continue;
            }
            const std::string& id = f->id;
            if (f->has_plan) {
                bool has_content = false;
                for (const model::MeasurementPoint& p : points) has_content = has_content || belongs_to(p.floor_id, id);
                for (const model::Wall& w : walls) has_content = has_content || belongs_to(w.floor_id, id);
                for (const model::IgnoreZone& z : zones) has_content = has_content || belongs_to(z.floor_id, id);
                // The old crop was chosen on the replaced image and does not apply to the new one.
                f->crop.reset();
                floors_dirty = true;
                if (has_content) {
                    // Points, walls or zones on the floor keep its width and queue it for
                    // alignment, once even if it is already waiting. A floor without content loses
                    // the width instead, as nothing depends on it.
                    if (std::find(align_waiting.begin(), align_waiting.end(), id) == align_waiting.end())
                        align_waiting.push_back(id);
                } else {
                    f->width_m.reset();
                }
            }
            target = id;
            break;
        }
        case import::ImportTarget::Kind::NewFloor: {
            std::string name(razad_shared::text::trim(page.name));
            if (name.empty()) name = "Seite " + std::to_string(number);
            // At the limit only this page is skipped; later pages aimed at existing floors are
            // still taken.
            if (floors.size() >= kFloorLimit) {
                message = "Höchstens " + std::to_string(kFloorLimit) + " Etagen.";
                continue;
            }
            target = append_floor(std::move(name));
            floors_dirty = true;
            break;
        }
        }
        if (plan_file) {
            std::string wanted = *plan_file + (is_pdf ? ", Seite " + std::to_string(number) : std::string());
            // Looked up by id again, since append_floor may have moved the elements of floors and
            // made earlier pointers invalid. For page 2 of "Haus.pdf" the name becomes "Haus.pdf,
            // Seite 2".
            model::Floor* f = floor(target);
            if (f->plan_name != wanted) {
                f->plan_name = std::move(wanted);
                mark_floors_changed();
            }
        }
        vector_pages.emplace_back(target, number);
        uploads.emplace_back(target, std::move(page.page.png));
    }

    std::string gone_text;
    if (!gone.empty()) {
        for (std::size_t i = 0; i < gone.size(); ++i) gone_text += (i ? ", " : "") + gone[i];
        gone_text += " nicht übernommen: die Etage gibt es nicht mehr.";
    }
    // Each path that changes a floor also adds an upload, so nothing needs saving when the list is
    // empty.
    if (uploads.empty()) {
        if (!gone.empty()) message = gone_text;
        return;
    }
    // A copy, because uploads is moved away in the last statement.
    const std::string first = uploads.front().first;
    if (is_pdf) queue_pdf_reads(vector_pages);
    // The old textures are erased before switch_floor runs, so it cannot pick them up for the
    // first imported floor.
    for (const auto& upload : uploads) plan_replaced(upload.first);
    if (floors_dirty) mark_changed();
    crop_edit.reset();
    switch_floor(first);
    say(razad_shared::text::counted(uploads.size(), "Seite übernommen", "Seiten übernommen") +
        ", wird gespeichert …" + (gone.empty() ? "" : " " + gone_text));
    request(EditorAction::ReplacePlan{std::move(uploads)});
}

}  // namespace razad_planer
