// The "Live-Messung" tab in the whole application: its texts and choices, its controls, the
// telegram recording in the frame loop with a pseudo-terminal stick (also across a restart), the
// port-sharing jobs on a scripted tool, and real frames of the tab.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/shell/app.h"
#include "app/stick/live_tab.h"
#include "app/stick/logger.h"
#include "app/stick/usb.h"
#include "basis/settings.h"
#include "platform/files.h"
#include "app/shell/shell.h"
#include "support/splitter.h"
#include "support/stick.h"

namespace fs = std::filesystem;
using namespace veriroz_razad::app;
namespace live_values = veriroz_razad::live_values;
using namespace std::chrono_literals;
using razad_shared::esp3::SubTelegram;
using razad_test::make_telegram;

namespace {

// The count is given apart from the list, so a test can build a telegram that reports 3
// sub-telegrams but carries no levels for them.
Erp1Telegram with(Erp1Telegram t, std::int32_t dbm, std::vector<std::int32_t> subs = {}, std::uint8_t count = 0) {
    t.dbm = dbm;
    t.subtel_count = count;
    for (std::int32_t rssi : subs) t.subtelegrams.push_back(SubTelegram{rssi, 0, 0, 0, 0});
    return t;
}

// Rows go in as the live list holds them, newest first. They share one arrival instant, so only
// the time text tells them apart.
std::deque<LiveTelegram> history(std::vector<std::pair<std::string, Erp1Telegram>> rows) {
    std::deque<LiveTelegram> out;
    Instant at{std::chrono::seconds(1000)};
    for (auto& [time, t] : rows) out.push_back({time, std::move(t), at});
    return out;
}

}  // namespace

TEST(LiveTexts, LevelsAndSubTelegrams) {
    EXPECT_EQ(fmt_rssi(-67), "-67 dBm");
    EXPECT_EQ(fmt_rssi(std::nullopt), "–");
    EXPECT_EQ(telegram_dbm(with(make_telegram(0xF6, {}), 0)), std::nullopt) << "0 counts as no level";
    EXPECT_EQ(telegram_dbm(with(make_telegram(0xF6, {}), -70)), -70);

    const struct {
        Erp1Telegram t;
        const char* table;
        const char* detail;
    } cases[] = {
        {with(make_telegram(0xF6, {}), -60, {}, 0), "1", "1"},
        {with(make_telegram(0xF6, {}), -60, {}, 3), "3", "3"},
        {with(make_telegram(0xF6, {}), -61, {-61}, 1), "1 (-61)", "1"},
        {with(make_telegram(0xF6, {}), -61, {-61, -70}, 2), "2 (-61 -70)", "2 (-61 / -70)"},
        {with(make_telegram(0xF6, {}), -61, {-61, -70, -74}, 3), "3 (-61 -70 -74)", "3 (-61 / -70 / -74)"},
    };
    // A count of 0 still reads as "1". The table adds the levels from the first sub-telegram on,
    // whereas the detail adds them only from the second, because a single level would repeat the
    // telegram's own.
    for (const auto& c : cases) {
        EXPECT_EQ(table_subtels(c.t), c.table);
        EXPECT_EQ(detail_subtels(c.t), c.detail);
    }
    EXPECT_EQ(hex_spaced({0x08, 0x28, 0x0D, 0x80}), "08 28 0D 80");
    EXPECT_EQ(hex_spaced({}), "");
    EXPECT_EQ(razad_shared::eep::path_label(2), "Level 2");
    EXPECT_EQ(razad_shared::eep::path_label(3), "Andere");
}

TEST(LiveTexts, SelectionToggles) {
    // Choosing the selected sender again clears the selection; another sender replaces it.
    EXPECT_EQ(toggle_selection(std::nullopt, "0180A1B2"), "0180A1B2");
    EXPECT_EQ(toggle_selection("0180A1B2", "0180A1B2"), std::nullopt);
    EXPECT_EQ(toggle_selection("0180A1B2", "0A0B0C0D"), "0A0B0C0D");
}

TEST(LiveTexts, SenderDetail) {
    // With profile A5-04-01 the bytes give 110 / 250 * 100 = 44 % humidity and 133 / 250 * 40 =
    // 21.28, shown as 21.3 °C.
    Erp1Telegram temp = with(make_telegram(0xA5, {0x00, 110, 133, 0x08}), -70);
    Erp1Telegram signal = with(make_telegram(0xD0, {0x06, 80}, 0x04), -75);
    // One row has a time text that cannot be read. It still counts as a telegram in the summary,
    // but gets no point in a series.
    auto list = history({{"10:00:03", signal}, {"10:00:02", temp}, {"kaputt", temp}, {"10:00:01", temp}});
    auto mine = sender_telegrams(list, "0180A1B2");
    ASSERT_EQ(mine.size(), 4u);
    EXPECT_TRUE(sender_telegrams(list, "0180a1b2").empty()) << "ids are matched byte for byte";
    EXPECT_EQ(profile_rorg(mine), 0xA5) << "a newer signal telegram does not choose the profiles";
    // The best value is the strongest level: -70 dBm beats the -75 dBm of the newest telegram.
    EXPECT_EQ(summary_line(mine), "4 Telegramme · bester Wert -70 dBm · O 3 · L1 0 · L2 1");

    const std::optional<std::string> profile = "A5-04-01";
    // The profile's fields of the newest telegram that has any, then the energy row.
    auto values = sender_values(mine, profile);
    // Four fields come from the newest temperature telegram and the fifth from the signal
    // telegram, although the latter is newer than the former.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[2].name, "Temperature");
    EXPECT_EQ(values[2].unit, "°C");
    EXPECT_EQ(values[4], (live_values::DataPoint{"Batterie / Energiespeicher", 80.0, "%"}));
    auto series = sender_series(values, mine, profile);
    ASSERT_EQ(series.size(), 3u) << "one per numeric value: humidity, temperature, energy";
    EXPECT_EQ(series[1].name, "Temperature");
    ASSERT_EQ(series[1].points.size(), 2u) << "the telegram whose time cannot be read is left out";
    // Points run from oldest to newest, the reverse of the list.
    EXPECT_EQ(series[1].points[0].label, "10:00:01");
    // Seconds since midnight: 10 * 3600 + 1.
    EXPECT_EQ(series[1].points[0].x, 36001);
    // Only the signal telegram carries an energy level.
    EXPECT_EQ(series[2].points.size(), 1u);

    EXPECT_EQ(detail_value(temp, profile), "21.3 °C · 44 % rF");
    EXPECT_EQ(detail_value(signal, std::nullopt), "Energiestand 80 %");
    // 101 is above 100 %, so it is not taken as an energy level and the payload is shown as hex
    // bytes; 101 is 0x65.
    EXPECT_EQ(detail_value(with(make_telegram(0xD0, {0x06, 101}), -70), std::nullopt), "06 65");
}

TEST(LiveTexts, SeriesOfEqualNamesGoToTheFirst) {
    Erp1Telegram t = with(make_telegram(0xA5, {0x00, 110, 133, 0x08}), -70);
    auto list = history({{"10:00:01", t}});
    std::vector<live_values::DataPoint> values = {{"Temperature", 1.0, "°C"}, {"Temperature", 2.0, "°C"}};
    // Points are assigned by name, so of two values with the same name the first takes the point
    // and the second keeps an empty series. The series still match the values in number and order.
    auto series = sender_series(values, sender_telegrams(list, t.sender), "A5-02-05");
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].points.size(), 1u);
    EXPECT_TRUE(series[1].points.empty());
}

TEST(LiveTexts, RecordingTimes) {
    razad_test::ScopedEnv tz("TZ", "Europe/Zurich");
    // The C library has to read the changed TZ variable again before local times are formed.
    tzset();
    using std::chrono::system_clock;
    // Both stamps are 12:00 UTC, so the expected texts show the offset directly: one hour in
    // January, two in July.
    const system_clock::time_point winter{std::chrono::seconds(1705320000)}, summer{std::chrono::seconds(1721044800)};
    EXPECT_EQ(local_date_time(winter), "15.01.2024 13:00");
    EXPECT_EQ(local_date_time(summer), "15.07.2024 14:00") << "the offset of the stamp, not today's";
    // Leftover seconds are cut off, not rounded up.
    EXPECT_EQ(hours_minutes(23h + 5min + 59s), "23 h 05 min");
    veriroz_razad::logger::Entry e{"x.csv", 0, winter, summer};
    EXPECT_EQ(file_time(e), "15.01.2024 13:00");
    // The stamps lie 182 days apart, and 182 * 24 = 4368; hours are not turned into days.
    EXPECT_EQ(file_span(e), "4368 h 00 min");
    EXPECT_EQ(file_span({"x.csv", 0, summer, winter}), "") << "changed before it was made";
    // Without a creation time the time of the last change is used, and without either the text is
    // empty.
    EXPECT_EQ(file_time({"x.csv", 0, std::nullopt, summer}), "15.07.2024 14:00");
    EXPECT_EQ(file_time({"x.csv", 0, std::nullopt, std::nullopt}), "");
}

TEST(LiveTexts, StatisticsInput) {
    std::deque<LiveTelegram> list;
    Instant base{std::chrono::seconds(50)};
    list.push_back({"", make_telegram(0xF6, {0x30}), base + 1500ms});
    list.push_back({"", make_telegram(0xF6, {0x30}), base});
    // Times count from the oldest entry, which is last in the list: base becomes 0, the newer
    // telegram 1500 and the current time 2000.
    StatsInput in = stats_input(list, base + 2s);
    ASSERT_EQ(in.entries.size(), 2u);
    EXPECT_EQ(in.entries[0].t_ms, 1500);
    EXPECT_EQ(in.entries[1].t_ms, 0);
    EXPECT_EQ(in.now_ms, 2000);
    // An empty list has no oldest entry to count from, so it needs a case of its own.
    EXPECT_TRUE(stats_input({}, base).entries.empty());
}

namespace {

// Adds to the application fixture a source of numbered telegrams, a reader for recording files and
// a way to draw the whole tab.
class LiveTab : public razad_test::AppFixture {
protected:
    // The running number becomes the sender id, so each telegram can be recognised in the
    // recording by its sender column.
    static razad_test::Bytes frames(std::uint32_t first, std::uint32_t count) {
        std::vector<razad_test::Bytes> parts;
        for (std::uint32_t s = first; s < first + count; ++s)
            parts.push_back(razad_test::erp1_frame(0xF6, {0x30}, s, 0x30));
        return razad_test::concat(parts);
    }
    // Rows of a recording after its header, each without its line end.
    static std::vector<std::string> rows(const fs::path& path) {
        std::string text = razad_platform::read_file(path).value_or("");
        std::vector<std::string> out;
        // If the file is unreadable or has no line end, find returns npos, and adding 2 wraps
        // round to 1. The loop then finds nothing and the result is empty.
        std::size_t at = text.find("\r\n") + 2;
        // A last row without its line end is not returned, so a row cut off in the middle does not
        // count as written.
        for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(text.substr(at, end - at));
        return out;
    }
    // The whole tab in frames of the application (offline, so no login screen).
    void live_frames(int n = 2) {
        app->offline_mode = true;
        app->tab = Tab::LiveMessung;
        for (int i = 0; i < n; ++i) frame();
    }
};

}  // namespace

// No stick is open in this test. The state is set by hand, so each control shows exactly which
// parts it clears and which it leaves.
TEST_F(LiveTab, ConnectionControls) {
    auto& a = start();
    a.stick_tried = {"/dev/ttyUSB0"};
    a.forward_state = std::string("/dev/ttyUSB1");
    a.stick_label = "ZOD300 (/dev/ttyUSB0)";
    a.disconnect_stick();
    EXPECT_FALSE(a.auto_connect);
    EXPECT_EQ(a.stick_label, std::nullopt);
    EXPECT_EQ(a.stick_tried.size(), 1u) << "the tried ports stay";
    EXPECT_TRUE(a.forward_state) << "and so does the forwarding state";

    a.stick_error = "Port weg";
    // Gives search_again a time stamp to clear; otherwise the check for nullopt below would hold
    // from the start.
    a.stick_search_at = a.now();
    a.search_again();
    EXPECT_TRUE(a.auto_connect);
    EXPECT_TRUE(a.stick_tried.empty());
    EXPECT_EQ(a.stick_search_at, std::nullopt);
    EXPECT_EQ(a.stick_error, std::nullopt);

    a.choose_forward("/dev/ttyS9");
    EXPECT_EQ(Settings::load().usb_forward, "/dev/ttyS9");
    EXPECT_TRUE(a.forward_state) << "without a stick only the setting changes";

    a.stick_tried = {"/dev/ttyUSB0"};
    a.auto_connect = false;
    // Unlike disconnect_stick, choosing a port also drops the forwarding state, besides the list
    // of tried ports.
    a.choose_fixed_port("/dev/ttyUSB7");
    EXPECT_EQ(Settings::load().usb_fixed_port, "/dev/ttyUSB7");
    EXPECT_TRUE(a.auto_connect) << "the search restarts";
    EXPECT_TRUE(a.stick_tried.empty());
    EXPECT_FALSE(a.forward_state);
    a.choose_fixed_port(std::nullopt);
    EXPECT_EQ(Settings::load().usb_fixed_port, std::nullopt);
}

TEST_F(LiveTab, ForwardingPortRestartsAnOpenStick) {
    razad_test::PtyStick stick;
    // Stored before start(), so that the application finds the pseudo-terminal as its port instead
    // of searching.
    fixed_port(stick.path());
    auto& a = start();
    a.stick_section();
    ASSERT_TRUE(a.usb);
    // Nothing exists under this name in the temporary folder, so forwarding must fail while the
    // stick itself can still be opened.
    a.choose_forward(dir.path() / "kein-port");
    // Choosing the port only closes the stick; the next stick section opens it again with the new
    // setting.
    EXPECT_FALSE(a.usb);
    a.stick_section();
    ASSERT_TRUE(a.usb) << "reconnected at once";
    // The outcome of the forwarding is not there right after the connection, so sections run until
    // it arrives.
    ASSERT_TRUE(frames_until([&] { return a.forward_state.has_value(); }));
    EXPECT_FALSE(a.forward_state->ok());
    EXPECT_TRUE(a.forward_state->error().starts_with("Weiterleitung an ")) << a.forward_state->error();
}

TEST_F(LiveTab, ProfileChosenByHand) {
    auto& a = start();
    EXPECT_EQ(a.live_profile("0180a1b2"), std::nullopt);
    a.choose_profile("0180a1b2", "A5-02-05");
    // The id is stored in upper case however it was passed, so both spellings lead to the same
    // entry.
    EXPECT_EQ(Settings::load().sender_eeps, (std::map<std::string, std::string>{{"0180A1B2", "A5-02-05"}}));
    EXPECT_EQ(a.live_profile("0180A1B2"), "A5-02-05");
    a.choose_profile("0180A1B2", std::nullopt);
    // Choosing no profile removes the entry rather than storing an empty one.
    EXPECT_TRUE(Settings::load().sender_eeps.empty());
    EXPECT_EQ(a.live_profile("0180A1B2"), std::nullopt);
}

TEST_F(LiveTab, FavouritesFromTheSettings) {
    Settings::update([](Settings& s) { s.sender_favorites = std::vector<std::string>{"0180A1B2"}; });
    auto& a = start();
    // Favourites match in either case, unlike sender_telegrams, which compares byte for byte.
    EXPECT_TRUE(a.is_favorite("0180a1b2"));
    EXPECT_FALSE(a.is_favorite("0A0B0C0D"));
}

TEST_F(LiveTab, RecordingInTheFrameLoop) {
    razad_test::PtyStick stick;
    fixed_port(stick.path());
    auto& a = start();
    a.stick_section();
    ASSERT_TRUE(a.usb);
    a.logger_hours = 1;
    a.start_logger();
    ASSERT_TRUE(a.logger) << a.status;
    EXPECT_EQ(a.status, "Logger läuft 1 h");
    // Copied now, because the logger no longer exists when the file is read.
    const fs::path path = a.logger->path();

    auto five = frames(1, 5);
    stick.send(five);
    ASSERT_TRUE(frames_until([&] { return a.live_telegrams.size() == 5; }));
    EXPECT_EQ(a.logger->count(), 5u);

    // The length runs out: the next frame ends the recording.
    wall += 3600;
    // Only the wall clock has moved, by the 3600 s of the one-hour length; the manual clock stands
    // still. So the end of a recording depends on wall time.
    a.stick_section();
    EXPECT_FALSE(a.logger);
    EXPECT_EQ(a.status, "Logger beendet: 5 Telegramme in " + path.string());
    auto written = rows(path);
    ASSERT_EQ(written.size(), 5u);
    for (const std::string& row : written) EXPECT_EQ(row.substr(0, 9), written[0].substr(0, 9)) << "one time per batch";
    EXPECT_TRUE(written[0].find(";00000001;F6;;-75;Original;1;;Taste A0 gedrückt;30") != std::string::npos)
        << written[0];
}

TEST_F(LiveTab, RecordingSurvivesARestart) {
    razad_test::PtyStick stick;
    fixed_port(stick.path());
    fs::path path;
    {
        // The block keeps this reference from being used after app.reset() has destroyed the
        // application; path lives outside because the second run needs it.
        auto& a = start();
        a.stick_section();
        ASSERT_TRUE(a.usb);
        a.start_logger();
        ASSERT_TRUE(a.logger);
        path = a.logger->path();
        stick.send(frames(1, 5));
        ASSERT_TRUE(frames_until([&] { return a.live_telegrams.size() == 5; }));
        // Both clocks move by the same 10 s, as they would in real time.
        clock.advance(10s);
        wall += 10;
        a.stick_section();  // the 10-second write-out
        // These two telegrams come after the write-out, so they reach the file only if ending the
        // program writes the rest.
        stick.send(frames(6, 2));
        ASSERT_TRUE(frames_until([&] { return a.live_telegrams.size() == 7; }));
        // stop_logger is not called on purpose: a recording that was stopped would not be
        // continued at the next start.
        app.reset();  // the program ends in the middle of the recording
    }
    wall += 200;
    // Built from the same settings folder, port and services as the first run, which is all that
    // links the two.
    auto& b = start();
    ASSERT_TRUE(b.logger) << "continued at start-up";
    EXPECT_TRUE(b.logger->resumed());
    EXPECT_EQ(b.logger->path(), path);
    b.stick_section();
    ASSERT_TRUE(b.usb);
    stick.send(frames(8, 3));
    // The new application starts with an empty live list, so it waits for 3 telegrams, not 10.
    ASSERT_TRUE(frames_until([&] { return b.live_telegrams.size() == 3; }));
    b.stop_logger();
    // The count includes the 7 telegrams of the first run.
    EXPECT_EQ(b.status, "Logger beendet: 10 Telegramme in " + path.string());

    // Every telegram once, in order, with the gap between the two runs.
    auto written = rows(path);
    // 7 rows of the first run, the gap row at index 7, and 3 rows of the second. The wall clock
    // moved 200 s between the runs, 3 min 20 s, which the row gives as up to 4 min.
    ASSERT_EQ(written.size(), 11u);
    EXPECT_TRUE(written[7].ends_with(";;;;;;;;Programm neu gestartet, Aufzeichnung fortgesetzt (Lücke bis 4 min);"))
        << written[7];
    // Without the gap row, index i holds the telegram of sender i + 1.
    written.erase(written.begin() + 7);
    for (std::uint32_t i = 0; i < 10; ++i) {
        char sender[16];
        // Two semicolons, eight digits and the terminator take 11 of the 16 bytes.
        std::snprintf(sender, sizeof sender, ";%08X;", i + 1);
        EXPECT_NE(written[i].find(sender), std::string::npos) << written[i];
    }
}

TEST_F(LiveTab, FailedRowEndsTheRecording) {
    razad_test::PtyStick stick;
    fixed_port(stick.path());
    auto& a = start();
    a.stick_section();
    ASSERT_TRUE(a.usb);
    a.start_logger();
    ASSERT_TRUE(a.logger);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit raises this signal, which would end the test program.
    // Ignored, it lets the write fail with an error that the logger can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    stick.send(frames(1, 200));  // about 12 kB of rows: more than the buffer and the file can take
    frames_until([&] { return !a.logger; });
    // The limit holds for the whole process, so it is lifted before the checks, whether or not the
    // recording ended.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(a.logger);
    EXPECT_TRUE(a.status.starts_with("Logger beendet, Schreiben fehlgeschlagen: ")) << a.status;
}

TEST_F(LiveTab, SharingThePort) {
    razad_test::Scripted tool;
    tool.sys.files = {razad_test::kTool};
    // Set before start(), which copies the pointer into the services.
    splitter = &tool.sp;
    auto& a = start();
    a.stick_port = "COM7";
    // Draws only the controls of the port sharing, which pick up the finished job. The stick
    // section is not run here, so it cannot alter the connection state being checked. The loop
    // ends after 5000 rounds even if the job does not.
    auto finish_job = [&] {
        for (int i = 0; i < 5000 && a.splitter_job; ++i) {
            gui->frame([&] { a.splitter_ui(); });
            std::this_thread::sleep_for(1ms);
        }
    };

    // The scripted tool needs its answer before the job starts: exit code 0 and no output stand
    // for success.
    tool.sys.answers.push_back(veriroz_razad::splitter::ProcessOutput{0, ""});
    a.start_splitter(RazadApp::SplitterAction::Share, "COM7");
    EXPECT_FALSE(a.auto_connect) << "no connection while the job runs";
    EXPECT_FALSE(a.usb);
    // Set while the job runs, so that the check further down shows that a finished job clears the
    // list.
    a.stick_tried = {"COM3"};
    finish_job();
    ASSERT_TRUE(a.splitter_result);
    EXPECT_EQ(a.splitter_result->value_or(""), "COM7 geteilt: ZODView ebenfalls mit COM7 verbinden.");
    EXPECT_EQ(Settings::load().usb_fixed_port, "COM7");
    EXPECT_TRUE(a.auto_connect) << "the search starts again";
    EXPECT_TRUE(a.stick_tried.empty());

    // Unsharing COM7 while another port is fixed leaves that port.
    Settings::update([](Settings& s) { s.usb_fixed_port = "COM8"; });
    tool.sys.answers.push_back(veriroz_razad::splitter::ProcessOutput{0, ""});
    a.start_splitter(RazadApp::SplitterAction::Unshare, "COM7");
    // Were the old result kept, the check after finish_job could pass on the text of the previous
    // job.
    EXPECT_FALSE(a.splitter_result) << "a new job clears the last result";
    finish_job();
    EXPECT_EQ(a.splitter_result->value_or(""), "Teilung von COM7 aufgehoben.");
    EXPECT_EQ(Settings::load().usb_fixed_port, "COM8");

    // A refused elevation changes no setting.
    tool.sys.answers.push_back(veriroz_razad::splitter::ProcessOutput{1, ""});
    // COM9 must not reach the settings: the port is stored after success, not when the job starts.
    a.start_splitter(RazadApp::SplitterAction::Share, "COM9");
    finish_job();
    // Tests the optional first, because the error text below may only be read from a result that
    // exists and failed.
    ASSERT_TRUE(a.splitter_result && !a.splitter_result->ok());
    EXPECT_EQ(a.splitter_result->error(), "Abgebrochen oder fehlgeschlagen (Administratorrechte nötig).");
    EXPECT_EQ(Settings::load().usb_fixed_port, "COM8");
}

// Walks the tab through its states by setting them directly. The pictures are not compared; the
// test is that each combination draws without a failure.
TEST_F(LiveTab, TabDrawsEveryState) {
    auto& a = start();
    live_frames();  // searching, empty list, no recording
    // The three rows cover an energy signal, a telegram with sub-telegrams and one without a
    // level, since 0 dBm counts as none.
    a.live_telegrams = history({{"10:00:03", with(make_telegram(0xD0, {0x06, 80}, 0x04), -75)},
                                {"10:00:02", with(make_telegram(0xA5, {0x00, 110, 133, 0x08}), -70, {-70, -80}, 2)},
                                {"10:00:01", with(make_telegram(0xF6, {0x30}, 0x30), 0)}});
    a.choose_profile("0180A1B2", "A5-04-01");
    a.selected_sender = "0180A1B2";
    a.stick_error = "Port /dev/ttyUSB0 konnte nicht geöffnet werden: Permission denied";
    a.forward_state = razad_platform::Result<std::string>(razad_platform::fail("Weiterleitung an X nicht möglich: y"));
    a.splitter_result = std::string("fertig");
    a.start_logger();
    ASSERT_TRUE(a.logger);
    live_frames();
    a.auto_connect = false;
    a.selected_sender = "0A0B0C0D";  // selected, but no telegram in the list
    a.stats_filter = 2;
    live_frames();
    a.stop_logger();
    // The count is 0 although the list has three rows: they were put there by hand and did not
    // pass through the recording.
    EXPECT_TRUE(a.status.starts_with("Logger beendet: 0 Telegramme in ")) << a.status;
    live_frames();
}
