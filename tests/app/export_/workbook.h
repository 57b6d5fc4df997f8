#pragma once
// Reading back an XLSX workbook as its cells: per sheet in workbook order, each cell's text or
// number with the look its format gives it, the frozen panes, the filter and the column widths.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace razad_test {

struct XlsxCell {
    std::optional<std::string> text;  // a text cell
    std::optional<double> number;     // a number cell
    bool bold = false;
    double font_size = 11;
    std::optional<std::uint32_t> fill;  // a solid fill as 0xRRGGBB
    bool bottom_border = false;         // a thin bottom border
};

struct XlsxSheet {
    std::string name;
    std::map<std::pair<std::uint32_t, std::uint32_t>, XlsxCell> cells;  // by (row, column) from 0
    std::optional<std::pair<std::uint32_t, std::uint32_t>> frozen;      // (row, column) of the panes
    std::string filter;                                                  // "A1:Z3", empty without
    std::map<std::uint32_t, double> widths;                              // stored width by column

    // The cell there, none for an absent cell.
    const XlsxCell* at(std::uint32_t row, std::uint32_t col) const;
    // The text of a text cell; empty for any other or absent cell.
    std::string text(std::uint32_t row, std::uint32_t col) const;
    // The value of a number cell; none for any other or absent cell.
    std::optional<double> number(std::uint32_t row, std::uint32_t col) const;
    // The texts and numbers (as "#n") of one row up to `cols` columns, "" for absent cells.
    std::vector<std::string> row(std::uint32_t row, std::uint32_t cols) const;
    // One past the last row that holds a cell.
    std::uint32_t rows() const;
};

// The sheets of the workbook's bytes in workbook order; fails the calling test when the archive
// or its parts cannot be read.
std::vector<XlsxSheet> read_workbook(const std::string& bytes);

// The sheet of that name; fails the calling test when there is none.
const XlsxSheet& sheet(const std::vector<XlsxSheet>& sheets, const std::string& name);

}  // namespace razad_test
