// The telegram logger on a temporary configuration folder with manual clocks: the CSV file byte
// for byte, the write-out every 10 s, the session file, continuing after a restart, the clean-up
// of old recordings and failed writes.
#include "app/stick/logger.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/files.h"
#include "support/stick.h"
#include "support/support.h"

namespace fs = std::filesystem;
namespace logger = veriroz_razad::logger;
using logger::Logger;
using razad_shared::esp3::Erp1Telegram;
using razad_shared::esp3::SubTelegram;
using razad_test::make_telegram;
using namespace std::chrono_literals;

namespace {

// 2024-05-17 08:03:12 UTC, 10:03:12 in Zurich (summer time).
constexpr std::int64_t kStart = 1715932992;

// A file that cannot be read becomes a visible marker, so a comparison fails with a readable text
// instead of an exception.
std::string read(const fs::path& path) { return razad_platform::read_file(path).value_or("<missing>"); }

std::string expected(const std::string& name) { return read(fs::path(RAZAD_TEST_SOURCE) / "tests/app/stick/data" / name); }

// The sub-telegram list and the count are set independently, because a telegram may carry a count
// without a list.
Erp1Telegram with(Erp1Telegram t, std::int32_t dbm, std::vector<std::int32_t> subs = {}, std::uint8_t count = 0) {
    t.dbm = dbm;
    t.subtel_count = count;
    for (std::int32_t rssi : subs) t.subtelegrams.push_back(SubTelegram{rssi, 0, 0, 0, 0});
    return t;
}

// The telegrams of the expected recording: no sub-telegram list and a count of 0, one entry, three
// entries (sender in lower case), repeater level 3 with RORG 0x0A and no data.
std::vector<std::pair<Erp1Telegram, std::optional<std::string>>> telegrams() {
    Erp1Telegram contact = with(make_telegram(0xD5, {0x09}, 0x02), -80, {-80, -85, -90}, 3);
    contact.sender = "0a0b0c0d";
    // The second member is the profile passed to write. The order matters: the rows of
    // recording.csv follow it, and several tests pick telegrams by index.
    return {{with(make_telegram(0xF6, {0x70}, 0x30), -67), std::nullopt},
            {with(make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x08}, 0x01), -71, {-71}, 1), "A5-02-05"},
            {contact, std::nullopt},
            {with(make_telegram(0x0A, {}, 0x03), 0, {}, 2), std::nullopt}};
}

// Gives each test its own configuration folder, a fixed time zone and two hand-moved clocks. Tests
// that add to wall directly move only the calendar time, which is enough to make a recording
// expire or to open a gap before a restart.
class LoggerFiles : public ::testing::Test {
protected:
    // Members are built before this body runs, so TZ is already set when the C library reads it.
    LoggerFiles() { tzset(); }
    ~LoggerFiles() override {
        // The zone has to be released before tzset. Left to the normal member destruction, it
        // would go only after this body, and the C library would keep Zurich time for later tests.
        tz.reset();
        tzset();
    }

    logger::Clocks clocks() {
        // The logger gets a pointer to steady and a function that reads wall through this fixture,
        // so it sees every later change. It must not outlive the fixture.
        return {&steady, [this] { return wall; }};
    }
    void advance(std::chrono::seconds s) {
        steady.advance(s);
        wall += s.count();
    }
    fs::path folder() const { return dir / "VeRiroz Razad" / "Logger"; }
    fs::path session() const { return dir / "VeRiroz Razad" / "logger-session.json"; }
    Logger started(std::uint32_t hours = 24) {
        auto l = Logger::start(hours, clocks());
        // Throws because the ASSERT macros work only in functions that return void.
        if (!l) throw std::runtime_error(l.error());
        return std::move(l).value();
    }
    void write_all(Logger& l, const std::string& time) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        for (auto& [t, eep] : telegrams()) ASSERT_TRUE(l.write(time, t, eep));
    }

    razad_test::TempDir dir;
    // Built from dir, so it must be declared after it.
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    // Optional, so that the destructor can end it early and a test can replace the zone.
    std::optional<razad_test::ScopedEnv> tz{std::in_place, "TZ", "Europe/Zurich"};
    razad_platform::ManualClock steady;
    std::int64_t wall = kStart;
};

}  // namespace

// No tick comes before finish, so all the bytes compared here are written by finish itself. The
// file name carries local time: 08:03:12 UTC appears as 100312.
TEST_F(LoggerFiles, RecordingIsWrittenByteForByte) {
    Logger l = started();
    EXPECT_EQ(l.path(), folder() / "Logger-20240517-100312.csv");
    write_all(l, "10:03:15");
    EXPECT_EQ(l.count(), 4u);
    logger::Finished done = std::move(l).finish();
    EXPECT_EQ(done.path, folder() / "Logger-20240517-100312.csv");
    EXPECT_EQ(done.count, 4u);
    EXPECT_EQ(done.error, std::nullopt);
    EXPECT_EQ(read(done.path), expected("recording.csv"));
    EXPECT_EQ(std::string(logger::kHeader).size(), 95u);
    EXPECT_FALSE(fs::exists(session())) << "finishing deletes the session file";
}

// The length is held between 1 and 168 hours: 0 becomes 3600 s, and 500 becomes 168 * 3600 =
// 604800 s.
TEST_F(LoggerFiles, LengthInHours) {
    const struct {
        std::uint32_t hours;
        std::uint64_t seconds;
    } cases[] = {{0, 3600}, {1, 3600}, {24, 86400}, {168, 604800}, {500, 604800}};
    for (const auto& c : cases) {
        Logger l = started(c.hours);
        EXPECT_EQ(l.duration_s(), c.seconds) << c.hours;
        EXPECT_EQ(l.remaining(), std::chrono::seconds(c.seconds));
        (void)std::move(l).finish();
    }
}

// The suffix counts up from 2 until a name is free. With the plain name and -2 taken, the
// recording gets -3.
TEST_F(LoggerFiles, ExistingRecordingIsNeverEmptied) {
    razad_test::write_text(folder() / "Logger-20240517-100312.csv", "alt");
    razad_test::write_text(folder() / "Logger-20240517-100312-2.csv", "auch alt");
    Logger l = started();
    EXPECT_EQ(l.path(), folder() / "Logger-20240517-100312-3.csv");
    (void)std::move(l).finish();
    EXPECT_EQ(read(folder() / "Logger-20240517-100312.csv"), "alt");
    EXPECT_EQ(read(folder() / "Logger-20240517-100312-2.csv"), "auch alt");
    // A recording without telegrams still receives its header when it is finished.
    EXPECT_EQ(read(folder() / "Logger-20240517-100312-3.csv"), logger::kHeader);
}

TEST_F(LoggerFiles, BufferAndSessionReachTheDiskEveryTenSeconds) {
    Logger l = started();
    // The session file exists from the start, with a count of 0 and alive_unix equal to the start
    // time.
    EXPECT_EQ(read(session()), R"({"path":")" + l.path().string() +
                                   R"(","started_unix":1715932992,"duration_s":86400,"count":0,"alive_unix":1715932992})");
    write_all(l, "10:03:15");
    advance(9s);
    l.tick();
    // The file has been created, but even the header is still in the buffer.
    EXPECT_EQ(fs::file_size(l.path()), 0u) << "nothing before the first write-out";
    advance(1s);
    l.tick();
    EXPECT_EQ(read(l.path()), expected("recording.csv"));
    // alive_unix has moved on by the ten seconds, 1715932992 + 10 = 1715933002, and the count now
    // covers the four rows.
    EXPECT_EQ(read(session()), R"({"path":")" + l.path().string() +
                                   R"(","started_unix":1715932992,"duration_s":86400,"count":4,"alive_unix":1715933002})");
    // A write at least 10 s after the last write-out writes out as well.
    advance(10s);
    ASSERT_TRUE(l.write("10:03:35", telegrams()[0].first, std::nullopt));
    // No tick was called in between, so the write itself saved the session. The comma in the
    // search text keeps a count such as 50 from matching.
    EXPECT_NE(read(session()).find("\"count\":5,"), std::string::npos);
}

// One hour is 3600 s. At 3599 s a row is still accepted; at exactly 3600 s the recording has
// expired, write returns false and the count stays at 1.
TEST_F(LoggerFiles, ExpiredRecordingWritesNothing) {
    Logger l = started(1);
    wall += 3599;
    EXPECT_FALSE(l.expired());
    EXPECT_EQ(l.remaining(), 1s);
    ASSERT_TRUE(l.write("x", telegrams()[0].first, std::nullopt));
    wall += 1;
    EXPECT_TRUE(l.expired());
    EXPECT_EQ(l.remaining(), 0s);
    EXPECT_FALSE(l.write("x", telegrams()[0].first, std::nullopt));
    EXPECT_EQ(std::move(l).finish().count, 1u);
}

TEST_F(LoggerFiles, RestartContinuesTheFileWithAGapRow) {
    fs::path path;
    {
        // The logger is destroyed at the end of this block without finish, which stands for the
        // program ending during a recording: the session file stays for resume.
        Logger l = started();
        path = l.path();
        ASSERT_TRUE(l.write("10:03:15", telegrams()[0].first, std::nullopt));
        advance(10s);
        l.tick();
        // Written at the same instant as the tick, so this row is still in the buffer when the
        // logger is destroyed. The count of 2 after the restart therefore comes from the
        // destructor's save, not from the tick.
        ASSERT_TRUE(l.write("10:03:25", telegrams()[1].first, telegrams()[1].second));
    }  // the program ends at 10:03:22: the buffer reaches the file, the session keeps the count
    // Moves the calendar time from 10:03:22 to 10:05:27.
    wall += 125;
    auto resumed = Logger::resume(clocks());
    ASSERT_TRUE(resumed);
    EXPECT_TRUE(resumed->resumed());
    EXPECT_EQ(resumed->path(), path);
    EXPECT_EQ(resumed->count(), 2u) << "the program's end saved the session";
    ASSERT_TRUE(resumed->write("10:05:30", telegrams()[2].first, std::nullopt));
    (void)std::move(*resumed).finish();
    EXPECT_EQ(read(path), expected("resumed.csv"));
}

// The gap runs from alive_unix to now and is given in minutes, rounded up: 1 s reads as 1 min. A
// gap of 3600 s is still continued, 3601 s is not. That case lasts 7200 s, so the gap alone ends
// it and not the running time. A duration of 0 has run out at once.
TEST_F(LoggerFiles, RestartRules) {
    const struct {
        const char* what;
        std::int64_t gap;       // seconds since the last session save
        std::int64_t duration;  // of the recording
        bool resumed;
        const char* row;  // the gap text
    } cases[] = {
        {"no gap", 0, 3600, true, "(Lücke bis 0 min)"},
        {"one second", 1, 3600, true, "(Lücke bis 1 min)"},
        {"an hour", 3600, 7200, true, "(Lücke bis 60 min)"},
        {"over an hour", 3601, 7200, false, nullptr},
        {"run out", 0, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file has to exist, because resume drops a session whose recording is missing.
        razad_test::write_text(folder() / "Logger-x.csv", "");
        razad_test::write_text(session(), R"({"path":")" + (folder() / "Logger-x.csv").string() +
                                              R"(","started_unix":)" + std::to_string(wall) + R"(,"duration_s":)" +
                                              std::to_string(c.duration) + R"(,"count":7,"alive_unix":)" +
                                              std::to_string(wall) + "}");
        // Added after the session text was built from wall, so alive_unix lies exactly c.gap
        // seconds back.
        wall += c.gap;
        auto l = Logger::resume(clocks());
        EXPECT_EQ(l.has_value(), c.resumed);
        // A continued recording keeps its session file; a refused one loses it.
        EXPECT_EQ(fs::exists(session()), c.resumed);
        if (l) {
            // The count comes from the session and not from the rows in the file, which was empty.
            EXPECT_EQ(l->count(), 7u);
            EXPECT_NE(read(folder() / "Logger-x.csv").find(c.row), std::string::npos) << read(folder() / "Logger-x.csv");
            (void)std::move(*l).finish();
        }
        fs::remove(folder() / "Logger-x.csv");
    }
}

// A crash can cut the last write short: the restart row still starts a line of its own.
TEST_F(LoggerFiles, RestartRowStartsOnItsOwnLine) {
    const std::string whole = std::string(logger::kHeader) + "10:03:15;0180A1B2;F6;;-67;Original;1;;Taste B0 gedrückt;70\r\n";
    const struct {
        const char* what;
        std::string before;  // the file as the crash left it
        // Depends on the last bytes of the file: nothing after a full CR LF, only LF after a lone
        // CR, and both after a broken row.
        const char* between;  // what comes before the restart row
    } cases[] = {
        {"whole rows", whole, ""},
        {"cut in a row", whole + "10:03:17;0180A1B2;F6;;-6", "\r\n"},
        {"cut between CR and LF", whole.substr(0, whole.size() - 1), "\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder() / "Logger-x.csv";
        razad_test::write_text(path, c.before);
        razad_test::write_text(session(), R"({"path":")" + path.string() + R"(","started_unix":)" + std::to_string(wall) +
                                              R"(,"duration_s":3600,"count":1,"alive_unix":)" + std::to_string(wall) + "}");
        auto l = Logger::resume(clocks());
        ASSERT_TRUE(l);
        (void)std::move(*l).finish();
        // The empty file gets the restart row but no header. The eight semicolons put the text
        // into the ninth column, where telegram rows have their decoded text.
        EXPECT_EQ(read(path), c.before + c.between +
                                  "10:03:12;;;;;;;;Programm neu gestartet, Aufzeichnung fortgesetzt (Lücke bis 0 min);\r\n");
        fs::remove(path);
    }
}

// Resume appends to the file that the session names, so it accepts only a regular file with a
// recording's name directly in the logger folder. For each of these targets the session is deleted
// and nothing is continued.
TEST_F(LoggerFiles, SessionNamingAnythingButOwnRecordingIsDropped) {
    fs::create_directories(folder());
    razad_test::write_text(dir / "elsewhere" / "Logger-x.csv", "fremd");
    razad_test::write_text(folder() / "notes.txt", "fremd");
    fs::create_directory(folder() / "Logger-dir.csv");
    // The name and the folder fit here; only the link itself shows that the rows would land
    // elsewhere.
    fs::create_symlink(dir / "elsewhere" / "Logger-x.csv", folder() / "Logger-link.csv");
    const fs::path targets[] = {dir / "elsewhere" / "Logger-x.csv",  // another folder
                                folder() / ".." / "Logger" / "Logger-y.csv",
                                folder() / "notes.txt",        // not a recording
                                folder() / "Logger-dir.csv",   // a folder
                                folder() / "Logger-link.csv",  // a link to elsewhere
                                folder() / "Logger-gone.csv",  // missing
                                "Logger-x.csv"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        razad_test::write_text(session(), R"({"path":")" + target.string() + R"(","started_unix":)" +
                                              std::to_string(wall) + R"(,"duration_s":3600,"count":0,"alive_unix":)" +
                                              std::to_string(wall) + "}");
        EXPECT_FALSE(Logger::resume(clocks()));
        EXPECT_FALSE(fs::exists(session()));
    }
    // Unchanged contents prove that no restart row was appended before the session was refused.
    EXPECT_EQ(read(dir / "elsewhere" / "Logger-x.csv"), "fremd");
    EXPECT_EQ(read(folder() / "notes.txt"), "fremd");
    EXPECT_FALSE(fs::exists(folder() / "Logger-gone.csv")) << "never created";
}

TEST_F(LoggerFiles, DamagedSessionIsDeletedAndAMissingOneIsNoError) {
    EXPECT_FALSE(Logger::resume(clocks()));
    // In turn: JSON that is cut off, a session without alive_unix, and one that gives path twice.
    for (const char* text : {"{", R"({"path":"x","started_unix":1,"duration_s":1,"count":1})",
                             R"({"path":"x","path":"y","started_unix":1,"duration_s":1,"count":1,"alive_unix":1})"}) {
        razad_test::write_text(session(), text);
        EXPECT_FALSE(Logger::resume(clocks())) << text;
        EXPECT_FALSE(fs::exists(session())) << text;
    }
}

// Thirty days are 30 * 86400 = 2592000 s. A file of exactly that age stays and one a second older
// goes. The ending is matched in either case, other endings are left alone, and a change time in
// the future counts as recent.
TEST_F(LoggerFiles, StartUpDeletesRecordingsUnchangedForThirtyDays) {
    const struct {
        const char* name;
        std::int64_t age;
        bool kept;
    } files[] = {{"Logger-a.csv", 2592000, true}, {"Logger-b.csv", 2592001, false}, {"Logger-c.CSV", 2592001, false},
                 {"Logger-d.txt", 9999999, true},  {"Logger-e.csv", -5, true}};
    for (const auto& f : files) {
        razad_test::write_text(folder() / f.name, "x");
        // Set after the text is written, since writing would renew the change time. The age counts
        // from the manual wall clock, not from today.
        fs::last_write_time(folder() / f.name,
                            fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point(
                                std::chrono::seconds(wall - f.age))));
    }
    // There is no session to continue, yet the call still cleans up.
    EXPECT_FALSE(Logger::resume(clocks()));
    for (const auto& f : files) EXPECT_EQ(fs::exists(folder() / f.name), f.kept) << f.name;
}

// Change times 300, 200 and 100 give the order. The two newest files are left out: x.txt has
// another ending, and std::filesystem sees ".csv" as a name without an extension. A name need not
// start with "Logger-" to be listed.
TEST_F(LoggerFiles, ListIsNewestChangeFirst) {
    const struct {
        const char* name;
        std::int64_t modified;
    } files[] = {{"Logger-1.csv", 300}, {"Logger-2.csv", 100}, {"b.CSV", 200}, {".csv", 400}, {"x.txt", 500}};
    for (const auto& f : files) {
        razad_test::write_text(folder() / f.name, "12345");
        fs::last_write_time(folder() / f.name, fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point(
                                                   std::chrono::seconds(kStart + f.modified))));
    }
    std::vector<std::string> names;
    for (const logger::Entry& e : logger::list()) {
        names.push_back(e.path.filename().string());
        EXPECT_EQ(e.size, 5u);
        EXPECT_TRUE(e.modified);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Logger-1.csv", "b.CSV", "Logger-2.csv"}));
}

TEST_F(LoggerFiles, WithoutConfigurationFolder) {
    // All three variables have to go, as one that remained could still lead to a folder. They are
    // restored before the fixture's own APPDATA entry, in reverse order of construction.
    razad_test::ScopedEnv no_appdata("APPDATA", std::nullopt), no_xdg("XDG_CONFIG_HOME", std::nullopt),
        no_home("HOME", std::nullopt);
    auto l = Logger::start(1, clocks());
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error(), "Kein Ordner für Einstellungen gefunden");
    EXPECT_TRUE(logger::list().empty());
    EXPECT_FALSE(Logger::resume(clocks()));
}

TEST_F(LoggerFiles, FolderThatCannotBeMadeFailsTheStart) {
    // A plain file occupies the folder's name, so the directory cannot be created. Only the start
    // of the message is compared, because the rest is not fixed here.
    razad_test::write_text(dir / "VeRiroz Razad" / "Logger", "eine Datei, kein Ordner");
    auto l = Logger::start(1, clocks());
    ASSERT_FALSE(l);
    EXPECT_TRUE(l.error().starts_with("Ordner nicht anlegbar: ")) << l.error();
}

// A file size limit makes the disk refuse bytes beyond it, as a full disk does.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        // Writing beyond the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise it
        // again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

TEST_F(LoggerFiles, FailedLastWriteIsReportedAndOnlyWrittenRowsCount) {
    Logger l = started();
    write_all(l, "10:03:15");
    // Room for the header, two rows and a part of the third.
    const std::string file = expected("recording.csv");
    // Three line ends are passed, those of the header and of two rows, so two_rows is the offset
    // just behind the second row.
    std::size_t two_rows = 0;
    for (int i = 0; i < 3; ++i) two_rows = file.find("\r\n", two_rows) + 2;
    logger::Finished done;
    {
        // The limit holds only while finish runs, so the four rows were accepted before it. Ten
        // more bytes let a piece of the third row through, which must not count.
        FullDisk full(two_rows + 10);
        done = std::move(l).finish();
    }
    ASSERT_TRUE(done.error);
    EXPECT_EQ(*done.error, razad_platform::errno_text(EFBIG));
    EXPECT_EQ(done.count, 2u) << "the two rows that reached the file";
}

// The clocks stand still, so no write-out falls due by time; the refusal has to come from the
// buffer being written because of its size.
TEST_F(LoggerFiles, RowThatCannotBeWrittenIsLost) {
    Logger l = started();
    std::uint32_t accepted = 0;
    logger::Finished done;
    {
        FullDisk full(4096);
        Erp1Telegram t = telegrams()[2].first;
        while (l.write("10:03:15", t, std::nullopt)) ++accepted;
        EXPECT_GT(accepted, 50u);
        EXPECT_EQ(l.count(), accepted) << "the lost row is not counted";
        done = std::move(l).finish();
    }
    EXPECT_TRUE(done.error);
    // Accepted rows were only buffered. Those that did not fit into the 4096 bytes are taken off
    // the count by finish.
    EXPECT_LT(done.count, accepted);
    EXPECT_EQ(fs::file_size(done.path), 4096u);
}

// 1705320000 is 12:00 UTC in January and gives 13 h; 1721044800 is 12:00 UTC in July and gives 14
// h.
TEST_F(LoggerFiles, StampsUseTheOffsetInForceAtEachInstant) {
    // Winter (+01:00) and summer (+02:00) in Zurich, whatever the offset is now.
    EXPECT_EQ(logger::file_stamp(1705320000), "20240115-130000");
    EXPECT_EQ(logger::file_stamp(1721044800), "20240715-140000");
    // The new zone takes effect only with the following tzset; the same July instant then reads 12
    // h.
    tz.emplace("TZ", "UTC");
    tzset();
    EXPECT_EQ(logger::file_stamp(1721044800), "20240715-120000");
}
