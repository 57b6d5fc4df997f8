/*
 * Draws the parts of a report page that surround or follow the measurements: header band, footer
 * line and closing page. Positions are fixed numbers on a page 842 units wide, with y growing
 * downwards. Each of the three drawing functions sets up its own pen on the caller's canvas, draws
 * in sequence and returns the pen's status at the end, so the single drawing calls are not
 * checked. The helpers above them only assemble text.
 */
#include "app/report/frame.h"

#include <algorithm>
#include <vector>

#include "app/report/pen.h"
#include "app/shell/app_time.h"
#include "shared/text.h"
#include "shared/version.h"

namespace veriroz_razad::report {

namespace {

namespace model = razad_shared::model;
using razad_shared::text::trim;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kFacts{226, 232, 240};
constexpr Rgb kMain{15, 23, 42};
constexpr Rgb kMuted{100, 116, 139};

Rgb accent(const branding::ReportHead& head) { return {head.accent[0], head.accent[1], head.accent[2]}; }

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        // Compares addresses, not contents, so a later item with the same text as the first still
        // gets its separator. The loop variable must stay a reference for this.
        if (&item != &items.front()) out += separator;
        out += item;
    }
    return out;
}

// Every inspector entry's name as stored, then the free inspector text when it is not blank.
std::vector<std::string> inspector_names(const model::Project& project) {
    std::vector<std::string> names;
    for (const auto& inspector : project.inspectors) names.push_back(inspector.name);
    if (auto free = trim(project.inspector); !free.empty()) names.emplace_back(free);
    return names;
}

// The facts of the header band, the optional ones left out when empty.
std::vector<std::string> facts(const model::Project& project, std::string_view date, const branding::ReportHead& head) {
    std::vector<std::string> items;
    auto optional = [&](std::string_view label, std::string_view value) {
        if (!value.empty()) items.push_back(std::string(label) + ": " + std::string(value));
    };
    optional("Auftrag", head.order_number);
    optional("Kunde", trim(project.customer_name));
    optional("Adresse", trim(project.address));
    optional("Gebäude", trim(project.building));
    if (auto names = inspector_names(project); !names.empty()) items.push_back("Prüfer: " + join(names, ", "));
    // Date and threshold are added unconditionally, so the line of facts is never empty.
    items.push_back("Datum: " + std::string(date));
    items.push_back("Grenzwert: " + std::to_string(project.threshold()) + " dBm");
    return items;
}

// The letterhead's company and footer text, or the maker's line without either; then the
// program and its version.
std::string footer_text(const branding::ReportHead& head) {
    std::vector<std::string> items;
    for (const std::string* item : {&head.company, &head.footer})
        if (!item->empty()) items.push_back(*item);
    // Joining just the filled items avoids a stray separator when either company or footer text is
    // missing.
    std::string left = items.empty() ? razad_shared::maker_line(app::current_year()) : join(items, " · ");
    return left + " · VeRiroz Razad " + razad_shared::version_label();
}

}  // namespace

// Draws from back to front: the band first, then the white logo panel, the logo and the texts,
// because later drawings cover earlier ones.
Status header(Canvas& canvas, pdfium::FPDF_FONT font, const model::Project& project, std::string_view title,
              std::string_view date, const Brand& brand) {
    Pen pen(canvas, font);
    pen.rect(0, 0, 842, 50, accent(brand.head));
    if (brand.logo) {
        pen.rect(700, 5, 122, 40, kWhite);
        // At least 1 for both sides, so that neither division below can divide by zero.
        const float iw = static_cast<float>(std::max<std::uint32_t>(brand.logo->width, 1));
        const float ih = static_cast<float>(std::max<std::uint32_t>(brand.logo->height, 1));
        const float r = ih / iw;
        // Fits the logo into 110 by 34 units inside the 122 by 40 panel, keeping its proportions.
        // A 400 by 100 logo has r = 0.25; 34 / 0.25 = 136 is capped to 110, the height becomes
        // 27.5, and centring puts it at x = 706, y = 11.25.
        const float w = std::min(34.0F / r, 110.0F);
        const float h = r * w;
        pen.image(*brand.logo, 700 + (122 - w) / 2, 5 + (40 - h) / 2, w, h);
    }
    pen.text(28, 10, title, 14, kWhite);
    const std::string line = join(facts(project, date, brand.head), "  |  ");
    // The logo panel starts at x = 700, so the line gets a lower limit when there is a logo.
    pen.text(28, 30, cut(line, brand.logo ? 125 : 150), 8.5F, kFacts);
    return std::move(pen).status();
}

Status footer(Canvas& canvas, pdfium::FPDF_FONT font, std::size_t page_number, const branding::ReportHead& head) {
    Pen pen(canvas, font);
    pen.text(28, 579, footer_text(head), 7, kMuted);
    pen.text(774, 579, "Seite " + std::to_string(page_number), 7, kMuted);
    return std::move(pen).status();
}

// Stacks the remark above two columns that both start at `y0`: company and contact on the left,
// the signature block on the right.
Status closing(Canvas& canvas, pdfium::FPDF_FONT font, std::string_view inspector, const Brand& brand,
               std::string_view date) {
    const branding::ReportHead& head = brand.head;
    Pen pen(canvas, font);

    float y0 = 74;
    if (!head.remark.empty()) {
        pen.text(28, 74, "Bemerkung", 11, accent(head));
        const auto lines = branding::wrap(head.remark, 130);
        // At most 22 lines are drawn, which keeps the page from overflowing: `y0` then is 92 + 286
        // + 14 = 392, and the last signature text at 488 stays above the footer at 579. Three
        // lines give 92 + 39 + 14 = 145.
        const std::size_t shown = std::min<std::size_t>(lines.size(), 22);
        for (std::size_t i = 0; i < shown; ++i) pen.text(28, 92 + 13.0F * static_cast<float>(i), lines[i], 9, kMain);
        y0 = 92 + 13.0F * static_cast<float>(shown) + 14;
    }

    // Kept apart from `y0` so that the company line moves the contact lines down without shifting
    // the signature column.
    float y = y0;
    if (!head.company.empty()) {
        pen.text(28, y0, head.company, 11, kMain);
        y = y0 + 16;
    }
    const auto contact = head.contact_lines();
    for (std::size_t i = 0; i < std::min<std::size_t>(contact.size(), 6); ++i)
        pen.text(28, y + 12.0F * static_cast<float>(i), cut(contact[i], 60), 9, kMuted);

    if (!head.signature) return std::move(pen).status();

    // The right column runs from here to 814, leaving the same margin of 28 units as on the left.
    constexpr float x = 461;
    const std::string_view place = trim(head.place);
    pen.text(x, y0, "Ort, Datum", 7.5F, kMuted);
    // A blank place leaves the date alone, without a leading comma.
    pen.text(x, y0 + 11, place.empty() ? std::string(date) : std::string(place) + ", " + std::string(date), 10, kMain);
    if (brand.signature_image) pen.image(*brand.signature_image, x, y0 + 30, 180, 46);
    pen.line(x, y0 + 80, 814, y0 + 80, kMuted, 0.6F);
    const std::string_view signer = trim(head.signer);
    // The inspector handed in by the caller stands in when the template names no signer.
    pen.text(x, y0 + 84, signer.empty() ? trim(inspector) : signer, 9, kMain);
    pen.text(x, y0 + 96, "Unterschrift", 7.5F, kMuted);
    return std::move(pen).status();
}

}  // namespace veriroz_razad::report
