/*
 * Reads whole files and replaces files so that the target name holds either the old content or the
 * complete new one. `replace_file` creates the folders, clears old leftovers, has `write_new_file`
 * fill and flush a temporary sibling through `AppendFile`, and renames it over the target. The
 * reading functions open a descriptor and hand it to `read_open`, which closes it. Causes travel
 * as errno values on the writing side and become text in `write_file_atomic`.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace razad_platform {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::strerror(err); }

std::string random_hex(std::size_t n_bytes) {
    std::string raw(n_bytes, '\0');
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until the buffer is full. Any other error throws.
    while (got < n_bytes) {
        ssize_t r = getrandom(raw.data() + got, n_bytes - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(r);
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n_bytes);
    // Unsigned, so that bytes from 0x80 up do not give a negative index; 0xa7 becomes "a7".
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

namespace {

constexpr std::size_t kTempHexDigits = 32;
constexpr auto kStaleAfter = std::chrono::hours(1);

}  // namespace

fs::path temp_sibling(const fs::path& path) {
    fs::path tmp = path;
    // Half as many bytes as digits: 16 bytes give 32. The file stays in the target's folder and so
    // normally on its file system, which rename needs.
    tmp.replace_extension(random_hex(kTempHexDigits / 2) + ".tmp");
    return tmp;
}

void remove_stale_siblings(const fs::path& path) {
    // The name `temp_sibling` gives: the target without its last extension, a dot, the hex digits
    // and ".tmp".
    const std::string stem = path.stem().string() + ".";
    auto is_temp_name = [&stem](std::string_view name) {
        // For "P1.project" the stem is "P1.", so a matching name has 3 + 32 + 4 = 39 characters.
        if (name.size() != stem.size() + kTempHexDigits + 4 || !name.starts_with(stem) || !name.ends_with(".tmp"))
            return false;
        std::string_view hex = name.substr(stem.size(), kTempHexDigits);
        return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    };
    std::error_code ec;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const auto stale_before = fs::file_time_type::clock::now() - kStaleAfter;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temp_name(it->path().filename().native())) continue;
        // A separate error code, so that trouble with one entry does not end the scan, which `ec`
        // controls.
        std::error_code e;
        // Looks at the entry itself, so a symbolic link is skipped, whatever it points to.
        if (it->symlink_status(e).type() != fs::file_type::regular) continue;
        auto written = it->last_write_time(e);
        if (!e && written < stale_before) fs::remove(it->path(), e);
    }
}

std::optional<AppendFile> AppendFile::create(const fs::path& path, unsigned mode, int& err) {
    // O_EXCL makes the check and the creation one step: of two processes creating the same name,
    // only one succeeds.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, mode);
    if (fd < 0) {
        err = errno;
        return std::nullopt;
    }
    return AppendFile(fd);
}

std::optional<AppendFile> AppendFile::open_existing(const fs::path& path, int& err) {
    // O_NONBLOCK: a FIFO put in the file's place must not block the opening; it is refused below.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return std::nullopt;
    }
    // The object owns the descriptor from here on, so the failing returns below close it. They
    // store errno first, since closing may change it.
    AppendFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = errno;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    return file;
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed before the other's descriptor is taken over; the source
        // keeps -1 and closes nothing.
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

AppendFile::~AppendFile() { close(); }

// The system may take only part of the bytes per call, so the rest is offered again. `err` is not
// cleared on success: the caller must pass it in as 0.
std::size_t AppendFile::write(std::string_view bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    return done;
}

int AppendFile::sync() { return ::fsync(fd_) == 0 ? 0 : errno; }

int AppendFile::close() {
    if (fd_ < 0) return 0;
    // The descriptor is forgotten before the call, so a second close does nothing. EINTR is not
    // retried: Linux has released the number by then, and it may already belong to another file.
    int r = ::close(std::exchange(fd_, -1));
    return r == 0 || errno == EINTR ? 0 : errno;
}

int write_new_file(const fs::path& path, std::span<const std::string_view> pieces, unsigned mode) {
    int err = 0;
    auto file = AppendFile::create(path, mode, err);
    if (!file) return err;
    for (std::string_view piece : pieces)
        if (file->write(piece, err) != piece.size()) break;
    if (err == 0) err = file->sync();
    // Closes even after an earlier error, but the first error is the one reported.
    if (int closed = file->close(); err == 0) err = closed;
    // Reached only if this call created the file, so a file that already stood there is not
    // removed.
    if (err != 0) ::unlink(path.c_str());
    return err;
}

std::optional<ReplaceFailure> replace_file(const fs::path& path, std::span<const std::string_view> pieces,
                                           unsigned mode) {
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return ReplaceFailure{ReplaceFailure::Folder, ec.value()};
    }
    remove_stale_siblings(path);
    fs::path tmp = temp_sibling(path);
    // The data is on disk before the rename; otherwise a crash could leave the target's name on
    // incomplete content. On failure `write_new_file` has already removed its file.
    if (int err = write_new_file(tmp, pieces, mode)) return ReplaceFailure{ReplaceFailure::Write, err};
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // Saved before unlink, which may overwrite errno.
        int err = errno;
        ::unlink(tmp.c_str());
        return ReplaceFailure{ReplaceFailure::Write, err};
    }
    return std::nullopt;
}

Status write_file_atomic(const fs::path& path, std::string_view bytes, unsigned mode) {
    auto failed = replace_file(path, std::span(&bytes, 1), mode);
    if (failed) return fail("Datei nicht schreibbar: " + path.string() + ": " + errno_text(failed->err));
    return {};
}

namespace {

constexpr std::size_t kReadAheadRoom = 64;

// Reads an open file up to `limit` bytes (none: to its end) and closes it.
Result<std::string> read_open(int fd, std::optional<std::size_t> limit) {
    auto read_some = [fd](char* to, std::size_t n) {
        ssize_t r;
        do r = ::read(fd, to, n);
        while (r < 0 && errno == EINTR);
        return r;
    };
    const std::size_t cap = limit.value_or(std::numeric_limits<std::size_t>::max());
    // Straight into the result up to the size the file has now, then whatever it grew by meanwhile.
    std::string out;
    struct stat st {};
    // Files under /proc report size 0; they skip this block and are read entirely by the buffer
    // loop below.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const std::size_t n = std::min(static_cast<std::size_t>(st.st_size), cap);
        // Room behind the content for a parser that reads ahead (simdjson's 64 bytes), so that a
        // large text is parsed where it lies instead of in a copy.
        out.reserve(n + kReadAheadRoom);
        out.resize(n);
    }
    std::size_t got = 0;
    ssize_t r = 1;
    // `r` carries the outcome into the next loop. If the file shrank from 100 to 60 bytes, the
    // second read returns 0, the text is cut to 60 and the next loop does not run. If all 100
    // arrive, `r` is still positive and that loop looks for more, unless the limit is reached.
    while (got < out.size() && (r = read_some(out.data() + got, out.size() - got)) > 0)
        got += static_cast<std::size_t>(r);
    out.resize(got);
    char buf[65536];
    while (r > 0 && out.size() < cap &&
           (r = read_some(buf, std::min(sizeof buf, cap - out.size()))) > 0)
        out.append(buf, static_cast<std::size_t>(r));
    // Saved before close can change it; it counts only when `r` is negative.
    int err = errno;
    ::close(fd);
    if (r < 0) return fail(errno_text(err));
    return out;
}

}  // namespace

Result<std::string> read_bytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno_text(errno));
    return read_open(fd, std::nullopt);
}

Result<std::string> read_regular_file(const fs::path& path, std::size_t limit) {
    // O_NONBLOCK keeps the opening of a FIFO without a writer from waiting; the type check then
    // refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno_text(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno;
        ::close(fd);
        return fail(S_ISREG(st.st_mode) ? errno_text(err) : std::string("keine gewöhnliche Datei"));
    }
    return read_open(fd, limit);
}

Result<std::string> read_file(const fs::path& path) {
    auto bytes = read_bytes(path);
    if (!bytes) return fail("Datei nicht lesbar: " + path.string() + ": " + bytes.error());
    return bytes;
}

// If opening fails, getline reads nothing and the line stays empty.
std::string first_line(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace razad_platform
