// Pure decisions of the application shell: tabs by role, window title, version rows, transfer bar.
#include "app/api/transfer.h"
#include "app/shell/app_rules.h"

#include <gtest/gtest.h>

#include "shared/version.h"

using namespace veriroz_razad::app;
using razad_shared::model::Role;
using razad_shared::model::UserPublic;

namespace {

// Role and admin flag are set separately because the tabs depend on both; the other fields keep
// their defaults.
UserPublic user(Role role, bool is_admin) {
    UserPublic u;
    u.role = role;
    u.is_admin = is_admin;
    return u;
}

veriroz_razad::api::Session session(std::string base, std::string server_version) {
    veriroz_razad::api::Session s;
    s.base = std::move(base);
    s.server_version = std::move(server_version);
    return s;
}

}  // namespace

// The admin role gets Verwaltung with or without the flag, and no Live-Messung. The flag adds
// Verwaltung for a technician, but for a viewer it replaces Live-Messung. No session gives the
// same tabs as a plain technician.
TEST(ShellRules, TabsByRole) {
    using T = std::vector<Tab>;
    const T base{Tab::Projekte, Tab::Grundriss};
    const struct {
        const char* what;
        std::optional<UserPublic> user;
        T tabs;
    } cases[] = {
        {"no session", std::nullopt, {Tab::Projekte, Tab::Grundriss, Tab::LiveMessung}},
        {"admin role", user(Role::Admin, false), {Tab::Projekte, Tab::Grundriss, Tab::Verwaltung}},
        {"admin role with flag", user(Role::Admin, true), {Tab::Projekte, Tab::Grundriss, Tab::Verwaltung}},
        {"technician", user(Role::Technician, false), {Tab::Projekte, Tab::Grundriss, Tab::LiveMessung}},
        {"technician with flag", user(Role::Technician, true),
         {Tab::Projekte, Tab::Grundriss, Tab::LiveMessung, Tab::Verwaltung}},
        {"viewer", user(Role::Viewer, false), {Tab::Projekte, Tab::Grundriss, Tab::LiveMessung}},
        {"viewer with flag", user(Role::Viewer, true), {Tab::Projekte, Tab::Grundriss, Tab::Verwaltung}},
    };
    // No session is passed as a null pointer; otherwise the pointer refers to the user inside the
    // table row, which outlives the call.
    for (const auto& c : cases) EXPECT_EQ(tabs_for(c.user ? &*c.user : nullptr), c.tabs) << c.what;
    EXPECT_STREQ(tab_label(Tab::LiveMessung), "Live-Messung");
}

TEST(ShellRules, WindowTitle) {
    // Built from the shared version label, so a new version number does not break these
    // expectations.
    const std::string v = "VeRiroz Razad " + razad_shared::version_label();
    EXPECT_EQ(window_title(false, std::nullopt), v);
    EXPECT_EQ(window_title(true, std::nullopt), v + " · Offline");
    // The doubled scheme and the trailing slashes are cut from the address, leaving the bare host.
    EXPECT_EQ(window_title(false, session("https://https://server.example.ch//", "2.1.0")),
              v + " · Server 2.1.0 (server.example.ch)");
    // With no server version known, the host stands alone without "Server" and brackets; the port
    // is kept.
    EXPECT_EQ(window_title(false, session("http://127.0.0.1:8080/", "")), v + " · 127.0.0.1:8080");
}

TEST(ShellRules, ProgramVersionRowByServerLevel) {
    auto s = session("https://server.example.ch", "2.4.0");
    // Level 24 matches this program, and 0 is treated alike: only a newer release gives a row. At
    // 23 the server is the older side, so even release 0.9.0 offers no control. At 25 the alarm
    // comes although the release equals the installed 0.8.94. The texts name that version, so the
    // table must move with the program's own.
    const struct {
        std::uint32_t level;
        const char* release;
        std::optional<std::string> starts;
        bool alarm;
        std::optional<std::string> control;
    } cases[] = {
        {24, "0.8.95", "Neue Programmversion 0.8.95 verfügbar (installiert: 0.8.94).", false, "Programm aktualisieren"},
        {0, "0.9.0", "Neue Programmversion 0.9.0", false, "Programm aktualisieren"},
        {24, "0.8.94", std::nullopt, false, std::nullopt},
        {24, "neu", std::nullopt, false, std::nullopt},  // unparsable: never newer
        {23, "0.9.0", "Der Server (2.4.0) ist älter als dieses Programm (0.8.94).", false, std::nullopt},
        {25, "0.8.94", "Bitte aktualisieren: Dieses Programm (0.8.94) passt nicht mehr zum Server (2.4.0).", true,
         "Jetzt aktualisieren"},
    };
    for (const auto& c : cases) {
        // One session serves all rows; only level and release change, while server version 2.4.0
        // stays for the texts.
        s.api_version = c.level;
        s.client_release = c.release;
        auto row = program_row(s);
        // Must stop the test on a mismatch, because the row and the expected text are both
        // dereferenced below.
        ASSERT_EQ(row.has_value(), c.starts.has_value()) << c.level << " " << c.release;
        if (!row) continue;
        EXPECT_TRUE(row->text.starts_with(*c.starts)) << row->text;
        EXPECT_EQ(row->alarm, c.alarm);
        EXPECT_EQ(row->control, c.control);
    }
}

TEST(ShellRules, TransferBar) {
    using veriroz_razad::transfer::TransferKind;
    using veriroz_razad::transfer::TransferSnapshot;
    // 1,572,864 / 1,048,576 = 1.5 and 3,145,728 / 1,048,576 = 3.0, written with a decimal comma;
    // the bar is half full.
    auto up = transfer_view({1'572'864, 3'145'728, TransferKind::Upload, false});
    EXPECT_EQ(up.text, "Grundriss hochladen … 1,5 MB von 3,0 MB (50 %)");
    EXPECT_FLOAT_EQ(up.fill, 0.5f);
    EXPECT_EQ(up.current, 0);
    EXPECT_FALSE(up.animated);

    // A total of 0 means the size is unknown: no percentage and no fill, but an animated bar, with
    // 2048 / 1024 = 2 KB as the only figure.
    auto unknown = transfer_view({2048, 0, TransferKind::Download, false});
    EXPECT_EQ(unknown.text, "Übertragung … 2 KB");
    EXPECT_EQ(unknown.fill, 0);
    EXPECT_TRUE(unknown.animated);
    EXPECT_EQ(unknown.steps[0], "1 Laden");

    // With the last field true the text no longer shows bytes but the work that follows them, and
    // an upload moves on to step 1.
    auto finishing = transfer_view({10, 10, TransferKind::Upload, true});
    EXPECT_EQ(finishing.text, "Server bereinigt den Plan (Metadaten entfernen, neu kodieren) …");
    EXPECT_EQ(finishing.current, 1);
    // 20 of 10 bytes would fill the bar to 2; the fill is capped at 1.
    EXPECT_EQ(transfer_view({20, 10, TransferKind::Download, false}).fill, 1);  // counters a moment apart
    EXPECT_EQ(transfer_view({5, 5, TransferKind::Download, true}).text, "Grundriss wird aufbereitet …");
}
