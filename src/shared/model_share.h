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
    template <class R = CreateShareRequest>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("ttl_hours", &R::ttl_hours),
                          field("max_opens", &R::max_opens)};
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
    template <class R = ShareCreated>
    static constexpr auto json_fields() { return detail::token_fields<R>(); }
};

// An opened pairing; the phone's link is the server address, "/app/pair#" and the token.
struct PairingCreated {
    std::string token;
    // Not used: the pairing window counts its own validity.
    std::string expires_at;

    bool operator==(const PairingCreated&) const = default;
    static constexpr std::string_view json_name = "PairingCreated";
    static constexpr bool json_counted_array = true;
    template <class R = PairingCreated>
    static constexpr auto json_fields() { return detail::token_fields<R>(); }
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
    template <class R = ScannedDevice>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required), field("product", &R::product),
                          field("eep", &R::eep),         field("label", &R::label),
                          field("source", &R::source),   field("has_key", &R::has_key)};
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
    template <class R = PairScan>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required), field("device", &R::device, required),
                          field("created_at", &R::created_at, required)};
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
    template <class R = SlopeDefault>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("db_per_m", &R::db_per_m), field("floors", &R::floors),
                          field("samples", &R::samples)};
    }
};

// The slope measured on one floor; the project is named by the request address.
struct SlopeReport {
    std::string floor_id;
    // dB per metre.
    double db_per_m = 0;
    std::uint32_t samples = 0;

    bool operator==(const SlopeReport&) const = default;
    template <class R = SlopeReport>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("floor_id", &R::floor_id), field("db_per_m", &R::db_per_m),
                          field("samples", &R::samples)};
    }
};

// The state of the program's radio receiver while a project is open; `name` is left out while
// none.
struct ReceiverReport {
    bool connected = false;
    std::optional<std::string> name;

    bool operator==(const ReceiverReport&) const = default;
    template <class R = ReceiverReport>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("connected", &R::connected),
                          field("name", &R::name, skip_default)};
    }
};

}  // namespace razad_shared::model
