/*
 * Checks how the Serial Port Splitter is found, queried, installed and removed, without starting a
 * real program. A scripted system hands out prepared answers and records the commands, downloads
 * and deletions; the tests compare these records and the German messages with exact expectations.
 * Answers are used up in the order of the runs, so they must be queued before the call that needs
 * them. The last test leaves the script and calls the free functions on the real platform.
 */
#include "app/stick/splitter.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "platform/port_sharing.h"
#include "support/splitter.h"

namespace splitter = veriroz_razad::splitter;
using razad_test::FakeSystem;
using razad_test::kTool;
using razad_test::kTool86;
using razad_test::Scripted;
using razad_test::Started;
using razad_platform::fail;
using razad_platform::Result;

namespace {

// A result as one comparable text.
std::string shown(const Result<std::string>& r) { return r.ok() ? "ok: " + *r : "error: " + r.error(); }

// A program that started and ended with this code; one that could not be started is scripted with
// fail.
splitter::ProcessOutput exited(int code, std::string out = {}) { return {code, std::move(out)}; }

// The script text is built by the tested function itself. Its exact wording is pinned once in
// PureParts, so the other tests check only which program and arguments are passed.
Started elevated(const std::string& program, const std::string& args) {
    return {"powershell", {"-NoProfile", "-NonInteractive", "-Command", splitter::elevated_script(program, args)}};
}

std::string package(std::size_t size, bool signature = true) {
    std::string body(size, 'x');
    // Overwrites the first four bytes, so the size stays as asked and the size limit can be tested
    // to the byte.
    if (signature && size >= 4) body.replace(0, 4, "\xD0\xCF\x11\xE0");
    return body;
}

}  // namespace

TEST(Splitter, PureParts) {
    using Ports = std::vector<std::string>;
    // Names are put in upper case, and repeats are dropped in order of first appearance: COM12
    // occurs three times and is listed once.
    EXPECT_EQ(splitter::parse_com_ports("shared: com3\r\nCOM12 -> COM12a, COM12"), (Ports{"COM3", "COM12"}));
    // "COM" without digits is skipped, and in COMCOM7 the second prefix counts. The literal is
    // split because "c" is a hex digit and would otherwise belong to the escape \xFF.
    EXPECT_EQ(splitter::parse_com_ports("COMx COMCOM7 CO M8 \xFF" "com9"), (Ports{"COM7", "COM9"}));
    EXPECT_TRUE(splitter::parse_com_ports("").empty());

    // Spaces go first, then upper-case prefixes, then lower-case ones. That order turns COMcom5
    // into 5 but leaves COM5 of comCOM5.
    const std::pair<const char*, const char*> numbers[] = {
        {"COM5", "5"}, {" COM7 ", "7"}, {"COMCOM5", "5"}, {"com5", "5"}, {"COMcom5", "5"}, {"comCOM5", "COM5"}, {"7", "7"}};
    for (auto [port, number] : numbers) EXPECT_EQ(splitter::port_number(port), number) << port;

    // Single quotes are doubled, as PowerShell requires inside a single-quoted string. Waiting for
    // the process and passing on its exit code lets the caller tell success from refusal.
    EXPECT_EQ(splitter::elevated_script("C:\\it's\\tool.exe", "share 'a'"),
              "$p = Start-Process -FilePath 'C:\\it''s\\tool.exe' -ArgumentList 'share ''a''' -Verb RunAs -Wait "
              "-PassThru -WindowStyle Hidden; exit $p.ExitCode");

    EXPECT_TRUE(splitter::valid_package(package(1'000'000)));
    EXPECT_FALSE(splitter::valid_package(package(999'999)));
    EXPECT_FALSE(splitter::valid_package(package(1'000'000, false)));

    // Only a line that starts with HKEY and ends in a part in braces counts. NoBraces has none,
    // the line with {B} is indented, and {C} comes after the first match; spaces behind {A-1} do
    // no harm.
    const std::string two_keys = "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Uninstall\\NoBraces\r\n"
                                 "    DisplayName    REG_SZ    Serial Port Splitter\r\n"
                                 "HKEY\r\n  HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\{B}\r\n"
                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Uninstall\\{A-1}  \r\n"
                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\{C}\n";
    EXPECT_EQ(splitter::product_code(two_keys), "{A-1}");
    EXPECT_EQ(splitter::product_code("HKEY_{D}"), std::nullopt);
    // Empty braces are accepted, while a brace that is never closed is not.
    EXPECT_EQ(splitter::product_code("HKEY_X\\{}\nHKEY_X\\{E"), "{}");
}

TEST(Splitter, StateIsCachedFiveSeconds) {
    Scripted s;
    auto& [sys, clock, sp] = s;
    EXPECT_EQ(sp.cached_state(), splitter::State{});
    EXPECT_TRUE(sys.runs.empty());

    sys.files = {kTool86};
    // The tool exists now, but the earlier answer is used until five seconds have passed; at
    // exactly five seconds the tool is asked again.
    EXPECT_EQ(sp.cached_state(), splitter::State{});  // the cached answer is still fresh
    clock.advance(std::chrono::seconds(5));
    // The exit code 1 does not matter here: the ports are read from the output all the same.
    sys.answers = {exited(1, "com3 COM12 COM12")};
    EXPECT_EQ(sp.cached_state(), (splitter::State{true, {"COM3", "COM12"}}));
    EXPECT_EQ(sys.runs, (std::vector<Started>{{kTool86, {"list", "share"}}}));

    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(sp.cached_state(), (splitter::State{true, {"COM3", "COM12"}}));
    EXPECT_EQ(sys.runs.size(), 1u);

    sp.forget_cache();
    sys.answers = {fail("kann nicht starten")};
    // A tool that cannot be started still counts as installed, only without shared ports.
    EXPECT_EQ(sp.cached_state(), (splitter::State{true, {}}));
    EXPECT_EQ(sys.runs.size(), 2u);
}

// The port goes into the message as given, spaces included, but into the command as its bare
// number 7. Exit code 3010 is Windows' success with a restart pending. With both tools present,
// kTool is the one that runs.
TEST(Splitter, ShareAndUnshare) {
    const struct {
        const char* name;
        bool tool;
        std::deque<Result<splitter::ProcessOutput>> answers;
        bool share;
        Result<std::string> result;
    } cases[] = {
        {"share", true, {exited(0)}, true, std::string(" COM7  geteilt: ZODView ebenfalls mit  COM7  verbinden.")},
        {"restart needed counts as success", true, {exited(3010)}, false, std::string("Teilung von  COM7  aufgehoben.")},
        {"refused", true, {exited(1)}, true, fail("Abgebrochen oder fehlgeschlagen (Administratorrechte nötig).")},
        {"not startable", true, {fail("Datei fehlt")}, false, fail("Nicht startbar: Datei fehlt")},
        {"without the tool", false, {}, true, fail("Serial Port Splitter ist nicht installiert.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s;
        auto& [sys, clock, sp] = s;
        if (c.tool) sys.files = {kTool, kTool86};
        (void)sp.cached_state();
        // Queued after the first state query, so that the query does not use up the answer meant
        // for the elevated run.
        sys.answers = c.answers;
        auto got = c.share ? sp.share(" COM7 ") : sp.unshare(" COM7 ");
        EXPECT_EQ(shown(got), shown(c.result));
        if (!c.tool) {
            EXPECT_TRUE(sys.runs.empty());
            continue;
        }
        // The first run is the state query, the second the elevated command.
        ASSERT_EQ(sys.runs.size(), 2u);
        EXPECT_EQ(sys.runs[1], elevated(kTool, c.share ? "share 7" : "unshare 7"));
        (void)sp.cached_state();  // asks the tool again at once
        // The clock has not moved, so the third run shows that the cache was dropped. This holds
        // for failed attempts too.
        EXPECT_EQ(sys.runs.size(), 3u);
    }
}

// The steps run in order: download, check, store, run the installer, look for the tool. A failure
// before the installer ends the work with nothing started. Afterwards the exit code decides first,
// so 1602 is a failure even with the tool present, and then a missing tool turns 3010 into a
// failure.
TEST(Splitter, Install) {
    const std::string stored = "/tmp/veriroz-razad-splitter/serial-port-splitter.msi";
    const struct {
        const char* name;
        Result<std::string> body;
        Result<std::string> stored;
        std::deque<Result<splitter::ProcessOutput>> answers;
        bool tool_after;
        Result<std::string> result;
        bool ran;
    } cases[] = {
        {"installed", package(1'000'000), stored, {exited(0)}, true, std::string("Serial Port Splitter installiert."), true},
        {"tool still missing is a failure", package(1'000'000), stored, {exited(3010)}, false,
         fail("Installation beendet, SPSCmd.exe aber nicht gefunden (ggf. Neustart)."), true},
        {"installer refused", package(1'000'000), stored, {exited(1602)}, true,
         fail("Abgebrochen oder fehlgeschlagen (Administratorrechte nötig)."), true},
        {"download failed", fail("HTTP 404"), stored, {}, false, fail("Download fehlgeschlagen: HTTP 404"), false},
        {"too small", package(999'999), stored, {}, false, fail("Download ist kein gültiges Installationspaket."), false},
        {"no signature", package(2'000'000, false), stored, {}, false, fail("Download ist kein gültiges Installationspaket."), false},
        {"not writable", package(1'000'000), fail("Keine Berechtigung"), {}, false, fail("Keine Berechtigung"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s;
        auto& [sys, clock, sp] = s;
        sys.body = c.body;
        sys.stored = c.stored;
        sys.answers = c.answers;
        sys.tool_after_install = c.tool_after;
        auto got = sp.install();
        EXPECT_EQ(shown(got), shown(c.result));
        EXPECT_EQ(sys.downloads, std::vector<std::string>{"/dists/sps/serial-port-splitter-64bit.msi"});
        if (c.ran) {
            EXPECT_EQ(sys.runs, std::vector<Started>{elevated("msiexec.exe", "/i \"" + stored + "\" /qb /norestart")});
            // The stored package is deleted after the run, whether the installer succeeded or not.
            EXPECT_EQ(sys.removed, std::vector<std::string>{stored});
        } else {
            EXPECT_TRUE(sys.runs.empty());
        }
    }
}

TEST(Splitter, Uninstall) {
    const std::string key1 = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // The registry view of 32-bit programs on 64-bit Windows. It is asked only when the first key
    // yields no product code.
    const std::string key2 = "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // Searches all subkeys, but compares the name only with the data of the values.
    auto query = [](const std::string& key) { return Started{"reg", {"query", key, "/s", "/f", "Serial Port Splitter", "/d"}}; };
    const struct {
        const char* name;
        std::deque<Result<splitter::ProcessOutput>> answers;
        // The full list of commands is compared: a code under the first key saves the second
        // query, and a registry tool that cannot start ends the search after one.
        std::vector<Started> runs;
        Result<std::string> result;
    } cases[] = {
        {"code under the second key",
         {exited(0, "HKEY_LOCAL_MACHINE\\X\\Plain\r\n"), exited(0, "HKEY_LOCAL_MACHINE\\Y\\{C0DE}\r\n"), exited(0)},
         {query(key1), query(key2), elevated("msiexec.exe", "/x {C0DE} /qb /norestart")},
         std::string("Serial Port Splitter deinstalliert (ggf. Neustart).")},
        {"no code", {exited(1), exited(1)}, {query(key1), query(key2)}, fail("Serial Port Splitter ist nicht installiert.")},
        {"registry tool missing", {fail("nicht gefunden")}, {query(key1)}, fail("Serial Port Splitter ist nicht installiert.")},
        {"refused", {exited(0, "HKEY_X\\{A}\n"), exited(5)}, {query(key1), elevated("msiexec.exe", "/x {A} /qb /norestart")},
         fail("Abgebrochen oder fehlgeschlagen (Administratorrechte nötig).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s;
        auto& [sys, clock, sp] = s;
        sys.answers = c.answers;
        auto got = sp.uninstall();
        EXPECT_EQ(shown(got), shown(c.result));
        EXPECT_EQ(sys.runs, c.runs);
    }
}

// On this system the tool never exists: nothing is installed, downloaded or run, and the panel
// says so instead of offering an installation.
TEST(Splitter, ThisSystem) {
    EXPECT_FALSE(razad_platform::port_sharing_available());
    EXPECT_FALSE(splitter::installed());
    EXPECT_FALSE(splitter::spscmd());
    EXPECT_EQ(splitter::cached_state(), splitter::State{});
    const char* const not_installed = "Serial Port Splitter ist nicht installiert.";
    for (auto result : {splitter::share("COM5"), splitter::unshare("COM5"), splitter::uninstall()}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), not_installed);
    }
    auto install = splitter::install();
    ASSERT_FALSE(install);
    // The installation stops at its first step, the download, which this platform answers with an
    // error.
    EXPECT_EQ(install.error(), "Download fehlgeschlagen: Serial Port Splitter gibt es unter Linux nicht");
    auto elevated_run = splitter::run_elevated("msiexec.exe", "/x {A}");
    ASSERT_FALSE(elevated_run);
    EXPECT_EQ(elevated_run.error(), "Nicht startbar: unter Linux nicht verfügbar");
}
