#include "workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "archive.h"

namespace razad_test {

namespace {

std::string unescape(std::string text) {
    static const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

// The groups of every match, as copies (0 the whole match; an unmatched group is empty).
using Match = std::vector<std::string>;
std::vector<Match> all(const std::string& text, const std::regex& pattern) {
    std::vector<Match> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        out.emplace_back(it->begin(), it->end());
    return out;
}

std::string attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    return std::regex_search(element, m, std::regex(" " + name + "=\"([^\"]*)\"")) ? m[1].str() : std::string();
}

// "AB12" as (row 11, column 27).
std::pair<std::uint32_t, std::uint32_t> cell_ref(const std::string& ref) {
    std::uint32_t col = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) col = col * 26 + static_cast<std::uint32_t>(ref[i] - 'A' + 1);
    return {static_cast<std::uint32_t>(std::stoul(ref.substr(i)) - 1), col - 1};
}

// The look of each cell format, by its index.
std::vector<XlsxCell> formats(const std::string& styles) {
    std::smatch m;
    // The section as a copy, so that the matches taken of it stay valid.
    auto section = [&](const std::string& name) {
        return std::regex_search(styles, m, std::regex("<" + name + "[ >].*?</" + name + ">")) ? m[0].str()
                                                                                               : std::string();
    };
    struct Font {
        bool bold;
        double size;
    };
    std::vector<Font> fonts;
    for (const auto& f : all(section("fonts"), std::regex("<font>(.*?)</font>"))) {
        const std::string body = f[1];
        const std::string size = attribute(body.substr(body.find("<sz")), "val");
        fonts.push_back({body.find("<b/>") != std::string::npos, size.empty() ? 11 : std::stod(size)});
    }
    std::vector<std::optional<std::uint32_t>> fills;
    for (const auto& f : all(section("fills"), std::regex("<fill>(.*?)</fill>"))) {
        std::smatch rgb;
        const std::string body = f[1];
        if (body.find("patternType=\"solid\"") != std::string::npos &&
            std::regex_search(body, rgb, std::regex("<fgColor rgb=\"FF([0-9A-F]{6})\"")))
            fills.push_back(static_cast<std::uint32_t>(std::stoul(rgb[1], nullptr, 16)));
        else
            fills.push_back(std::nullopt);
    }
    std::vector<bool> borders;
    for (const auto& b : all(section("borders"), std::regex("<border>(.*?)</border>")))
        borders.push_back(b[1].find("<bottom style=\"thin\"") != std::string::npos);

    std::vector<XlsxCell> out;
    for (const auto& x : all(section("cellXfs"), std::regex("<xf [^>]*>"))) {
        const std::string xf = x[0];
        XlsxCell look;
        const Font& font = fonts.at(std::stoul(attribute(xf, "fontId")));
        look.bold = font.bold;
        look.font_size = font.size;
        look.fill = fills.at(std::stoul(attribute(xf, "fillId")));
        look.bottom_border = borders.at(std::stoul(attribute(xf, "borderId")));
        out.push_back(look);
    }
    return out;
}

}  // namespace

const XlsxCell* XlsxSheet::at(std::uint32_t row, std::uint32_t col) const {
    const auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

std::string XlsxSheet::text(std::uint32_t row, std::uint32_t col) const {
    const XlsxCell* cell = at(row, col);
    return cell && cell->text ? *cell->text : std::string();
}

std::optional<double> XlsxSheet::number(std::uint32_t row, std::uint32_t col) const {
    const XlsxCell* cell = at(row, col);
    return cell ? cell->number : std::nullopt;
}

std::vector<std::string> XlsxSheet::row(std::uint32_t row, std::uint32_t cols) const {
    std::vector<std::string> out;
    for (std::uint32_t c = 0; c < cols; ++c) {
        const XlsxCell* cell = at(row, c);
        if (cell && cell->number) {
            std::ostringstream n;
            n << '#' << *cell->number;
            out.push_back(n.str());
        } else {
            out.push_back(text(row, c));
        }
    }
    return out;
}

std::uint32_t XlsxSheet::rows() const { return cells.empty() ? 0 : cells.rbegin()->first.first + 1; }

std::vector<XlsxSheet> read_workbook(const std::string& bytes) {
    const std::vector<ArchiveEntry> entries = read_archive(bytes);
    std::vector<std::string> strings;
    for (const auto& si : all(entry(entries, "xl/sharedStrings.xml"), std::regex("<si><t[^>]*>([^<]*)</t></si>")))
        strings.push_back(unescape(si[1]));
    const std::vector<XlsxCell> looks = formats(entry(entries, "xl/styles.xml"));

    std::vector<XlsxSheet> sheets;
    const auto names = all(entry(entries, "xl/workbook.xml"), std::regex("<sheet name=\"([^\"]*)\""));
    for (std::size_t i = 0; i < names.size(); ++i) {
        XlsxSheet sheet;
        sheet.name = unescape(names[i][1]);
        const std::string xml = entry(entries, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
        static const std::regex cell("<c r=\"([A-Z]+[0-9]+)\"( s=\"([0-9]+)\")?( t=\"s\")?(/>|><v>([^<]*)</v></c>)");
        for (const auto& c : all(xml, cell)) {
            XlsxCell value = c[3].empty() ? XlsxCell{} : looks.at(std::stoul(c[3]));
            if (c[5] != "/>") {
                if (!c[4].empty()) value.text = strings.at(std::stoul(c[6]));
                else value.number = std::strtod(c[6].c_str(), nullptr);
            }
            sheet.cells[cell_ref(c[1])] = value;
        }
        std::smatch m;
        if (std::regex_search(xml, m, std::regex("<pane [^>]*state=\"frozen\"[^>]*/>"))) {
            const std::string pane = m[0].str();
            auto split = [&](const char* name) {
                const std::string v = attribute(pane, name);
                return v.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(v));
            };
            sheet.frozen = std::pair{split("ySplit"), split("xSplit")};
        }
        if (std::regex_search(xml, m, std::regex("<autoFilter ref=\"([^\"]*)\""))) sheet.filter = m[1].str();
        for (const auto& col : all(xml, std::regex("<col [^>]*/>"))) {
            const std::string c = col[0];
            for (std::uint32_t n = std::stoul(attribute(c, "min")); n <= std::stoul(attribute(c, "max")); ++n)
                sheet.widths[n - 1] = std::stod(attribute(c, "width"));
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

const XlsxSheet& sheet(const std::vector<XlsxSheet>& sheets, const std::string& name) {
    const auto it = std::find_if(sheets.begin(), sheets.end(), [&](const XlsxSheet& s) { return s.name == name; });
    if (it != sheets.end()) return *it;
    ADD_FAILURE() << "no sheet " << name;
    static const XlsxSheet none;
    return none;
}

}  // namespace razad_test
