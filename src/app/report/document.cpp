/*
 * Builds the measurement report as a PDF in memory, then either saves it to a file or renders its
 * plan pages to PNG pictures. Each floor with a usable plan or at least one point gets a plan
 * page, followed by its tables unless they are switched off; a closing page comes last when a
 * signature or remark is wanted. Both uses share build, and the list of floor names passed to it
 * selects the short form with plan pages only. The document object owns the PDFium document and
 * its font and calls the bound library to free them, so the binding must outlive it.
 */
#include "app/report/document.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "app/report/canvas.h"
#include "app/report/floors.h"
#include "app/report/frame.h"
#include "app/report/pen.h"
#include "app/report/plan_page.h"
#include "app/report/report_prep.h"
#include "app/report/tables.h"
#include "platform/files.h"
#include "shared/text.h"

namespace veriroz_razad::report {

using razad_platform::fail;
using razad_shared::model::MeasurementPoint;
using razad_shared::model::PointKind;
using razad_shared::model::Project;

ReportDocument::ReportDocument(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc) : bound_(&bound), doc_(doc) {}

// The source is left with null handles, so its destructor frees nothing and the document and font
// are closed just once.
ReportDocument::ReportDocument(ReportDocument&& o) noexcept
    : bound_(o.bound_), doc_(std::exchange(o.doc_, nullptr)), font_(std::exchange(o.font_, nullptr)) {}

ReportDocument::~ReportDocument() {
    // The font was loaded into the document, so its handle is given back while the document still
    // exists.
    if (font_) bound_->fn().FPDFFont_Close(font_);
    if (doc_) bound_->fn().FPDF_CloseDocument(doc_);
}

// A document that was moved from has no handle and reports 0 pages.
int ReportDocument::page_count() const { return doc_ ? bound_->fn().FPDF_GetPageCount(doc_) : 0; }

namespace {

using Points = std::vector<const MeasurementPoint*>;

constexpr std::string_view kNothing = "Keine Messpunkte und keine Grundrisse vorhanden.";
constexpr Rgb kInk{15, 23, 42};

// The points on one floor, of every kind, in project order; those without a floor are the default floor's.
Points floor_points(const Project& project, std::string_view floor_id, std::string_view default_floor) {
    // The result points into project.points, so the project must stay alive and its point list
    // unchanged while these pointers are in use.
    Points out;
    for (const auto& p : project.points)
        if (on_floor(p.floor_id, floor_id, default_floor)) out.push_back(&p);
    return out;
}

// Keeps the given order and copies only pointers, so the result depends on the same project as its
// input.
Points of_kind(const Points& points, PointKind kind) {
    Points out;
    for (const auto* p : points)
        if (p->kind == kind) out.push_back(p);
    return out;
}

// A page object not (yet) handed to a page: destroyed with the guard.
class LooseObject {
public:
    LooseObject(const pdfium::Functions& fn, pdfium::FPDF_PAGEOBJECT object) : fn_(fn), object_(object) {}
    LooseObject(const LooseObject&) = delete;
    LooseObject& operator=(const LooseObject&) = delete;
    ~LooseObject() {
        if (object_) fn_.FPDFPageObj_Destroy(object_);
    }
    // The caller takes over the object. A second call gives null, so the same object cannot be
    // handed out twice.
    pdfium::FPDF_PAGEOBJECT release() { return std::exchange(object_, nullptr); }

private:
    const pdfium::Functions& fn_;
    pdfium::FPDF_PAGEOBJECT object_;
};

// The print JPEG as an image object of the document, its bytes taken over as they are, without
// decoding; null when the library refuses them.
pdfium::FPDF_PAGEOBJECT embed_jpeg(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc, std::string_view jpeg) {
    const auto& fn = bound.fn();
    pdfium::FPDF_PAGEOBJECT image = fn.FPDFPageObj_NewImageObj(doc);
    if (!image) return nullptr;
    pdfium::FPDF_FILEACCESS access{};
    access.m_FileLen = static_cast<unsigned long>(jpeg.size());
    // PDFium gets the address of this local view. That is enough because the inline loader copies
    // the data before it returns and does not call back later.
    access.m_Param = &jpeg;
    access.m_GetBlock = [](void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
        const auto& bytes = *static_cast<std::string_view*>(param);
        // Comparing with the remaining bytes avoids the sum position + size, which could wrap. At
        // position 90 of 100 bytes a request for 20 is refused, since only 10 are left.
        if (position > bytes.size() || size > bytes.size() - position) return 0;
        std::copy_n(bytes.data() + position, size, buffer);
        return 1;
    };
    // No loaded pages are passed because the new image is not on a page yet. On failure it still
    // belongs to this function and has to be destroyed here.
    if (!fn.FPDFImageObj_LoadJpegFileInline(nullptr, 0, image, &access)) {
        fn.FPDFPageObj_Destroy(image);
        return nullptr;
    }
    return image;
}

// The origin legend along the foot of a plan page: a colour square and the origin's name each.
Status legend(Canvas& canvas, pdfium::FPDF_FONT font, const Project& project, const Points& origins) {
    // The squares end at y = 573, above the footer line at 579.
    constexpr float kY = 565;
    Pen pen(canvas, font);
    float x = 28;
    for (const auto* origin : origins) {
        std::string text = origin->label;
        const std::string_view note = origin->note ? razad_shared::text::trim(*origin->note) : std::string_view{};
        // Only label and note together are cut to 24 characters; a label without a note is drawn
        // whole.
        if (!note.empty()) text = cut(razad_shared::text::trim(origin->label + " " + std::string(note)), 24);
        const auto colour = razad_shared::model::origin_rgb(project.points, origin->id);
        pen.rect(x, kY, 8, 8, Rgb{colour.r, colour.g, colour.b});
        pen.text(x + 11, kY, text, 7, kInk);
        // The text's width is estimated at 4 points per character, not measured. The 22 points
        // cover the 11 before the text and a gap of 11, so a text of 10 characters moves the next
        // entry by 62.
        x += 4 * static_cast<float>(razad_shared::text::char_count(text)) + 22;
    }
    // The single drawing calls are not checked one by one; the pen is asked for its status once at
    // the end.
    return std::move(pen).status();
}

// A page appended to the document, drawn by `content` between header and footer and finished.
template <class Content>
Status page(const pdf::Bound& bound, const ReportDocument& doc, const Project& project, std::string_view title,
            std::string_view date, const Brand& brand, std::size_t number, Content&& content) {
    // The page is in the document as soon as it is made. If a later step fails it stays there
    // incomplete, so the caller has to give up the whole document.
    auto made = new_page(bound, doc.get());
    if (!made) return std::move(made).take_error();
    Canvas canvas{bound, doc.get(), made->get()};
    if (auto s = header(canvas, doc.font(), project, title, date, brand); !s) return s;
    if (auto s = content(canvas); !s) return s;
    if (auto s = footer(canvas, doc.font(), number, brand.head); !s) return s;
    return finish_page(canvas);
}

std::string plan_title(const Project& project, std::string_view floor_name, std::size_t measurements,
                       std::size_t origins) {
    // Project and floor names are shortened separately, so a long project name cannot push the
    // floor name or the counts out of the title.
    return "Messprotokoll · " + cut(project.name, 40) + " · " + cut(floor_name, 24) + " · Übersicht mit allen Linien (" +
           razad_shared::text::counted(measurements, "Messpunkt", "Messpunkte") + ", " +
           razad_shared::text::counted(origins, "Ursprung", "Ursprünge") + ")";
}

// The whole document written into a temporary sibling of `path`, which then replaces it.
Status save(const pdf::Bound& bound, const ReportDocument& doc, const std::filesystem::path& path) {
    // The PDF is complete in memory before the target is touched, so a failure in PDFium leaves an
    // existing file as it was.
    auto bytes = saved_bytes(bound, doc.get());
    if (!bytes) return std::move(bytes).take_error();
    const std::string_view pieces[] = {*bytes};
    // A value returned here means failure and carries the system's error number; an empty result
    // means the file was replaced.
    if (auto failure = razad_platform::replace_file(path, pieces))
        return fail(err(std::generic_category().message(failure->err)));
    return {};
}

}  // namespace

Result<std::string> saved_bytes(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc) {
    struct Writer : pdfium::FPDF_FILEWRITE {
        std::string bytes;
    } writer;
    writer.version = 1;
    // PDFium hands over the file in consecutive blocks, which are appended in order. The cast is
    // valid because the pointer passed in is the base part of a Writer, and returning 1 tells
    // PDFium to go on.
    writer.WriteBlock = [](pdfium::FPDF_FILEWRITE* self, const void* data, unsigned long size) {
        static_cast<Writer*>(self)->bytes.append(static_cast<const char*>(data), size);
        return 1;
    };
    const auto& fn = bound.fn();
    if (!fn.FPDF_SaveAsCopy(doc, &writer, 0)) return fail(err(fn.FPDF_GetLastError()));
    return std::move(writer.bytes);
}

// A non-null floor_names receives one name per plan page and leaves out the tables and the closing
// page.
Result<ReportDocument> build(const pdf::Bound& bound, const ReportInputs& inputs, std::vector<std::string>* floor_names) {
    const Project& project = inputs.project;
    const ReportOptions& options = inputs.options;
    const branding::ReportHead& head = inputs.head;
    const auto& fn = bound.fn();
    pdfium::FPDF_DOCUMENT created = fn.FPDF_CreateNewDocument();
    if (!created) return fail(err(fn.FPDF_GetLastError()));
    // The handle gets its owner at once, so each error return below also closes the document.
    ReportDocument doc(bound, created);
    auto font = load_font(bound, doc.get());
    if (!font) return std::move(font).take_error();
    doc.set_font(*font);

    const std::string date = today();
    const Brand brand(head);
    const std::string default_floor(project.first_floor_id());
    std::size_t page_counter = 0;
    bool any_page = false;

    for (const auto& [floor_id, floor_name] : floor_entries(project)) {
        const Points points = floor_points(project, floor_id, default_floor);
        const Points measurements = of_kind(points, PointKind::Measurement);
        const Points origins = of_kind(points, PointKind::Origin);
        std::optional<razad_shared::model::Crop> crop;
        // The first floor entry with this id that has a crop decides; without one the crop stays
        // empty.
        for (const auto& floor : project.floors)
            if (floor.id == floor_id && floor.crop) {
                const auto& c = *floor.crop;
                crop = razad_shared::model::normalize_crop(c[0], c[1], c[2], c[3]);
                break;
            }
        std::shared_ptr<const report_prep::PlanPrep> prep;
        // The first image for the floor is used, and further ones with the same id are ignored.
        for (const auto& image : inputs.images)
            if (image.floor_id == floor_id) {
                prep = report_prep::plan(image.bytes, crop);
                break;
            }
        // A floor with points still gets a page when it has no usable plan. A skipped floor uses
        // up no page number.
        if (!prep && points.empty()) continue;
        any_page = true;

        // The image object exists before the page does. If making the page or drawing its header
        // fails, plan_page is never reached and the guard destroys the object.
        LooseObject plan_object(fn, prep && prep->jpeg ? report_prep::timed("Plan einbetten", [&] {
            return embed_jpeg(bound, doc.get(), *prep->jpeg);
        })
                                                       : nullptr);
        // This points into prep, which therefore has to live until the page has been drawn.
        const auto* plan = prep ? &prep->image : nullptr;
        const std::string_view floor = floor_id;  // named apart: the lambdas below take it
        const auto content = [&](Canvas& canvas) -> Status {
            // Without a plan the size stays empty and heat_image gets a null plan.
            std::optional<std::pair<std::uint32_t, std::uint32_t>> plan_size;
            if (plan) plan_size = std::pair(plan->width, plan->height);
            const HeatImage heat = report_prep::heat(project, floor, options, plan_size, inputs.wall_types, [&] {
                return heat_image(project, floor, default_floor, options, plan, inputs.wall_types);
            });
            const Status drawn = report_prep::timed("Seite aufbauen", [&] {
                // The call to release passes ownership of the embedded image to plan_page, and the
                // guard holds nothing afterwards.
                return plan_page(canvas, doc.font(), project, points, plan, plan_object.release(), options, crop, heat);
            });
            if (!drawn) return drawn;
            // Later objects paint over earlier ones, so the legend lies on top of the plan.
            return legend(canvas, doc.font(), project, origins);
        };
        const std::string title = plan_title(project, floor_name, measurements.size(), origins.size());
        // The counter rises before it is used, so the first page has number 1.
        if (auto s = page(bound, doc, project, title, date, brand, ++page_counter, content); !s)
            return std::move(s).take_error();

        // The name is added only after its page succeeded. With the tables skipped, names[i]
        // always belongs to the page with index i.
        if (floor_names) {
            floor_names->emplace_back(floor_name);
            continue;
        }
        if (!head.skip_tables) {
            if (auto s = tables(bound, doc.get(), doc.font(), project, floor_name, measurements, brand, date, page_counter);
                !s)
                return std::move(s).take_error();
        }
    }
    // If every floor was skipped, the caller gets this message instead of a document without
    // pages, even when a closing page was wanted.
    if (!any_page) return fail(std::string(kNothing));

    // A remark of nothing but blanks counts as none and does not bring about a closing page.
    const bool remark = !razad_shared::text::trim(head.remark).empty();
    if (!floor_names && (head.signature || remark)) {
        const std::string title = "Messprotokoll · " + cut(project.name, 60) + " · Abschluss";
        const auto content = [&](Canvas& canvas) { return closing(canvas, doc.font(), project.inspector, brand, date); };
        // This is the last page, so the counter itself need not be raised.
        if (auto s = page(bound, doc, project, title, date, brand, page_counter + 1, content); !s)
            return std::move(s).take_error();
    }
    return doc;
}

Status write_pdf(const ReportInputs& inputs, const std::filesystem::path& path) {
    // Declared before the document and thus destroyed after it, as the document's destructor still
    // calls the library.
    auto bound = pdf::bind();
    if (!bound) return std::move(bound).take_error();
    auto doc = report_prep::timed("Dokument aufbauen", [&] {
        return build(*bound, inputs);
    });
    if (!doc) return std::move(doc).take_error();
    return report_prep::timed("Speichern", [&] { return save(*bound, *doc, path); });
}

Result<razad_basis::image::RgbaImage> render_page(const pdf::Bound& bound, const ReportDocument& doc, int index,
                                                  int width) {
    const auto& fn = bound.fn();
    pdf::Page page(bound, fn.FPDF_LoadPage(doc.get(), index));
    if (!page) return fail(err(fn.FPDF_GetLastError()));
    const float w = fn.FPDF_GetPageWidthF(page.get()), h = fn.FPDF_GetPageHeightF(page.get());
    // The negated comparison also catches NaN, for which w > 0 is false. The width is a divisor
    // below, so it must be positive and finite.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return fail(err(std::string_view("ungültige Seitengrösse")));
    // The height follows the page's proportions: a width of 1200 on A4 landscape gives 848.49,
    // rounded to 848. A very small width still gives one row.
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * width / w)));
    auto image = pdf::render_rgba(bound, page.get(), nullptr, width, height);
    if (!image) return fail(err(image.error()));
    return image;
}

Result<std::vector<FloorPicture>> floor_overviews(const ReportInputs& inputs, std::uint32_t width) {
    auto bound = pdf::bind();
    if (!bound) return std::move(bound).take_error();
    std::vector<std::string> names;
    auto doc = report_prep::timed("Dokument aufbauen", [&] {
        return build(*bound, inputs, &names);
    });
    if (!doc) return std::move(doc).take_error();
    // The limit of 32768 applies before the conversion, so a huge requested width cannot become a
    // negative int.
    const int w = static_cast<int>(std::min<std::uint32_t>(width, 1U << 15));
    std::vector<FloorPicture> pictures;
    // One failed page ends the whole call; the pictures made so far are dropped.
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto image = render_page(*bound, *doc, static_cast<int>(i), w);
        if (!image) return std::move(image).take_error();
        const int h = static_cast<int>(image->height);
        // The erase calls below compute positions from w and h, so the buffer must really hold
        // four bytes for each pixel.
        if (image->pixels.size() < std::size_t(w) * std::size_t(h) * 4) return fail("Bild der Übersicht ungültig");
        // Between the header band (50 points, and 3 rows below it) and the footer line (579 points).
        const auto rows = static_cast<float>(h);
        // The factors are 50/595 and 579/595, scaled to the picture's rows. With 848 rows the top
        // is 72 + 3 = 75 and the bottom 825, which leaves 750 rows.
        const auto top = static_cast<std::size_t>(std::ceil(rows * 0.084033616F)) + 3;
        const auto bottom = static_cast<std::size_t>(rows * 0.97310925F);
        auto& pixels = image->pixels;
        const std::size_t row = std::size_t(w) * 4;
        // The lower end goes first, because removing the upper rows would shift the position
        // computed for the bottom.
        pixels.erase(pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row), pixels.end());
        pixels.erase(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(top * row));
        // The height must match the shortened pixel buffer before the picture is encoded.
        image->height = static_cast<std::uint32_t>(bottom - top);
        auto png = razad_basis::image::encode_png(*image);
        if (!png) return fail("Bild der Übersicht nicht speicherbar: " + png.error());
        pictures.push_back({names[i], std::move(*png), image->width, image->height});
    }
    return pictures;
}

}  // namespace veriroz_razad::report
