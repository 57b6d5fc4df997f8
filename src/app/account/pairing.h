#pragma once
// The phone-pairing window "Handy koppeln": a QR code with the pairing link that opens the
// server's web app on the phone, its countdown of 10 minutes, and the devices the phone has
// reported for the project. The window returns the user's decision; the application sends the
// requests. UI thread only.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account.h"
#include "platform/clock.h"
#include "shared/model_share.h"

namespace veriroz_razad::pairing {

namespace model = razad_shared::model;
using Instant = razad_platform::Clock::time_point;

// How long a pairing link is offered.
inline constexpr std::chrono::seconds kValidity{600};

// The pairing link: the base address without trailing "/", "/app/pair#" and the token (every
// character but ASCII letters, digits and "-._~" percent-encoded).
std::string link_for(std::string_view base, std::string_view token);

// "NFC", "USB", "QR" for "nfc", "usb", "qr" (exactly so), "Hand" for every other source.
const char* source_label(std::string_view source);

// One line of the device list: id, two blanks, label (else product, else nothing), two blanks,
// "· " and the source label.
std::string item_line(const model::ScannedDevice& device);

// Whole seconds from `now` to `expires`, 0 once it has passed.
std::int64_t remaining_seconds(Instant expires, Instant now);

// "Gültig noch 9:59 min" for 599 seconds.
std::string countdown(std::int64_t seconds);

struct Pairing {
    std::string project_id;
    std::string project_name;
    std::string link;
    std::optional<account::QrMatrix> qr;
    // Devices the phone reported for this project, in order of arrival, one per device id.
    std::vector<model::ScannedDevice> items;
    Instant expires;

    // A pairing created by the server now: its link, QR code and 600 s of validity.
    static Pairing create(std::string project_id, std::string project_name, std::string_view base,
                          std::string_view token, Instant now);

    // Adds a copy of the device unless one with its id is listed already; true when added.
    bool add_item(const model::ScannedDevice& device);

    // Draws the window; none: nothing asked; true: a new pairing key; false: end the pairing.
    std::optional<bool> window(Instant now);
};

}  // namespace veriroz_razad::pairing
