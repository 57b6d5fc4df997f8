/*
 * Reads office archives back in two independent ways and compares them: once straight from the
 * bytes of the central directory, once through libzip, which also supplies the contents. Packing
 * helpers feed the same reader, and the text helpers then search the entries or have python3 parse
 * the XML ones. Problems are recorded as non-fatal gtest failures, so the functions must run
 * inside a test and return an empty or partial result instead of stopping it.
 */
#include "archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <fstream>

#include "support/support.h"

namespace razad_test {

namespace {

// Little-endian: the bytes 50 4B give 0x4B50. Without the casts to unsigned char, a byte from 0x80
// up could be sign-extended and set all the high bits. The caller must make sure that `at + 1`
// lies inside the string.
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(const std::string& b, std::size_t at) {
    // The upper half is widened before the shift; as a plain int, a half from 0x8000 up would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

// The central directory records from the end-of-directory record, straight from the bytes.
std::vector<ArchiveEntry> directory(const std::string& b) {
    std::vector<ArchiveEntry> out;
    // Without this check the subtraction below would wrap around to a huge offset.
    if (b.size() < 22) {
        ADD_FAILURE() << "archive shorter than its end record";
        return out;
    }
    // The end record is 22 bytes long when it has no comment, so it starts exactly that far from
    // the end. With a comment this offset would miss it and the signature check below would fail.
    const std::size_t end = b.size() - 22;  // the office archives carry no comment
    EXPECT_EQ(u32(b, end), 0x06054b50u);
    const std::size_t count = u16(b, end + 10);
    std::size_t at = u32(b, end + 16);
    // The bound covers the fixed 46 bytes of a record, which also keeps `substr` from throwing; a
    // name that runs past the end is cut short.
    for (std::size_t i = 0; i < count && at + 46 <= b.size(); ++i) {
        EXPECT_EQ(u32(b, at), 0x02014b50u);
        ArchiveEntry e;
        e.method = u16(b, at + 10);
        e.dos_time = u16(b, at + 12);
        e.dos_date = u16(b, at + 14);
        const std::size_t name_len = u16(b, at + 28);
        e.name = b.substr(at + 46, name_len);
        // Steps over the fixed part, the name, the extra field and the comment. A 15-byte name
        // without the other two moves on by 61 bytes.
        at += 46 + name_len + u16(b, at + 30) + u16(b, at + 32);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

std::vector<ArchiveEntry> read_archive(const std::string& bytes) {
    std::vector<ArchiveEntry> entries = directory(bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: the bytes stay with the caller and must outlive
    // the archive, which is closed before this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        ADD_FAILURE() << "libzip cannot read the archive: " << zip_error_strerror(&error);
        // An opened archive owns its source, but after a failed open the source is still ours to
        // free.
        if (source) zip_source_free(source);
        zip_error_fini(&error);
        return {};
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    EXPECT_EQ(static_cast<std::size_t>(count), entries.size());
    // Both limits are needed, since a count mismatch is only reported above and the loop still
    // runs.
    for (zip_int64_t i = 0; i < count && static_cast<std::size_t>(i) < entries.size(); ++i) {
        ArchiveEntry& e = entries[static_cast<std::size_t>(i)];
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        EXPECT_EQ(zip_stat_index(archive, index, 0, &st), 0);
        // Entries are matched by position, so this also checks that both readings have the same
        // order.
        EXPECT_EQ(st.name, e.name);
        EXPECT_EQ(st.comp_method, e.method);
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        if (!file) {
            ADD_FAILURE() << "cannot open entry " << e.name;
            continue;
        }
        // The buffer must have its full size before the read, which is expected to deliver the
        // whole entry in one call.
        e.content.resize(st.size);
        EXPECT_EQ(zip_fread(file, e.content.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(file);
    }
    zip_close(archive);
    return entries;
}

std::vector<ArchiveEntry> packed(const std::vector<veriroz_razad::export_::office::ZipEntry>& entries,
                                 bool store_first) {
    auto bytes = veriroz_razad::export_::office::zip(entries, store_first);
    if (!bytes.ok()) {
        ADD_FAILURE() << bytes.error();
        return {};
    }
    return read_archive(*bytes);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moves on by one character, not by the length of `part`, so "aa" is found twice in "aaa". An
    // empty `part` ends too, with one hit more than the text has characters.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string entry(const std::vector<ArchiveEntry>& entries, const std::string& name) {
    // The first entry of that name wins.
    for (const ArchiveEntry& e : entries)
        if (e.name == name) return e.content;
    ADD_FAILURE() << "no entry " << name;
    return {};
}

std::optional<std::string> xml_errors(const std::vector<ArchiveEntry>& entries) {
    TempDir dir;
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
        // Files are named by index, so an entry name with slashes needs no subfolders. The list
        // keeps the real name next to the path for the messages.
        const std::string file = (dir / (std::to_string(i) + ".xml")).string();
        write_text(file, entries[i].content);
        list += file + "\t" + name + "\n";
    }
    write_text(dir / "list.txt", list);
    write_text(dir / "check.py",
               "import sys, xml.etree.ElementTree as t\n"
               "for line in open(sys.argv[1], encoding='utf-8'):\n"
               "    path, name = line.rstrip('\\n').split('\\t')\n"
               "    try:\n"
               "        t.parse(path)\n"
               "    except Exception as e:\n"
               "        print(name + ': ' + str(e))\n");
    // Stderr is redirected after stdout and so lands in the same file, which puts python3's own
    // messages into the returned text.
    const std::string command = "python3 '" + (dir / "check.py").string() + "' '" + (dir / "list.txt").string() +
                                "' >'" + (dir / "errors.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // 127 is the shell's exit status for a command it cannot find. Parse errors do not change the
    // exit status, as the script catches and prints them.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;  // no python3
    std::ifstream in(dir / "errors.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps a failed run without output from looking like a clean result.
    if (status != 0 && text.empty()) text = "python3 failed";
    return text;
}

}  // namespace razad_test
