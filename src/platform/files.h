#pragma once
// Reading and atomically replacing files.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace razad_platform {

// Where an atomic replace stopped: creating the missing parent folders, or writing the sibling
// file and renaming it over the target; `err` is the errno value.
struct ReplaceFailure {
    enum Step { Folder, Write } step;
    int err;
};

// A fresh temporary sibling of `path`: its last extension replaced by 32 random hex digits and
// ".tmp" ("P1.project" → "P1.<hex>.tmp", "key" → "key.<hex>.tmp").
std::filesystem::path temp_sibling(const std::filesystem::path& path);

// Removes the temporary siblings of `path` (the names `temp_sibling` gives, regular files only)
// that nobody has written to for an hour: leftovers of a write that a crash or a kill interrupted,
// each a whole copy of the data. A writer at work refreshes its file's time with every write call,
// and the longest pause before its rename is one write call plus the flush to disk; at 1 MB/s,
// slower than any disk, memory card or network share the program keeps its files on, a 1 GB file
// needs about half an hour for both. Younger files may belong to a writer still at work (this
// process, or a second instance of the program) and are left alone. Errors are ignored.
void remove_stale_siblings(const std::filesystem::path& path);
// A file open for writing at its end; closed when dropped. Writes go straight to the system.
class AppendFile {
public:
    // Creates `path`, which must not exist yet (a link there counts as existing). None on failure,
    // with the errno value in `err` (EEXIST: something is there already).
    static std::optional<AppendFile> create(const std::filesystem::path& path, unsigned mode, int& err);
    // Opens an existing regular file for appending: never creates one and does not follow a link
    // in the last component. None on failure, with the errno value in `err`.
    static std::optional<AppendFile> open_existing(const std::filesystem::path& path, int& err);

    AppendFile(AppendFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // Writes all the bytes; how many were written, all of them unless `err` (errno) is set.
    std::size_t write(std::string_view bytes, int& err);
    // Flushes what was written to the disk; 0 or the errno value.
    int sync();
    // Closes the file; 0 or the errno value of a failed close (data may then be lost).
    int close();

private:
    explicit AppendFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Creates `path`, which must not exist yet (a link there counts as existing), with the bytes of
// `pieces` one after the other and flushes it to disk; a file it created but could not finish is
// removed again. 0 when written, else the errno value (EEXIST: something is there already).
int write_new_file(const std::filesystem::path& path, std::span<const std::string_view> pieces, unsigned mode);

// Replaces `path` with the bytes of `pieces` one after the other (they are not joined in memory):
// creates missing parent folders, removes stale temporary siblings (`remove_stale_siblings`),
// writes a `temp_sibling`, flushes it to disk and renames it over the target. On any failure the old file stays as it was and the temporary file is removed.
// `mode` is the new file's permission.
std::optional<ReplaceFailure> replace_file(const std::filesystem::path& path, std::span<const std::string_view> pieces,
                                           unsigned mode = 0644);

// `replace_file` with one piece; fails with "Datei nicht schreibbar: <path>: <cause>".
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// The whole file; fails with the cause alone ("No such file or directory").
Result<std::string> read_bytes(const std::filesystem::path& path);

// A regular file (no folder, device or pipe), opened once and read up to `limit` bytes: a result
// of `limit` bytes may be longer on disk. Fails with the cause alone.
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit);

// The whole file; fails with "Datei nicht lesbar: <path>: <cause>".
Result<std::string> read_file(const std::filesystem::path& path);

// The first line of a small text file (a kernel attribute such as "/sys/…/online") without its
// line break; empty when the file cannot be read.
std::string first_line(const std::filesystem::path& path);

// `n` random bytes from the kernel as lower-case hex (2n digits).
std::string random_hex(std::size_t n_bytes);

// The cause text of an errno value, in German where the program words it itself.
std::string errno_text(int err);

}  // namespace razad_platform
