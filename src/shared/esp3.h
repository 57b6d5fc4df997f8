#pragma once
// VeRiroz Serial Protocol 3 (ESP3): the byte stream of the ZOD300 stick turned into radio
// telegrams, with the counters and the stick version that the status display shows.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace razad_shared::esp3 {

inline constexpr std::uint8_t SYNC = 0x55;

// Packet types.
inline constexpr std::uint8_t RADIO_ERP1 = 0x01;
inline constexpr std::uint8_t RESPONSE = 0x02;
inline constexpr std::uint8_t RADIO_SUB_TEL = 0x03;
inline constexpr std::uint8_t COMMON_COMMAND = 0x05;
inline constexpr std::uint8_t RADIO_MESSAGE = 0x09;

// Common command codes.
inline constexpr std::uint8_t CO_RD_VERSION = 0x03;

// Largest data plus optional data of one packet.
inline constexpr std::size_t MAX_PACKET = 1024;

// CRC-8 of ESP3 (polynomial 0x07, initial value 0, no reflection, no final XOR).
std::uint8_t crc8(std::span<const std::uint8_t> bytes);

// Each byte as two upper-case hex digits, no separator.
std::string to_hex(std::span<const std::uint8_t> bytes);

// One entry of a sub-telegram list.
struct SubTelegram {
    std::int32_t rssi = 0;    // dBm, negative
    std::uint8_t index = 0;   // 1-based position in the packet's list
    std::uint8_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t level = 0;   // status & 0x0F
    bool operator==(const SubTelegram&) const = default;
};

// One received radio telegram.
struct Erp1Telegram {
    std::string sender;                   // 8 upper-case hex digits
    std::vector<std::uint8_t> data;       // user data between RORG and sender ID
    std::string destination;              // 8 hex digits, or empty
    std::vector<SubTelegram> subtelegrams;
    std::int32_t dbm = 0;                 // negative; 0 without a usable level
    std::uint8_t rorg = 0;
    std::uint8_t status = 0;
    std::uint8_t level = 0;               // repeater level: status & 0x0F
    std::uint8_t subtel_count = 0;

    // The level of every sub-telegram, or just `dbm` when there is no sub-telegram list.
    std::vector<std::int32_t> rssi_values() const;
    bool operator==(const Erp1Telegram&) const = default;
};

// The stick's answer to CO_RD_VERSION.
struct DeviceVersion {
    std::array<std::uint8_t, 4> app{};  // firmware version, main version first
    std::array<std::uint8_t, 4> api{};
    std::uint32_t chip_id = 0;
    std::string description;

    // The data part of a RESPONSE packet; none unless it holds at least 33 bytes and return code 0.
    static std::optional<DeviceVersion> parse(std::span<const std::uint8_t> data);
    std::string app_text() const;  // "2.14.0.3"
    std::string api_text() const;
    bool operator==(const DeviceVersion&) const = default;
};

// A snapshot of a parser's version and counters.
struct Diagnostics {
    std::optional<DeviceVersion> version;
    std::uint64_t bytes = 0;
    std::uint64_t packets = 0;
    std::uint64_t radio = 0;
    std::uint64_t crc_errors = 0;
    std::uint64_t subtel_packets = 0;

    bool is_sniffer() const;
    // "ZODSniffer" or "ZOD300".
    std::string_view device_name() const;
    bool operator==(const Diagnostics&) const = default;
};

// Turns the stick's byte stream, split anywhere, into telegrams. One per connection or probe.
class Esp3Parser {
public:
    Esp3Parser();

    // The telegrams completed by these bytes, in the order their packets ended.
    std::vector<Erp1Telegram> feed(std::span<const std::uint8_t> bytes);

    const std::optional<DeviceVersion>& version() const { return counts_.version; }
    std::uint64_t bytes() const { return counts_.bytes; }
    std::uint64_t packets() const { return counts_.packets; }
    std::uint64_t radio() const { return counts_.radio; }
    std::uint64_t crc_errors() const { return counts_.crc_errors; }
    std::uint64_t subtel_packets() const { return counts_.subtel_packets; }
    const Diagnostics& diagnostics() const { return counts_; }

private:
    enum class State : std::uint8_t { WaitSync, Header, HeaderCrc, Data, DataCrc };

    void header_crc(std::uint8_t crc);
    void packet(std::vector<Erp1Telegram>& out);
    void reset();

    State state_ = State::WaitSync;
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> data_;
    std::size_t data_len_ = 0;
    std::size_t opt_len_ = 0;
    std::uint8_t type_ = 0;
    Diagnostics counts_;
};

// The telegrams of one radio packet (data part and optional data); empty when it yields none.
std::vector<Erp1Telegram> decode_packet(std::uint8_t type, std::span<const std::uint8_t> data,
                                        std::span<const std::uint8_t> opt);

}  // namespace razad_shared::esp3
