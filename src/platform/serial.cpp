/*
 * Drives a terminal device through a non-blocking descriptor, with `poll` doing the waiting.
 * `open` hands out a configured port that owns the descriptor. Moving or closing a port leaves its
 * descriptor at -1, which later reads and writes report as a disconnected device.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"

namespace razad_platform {

namespace {

const char* const kGone = "Gerät getrennt";

Error errno_error(int err) { return fail(errno_text(err)); }

}  // namespace

Result<SerialPort> SerialPort::open(const std::string& path, std::chrono::milliseconds timeout) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno_error(errno);
    // Owns the descriptor from here on, so the error returns below close it, after their message
    // is built from `errno`.
    SerialPort port(fd, static_cast<int>(timeout.count()));
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return errno_error(errno);
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at 0 a read never waits for bytes; the time-out is left to `poll`.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, B57600) != 0 || ::cfsetospeed(&t, B57600) != 0 || ::tcsetattr(fd, TCSANOW, &t) != 0)
        return errno_error(errno);
    return port;
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), timeout_ms_(other.timeout_ms_) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        timeout_ms_ = other.timeout_ms_;
    }
    return *this;
}

SerialPort::~SerialPort() { close(); }

void SerialPort::close() {
    // `fd_` is already -1 when the descriptor is closed, so a second call does nothing.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Result<std::size_t> SerialPort::read(std::span<std::uint8_t> buf) {
    if (fd_ < 0) return fail(kGone);
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms_);
    // A signal ends the wait early and looks like a time-out to the caller.
    if (ready < 0) return errno == EINTR ? Result<std::size_t>(0) : errno_error(errno);
    if (ready == 0) return std::size_t{0};
    // Testing POLLIN first lets bytes that arrived before a hang-up still be read.
    if (!(p.revents & POLLIN)) return fail(kGone);  // POLLHUP, POLLERR or POLLNVAL alone
    // `buf` must not be empty, since a read of 0 bytes counts as a hang-up.
    ssize_t n = ::read(fd_, buf.data(), buf.size());
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return std::size_t{0};
    // Readable but nothing to read: the other end has hung up.
    return n == 0 ? fail(kGone) : errno_error(errno);
}

Status SerialPort::write_all(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return fail(kGone);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            // After 4 of 10 bytes are taken, the loop goes on with the remaining 6.
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return errno_error(errno);
        // The port is full. Each wait gets the whole time-out anew, so a slow port may take longer
        // in total.
        pollfd p{fd_, POLLOUT, 0};
        int ready = ::poll(&p, 1, timeout_ms_);
        if (ready == 0) return fail("Zeitüberschreitung beim Schreiben");
        if (ready < 0 && errno != EINTR) return errno_error(errno);
        if (ready > 0 && !(p.revents & POLLOUT)) return fail(kGone);
    }
    return {};
}

}  // namespace razad_platform
