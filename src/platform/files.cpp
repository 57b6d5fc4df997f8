#include "platform/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t w = ::write(fd, bytes.data(), bytes.size());
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
}

}  // namespace

fs::path temp_sibling(const fs::path& path) {
    fs::path tmp = path;
    tmp.replace_extension(random_hex(16) + ".tmp");
    return tmp;
}

int write_new_file(const fs::path& path, std::span<const std::string_view> pieces, unsigned mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    bool ok = true;
    for (std::string_view piece : pieces) ok = ok && write_all(fd, piece);
    ok = ok && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) err = errno;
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
    fs::path tmp = temp_sibling(path);
    if (int err = write_new_file(tmp, pieces, mode)) return ReplaceFailure{ReplaceFailure::Write, err};
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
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
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.resize(std::min(static_cast<std::size_t>(st.st_size), cap));
    std::size_t got = 0;
    ssize_t r = 1;
    while (got < out.size() && (r = read_some(out.data() + got, out.size() - got)) > 0)
        got += static_cast<std::size_t>(r);
    out.resize(got);
    char buf[65536];
    while (r > 0 && out.size() < cap &&
           (r = read_some(buf, std::min(sizeof buf, cap - out.size()))) > 0)
        out.append(buf, static_cast<std::size_t>(r));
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

std::string first_line(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace razad_platform
