/*
 * Packs named entries into a ZIP archive in memory with libzip. The archive is written into a
 * growable buffer source, and once it is closed the finished bytes are read back from that source.
 * Entry contents are only referenced until the close, which does the compression. Smart pointers
 * release the source and discard the archive on every early return, and failures come back as an
 * error with libzip's text. A list without entries gets a hand-made archive instead.
 */
#include "app/export_/zip.h"

#include <zip.h>

#include <memory>
#include <string_view>

namespace veriroz_razad::export_::office {

namespace {

using razad_platform::fail;

// A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day from bit 0: 0
// << 9 | 1 << 5 | 1 = 0x21.
constexpr zip_uint16_t dos_date_1980 = 0x0021;  // 1980-01-01
constexpr zip_uint16_t dos_time_midnight = 0;

razad_platform::Error failed(std::string_view cause) {
    return fail("Export fehlgeschlagen: " + std::string(cause));
}

bool stored(const std::vector<ZipEntry>& entries, std::size_t i, bool store_first) {
    return (i == 0 && store_first) || std::string_view(entries[i].name).ends_with(".png");
}

std::string empty_archive() {
    // Four signature bytes and 18 zeros make the 22 bytes of the record: all counts, sizes and
    // offsets are zero, and so is the comment length.
    std::string end("PK\x05\x06", 4);
    end.append(18, '\0');
    return end;
}

struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
// Discarding drops the archive without writing it, which is what an early return on error needs.
struct ArchiveDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

// The bytes the archive writer left in its buffer source.
Result<std::string> buffer_bytes(zip_source_t* buffer) {
    if (zip_source_open(buffer) < 0) return failed(zip_error_strerror(zip_source_error(buffer)));
    std::string out;
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_source_read(buffer, chunk, sizeof chunk);
        if (n < 0) {
            // Copied before the source is closed, because the text belongs to the source's error
            // state.
            std::string cause = zip_error_strerror(zip_source_error(buffer));
            zip_source_close(buffer);
            return failed(cause);
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    zip_source_close(buffer);
    return out;
}

}  // namespace

Result<std::string> zip(const std::vector<ZipEntry>& entries, bool store_first) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        std::string cause = zip_error_strerror(&error);
        zip_error_fini(&error);
        return failed(cause);
    }
    // On success the archive takes over one reference to the buffer; on failure the reference
    // stays with `buffer`.
    ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        std::string cause = zip_error_strerror(&error);
        zip_error_fini(&error);
        return failed(cause);
    }
    zip_error_fini(&error);
    // The archive now holds the buffer; keep it alive past the archive's close to read it back.
    zip_source_keep(buffer.get());

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        // The 0 means libzip neither copies nor frees the bytes. It reads them at zip_close, so
        // `entries` has to stay unchanged until then.
        zip_source_t* content = zip_source_buffer(archive.get(), entry.content.data(), entry.content.size(), 0);
        if (!content) return failed(zip_strerror(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.c_str(), content, 0);
        if (index < 0) {
            // zip_file_add takes the source over only when it succeeds, so after a failure it has
            // to be freed here.
            zip_source_free(content);
            return failed(zip_strerror(archive.get()));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        const zip_int32_t method = stored(entries, i, store_first) ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive.get(), at, method, 0) < 0 ||
            zip_file_set_dostime(archive.get(), at, dos_time_midnight, dos_date_1980, 0) < 0)
            return failed(zip_strerror(archive.get()));
    }
    // When the close fails the archive is still open, and ArchivePtr discards it on return.
    if (zip_close(archive.get()) < 0) return failed(zip_strerror(archive.get()));
    archive.release();  // closed: freed by zip_close
    // The writer removes an archive without entries instead of writing one; an empty archive is its
    // end-of-directory record alone.
    if (entries.empty()) return empty_archive();
    return buffer_bytes(buffer.get());
}

}  // namespace veriroz_razad::export_::office
