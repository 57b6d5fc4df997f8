/*
 * Builds ESP3 frames byte by byte and plays a serial stick on the master side of a
 * pseudo-terminal. A thread started by the constructor reads what the program writes, keeps it,
 * and answers version requests found in it through the same send path the tests use. One mutex
 * guards the received bytes and the stop flag; a separate one keeps frames from mixing on the
 * line. Hanging up joins the thread before the descriptors are closed.
 */
#include "support/stick.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "app/stick/usb.h"
#include "shared/esp3.h"

namespace razad_test {

namespace esp3 = razad_shared::esp3;

namespace {

constexpr const auto& kVersionRequest = veriroz_razad::usb::CO_RD_VERSION_FRAME;

// A write may take only part of the bytes, so the span shrinks by what went. A full buffer
// (EAGAIN) is waited out in 100 ms polls with no overall limit; errors other than EINTR throw.
void write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t w = ::write(fd, bytes.data(), bytes.size());
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            throw std::runtime_error("pty write failed");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(w));
    }
}

// One mutex for the whole process, so writes of several sticks exclude each other too.
std::mutex& write_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// The lengths go in front of the type, the data length high byte first: 258 bytes of data give 01
// 02. The optional length has one byte, so `opt` must stay below 256 bytes and `data` below 65536.
Bytes esp3_frame(std::uint8_t type, const Bytes& data, const Bytes& opt) {
    std::array<std::uint8_t, 4> header{static_cast<std::uint8_t>(data.size() >> 8),
                                       static_cast<std::uint8_t>(data.size() & 0xFF),
                                       static_cast<std::uint8_t>(opt.size()), type};
    Bytes body = data;
    body.insert(body.end(), opt.begin(), opt.end());
    // Sized once and filled in place: sync byte, header, header CRC, body, body CRC.
    Bytes frame(1 + header.size() + 1 + body.size() + 1);
    auto out = frame.begin();
    *out++ = esp3::SYNC;
    out = std::copy(header.begin(), header.end(), out);
    *out++ = esp3::crc8(header);
    out = std::copy(body.begin(), body.end(), out);
    *out = esp3::crc8(body);
    return frame;
}

// One user byte gives 7 bytes of data (RORG, user byte, 4 of sender, status) and 7 optional ones,
// a frame of 21 bytes in all.
Bytes erp1_frame(std::uint8_t rorg, const Bytes& user, std::uint32_t sender, std::uint8_t status, std::uint8_t dbm) {
    Bytes data{rorg};
    data.insert(data.end(), user.begin(), user.end());
    // High byte first: sender 0x0180A1B2 is appended as 01 80 A1 B2.
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(sender >> shift));
    data.push_back(status);
    return esp3_frame(esp3::RADIO_ERP1, data, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, dbm, 0x00});
}

Bytes version_frame(const std::string& description, std::uint32_t chip_id) {
    Bytes data{0x00, 2, 14, 0, 3, 2, 11, 1, 0};
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(chip_id >> shift));
    data.insert(data.end(), {0x45, 0x4F, 0x01, 0x03});
    // The text field is always 16 bytes: "GATEWAYCTRL" fills 11 and leaves 5 zeros, a longer
    // description is cut.
    Bytes text(16, 0);
    std::copy_n(description.begin(), std::min<std::size_t>(16, description.size()), text.begin());
    data.insert(data.end(), text.begin(), text.end());
    return esp3_frame(esp3::RESPONSE, data);
}

esp3::Erp1Telegram make_telegram(std::uint8_t rorg, Bytes data, std::uint8_t status) {
    esp3::Erp1Telegram t;
    t.sender = "0180A1B2";
    t.rorg = rorg;
    t.data = std::move(data);
    t.status = status;
    t.level = status & 0x0F;
    return t;
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

PtyStick::PtyStick(std::optional<Bytes> answer) : answer_(std::move(answer)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    path_ = ::ptsname(master_);
    // Raw mode keeps the terminal layer from echoing bytes or translating them, such as a carriage
    // return into a newline, which would corrupt binary frames.
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    slave_keep_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    // Started last: serve() uses the descriptor and the answer set up above.
    thread_ = std::thread([this] { serve(); });
}

PtyStick::~PtyStick() { hang_up(); }

void PtyStick::serve() {
    std::array<std::uint8_t, 512> buf;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
        ssize_t r = ::read(master_, buf.data(), buf.size());
        if (r <= 0) continue;
        // Requests are only counted under the lock and answered after it. A send can block while
        // the program does not read, and holding mutex_ meanwhile would block received() and
        // wait_received().
        std::size_t requests = 0;
        {
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), buf.begin(), buf.begin() + r);
            for (;;) {
                // The search resumes after the last request found, not after the last read, so a
                // request split over two reads is still recognised and none is answered twice.
                // scanned_ is an index because the insertion may move the vector's storage.
                auto it = std::search(received_.begin() + static_cast<std::ptrdiff_t>(scanned_), received_.end(),
                                      kVersionRequest.begin(), kVersionRequest.end());
                if (it == received_.end()) break;
                scanned_ = static_cast<std::size_t>(it - received_.begin()) + kVersionRequest.size();
                ++requests;
            }
        }
        arrived_.notify_all();
        for (; requests > 0 && answer_; --requests) send(*answer_);
    }
}

void PtyStick::send(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(write_mutex());
    write_all(master_, bytes);
}

void PtyStick::send_bytewise(std::span<const std::uint8_t> bytes) {
    // One write per byte, but nothing else the stick sends (an answer) gets between them: a stick
    // never puts a frame into the middle of another.
    std::lock_guard lock(write_mutex());
    for (std::size_t i = 0; i < bytes.size(); ++i) write_all(master_, bytes.subspan(i, 1));
}

void PtyStick::hang_up() {
    // Makes a second call harmless, as when the destructor follows an explicit hang_up().
    if (master_ < 0) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Joined outside the lock, which serve() needs to see stop_, and before closing, so the thread
    // never polls a descriptor that is closed or already reused.
    if (thread_.joinable()) thread_.join();
    ::close(master_);
    ::close(slave_keep_);
    master_ = slave_keep_ = -1;
}

bool PtyStick::wait_queued(std::size_t n, std::chrono::milliseconds limit) {
    // The slave side kept open here shares the input queue with the program's open. Bytes written
    // on the master side reach that queue a moment later.
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int pending = 0;
        if (::ioctl(slave_keep_, FIONREAD, &pending) != 0) return false;
        // Zero asks for an empty queue, other values for at least that many bytes.
        if (n == 0 ? pending == 0 : static_cast<std::size_t>(pending) >= n) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool PtyStick::wait_received(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Counts everything received since construction, not since this call.
    return arrived_.wait_for(lock, limit, [&] { return received_.size() >= n; });
}

Bytes PtyStick::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

}  // namespace razad_test
