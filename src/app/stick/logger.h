#pragma once
// The telegram logger: every received telegram as one CSV row, for 1 to 168 hours, in the folder
// "Logger" of the configuration folder. A session file beside it describes the running recording,
// so that the next program start continues the same file after a gap of up to one hour (the gap
// gets a row of its own). Recordings last changed more than 30 days ago are deleted at start-up.
// UI thread only; no locks.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/result.h"
#include "shared/esp3.h"
#include "shared/json.h"

namespace veriroz_razad::logger {

namespace fs = std::filesystem;
using SystemTime = std::chrono::system_clock::time_point;

// The clocks of a recording: the monotonic one for the write-out every 10 s, the wall clock
// (whole seconds since 1970-01-01 00:00 UTC) for its start, its length and the session's times.
struct Clocks {
    const razad_platform::Clock* steady = &razad_platform::steady_clock();
    std::function<std::int64_t()> unix_seconds = [] {
        return static_cast<std::int64_t>(razad_platform::now_unix_ms() / 1000);
    };
};

// The folder "Logger" of the configuration folder; none without a configuration folder.
std::optional<fs::path> dir();
// "logger-session.json" in the configuration folder; none without a configuration folder.
std::optional<fs::path> session_path();

// One recorded file of the logger folder.
struct Entry {
    fs::path path;
    std::uint64_t size = 0;
    std::optional<SystemTime> created;
    std::optional<SystemTime> modified;
};

// The CSV files of the logger folder (extension "csv" in any letter case), last changed first;
// empty without a configuration folder or when the folder cannot be read.
std::vector<Entry> list();

// The session file: the running recording as the next start finds it.
struct Session {
    std::string path;
    std::uint64_t started_unix = 0;
    std::uint64_t duration_s = 0;
    std::uint64_t count = 0;
    std::uint64_t alive_unix = 0;

    bool operator==(const Session&) const = default;
    static constexpr std::string_view json_name = "Session";
    template <class R = Session>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("path", &R::path, required),
                          field("started_unix", &R::started_unix, required),
                          field("duration_s", &R::duration_s, required),
                          field("count", &R::count, required),
                          field("alive_unix", &R::alive_unix, required)};
    }
};

// The byte order mark and the header line with its CR LF.
extern const std::string_view kHeader;

// Appends the CSV row of a telegram (with its CR LF) to `out`.
void append_row(std::string& out, std::string_view time, const razad_shared::esp3::Erp1Telegram& telegram,
                std::optional<std::string_view> eep);

// The row that marks a restart: the local time of the restart and the gap of `gap_s` seconds
// in whole minutes, rounded up.
std::string gap_row(std::string_view time, std::uint64_t gap_s);

// "20240517-080312": the local date and time of the instant, in the offset in force then.
std::string file_stamp(std::int64_t unix_seconds);

// What a finished recording leaves: its file, the rows that reached it, and what went wrong when
// its last rows could not be written or the file not be closed.
struct Finished {
    fs::path path;
    std::uint64_t count = 0;
    std::optional<std::string> error;
};

// The running recording. Dropping it writes out its buffer, saves the session (with every row
// that reached the file) and closes the file, so that the next start continues the recording.
class Logger {
public:
    static constexpr std::size_t kBuffer = 8192;

    // A new recording of `hours` (0 counts as 1, at most 168); its file is never one that exists.
    static razad_platform::Result<Logger> start(std::uint32_t hours, Clocks clocks = {});
    // The recording of the previous run, when its session file names a recording of this
    // program's logger folder that was alive at most an hour ago and has time left; also deletes
    // the recordings last changed more than 30 days ago.
    static std::optional<Logger> resume(Clocks clocks = {});

    Logger(Logger&& other) noexcept;
    Logger& operator=(Logger&&) noexcept;
    ~Logger();

    // One row; false when nothing was written (the recording has run out, or the file failed).
    bool write(std::string_view time, const razad_shared::esp3::Erp1Telegram& telegram,
               std::optional<std::string_view> eep);
    // Once per frame: every 10 s the buffer is written out and the session saved.
    void tick();
    bool expired() const;
    std::chrono::seconds remaining() const;
    // Ends the recording: writes out the buffer, deletes the session file and closes the file.
    Finished finish() &&;
    // Rewrites the session file (failures leave the previous one).
    void save_session();

    const fs::path& path() const { return path_; }
    std::uint64_t duration_s() const { return duration_s_; }
    std::uint64_t started_unix() const { return started_unix_; }
    // Rows accepted: written to the file or waiting in the buffer.
    std::uint64_t count() const { return written_ + row_ends_.size(); }
    bool resumed() const { return resumed_; }

private:
    Logger(fs::path path, razad_platform::AppendFile file, std::uint64_t duration_s, std::uint64_t started_unix,
           std::uint64_t count, bool resumed, Clocks clocks);
    std::uint64_t elapsed() const;
    // Appends bytes to the buffer, writing it out first when they do not fit; false when lost.
    bool append(std::string_view bytes, bool is_row);
    // Writes the buffer to the file; 0 or the errno value (what could not be written stays).
    int write_out();
    // What dropping does: the buffer written out, the session saved, the file closed.
    void close_for_restart();
    // `write_out`, the session saved and the 10-second timer restarted.
    void write_out_and_save();

    fs::path path_;
    std::optional<razad_platform::AppendFile> file_;
    std::string buffer_;
    // Where each row waiting in the buffer ends, so that only rows that reached the file count.
    std::vector<std::size_t> row_ends_;
    // The row being formatted (kept to reuse its memory).
    std::string row_;
    std::uint64_t duration_s_ = 0;
    razad_platform::Clock::time_point last_save_;
    std::uint64_t started_unix_ = 0;
    std::uint64_t written_ = 0;
    // The first failure that cost a row (errno value).
    std::optional<int> lost_;
    bool resumed_ = false;
    Clocks clocks_;
};

}  // namespace veriroz_razad::logger
