/*
 * Records received telegrams as rows of a CSV file for a limited time and can continue the
 * recording after a program restart. Rows collect in a memory buffer that is written out when the
 * next row no longer fits, or once ten seconds have passed since the last save. A small JSON
 * session file names the recording, its start, its duration, the rows that reached the file and
 * when the program was last alive; the buffer is therefore written before the session is saved.
 * Finishing removes the session, while mere destruction leaves it for the next resume.
 */
#include "app/stick/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/dirs.h"
#include "shared/eep.h"
#include "shared/json_read.h"
#include "shared/text.h"

namespace veriroz_razad::logger {

using razad_platform::AppendFile;
using razad_platform::errno_text;
using razad_platform::fail;
using razad_shared::esp3::Erp1Telegram;
using namespace std::chrono_literals;

// Starts with the UTF-8 byte order mark. The ten columns must stay in step with append_row and
// gap_row, which write their separators by hand.
const std::string_view kHeader =
    "\xEF\xBB\xBFZeit;Sender;Typ;EEP;RSSI (dBm);Pfad;Subtelegramme;Werte je Subtelegramm;Inhalt;Daten (hex)\r\n";

namespace {

// In seconds; a gap of exactly one hour is still continued.
constexpr std::int64_t kMaxGap = 3600;
// Thirty days in seconds, measured from a file's last modification.
constexpr std::int64_t kKeepFiles = 30 * 24 * 3600;
// The longest remaining time reported (far beyond the 168 hours of a recording).
constexpr std::uint64_t kMaxSpan = std::uint64_t{1} << 40;

std::uint64_t non_negative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

SystemTime system_time(const statx_timestamp& t) {
    return SystemTime(std::chrono::duration_cast<SystemTime::duration>(std::chrono::seconds(t.tv_sec) +
                                                                       std::chrono::nanoseconds(t.tv_nsec)));
}

void hex_byte(std::string& out, std::uint8_t b) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
}

void append_int(std::string& out, std::int64_t v) {
    // The longest 64-bit value takes 20 characters with its sign, so the text and its terminator
    // fit.
    char text[24];
    int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    out.append(text, static_cast<std::size_t>(n));
}

// "HH:MM:SS" of the instant in local time; empty when it cannot be written.
std::string local_clock(std::int64_t unix_seconds) {
    razad_platform::DateTime t = razad_platform::local_time(unix_seconds);
    if (t.year < 0 || t.year > 9999) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

bool is_recording_name(const std::string& name) {
    // 11 is the length of "Logger-" plus ".csv", so the prefix and the suffix cannot overlap.
    return name.size() >= 11 && name.starts_with("Logger-") && name.ends_with(".csv");
}

void remove_session() {
    if (auto path = session_path()) {
        std::error_code ec;
        // The error code keeps this from throwing; a session file that is already gone is no
        // error.
        fs::remove(*path, ec);
    }
}

// What the restart row needs before it to start a line of its own: nothing after a whole row (or
// in an empty file), the line feed after a lone carriage return, else CR LF: a write that a crash
// cut short ends in half a row.
std::string_view line_break_before(const fs::path& path) {
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from hanging on a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "\r\n";
    struct stat st {};
    // The initial line feed makes an empty file count as ending in a whole row. A failed read sets
    // 0 instead, which leads to CR LF: at worst a blank line, never two rows run together.
    char last = '\n';
    if (::fstat(fd, &st) != 0 || (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)) last = 0;
    ::close(fd);
    return last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
}

}  // namespace

std::optional<fs::path> dir() {
    auto config = razad_platform::config_dir();
    if (!config) return std::nullopt;
    return *config / "Logger";
}

std::optional<fs::path> session_path() {
    auto config = razad_platform::config_dir();
    if (!config) return std::nullopt;
    return *config / "logger-session.json";
}

// Newest first, taking each file with a .csv extension in any letter case, whatever its name.
// Resume deletes old files from this list, so widening the filter also widens what gets deleted.
std::vector<Entry> list() {
    std::vector<Entry> out;
    auto folder = dir();
    if (!folder) return out;
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    // A missing folder or an error while reading on ends the loop, and the entries found so far
    // are returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (!razad_shared::text::equals_ascii_ci(path.extension().string(), ".csv")) continue;
        struct statx st {};
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) != 0)
            continue;
        Entry e{path, st.stx_size, std::nullopt, std::nullopt};
        // Not every file system reports a creation time; the mask tells which fields were really
        // filled in.
        if (st.stx_mask & STATX_BTIME) e.created = system_time(st.stx_btime);
        if (st.stx_mask & STATX_MTIME) e.modified = system_time(st.stx_mtime);
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        // Entries without a modification time sort last and count as equal among themselves, which
        // keeps the ordering consistent for the sort.
        if (!a.modified || !b.modified) return a.modified.has_value() && !b.modified.has_value();
        return *a.modified > *b.modified;
    });
    return out;
}

void append_row(std::string& out, std::string_view time, const Erp1Telegram& t, std::optional<std::string_view> eep) {
    out += time;
    out += ';';
    for (char c : t.sender) out.push_back(razad_shared::text::ascii_upper(c));
    out += ';';
    hex_byte(out, t.rorg);
    out += ';';
    if (eep) out += *eep;
    out += ';';
    append_int(out, t.dbm);
    out += ';';
    out += razad_shared::eep::path_label(t.level);
    out += ';';
    append_int(out, t.subtelegrams.empty() ? std::max<std::int64_t>(t.subtel_count, 1)
                                           : static_cast<std::int64_t>(t.subtelegrams.size()));
    out += ';';
    // The single values are listed only when there are at least two; otherwise the column stays
    // empty but keeps its separator.
    if (t.subtelegrams.size() >= 2)
        for (std::size_t i = 0; i < t.subtelegrams.size(); ++i) {
            if (i > 0) out += " / ";
            append_int(out, t.subtelegrams[i].rssi);
        }
    out += ';';
    if (auto text = razad_shared::eep::decode_text(t, eep)) {
        // Only the text added from here on is changed: a semicolon inside it would shift the
        // columns, while the separators already written must stay.
        std::size_t from = out.size();
        out += *text;
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), ';', ',');
    }
    out += ';';
    for (std::uint8_t b : t.data) hex_byte(out, b);
    out += "\r\n";
}

std::string gap_row(std::string_view time, std::uint64_t gap_s) {
    std::string row(time);
    // Eight separators after the time put the message in the ninth column, the one for the
    // content.
    row += ";;;;;;;;Programm neu gestartet, Aufzeichnung fortgesetzt (Lücke bis ";
    // Rounds up to whole minutes: 60 s gives 1, 61 s gives (61 + 59) / 60 = 2.
    row += std::to_string((gap_s + 59) / 60);
    row += " min);\r\n";
    return row;
}

std::string file_stamp(std::int64_t unix_seconds) {
    razad_platform::DateTime t = razad_platform::local_time(unix_seconds);
    // With an empty stamp the recording is named "Logger-.csv", which is_recording_name still
    // accepts.
    if (t.year < 0 || t.year > 9999) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Logger

Logger::Logger(fs::path path, AppendFile file, std::uint64_t duration_s, std::uint64_t started_unix,
               std::uint64_t count, bool resumed, Clocks clocks)
    : path_(std::move(path)),
      file_(std::move(file)),
      duration_s_(duration_s),
      last_save_(clocks.steady->now()),
      started_unix_(started_unix),
      written_(count),
      resumed_(resumed),
      clocks_(std::move(clocks)) {
    // Append never lets the buffer grow beyond kBuffer, so this one allocation is enough while
    // recording.
    buffer_.reserve(kBuffer);
}

// The file is exchanged for nullopt because a moved-from optional would still hold a value; the
// source's destructor would then take it for an open recording and save the session again.
Logger::Logger(Logger&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::exchange(other.file_, std::nullopt)),
      buffer_(std::exchange(other.buffer_, {})),
      row_ends_(std::exchange(other.row_ends_, {})),
      duration_s_(other.duration_s_),
      last_save_(other.last_save_),
      started_unix_(other.started_unix_),
      written_(other.written_),
      lost_(other.lost_),
      resumed_(other.resumed_),
      clocks_(std::move(other.clocks_)) {}

Logger& Logger::operator=(Logger&& other) noexcept {
    if (this != &other) {
        // The recording held so far is written out and closed before its members are replaced. The
        // self-assignment check above keeps an object from closing its own file here.
        close_for_restart();
        path_ = std::move(other.path_);
        file_ = std::exchange(other.file_, std::nullopt);
        buffer_ = std::exchange(other.buffer_, {});
        row_ends_ = std::exchange(other.row_ends_, {});
        duration_s_ = other.duration_s_;
        last_save_ = other.last_save_;
        started_unix_ = other.started_unix_;
        written_ = other.written_;
        lost_ = other.lost_;
        resumed_ = other.resumed_;
        clocks_ = std::move(other.clocks_);
    }
    return *this;
}

Logger::~Logger() { close_for_restart(); }

// Does nothing once the file is gone, so it can run after finish without bringing the removed
// session back. If the write fails, the session file stays as last saved.
void Logger::close_for_restart() {
    // The session keeps the rows that reached the file, so that a continued recording counts
    // them too; its time is the program's end.
    if (file_ && write_out() == 0) save_session();
    file_.reset();
}

razad_platform::Result<Logger> Logger::start(std::uint32_t hours, Clocks clocks) {
    auto folder = dir();
    if (!folder) return fail("Kein Ordner für Einstellungen gefunden");
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return fail("Ordner nicht anlegbar: " + errno_text(ec.value()));
    // Read once, so that the file name and the stored start time agree.
    const std::int64_t now = clocks.unix_seconds();
    const std::string stem = "Logger-" + file_stamp(now);
    // Never empty an existing recording: a name that is taken gets "-2", "-3", … appended.
    std::optional<AppendFile> file;
    fs::path path;
    int err = 0;
    for (int n = 1; !file && n <= 1000; ++n) {
        err = 0;
        path = *folder / (stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".csv");
        file = AppendFile::create(path, 0644, err);
        // Only a taken name leads to another try; other errors end the search and are reported.
        if (!file && err != EEXIST) break;
    }
    if (!file) return fail("Datei nicht anlegbar: " + errno_text(err));
    // Limits the duration to 1 to 168 hours: 0 becomes 1 and 200 becomes 168, which is 604800
    // seconds.
    const std::uint64_t span = hours == 0 ? 1 : std::min<std::uint32_t>(hours, 168);
    Logger logger(std::move(path), std::move(*file), span * 3600, non_negative(now), 0, false,
                  std::move(clocks));
    // Passed as no row, so the header does not enter the count of written telegrams.
    logger.append(kHeader, false);
    logger.save_session();
    return logger;
}

// Deletes outdated recordings first, whether or not there is a session to continue. A session that
// cannot be parsed, is too old, has run out or names an unusable file is removed, so that the next
// start does not try it again.
std::optional<Logger> Logger::resume(Clocks clocks) {
    const std::int64_t start = clocks.unix_seconds();
    const auto now_time = SystemTime(std::chrono::seconds(start));
    for (const Entry& e : list()) {
        // Files with an unknown or future modification time are kept, since no age can be told for
        // them.
        if (!e.modified || *e.modified > now_time) continue;
        if (std::chrono::duration_cast<std::chrono::seconds>(now_time - *e.modified).count() > kKeepFiles) {
            std::error_code ec;
            fs::remove(e.path, ec);
        }
    }
    auto session_file = session_path();
    if (!session_file) return std::nullopt;
    auto text = razad_platform::read_bytes(*session_file);
    if (!text) return std::nullopt;
    auto session = razad_shared::json::from_text<Session>(*text);
    if (!session) {
        remove_session();
        return std::nullopt;
    }
    const std::int64_t now = clocks.unix_seconds();
    // With the last sign of life at 1000, a restart at 4600 gives a gap of 3600 and continues, one
    // at 4601 does not. A clock set back gives 0.
    const std::uint64_t gap = non_negative(now - static_cast<std::int64_t>(session->alive_unix));
    // Counted from the original start, so the time the program was not running uses up the
    // duration too.
    const std::uint64_t elapsed = non_negative(now - static_cast<std::int64_t>(session->started_unix));
    if (gap > static_cast<std::uint64_t>(kMaxGap) || elapsed >= session->duration_s) {
        remove_session();
        return std::nullopt;
    }
    // Only a recording of this program's own logger folder is continued: a session file that
    // names anything else (another folder, a link, a device) is dropped.
    const fs::path path(session->path);
    auto folder = dir();
    int err = 0;
    std::optional<AppendFile> file;
    if (folder && path.parent_path() == *folder && is_recording_name(path.filename().string()))
        file = AppendFile::open_existing(path, err);
    if (!file) {
        remove_session();
        return std::nullopt;
    }
    // The path is copied, not moved, because the line break check below still needs it. Start time
    // and count come from the session, so the recording carries on rather than beginning anew.
    Logger logger(path, std::move(*file), session->duration_s, session->started_unix,
                  session->count, true, std::move(clocks));
    // The file's last byte is looked at before anything new is written to it. The restart row is
    // not counted as a telegram.
    logger.append(std::string(line_break_before(path)) + gap_row(local_clock(now), gap), false);
    logger.write_out();
    logger.save_session();
    return logger;
}

std::uint64_t Logger::elapsed() const {
    std::int64_t now = clocks_.unix_seconds();
    if (now < 0) return 0;
    // A start that lies in the future, after the clock was set back, counts as 0 elapsed seconds.
    return non_negative(now - static_cast<std::int64_t>(started_unix_));
}

bool Logger::expired() const { return elapsed() >= duration_s_; }

std::chrono::seconds Logger::remaining() const {
    std::uint64_t e = elapsed();
    // The expiry check comes first because the unsigned subtraction would wrap around; the cap
    // keeps the value well within the signed range.
    return std::chrono::seconds(e >= duration_s_ ? 0 : static_cast<std::int64_t>(std::min(duration_s_ - e, kMaxSpan)));
}

// True means the row was taken into the buffer or written, not that it is in the file yet. False
// means the time is up, the file is closed or the row was dropped.
bool Logger::write(std::string_view time, const Erp1Telegram& telegram, std::optional<std::string_view> eep) {
    if (expired() || !file_) return false;
    row_.clear();
    append_row(row_, time, telegram, eep);
    if (!append(row_, true)) return false;
    if (clocks_.steady->now() - last_save_ >= 10s) write_out_and_save();
    return true;
}

void Logger::tick() {
    // Does the periodic save when no telegrams arrive. It also renews the time of last life in the
    // session, without which a quiet recording would look long interrupted after a restart.
    if (clocks_.steady->now() - last_save_ >= 10s) write_out_and_save();
}

bool Logger::append(std::string_view bytes, bool is_row) {
    // Subtracting is sound because the buffer never holds more than kBuffer bytes.
    if (bytes.size() > kBuffer - buffer_.size()) {
        if (int err = write_out(); err != 0) {
            // Keeps the first error that cost a row; finish reports it even if later writes
            // succeed.
            if (is_row && !lost_) lost_ = err;
            return false;
        }
        // Text larger than the whole buffer goes straight to the file, after the buffered rows so
        // that the order is kept.
        if (bytes.size() > kBuffer) {
            int err = 0;
            file_->write(bytes, err);
            if (err != 0) {
                if (is_row && !lost_) lost_ = err;
                return false;
            }
            if (is_row) ++written_;
            return true;
        }
    }
    buffer_ += bytes;
    // Stores the offset just past the row, from which write_out tells which rows arrived complete.
    if (is_row) row_ends_.push_back(buffer_.size());
    return true;
}

int Logger::write_out() {
    if (buffer_.empty() || !file_) return 0;
    int err = 0;
    std::size_t done = file_->write(buffer_, err);
    // Counts the rows whose end lies within the bytes written. With ends at 100, 200 and 300 and
    // 250 bytes done, two rows count; the third end becomes 50, and the 50 bytes left in the
    // buffer complete that row on the next write.
    auto reached = std::upper_bound(row_ends_.begin(), row_ends_.end(), done);
    written_ += static_cast<std::uint64_t>(reached - row_ends_.begin());
    row_ends_.erase(row_ends_.begin(), reached);
    for (std::size_t& end : row_ends_) end -= done;
    buffer_.erase(0, done);
    return err;
}

void Logger::write_out_and_save() {
    write_out();
    save_session();
    // Set even after a failed write, so the next timed attempt comes ten seconds later and not
    // with each row.
    last_save_ = clocks_.steady->now();
}

void Logger::save_session() {
    auto file = session_path();
    if (!file) return;
    Session s{path_.string(), started_unix_, duration_s_, written_,
              non_negative(clocks_.unix_seconds())};
    // A path that is not valid UTF-8 would come back from the JSON changed and name a different
    // file, so no session is saved for it.
    if (razad_shared::text::utf8_lossy(s.path) != s.path) return;
    (void)razad_platform::write_file_atomic(*file, razad_shared::json::compact(s));
}

// Removes the session so that the next start does not continue this recording, and drops the file
// so that the destructor does not save it again.
Finished Logger::finish() && {
    int err = write_out();
    remove_session();
    int closed = file_ ? file_->close() : 0;
    file_.reset();
    Finished done{path_, written_, std::nullopt};
    // A row lost earlier takes precedence over an error of the last write, and that over one from
    // closing.
    if (int cause = lost_ ? *lost_ : err ? err : closed) done.error = errno_text(cause);
    // Rows still in the buffer never reached the file.
    buffer_.clear();
    row_ends_.clear();
    return done;
}

}  // namespace veriroz_razad::logger
