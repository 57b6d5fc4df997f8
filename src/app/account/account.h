#pragma once
// The account window "Konto": password change and the second factor of the login (set-up with a
// QR code for the authenticator app, recovery codes, removal). The window never talks to the
// server: it returns what the user asked for as an `AccountAction`, and the application hands the
// answers back through the setters. Also the QR code matrix that this window and the pairing
// window show. UI thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shared/model_users.h"

namespace veriroz_razad::account {

namespace model = razad_shared::model;

// ---------------------------------------------------------------------------------------------
// QR code

// The QR code of a text: a square of dark (true) and light modules, row by row from the top, each
// row from the left; entry y × width + x is the module in column x of row y.
struct QrMatrix {
    std::vector<bool> modules;
    std::size_t width = 0;  // modules per side, without the quiet zone (21 … 177)

    // Encodes the UTF-8 text at error-correction level M in the smallest standard QR version that
    // holds it; none when the encoder fails (above all: the text fits no version).
    static std::optional<QrMatrix> create(std::string_view text);

    bool dark(std::size_t x, std::size_t y) const { return modules[y * width + x]; }

    // Reserves size × size points at the cursor and paints the code black on a white square with
    // a quiet zone of four modules on each side.
    void paint(float size) const;
};

// ---------------------------------------------------------------------------------------------
// The window

// What the user asked for in a frame.
struct AccountAction {
    struct ChangePassword {
        std::string current_password;
        std::string new_password;
        bool operator==(const ChangePassword&) const = default;
    };
    struct TotpSetup {
        bool operator==(const TotpSetup&) const = default;
    };
    struct TotpEnable {
        std::string code;  // without surrounding white space
        bool operator==(const TotpEnable&) const = default;
    };
    struct TotpDisable {
        std::string password;
        std::string code;  // without surrounding white space
        bool operator==(const TotpDisable&) const = default;
    };
    using Variant = std::variant<ChangePassword, TotpSetup, TotpEnable, TotpDisable>;
    Variant v;
    bool operator==(const AccountAction&) const = default;
};

// "Administrator", "Prüfer", "Betrachter".
const char* role_label(model::Role role);

// The text cut into pieces of four bytes joined by single blanks; a piece that is not valid UTF-8
// gets U+FFFD for its broken bytes.
std::string group4(std::string_view text);

// What keeps the new password from being accepted, first rule first: too short (at least the
// larger of the minimum and 8 characters), contains the user name (of three or more characters,
// letter case ignored), or the repetition differs; none when it is fine.
std::optional<std::string> password_problem(std::string_view new_password, std::string_view repeat,
                                            std::string_view username, std::size_t min_length);

// A second-factor code as typed: accepted when it is exactly six bytes without the white space
// around it; the trimmed code then.
std::optional<std::string> code_of(std::string_view typed);

// The state of the account window. The application owns one for the whole run.
struct AccountDialog {
    std::string current_password;
    std::string new_password;
    std::string repeat_password;
    // A started second-factor set-up: the secret and the address that carries it.
    std::optional<model::TotpSetupResponse> setup;
    std::optional<QrMatrix> qr;
    std::string code;
    // Shown until the user confirms having stored them; they keep the window open.
    std::optional<std::vector<std::string>> recovery_codes;
    std::string disable_password;
    std::string disable_code;
    // The result line: (success, text).
    std::optional<std::pair<bool, std::string>> result;
    // The server's minimum password length, written by the application before every `show`.
    std::size_t min_password_len = 0;
    bool open = false;

    // Draws the window while it is open and returns at most one request. A closed window forgets
    // everything typed and a started set-up, but recovery codes keep it open (and open it).
    std::optional<AccountAction> show(const model::UserPublic& user, bool busy);

    // The action buttons' rules.
    bool can_change_password(const model::UserPublic& user, bool busy) const;
    bool can_enable(bool busy) const;
    bool can_disable(bool busy) const;

    // Everything back to its defaults (on logout).
    void reset();
    void set_result(bool success, std::string text);
    // The set-up answer arrived: its QR code, an empty code field, no result line.
    void totp_setup_started(model::TotpSetupResponse response);
    // The second factor is on: the recovery codes are shown.
    void totp_enabled(std::vector<std::string> codes);
    void totp_disabled();
    void password_changed();

private:
    // After drawing: a closed window resets everything but the recovery codes.
    void after_window(bool still_open);
};

}  // namespace veriroz_razad::account
