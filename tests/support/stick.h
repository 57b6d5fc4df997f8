#pragma once
// A ZOD300 stick played by a pseudo-terminal, and ESP3 frames to feed it with.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "shared/esp3.h"

namespace razad_test {

using Bytes = std::vector<std::uint8_t>;

// A complete ESP3 frame: sync, header, header CRC, data, optional data, data CRC.
Bytes esp3_frame(std::uint8_t type, const Bytes& data, const Bytes& opt = {});

// A RADIO_ERP1 frame of one telegram; optional data: sub-telegram count 1, destination
// FFFFFFFF, the level in dBm (without sign) and security level 0.
Bytes erp1_frame(std::uint8_t rorg, const Bytes& user, std::uint32_t sender, std::uint8_t status,
                 std::uint8_t dbm = 0x4B);

// The stick's RESPONSE to CO_RD_VERSION.
Bytes version_frame(const std::string& description = "GATEWAYCTRL", std::uint32_t chip_id = 0x0183A1B2);

// A received telegram of sender 0180A1B2 with the given RORG, user data and status byte.
razad_shared::esp3::Erp1Telegram make_telegram(std::uint8_t rorg, Bytes data, std::uint8_t status = 0);

// Frames joined into one stream.
Bytes concat(const std::vector<Bytes>& parts);

// The master side of a pseudo-terminal plays the stick; the program opens `path()`, the slave.
// Each CO_RD_VERSION the program writes is answered with `answer` (none: no answer). Everything the
// program writes is kept for inspection.
class PtyStick {
public:
    explicit PtyStick(std::optional<Bytes> answer = version_frame());
    ~PtyStick();
    PtyStick(const PtyStick&) = delete;
    PtyStick& operator=(const PtyStick&) = delete;

    const std::string& path() const { return path_; }

    // Writes the bytes to the program in one go, or one write per byte.
    void send(std::span<const std::uint8_t> bytes);
    void send_bytewise(std::span<const std::uint8_t> bytes);
    // Waits (up to `limit`, a safety bound) until at least `n` bytes sent wait in the port for the
    // program, or until none is left there (`n` = 0: the program has read what had arrived).
    bool wait_queued(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Unplugs the stick: closes the master side, so the program's next read fails. Bytes the
    // program has not read yet are lost with it.
    void hang_up();

    // Waits (up to `limit`, a safety bound) until the program has written at least `n` bytes.
    bool wait_received(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5));
    Bytes received() const;

private:
    void serve();

    int master_ = -1;
    int slave_keep_ = -1;  // keeps the slave side alive between the program's opens
    std::string path_;
    std::optional<Bytes> answer_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Bytes received_;
    std::size_t scanned_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace razad_test
