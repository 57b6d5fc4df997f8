/*
 * Finds the user manual on disk, fetches it over https when there is none, and hands it to the
 * desktop for viewing. `ensure` asks `path` for a copy and otherwise runs `download` on a detached
 * thread. The body passes through a `PartFile`, whose destructor deletes the unfinished file on an
 * early return. The thread and `open` share only the file system: the final rename makes a
 * finished download visible to the next `path` call.
 */
#include "app/account/manual.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/launch.h"

namespace veriroz_razad::manual {

namespace fs = std::filesystem;
using razad_platform::errno_text;
using razad_platform::fail;

namespace {

bool is_file(const fs::path& p) {
    std::error_code ec;
    // The error_code overload does not throw; a missing or unreadable path simply counts as no
    // file.
    return fs::is_regular_file(p, ec);
}

// A file being written that is removed again unless it is finished.
class PartFile {
public:
    explicit PartFile(fs::path path) : path_(std::move(path)) {}
    ~PartFile() {
        if (fd_ >= 0) ::close(fd_);
        // Runs even when `open` was never called or failed, so a ".part" left by an earlier run
        // goes too.
        if (!done_) ::unlink(path_.c_str());
    }
    Status open() {
        // Never through a link someone put there.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) return fail("Datei nicht schreibbar: " + errno_text(errno));
        return {};
    }
    bool is_open() const { return fd_ >= 0; }
    Status write(std::string_view bytes) {
        while (!bytes.empty()) {
            // `write` may take fewer bytes than offered, so the loop drops what was taken and
            // offers the rest; a call interrupted by a signal is repeated.
            ssize_t w = ::write(fd_, bytes.data(), bytes.size());
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail("Datei nicht schreibbar: " + errno_text(errno));
            }
            bytes.remove_prefix(static_cast<std::size_t>(w));
        }
        return {};
    }
    // Flushes, closes and moves the file to `target`.
    Status finish(const fs::path& target) {
        // The data must reach the disk before the rename, or a crash could leave the final name on
        // an incomplete file.
        bool ok = ::fsync(fd_) == 0;
        // `close` stands left of `&&` so that it runs even after a failed fsync.
        ok = ::close(fd_) == 0 && ok;
        // Keeps the destructor from closing the descriptor a second time.
        fd_ = -1;
        if (!ok || ::rename(path_.c_str(), target.c_str()) != 0) return fail("Datei nicht schreibbar: " + errno_text(errno));
        done_ = true;
        return {};
    }

private:
    fs::path path_;
    int fd_ = -1;
    bool done_ = false;
};

}  // namespace

std::optional<fs::path> downloaded() {
    auto dir = razad_platform::config_dir();
    if (!dir) return std::nullopt;
    return *dir / kFileName;
}

std::optional<fs::path> find(const std::optional<fs::path>& program_folder, const std::optional<fs::path>& download) {
    if (program_folder && is_file(*program_folder / kFileName)) return *program_folder / kFileName;
    if (download && is_file(*download)) return *download;
    return std::nullopt;
}

std::optional<fs::path> path() {
    std::optional<fs::path> folder;
    if (auto exe = razad_platform::program_file(); exe && exe->has_parent_path()) folder = exe->parent_path();
    return find(folder, downloaded());
}

std::string address_of(std::string_view server) {
    while (server.ends_with('/')) server.remove_suffix(1);
    return std::string(server) + "/handbuch.pdf";
}

Status download(const std::string& address, const fs::path& target, http::Options options, std::uint64_t limit) {
    // Checked before a client exists, so nothing is sent to another kind of address. The
    // comparison is case-sensitive.
    if (!address.starts_with("https://")) return fail("Unsichere Adresse");
    options.default_headers.clear();
    options.timeout = std::chrono::seconds(30);
    auto client = http::Client::create(std::move(options));
    if (!client) return fail(client.error());
    auto response = client->send(http::Call(http::Method::Get, address));
    if (!response) return fail(response.error());
    if (!response->success()) return fail("HTTP " + std::to_string(response->status()));
    // Refuses early when the server announces the length; the count in the loop covers a missing
    // or wrong announcement.
    if (response->content_length() && *response->content_length() > limit) return fail("Handbuch zu gross");

    std::error_code ec;
    // The error is ignored here because a missing folder makes `part.open` fail with its own
    // message.
    fs::create_directories(target.parent_path(), ec);
    // In the same folder as the target, so that the rename stays within one directory.
    PartFile part(fs::path(target.string() + ".part"));
    std::string head;  // the first bytes, until they show whether this is a PDF
    std::uint64_t total = 0;
    char buf[65536];
    for (;;) {
        auto got = response->read(buf, sizeof buf);
        if (!got) return fail(got.error());
        if (*got == 0) break;
        total += *got;
        if (total > limit) return fail("Handbuch zu gross");
        std::string_view piece(buf, *got);
        if (!part.is_open()) {
            head.append(piece);
            // Reads may be tiny. If "%P" arrives first and "DF-1." next, the first round only
            // collects, and the second opens the file and writes all 7 bytes from `head`.
            if (head.size() < 4) continue;
            if (!head.starts_with("%PDF")) return fail("Kein PDF");
            if (auto opened = part.open(); !opened) return opened;
            piece = head;
        }
        if (auto written = part.write(piece); !written) return written;
    }
    // Reached when the body ended before 4 bytes had come, including an empty one.
    if (!part.is_open()) return fail("Kein PDF");
    return part.finish(target);
}

void ensure(std::string server, http::Options options) {
    if (path()) return;
    // Only over a verified connection: the file is opened with whatever program handles PDFs.
    if (!server.starts_with("https://")) return;
    auto target = downloaded();
    if (!target) return;
    try {
        // Everything is captured by value because the detached thread outlives this call.
        std::thread([address = address_of(server), target = *target, options = std::move(options)] {
            // An exception leaving a thread function would end the whole program.
            try {
                (void)download(address, target, options);
            } catch (...) {
            }
        }).detach();
    } catch (...) {
        // No thread: the next start tries again.
    }
}

Status open() {
    // Looked up anew on each call, so a download finished since the start is found.
    auto manual = path();
    if (!manual) return fail("Handbuch noch nicht vorhanden (wird beim nächsten Start geladen)");
    return open_file(*manual);
}

Status open_file(const fs::path& target) {
    if (!razad_platform::open_default(target.string()))
        return fail("Kein Programm zum Öffnen von " + target.string() + " gefunden");
    return {};
}

}  // namespace veriroz_razad::manual
