#pragma once
// Reading back the office archives: the entries as libzip lists them, with the compression method
// and the MS-DOS date and time that the central directory records for each.
#include <cstdint>
#include <string>
#include <vector>

namespace razad_test {

struct ArchiveEntry {
    std::string name;
    std::string content;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
};

// The archive's entries in archive order; fails the calling test when libzip cannot read it
// (consistency checks on) or the central directory does not match.
std::vector<ArchiveEntry> read_archive(const std::string& bytes);

// The content of the entry of that name; fails the calling test when there is none.
std::string entry(const std::vector<ArchiveEntry>& entries, const std::string& name);

// Whether python3 is on the machine; the well-formedness checks need it.
bool have_python();
// The parse error of xml.etree for `xml`, empty when the text is well-formed.
std::string xml_error(const std::string& xml);

}  // namespace razad_test
