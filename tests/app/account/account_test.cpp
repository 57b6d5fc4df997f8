// The account window: the rules of the new password and of the codes, the state changes of the
// answers, and what closing the window keeps.
#include <gtest/gtest.h>

#include "app/account/account.h"
#include "support/headless.h"

using namespace veriroz_razad::account;
namespace model = razad_shared::model;

namespace {

model::UserPublic user(std::string username, bool totp = false) {
    model::UserPublic u;
    u.id = "u1";
    u.username = std::move(username);
    u.display_name = "Anna Muster";
    u.role = model::Role::Technician;
    u.totp_enabled = totp;
    return u;
}

}  // namespace

TEST(Account, PasswordProblems) {
    struct Case {
        const char* password;
        const char* repeat;
        const char* username;
        std::size_t min;
        std::optional<std::string> problem;
    } cases[] = {
        {"abcdefghij", "abcdefghij", "anna", 12, "Noch 2 Zeichen"},
        {"abcdefgh", "abcdefgh", "anna", 6, std::nullopt},  // the floor of 8 applies, the hint still says 6
        {"abcdefg", "abcdefg", "anna", 6, "Noch 1 Zeichen"},
        {"äöüäöüäöüäöü", "äöüäöüäöüäöü", "anna", 12, std::nullopt},  // umlauts count once each
        {"", "", "anna", 12, "Noch 12 Zeichen"},
        {"Mein-ANNA-Passwort", "Mein-ANNA-Passwort", "Anna", 12, "Darf den Benutzernamen nicht enthalten"},
        {"Mein-ÄRGER-Passwort", "Mein-ÄRGER-Passwort", "ärger", 12, "Darf den Benutzernamen nicht enthalten"},
        {"Mein-al-Passwort", "Mein-al-Passwort", "al", 12, std::nullopt},  // two characters: never checked
        {"Langes Passwort 1", "langes Passwort 1", "anna", 12, "Wiederholung stimmt nicht überein"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(password_problem(c.password, c.repeat, c.username, c.min), c.problem) << c.password;
}

TEST(Account, CodesAndGroups) {
    EXPECT_EQ(code_of(" 123456 "), "123456");
    EXPECT_EQ(code_of("123456\n"), "123456");
    EXPECT_EQ(code_of("abcdef"), "abcdef");  // the length alone counts
    EXPECT_FALSE(code_of("12345"));
    EXPECT_FALSE(code_of("1234567"));
    EXPECT_FALSE(code_of("123 456 "));

    EXPECT_EQ(group4("JBSWY3DPEHPK3PXP"), "JBSW Y3DP EHPK 3PXP");
    EXPECT_EQ(group4("ABCDEF"), "ABCD EF");
    EXPECT_EQ(group4(""), "");
    EXPECT_EQ(group4("abcä"), "abc\xEF\xBF\xBD \xEF\xBF\xBD");  // a cut character becomes U+FFFD in each piece

    EXPECT_STREQ(role_label(model::Role::Admin), "Administrator");
    EXPECT_STREQ(role_label(model::Role::Technician), "Prüfer");
    EXPECT_STREQ(role_label(model::Role::Viewer), "Betrachter");
}

TEST(Account, ButtonRules) {
    AccountDialog d;
    d.min_password_len = 12;
    const auto u = user("anna");
    d.current_password = "alt";
    d.new_password = d.repeat_password = "ein langer Satz";
    EXPECT_TRUE(d.can_change_password(u, false));
    EXPECT_FALSE(d.can_change_password(u, true));  // a request is pending
    d.current_password.clear();
    EXPECT_FALSE(d.can_change_password(u, false));

    d.code = " 654321 ";
    EXPECT_TRUE(d.can_enable(false));
    EXPECT_FALSE(d.can_enable(true));
    d.disable_code = "654321";
    EXPECT_FALSE(d.can_disable(false));  // no password
    d.disable_password = "pw";
    EXPECT_TRUE(d.can_disable(false));
    EXPECT_FALSE(d.can_disable(true));
}

TEST(Account, AnswersChangeTheDialog) {
    AccountDialog d;
    d.open = true;
    d.set_result(false, "Code ungültig");
    d.code = "1";
    d.totp_setup_started({"JBSWY3DPEHPK3PXP", "otpauth://totp/razad?secret=JBSWY3DPEHPK3PXP"});
    EXPECT_TRUE(d.setup);
    ASSERT_TRUE(d.qr);
    EXPECT_GE(d.qr->width, 21u);
    EXPECT_TRUE(d.code.empty());
    EXPECT_FALSE(d.result);

    d.totp_enabled({"a1", "b2", "c3"});
    EXPECT_FALSE(d.setup);
    EXPECT_FALSE(d.qr);
    EXPECT_EQ(d.recovery_codes, (std::vector<std::string>{"a1", "b2", "c3"}));
    EXPECT_EQ(d.result, std::pair(true, std::string("Zwei-Faktor-Anmeldung ist aktiv.")));

    d.disable_password = "pw";
    d.disable_code = "123456";
    d.totp_disabled();
    EXPECT_TRUE(d.disable_password.empty() && d.disable_code.empty());
    EXPECT_EQ(d.result->second, "Zwei-Faktor-Anmeldung entfernt.");

    d.current_password = d.new_password = d.repeat_password = "x";
    d.password_changed();
    EXPECT_TRUE(d.current_password.empty() && d.new_password.empty() && d.repeat_password.empty());
    EXPECT_EQ(d.result, std::pair(true, std::string("Passwort geändert. Andere Geräte wurden abgemeldet.")));

    // An otpauth address too long for any QR code: no code, the manual key stays.
    d.totp_setup_started({"K", std::string(3000, 'x')});
    EXPECT_TRUE(d.setup);
    EXPECT_FALSE(d.qr);

    d.reset();
    EXPECT_FALSE(d.open);
    EXPECT_FALSE(d.setup || d.recovery_codes || d.result);
}

// Drawn frames: a closed window forgets the set-up and what was typed, recovery codes open it
// by themselves and keep it open until confirmed.
TEST(Account, ClosingForgetsAllButTheRecoveryCodes) {
    Headless gui({}, {1280, 820}, false);
    AccountDialog d;
    const auto u = user("anna");
    d.open = true;
    d.new_password = "geheim-geheim";
    d.totp_setup_started({"JBSWY3DPEHPK3PXP", "otpauth://totp/razad?secret=JBSWY3DPEHPK3PXP"});
    for (bool busy : {false, true}) gui.frame([&] { EXPECT_FALSE(d.show(u, busy)); });
    EXPECT_TRUE(d.open);
    EXPECT_TRUE(d.setup);

    d.open = false;  // as the close button does
    gui.frame([&] { d.show(u, false); });
    EXPECT_FALSE(d.open);
    EXPECT_FALSE(d.setup || d.qr);
    EXPECT_TRUE(d.new_password.empty());

    // The enable answer arrives while the window is closed.
    d.totp_enabled({"a1", "b2"});
    gui.frame([&] { d.show(user("anna", true), false); });
    EXPECT_TRUE(d.open);
    d.open = false;
    gui.frame([&] { d.show(user("anna", true), false); });
    EXPECT_TRUE(d.open) << "the recovery codes keep the window open";
    EXPECT_EQ(d.recovery_codes->size(), 2u);

    d.recovery_codes.reset();  // "Ich habe die Codes gespeichert"
    for (bool totp : {true, false}) gui.frame([&] { d.show(user("anna", totp), false); });
    EXPECT_TRUE(d.open);
}
