#pragma once
// Serial ports: 57600 baud, 8 data bits, no parity, 1 stop bit, no flow control, reading with a
// time-out. Works on any terminal device, also on the pseudo-terminals the tests use.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace razad_platform {

class SerialPort {
public:
    // Opens and configures the port; the DTR line is left as it is. `timeout` bounds every read
    // and every wait for the port to take more bytes.
    static Result<SerialPort> open(const std::string& path, std::chrono::milliseconds timeout);

    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    // Up to `buf.size()` bytes that arrive within the time-out; 0 after a time-out. Fails when the
    // device reports an error or has gone away (unplugged, hung up).
    Result<std::size_t> read(std::span<std::uint8_t> buf);
    // Writes every byte; fails on an error or when the port takes nothing for a whole time-out.
    Status write_all(std::span<const std::uint8_t> bytes);

    bool is_open() const { return fd_ >= 0; }
    void close();

private:
    SerialPort(int fd, int timeout_ms) : fd_(fd), timeout_ms_(timeout_ms) {}

    int fd_ = -1;
    int timeout_ms_ = 0;
};

}  // namespace razad_platform
