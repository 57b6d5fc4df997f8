/*
 * Fetches a new program file, checks it against an expected SHA-256 and swaps it in for the
 * running one. A download is held in memory, hashed, written into a fresh private folder and
 * hashed again from disk. The swap copies that file to a sibling of the program, hashes the copy
 * and renames it into place, keeping the old program under a second name. That old file is what a
 * failed start is rolled back from, so it may be cleaned up only once the new version runs.
 * Failures come back as German texts for the user.
 */
#include "app/account/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "shared/hash.h"
#include "shared/text.h"

namespace veriroz_razad::updater {

namespace fs = std::filesystem;
namespace text = razad_shared::text;
using razad_platform::errno_text;
using razad_platform::fail;

namespace {

constexpr const char* kChecksumWrong = "Prüfsumme stimmt nicht – Installer wird nicht gestartet";
// Ends in a colon because the system's error text is appended.
constexpr const char* kFolderLocked = "Programm kann nicht ersetzt werden (Ordner schreibgeschützt?): ";
constexpr const char* kNotCopied = "Neue Version nicht kopierbar: ";

// A file descriptor closed at the end of the scope.
class Fd {
public:
    // Takes ownership of the descriptor. A negative value from a failed open is accepted, so
    // callers test get() before use.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two owners would close the same number twice, and the second close could hit a descriptor
    // opened in the meantime.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; false when closing reported an error.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    // -1 once close() has run, so the destructor does not close again.
    int fd_;
};

// Repeats a read that a signal interrupted. Returns 0 at the end of the file and a negative value,
// with errno set, on a real error.
ssize_t read_some(int fd, char* out, std::size_t n) {
    ssize_t r;
    do r = ::read(fd, out, n);
    while (r < 0 && errno == EINTR);
    return r;
}

// write may accept only part of the data, so the loop moves on by what was taken until nothing is
// left. On false, errno still holds the reason.
bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Removes a downloaded file and its private folder once that is empty; failures are ignored.
void remove_download(const fs::path& file) {
    ::unlink(file.c_str());
    if (file.has_parent_path()) ::rmdir(file.parent_path().c_str());
}

// Flushes the folder entry itself, so that a rename survives a power loss. Errors are ignored: the
// swap has already happened by then.
void sync_folder(const fs::path& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

// Release "v1.2/b-3" gives "veriroz-razad-v1.2b3". Dropping "/" keeps the release text from
// pointing into another folder when download appends the name to its own.
std::string file_name(std::string_view address, std::string_view release) {
    std::string name = address.find("VeRiroz-Razad-Setup") != std::string_view::npos ? "VeRiroz-Razad-Setup"
                                                                                      : "veriroz-razad";
    name += '-';
    for (char c : release) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        if (keep) name += c;
    }
    return name;
}

bool checksum_matches(std::string_view actual, std::string_view expected) {
    expected = text::trim(expected);
    // The explicit test for empty makes a missing checksum a failure instead of a skipped check.
    return !expected.empty() && text::equals_ascii_ci(actual, expected);
}

Result<std::string> file_sha256(const fs::path& file) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
    // hash belongs to the named file itself.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return fail(errno_text(errno));
    razad_shared::hash::Sha256 sha;
    char buf[65536];
    for (;;) {
        ssize_t r = read_some(fd.get(), buf, sizeof buf);
        if (r < 0) return fail(errno_text(errno));
        if (r == 0) break;
        sha.add({buf, static_cast<std::size_t>(r)});
    }
    return sha.hex();
}

Result<std::string> download(http::Client& client, const std::shared_ptr<transfer::TransferProgress>& progress,
                             std::string_view address, std::string_view sha256, std::string_view release,
                             std::uint64_t limit) {
    if (!address.starts_with("https://")) return fail("Unsicherer Download-Link");
    http::Call call(http::Method::Get, std::string(address));
    // A file of up to 300 MiB: no limit on the whole call, but on stalls.
    call.limit = http::Limit::Transfer;
    auto response = client.send(std::move(call));
    if (!response) return fail("Download fehlgeschlagen: " + response.error());
    if (!response->success()) return fail("Download fehlgeschlagen (HTTP " + std::to_string(response->status()) + ")");
    // An unannounced length counts as 0: nothing is refused or reserved up front, and the loop
    // below enforces the limit alone.
    const std::uint64_t announced = response->content_length().value_or(0);
    if (announced > limit) return fail("Installer ist unerwartet gross");

    // Empty without a progress object. Otherwise the guard lives until the function returns, on
    // the error paths too.
    std::optional<transfer::TransferGuard> guard;
    if (progress) guard.emplace(progress->begin(transfer::TransferKind::Download, announced));
    std::string body;
    // Bounded by the check of the announced length above, so a huge header value cannot force a
    // huge allocation.
    body.reserve(static_cast<std::size_t>(announced));
    char buf[65536];
    for (;;) {
        auto got = response->read(buf, sizeof buf);
        if (!got) return fail("Download abgebrochen: " + got.error());
        if (*got == 0) break;
        // Tested before appending, so the body never grows past the limit. With a limit of 100 and
        // 90 bytes held, a piece of 10 passes and one of 11 is refused.
        if (body.size() + *got > limit) return fail("Installer ist unerwartet gross");
        body.append(buf, *got);
        if (progress) progress->done.fetch_add(*got);
    }
    // Nothing has touched the disk yet, so a wrong checksum leaves nothing to remove.
    if (!checksum_matches(razad_shared::hash::sha256_hex(body), sha256)) return fail(kChecksumWrong);

    // A folder only this user can enter, a name nobody could have taken before: the file that
    // will be run cannot be swapped or planted.
    auto folder = razad_platform::make_private_temp_dir();
    if (!folder) return fail("Installer nicht speicherbar: " + folder.error());
    const fs::path file = *folder / file_name(address, release);
    const std::string_view pieces[] = {body};
    // Mode 0600 leaves the download non-executable; replace_program gives its own copy the
    // executable bit.
    if (int err = razad_platform::write_new_file(file, pieces, 0600)) {
        ::rmdir(folder->c_str());
        return fail("Installer nicht speicherbar: " + errno_text(err));
    }
    // Reads the file back, since the first check covered only the bytes in memory.
    auto written = file_sha256(file);
    if (!written || !checksum_matches(*written, sha256)) {
        remove_download(file);
        return written ? fail(kChecksumWrong) : fail("Installer nicht speicherbar: " + written.error());
    }
    return file.string();
}

std::string installer_parameters(std::string_view server) {
    if (!server.starts_with("https://") || server.find('"') != std::string_view::npos) return {};
    return "/SERVER=" + std::string(server);
}

Status launch(const std::string&, std::string_view) {
    return fail("Installer konnte nicht gestartet werden: unter Linux gibt es nur die Programmdatei");
}

fs::path old_path(const fs::path& program) {
    fs::path old = program;
    // Only the last extension moves behind ".old": "razad-1.2" becomes "razad-1.old.2". The folder
    // stays the same, so a rename between both names stays on one file system.
    old.replace_filename(program.stem().string() + ".old" + program.extension().string());
    return old;
}

Status replace_program(const fs::path& program, const fs::path& downloaded, std::string_view sha256) {
    // A copy an interrupted update left beside the program would otherwise stay for good.
    razad_platform::remove_stale_siblings(program);
    // The copy must lie in the program's folder, because rename cannot cross file systems and the
    // download may be on another one.
    const fs::path sibling = razad_platform::temp_sibling(program);
    {
        Fd in(::open(downloaded.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.get() < 0) return fail(kNotCopied + errno_text(errno));
        // O_EXCL refuses a name that already exists. This is the first write to the program's
        // folder, hence the message about a locked folder.
        Fd out(::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755));
        if (out.get() < 0) return fail(kFolderLocked + errno_text(errno));
        bool ok = ::fchmod(out.get(), 0755) == 0;  // executable whatever the umask says
        char buf[65536];
        // The starting value 1 only lets the loop begin; a read of 0 bytes ends it and an error
        // clears ok.
        for (ssize_t r = 1; ok && r > 0;) {
            r = read_some(in.get(), buf, sizeof buf);
            ok = r >= 0 && write_all(out.get(), buf, static_cast<std::size_t>(std::max<ssize_t>(r, 0)));
        }
        // Flushed before the rename, or a crash could leave the program's name on a file with
        // incomplete content.
        ok = ok && ::fsync(out.get()) == 0;
        // Saved now, as the close and unlink below may overwrite errno.
        int err = errno;
        // close() stands first so that it runs even when ok is already false.
        ok = out.close() && ok;
        if (!ok) {
            ::unlink(sibling.c_str());
            return fail(kNotCopied + errno_text(err));
        }
    }
    // The checksum of exactly the file that will be run.
    auto installed = file_sha256(sibling);
    if (!installed || !checksum_matches(*installed, sha256)) {
        ::unlink(sibling.c_str());
        return installed ? fail(kChecksumWrong) : fail(kNotCopied + installed.error());
    }

    // The old program stays beside the new one: a second name for it where the file system
    // allows (the program's own name never goes missing), else moved aside.
    const fs::path old = old_path(program);
    ::unlink(old.c_str());
    const bool linked = ::link(program.c_str(), old.c_str()) == 0;
    if (!linked && ::rename(program.c_str(), old.c_str()) != 0) {
        int err = errno;
        ::unlink(sibling.c_str());
        return fail(kFolderLocked + errno_text(err));
    }
    // rename replaces the target in one step, so the program's name leads either to the old file
    // or to the new one. If it fails, a linked old program still has its own name and loses just
    // the extra one; a moved one is moved back.
    if (::rename(sibling.c_str(), program.c_str()) != 0) {
        int err = errno;
        if (linked)
            ::unlink(old.c_str());
        else
            ::rename(old.c_str(), program.c_str());
        ::unlink(sibling.c_str());
        return fail(kNotCopied + errno_text(err));
    }
    sync_folder(program.parent_path());
    return {};
}

Status replace_and_restart(const std::string& path, std::string_view sha256) {
    auto program = razad_platform::program_file();
    if (!program) return fail("Programmpfad unbekannt: " + program.error());
    return replace_and_restart(path, sha256, *program);
}

Status replace_and_restart(const std::string& path, std::string_view sha256, const fs::path& program) {
    // On failure the download stays where it is. After success it is no longer needed, since the
    // program was made from a checked copy.
    if (auto replaced = replace_program(program, path, sha256); !replaced) return replaced;
    remove_download(path);
    if (auto started = razad_platform::start_program(program); !started) {
        // The old version keeps running and stays the program.
        ::rename(old_path(program).c_str(), program.c_str());
        return fail("Neue Version nicht startbar: " + started.error());
    }
    return {};
}

void cleanup_old(const fs::path& program) { ::unlink(old_path(program).c_str()); }

void cleanup_old() {
    if (auto program = razad_platform::program_file()) cleanup_old(*program);
}

bool probe_folder(const fs::path& folder) {
    // The process id keeps two running instances from probing with the same name.
    const fs::path probe = folder / (".razad-write-test-" + std::to_string(::getpid()));
    if (razad_platform::write_new_file(probe, {}, 0600) != 0) return false;
    ::unlink(probe.c_str());
    return true;
}

bool probe_replace_self() {
    auto program = razad_platform::program_file();
    // A program path that is unknown or has no folder part counts as not replaceable.
    return program && program->has_parent_path() && probe_folder(program->parent_path());
}

bool can_replace_self() {
    // A local static is initialised once, even with several threads calling. A change of the
    // folder's permissions shows only after a restart.
    static const bool writable = probe_replace_self();
    return writable;
}

}  // namespace veriroz_razad::updater
