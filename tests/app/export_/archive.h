#pragma once
// Reading back the office archives: the entries as libzip lists them, with the compression method
// and the MS-DOS date and time that the central directory records for each.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/export_/zip.h"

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

// The entries packed by the office container and read back; fails the calling test when packing
// fails.
std::vector<ArchiveEntry> packed(const std::vector<veriroz_razad::export_::office::ZipEntry>& entries,
                                 bool store_first);

// The content of the entry of that name; fails the calling test when there is none.
std::string entry(const std::vector<ArchiveEntry>& entries, const std::string& name);

// How often `part` occurs in `text`, overlaps counted.
std::size_t occurrences(const std::string& text, const std::string& part);

// The parse errors of xml.etree for the XML entries (names ending in ".xml" or ".rels"), one line
// per entry that is not well-formed; empty when all are; none when python3 is not on the machine.
// One python3 run checks them all.
std::optional<std::string> xml_errors(const std::vector<ArchiveEntry>& entries);

}  // namespace razad_test
