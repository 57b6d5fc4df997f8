// What the DOCX and ODT reports say and in which order: letterhead, facts, overview, one section
// per floor, origins, closing note, closing section and footer.
#include <string>

#include "app/export_/office.h"
#include "app/export_/rows.h"
#include "shared/text.h"

namespace veriroz_razad::export_::office {

namespace {

namespace model = razad_shared::model;
namespace rssi = razad_shared::rssi;
using razad_shared::text::trim;

// Position g must match slot g of FloorSummary::grades, which summary() fills by the numeric value
// of the grade. The overview table takes both its column headings and its cell colours from this
// order.
constexpr rssi::Grade grades[] = {rssi::Grade::Excellent, rssi::Grade::Good, rssi::Grade::Marginal,
                                  rssi::Grade::Critical, rssi::Grade::NoValues};

bool blank(std::string_view s) { return trim(s).empty(); }

// Puts the separator between neighbours only, so one part stays bare and no parts give an empty
// text. Empty parts are not skipped; callers filter them out beforehand.
std::string join(const std::vector<std::string_view>& parts, std::string_view between) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += between;
        out += parts[i];
    }
    return out;
}

// Appends a picture of the bytes when they decode, and its block in a box of 6 × 2 cm.
bool small_picture(Document& doc, const std::optional<std::string>& bytes, std::string_view name) {
    if (!bytes) return false;
    auto pic = picture(*bytes, name);
    if (!pic) return false;
    // The picture goes in before its block, so that size() - 1 is its index: after two floor
    // pictures the logo gets index 2.
    doc.pictures.push_back(std::move(*pic));
    doc.blocks.push_back(Block::Picture{doc.pictures.size() - 1, 6.0f, 2.0f});
    return true;
}

Block::Table facts(const model::Project& project, std::string_view date, const branding::ReportHead& head) {
    // Kept in a named variable because the candidates below hold views; a temporary string would
    // be gone before the loop reads it.
    const std::string threshold = std::to_string(project.threshold()) + " dBm";
    const std::pair<std::string_view, std::string_view> candidates[] = {
        {"Auftrag / Referenz", head.order_number}, {"Kunde", project.customer_name},
        {"Adresse", project.address},               {"Gebäude", project.building},
        {"Prüfer", project.inspector},              {"Beschreibung", project.description},
        {"Grenzwert", threshold},                   {"Datum", date}};
    Block::Table table{{"Angabe", "Wert"}, {}, {1.0f, 5.0f}};
    // Facts that are empty or only whitespace make no row. The threshold is never blank, so the
    // table has at least one row.
    for (const auto& [key, value] : candidates)
        if (!blank(value)) table.rows.push_back({Cell::from(key), Cell::from(value)});
    return table;
}

Block::Table overview(const std::vector<FloorSummary>& summaries) {
    // Two fixed headers here plus the five grade labels added next make the seven columns that the
    // seven weights describe.
    Block::Table table{{"Etage", "Messungen"}, {}, {2.0f, 1.0f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f}};
    for (rssi::Grade g : grades) table.headers.emplace_back(rssi::label(g));
    std::uint64_t total = 0;
    std::array<std::uint64_t, 5> per_grade{};
    for (const FloorSummary& s : summaries) {
        std::vector<Cell> row{Cell::from(s.floor), Cell::from(std::to_string(s.count))};
        for (std::size_t g = 0; g < per_grade.size(); ++g) {
            Cell cell = Cell::from(std::to_string(s.grades[g]));
            // Only non-zero counts are coloured, so the grades that occur stand out.
            if (s.grades[g] != 0) cell.fill = grade_fill(grades[g]);
            row.push_back(std::move(cell));
            per_grade[g] += s.grades[g];
        }
        total += s.count;
        table.rows.push_back(std::move(row));
    }
    // With a single summary a total would merely repeat its row. Two floors with 3 and 4
    // measurements get a third row starting with 7, and its cells stay uncoloured.
    if (summaries.size() >= 2) {
        std::vector<Cell> row{Cell::from("Total"), Cell::from(std::to_string(total))};
        for (std::uint64_t n : per_grade) row.push_back(Cell::from(std::to_string(n)));
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Picks the rows of one floor by name out of the whole table. Each row must produce eleven cells
// in header order: six texts, three level averages, the best value and the grade.
Block::Table measurements(const std::vector<Row>& rows, std::string_view floor) {
    Block::Table table{{"Punkt", "Notiz", "Ursprung", "Sender", "Gerät", "Quelle", "Original Ø", "L1 Ø", "L2 Ø",
                        "Bester", "Bewertung"},
                       {},
                       {0.8f, 2.0f, 0.9f, 1.1f, 1.3f, 1.1f, 0.9f, 0.7f, 0.7f, 1.0f, 1.4f}};
    for (const Row& r : rows) {
        if (r.floor != floor) continue;
        std::vector<Cell> row{Cell::from(r.point), Cell::from(r.note),   Cell::from(r.origin),
                              Cell::from(r.sender), Cell::from(r.device), Cell::from(r.source)};
        for (const RowLevel& level : r.levels) row.push_back(Cell::from(dbm(level.avg_dbm)));
        // A best value of -62 reached through one repeater reads "-62 (L1)"; without a best value
        // the cell is empty rather than "()".
        row.push_back(Cell::from(r.best_dbm ? dbm(r.best_dbm) + " (" + r.path + ")" : std::string()));
        // Coloured for every grade, including the one for no values, unlike the zero counts in the
        // overview.
        row.push_back(Cell{r.grade_text, grade_fill(r.grade)});
        table.rows.push_back(std::move(row));
    }
    return table;
}

Block::Table origin_table(const std::vector<OriginEntry>& entries) {
    Block::Table table{{"Etage", "Ursprung", "Notiz", "Messungen"}, {}, {1.5f, 1.0f, 4.0f, 1.0f}};
    for (const OriginEntry& o : entries)
        table.rows.push_back(
            {Cell::from(o.floor), Cell::from(o.label), Cell::from(o.note), Cell::from(std::to_string(o.measurements))});
    return table;
}

void closing_section(Document& doc, const model::Project& project, std::string_view date,
                     const branding::ReportHead& head) {
    doc.blocks.push_back(Block::Heading{"Abschluss"});
    std::string_view remark = head.remark;
    // Turns each non-blank line of the remark into its own paragraph: "A", an empty line and "B"
    // give two. On the last line find returns npos, and the view must then be emptied explicitly,
    // since npos + 1 wraps to 0 and the loop would start over forever.
    while (!remark.empty()) {
        const auto end = remark.find('\n');
        const std::string_view line = trim(remark.substr(0, end));
        if (!line.empty()) doc.blocks.push_back(Block::Paragraph{std::string(line)});
        remark = end == std::string_view::npos ? std::string_view() : remark.substr(end + 1);
    }
    // A remark alone is enough to get this section; the place, line and signer follow only when a
    // signature is wanted.
    if (!head.signature) return;
    const std::string place_date = head.place.empty() ? std::string(date) : head.place + ", " + std::string(date);
    doc.blocks.push_back(Block::Paragraph{"Ort, Datum: " + place_date});
    // An absent and an undecodable signature picture are handled alike: two empty paragraphs take
    // its place.
    if (!small_picture(doc, head.signature_image, "unterschrift")) {
        // Room for a handwritten signature.
        doc.blocks.push_back(Block::Paragraph{""});
        doc.blocks.push_back(Block::Paragraph{""});
    }
    doc.blocks.push_back(Block::Paragraph{std::string(32, '_')});
    std::vector<std::string_view> names;
    // The project's inspector stands in when the letterhead names no signer. The names are views
    // into the arguments, which outlive this function's use of them.
    const std::string_view signer = head.signer.empty() ? trim(project.inspector) : std::string_view(head.signer);
    for (std::string_view name : {signer, std::string_view(head.company)})
        if (!name.empty()) names.push_back(name);
    // The outer trim removes the space left after "Unterschrift" when neither a signer nor a
    // company is known.
    doc.blocks.push_back(Block::Paragraph{std::string(trim("Unterschrift " + join(names, ", ")))});
}

}  // namespace

Document document(const model::Project& project, std::string_view date,
                  const std::vector<report::FloorPicture>& floor_pictures, const branding::ReportHead& head) {
    Document doc;
    // The floor pictures come first so that their indices stay those of the argument; logo and
    // signature are appended behind them.
    doc.pictures = floor_pictures;
    const std::size_t floor_picture_count = floor_pictures.size();

    // The result is ignored on purpose: without a readable logo the report simply starts with the
    // next block.
    small_picture(doc, head.logo, "logo");
    if (!head.company.empty()) {
        std::vector<std::string_view> parts{head.company};
        for (std::string_view line : head.contact_lines()) parts.push_back(line);
        doc.blocks.push_back(Block::Paragraph{join(parts, " · ")});
    }
    doc.blocks.push_back(Block::Title{"Messprotokoll " + project.name});
    doc.blocks.push_back(facts(project, date, head));

    // Computed once and shared: the summaries decide which floor sections appear and in which
    // order, and measurements() filters this same table for each of them.
    const std::vector<Row> table = rows(project);
    const std::vector<FloorSummary> summaries = summary(table);
    doc.blocks.push_back(Block::Heading{"Übersicht"});
    doc.blocks.push_back(overview(summaries));

    // A floor without rows has no summary and so gets no section. Its picture still stays in the
    // picture list, because removing it would shift the indices.
    for (const FloorSummary& s : summaries) {
        // The logo is no floor picture, whatever its name.
        for (std::size_t i = 0; i < floor_picture_count; ++i) {
            // The first picture carrying the floor's name is used, and the break keeps a second
            // one of that name out.
            if (doc.pictures[i].name != s.floor) continue;
            doc.blocks.push_back(Block::Heading{"Grundriss · " + s.floor});
            doc.blocks.push_back(Block::Picture{i, 26.7f, 16.0f});
            break;
        }
        // Checked after the plan, so skipping the tables still leaves each floor its picture. The
        // overview and the origin list are not affected.
        if (head.skip_tables) continue;
        doc.blocks.push_back(Block::Heading{"Messwerte · " + s.floor});
        doc.blocks.push_back(measurements(table, s.floor));
    }

    const std::vector<OriginEntry> origin_list = origins(project);
    if (!origin_list.empty()) {
        doc.blocks.push_back(Block::Heading{"Messursprünge"});
        doc.blocks.push_back(origin_table(origin_list));
    }

    const std::string threshold = std::to_string(project.threshold());
    doc.blocks.push_back(Block::Paragraph{
        "Werte in dBm. Ø = Mittel über die Subtelegramme; L1/L2 = über einen bzw. zwei Repeater. Bewertung gegen den "
        "Grenzwert " +
        threshold + " dBm. Erstellt mit VeRiroz Razad am " + std::string(date) + "."});

    // The footer comes after this section and does not depend on it.
    if (head.signature || !head.remark.empty()) closing_section(doc, project, date, head);
    if (!head.footer.empty()) doc.blocks.push_back(Block::Paragraph{head.footer});
    return doc;
}

}  // namespace veriroz_razad::export_::office
