#pragma once
// The server state that the login card shows beside the address field.
#include <string>

namespace veriroz_razad::app {

// What the reachability ping knows of the login screen's server address.
enum class Reach { Unknown, Unreachable, Updating, Online };

// The server state on the login card: text, hover text (may be empty) and its colour.
struct ServerLine {
    enum class Tone { Weak, Offline, Online };
    std::string text;
    std::string hover;
    Tone tone = Tone::Weak;
    bool operator==(const ServerLine&) const = default;
};

// `has_address`: whether an address is entered at all (an empty one is never pinged);
// `restarting`: an earlier answer for this address reported a running update.
ServerLine login_server_line(bool has_address, Reach reach, bool restarting);

}  // namespace veriroz_razad::app
