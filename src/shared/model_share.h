#pragma once
// Small server bodies around a project: guest links, phone pairing with the devices the phone
// scanned, the measured attenuation slope with the server's default, and the receiver state.
// Times are texts as the server writes them; nothing reads a date out of them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/json.h"

namespace razad_shared::model {

// Asks for a guest link to a project's measurement data.
struct CreateShareRequest {
    // Validity in hours (whole days times 24).
    std::int64_t ttl_hours = 0;
    // How often the link may be opened; none: no limit.
    std::optional<std::uint32_t> max_opens;

    bool operator==(const CreateShareRequest&) const = default;
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("ttl_hours", &CreateShareRequest::ttl_hours),
                          field("max_opens", &CreateShareRequest::max_opens)};
    }
};

namespace detail {

// The two keys of an answer that hands out a token.
template <class T>
constexpr auto token_fields() {
    using namespace razad_shared::json;
    return std::tuple{field("token", &T::token, required), field("expires_at", &T::expires_at, required)};
}

}  // namespace detail

// The new guest link: shown as the server address, "/s/" and the token.
struct ShareCreated {
    std::string token;
    std::string expires_at;

    bool operator==(const ShareCreated&) const = default;
    static constexpr std::string_view json_name = "ShareCreated";
    static constexpr bool json_counted_array = true;
    static constexpr auto json_fields() { return detail::token_fields<ShareCreated>(); }
};

// An opened pairing; the phone's link is the server address, "/app/pair#" and the token.
struct PairingCreated {
    std::string token;
    // Not used: the pairing window counts its own validity.
    std::string expires_at;

    bool operator==(const PairingCreated&) const = default;
    static constexpr std::string_view json_name = "PairingCreated";
    static constexpr bool json_counted_array = true;
    static constexpr auto json_fields() { return detail::token_fields<PairingCreated>(); }
};

// A device as the paired phone reports it.
struct ScannedDevice {
    // Radio identifier, compared exactly with the sender identifiers of the devices found.
    std::string id;
    std::optional<std::string> product;
    // RORG, FUNC and TYPE in hexadecimal joined by "-".
    std::optional<std::string> eep;
    // Name given on the phone.
    std::optional<std::string> label;
    // "nfc", "usb" or "qr"; any other text counts as entered by hand.
    std::string source;
    bool has_key = false;

    bool operator==(const ScannedDevice&) const = default;
    static constexpr std::string_view json_name = "ScannedDevice";
    static constexpr bool json_counted_array = true;
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &ScannedDevice::id, required), field("product", &ScannedDevice::product),
                          field("eep", &ScannedDevice::eep),         field("label", &ScannedDevice::label),
                          field("source", &ScannedDevice::source),   field("has_key", &ScannedDevice::has_key)};
    }
};

// One report the paired phone sent to the server.
struct PairScan {
    // The largest id of a fetched batch is sent back to drop the reports up to it.
    std::int64_t id = 0;
    ScannedDevice device;
    std::string created_at;

    bool operator==(const PairScan&) const = default;
    static constexpr std::string_view json_name = "PairScan";
    static constexpr bool json_counted_array = true;
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &PairScan::id, required), field("device", &PairScan::device, required),
                          field("created_at", &PairScan::created_at, required)};
    }
};

// The server's default attenuation slope.
struct SlopeDefault {
    // dB per metre; none when the server has none.
    std::optional<double> db_per_m;
    std::uint32_t floors = 0;
    std::uint32_t samples = 0;

    bool operator==(const SlopeDefault&) const = default;
    static constexpr std::string_view json_name = "SlopeDefault";
    static constexpr bool json_counted_array = true;
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("db_per_m", &SlopeDefault::db_per_m), field("floors", &SlopeDefault::floors),
                          field("samples", &SlopeDefault::samples)};
    }
};

// The slope measured on one floor; the project is named by the request address.
struct SlopeReport {
    std::string floor_id;
    // dB per metre.
    double db_per_m = 0;
    std::uint32_t samples = 0;

    bool operator==(const SlopeReport&) const = default;
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("floor_id", &SlopeReport::floor_id), field("db_per_m", &SlopeReport::db_per_m),
                          field("samples", &SlopeReport::samples)};
    }
};

// The state of the program's radio receiver while a project is open; `name` is left out while
// none.
struct ReceiverReport {
    bool connected = false;
    std::optional<std::string> name;

    bool operator==(const ReceiverReport&) const = default;
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("connected", &ReceiverReport::connected),
                          field("name", &ReceiverReport::name, skip_default)};
    }
};

}  // namespace razad_shared::model
