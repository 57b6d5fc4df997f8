/*
 * Serial bytes go through a state machine that finds a sync byte, checks a four-byte header, then
 * gathers and checks the payload. A payload that passes its CRC is split into data and optional
 * data; radio types are decoded into telegrams, while a response can supply the stick's version.
 * The parser keeps its state, buffers and counters between calls, so a packet may arrive in
 * pieces. Packet decoding holds no state and depends only on its arguments.
 */
#include "shared/esp3.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared/text.h"

namespace razad_shared::esp3 {

namespace {

// Entry i is the CRC of the single byte i. Bits shifted above bit 7 stay in `crc` but are never
// tested, and the final cast drops them: 1 becomes 0x80 after seven shifts, then 0x107, stored as
// 0x07.
constexpr std::array<std::uint8_t, 256> make_crc_table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) : (crc << 1);
        table[i] = static_cast<std::uint8_t>(crc);
    }
    return table;
}
constexpr auto kCrcTable = make_crc_table();

std::string version_text(const std::array<std::uint8_t, 4>& v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
    return buf;
}

std::int32_t minus(std::uint8_t dbm) { return -static_cast<std::int32_t>(dbm); }

// Entries of a sub-telegram list (optional data of at least 9 bytes); empty when the list is not
// usable.
std::vector<SubTelegram> extract_subtelegrams(std::span<const std::uint8_t> o) {
    std::vector<SubTelegram> entries;
    std::size_t m = o.size();
    // Read without a size check, so the caller must pass a non-empty span.
    std::size_t c = o[0];
    if (c < 1 || c > 32) return entries;
    std::size_t s;
    // The entry start follows from the length, at three bytes per entry. With c = 2, 15 or more
    // bytes start at 9, 13 at 7 and 12 at 6, while 14 fits no layout. Only the first layout
    // tolerates trailing bytes.
    if (m >= 3 * c + 9)
        s = 9;
    else if (m == 3 * c + 7)
        s = 7;
    else if (m == 3 * c + 6)
        s = 6;
    else
        return entries;
    for (std::size_t k = 0; k < c; ++k) {
        std::size_t at = s + 3 * k;
        if (at + 3 > m) break;
        std::uint8_t dbm = o[at + 1];
        // A skipped entry still uses up its position, so the indexes of the kept entries can have
        // gaps.
        if (dbm < 10 || dbm > 125) continue;
        std::uint8_t status = o[at + 2];
        entries.push_back({minus(dbm), static_cast<std::uint8_t>(k + 1), o[at], status,
                           static_cast<std::uint8_t>(status & 0x0F)});
    }
    return entries;
}

}  // namespace

std::uint8_t crc8(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    // Both operands are 8 bits wide, so the index stays within the table. An empty span gives 0.
    for (std::uint8_t b : bytes) crc = kCrcTable[crc ^ b];
    return crc;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::vector<std::int32_t> Erp1Telegram::rssi_values() const {
    if (subtelegrams.empty()) return {dbm};
    std::vector<std::int32_t> out;
    out.reserve(subtelegrams.size());
    for (const SubTelegram& s : subtelegrams) out.push_back(s.rssi);
    return out;
}

std::optional<DeviceVersion> DeviceVersion::parse(std::span<const std::uint8_t> data) {
    // 33 is the end of the 16-byte description that starts at offset 17; the size test must come
    // before data[0] is read.
    if (data.size() < 33 || data[0] != 0) return std::nullopt;
    DeviceVersion v;
    std::copy_n(data.begin() + 1, 4, v.app.begin());
    std::copy_n(data.begin() + 5, 4, v.api.begin());
    // Big-endian. The bytes are widened to unsigned before shifting, since a promoted int could
    // overflow at << 24.
    v.chip_id = std::uint32_t{data[9]} << 24 | std::uint32_t{data[10]} << 16 | std::uint32_t{data[11]} << 8 | data[12];
    std::string text = text::utf8_lossy({reinterpret_cast<const char*>(data.data()) + 17, 16});
    v.description = std::string(text::trim(text, true));
    return v;
}

std::string DeviceVersion::app_text() const { return version_text(app); }
std::string DeviceVersion::api_text() const { return version_text(api); }

bool Diagnostics::is_sniffer() const {
    // One sub-telegram packet settles it without a version. Until such a packet or a matching
    // description arrives the answer is false, so the device name can change during a connection.
    if (subtel_packets != 0) return true;
    return version && text::to_ascii_upper(version->description).find("SNIFF") != std::string::npos;
}

std::string_view Diagnostics::device_name() const { return is_sniffer() ? "ZODSniffer" : "ZOD300"; }

std::vector<Erp1Telegram> decode_packet(std::uint8_t type, std::span<const std::uint8_t> d,
                                        std::span<const std::uint8_t> o) {
    std::vector<Erp1Telegram> out;
    std::size_t n = d.size(), m = o.size();
    // One RORG byte, four sender bytes and one status byte are the minimum; exactly 6 bytes give
    // empty user data.
    if (n < 6) return out;
    Erp1Telegram base;
    base.rorg = d[0];
    // With n = 10, d[1..4] is user data, d[5..8] the sender and d[9] the status.
    base.data.assign(d.begin() + 1, d.end() - 5);
    base.sender = to_hex(d.subspan(n - 5, 4));
    base.status = d[n - 1];
    base.level = base.status & 0x0F;
    if (m >= 6) {
        base.subtel_count = o[0];
        base.destination = to_hex(o.subspan(1, 4));
        base.dbm = minus(o[5]);
    }
    if (type != RADIO_SUB_TEL || m == 0 || (m >= 6 && m <= 8)) {
        out.push_back(std::move(base));
        return out;
    }
    // Optional data too short for the fixed layout: the level is the first candidate within 20 to
    // 120, tried in the order listed. {1, 130, 75} gives -75; if none fits, dbm stays 0.
    if (m <= 5) {
        std::array<std::uint8_t, 4> candidates{};
        std::size_t count = 0;
        if (m == 1) {
            candidates = {o[0]}, count = 1;
        } else if (m == 2) {
            candidates = {o[1], o[0]}, count = 2;
        } else {
            candidates = {o[2], o[m - 1], o[1], o[0]}, count = 4;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (candidates[i] >= 20 && candidates[i] <= 120) {
                base.dbm = minus(candidates[i]);
                break;
            }
        }
        if (m == 3) base.subtel_count = 1;
        out.push_back(std::move(base));
        return out;
    }
    // At least 9 optional bytes remain here. If no entry is usable, `base` goes out with the
    // values read from the fixed positions.
    std::vector<SubTelegram> entries = extract_subtelegrams(o);
    if (entries.empty()) {
        out.push_back(std::move(base));
        return out;
    }
    // Groups by repeater level, in order of first appearance, then stably by the first tick.
    std::vector<std::vector<SubTelegram>> groups;
    for (const SubTelegram& e : entries) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.front().level == e.level; });
        if (it == groups.end())
            groups.push_back({e});
        else
            it->push_back(e);
    }
    // The key is the tick of the first listed entry in each group, not its smallest; equal ticks
    // keep the order of appearance.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.front().tick < b.front().tick; });
    out.reserve(groups.size());
    for (auto& group : groups) {
        Erp1Telegram t;
        t.sender = base.sender;
        t.data = base.data;
        t.destination = base.destination;
        t.rorg = base.rorg;
        // Levels are negative, so the maximum is the strongest: -60 wins over -85. Levels 0, 1, 0
        // yield two telegrams, with counts 2 and 1.
        t.dbm = std::max_element(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.rssi < b.rssi; })->rssi;
        t.status = group.front().status;
        t.level = group.front().level;
        t.subtel_count = static_cast<std::uint8_t>(group.size());
        t.subtelegrams = std::move(group);
        out.push_back(std::move(t));
    }
    return out;
}

Esp3Parser::Esp3Parser() {
    header_.reserve(4);
}

// Lengths and type may stay stale, because the next accepted header overwrites them before they
// are used. Counters survive.
void Esp3Parser::reset() {
    state_ = State::WaitSync;
    header_.clear();
    data_.clear();
}

void Esp3Parser::header_crc(std::uint8_t crc) {
    if (crc == crc8(header_)) {
        data_len_ = std::size_t{header_[0]} << 8 | header_[1];
        opt_len_ = header_[2];
        type_ = header_[3];
        // Bounds what data_ can grow to. A header rejected here passed its CRC, so it is neither
        // counted as an error nor searched for another sync byte.
        std::size_t total = data_len_ + opt_len_;
        if (total >= 1 && total <= MAX_PACKET) {
            data_.clear();
            state_ = State::Data;
        } else {
            reset();
        }
        return;
    }
    ++counts_.crc_errors;
    // Resynchronise on a sync byte among the header bytes and the CRC byte already received.
    std::array<std::uint8_t, 5> seq{header_[0], header_[1], header_[2], header_[3], crc};
    auto sync = std::find(seq.begin(), seq.end(), SYNC);
    if (sync == seq.end()) {
        reset();
        return;
    }
    // After a stray 0x55, the real sync lands in header_[0]: 55 00 0A 07 with 01 becomes the full
    // header 00 0A 07 01, and the next byte is its CRC. A sync found later leaves fewer than four
    // bytes, so collecting continues.
    header_.assign(sync + 1, seq.end());
    state_ = sync == seq.begin() ? State::HeaderCrc : State::Header;
}

void Esp3Parser::packet(std::vector<Erp1Telegram>& out) {
    ++counts_.packets;
    // These spans point into data_, so feed may reset only after this returns.
    std::span<const std::uint8_t> all(data_);
    std::span<const std::uint8_t> d = all.first(data_len_), o = all.subspan(data_len_);
    switch (type_) {
        case RESPONSE:
            // The first version that parses is kept; a response that fails to parse leaves the
            // next one to try.
            if (!counts_.version) counts_.version = DeviceVersion::parse(d);
            return;
        case RADIO_SUB_TEL: ++counts_.subtel_packets; [[fallthrough]];
        case RADIO_ERP1:
        case RADIO_MESSAGE: {
            std::vector<Erp1Telegram> telegrams = decode_packet(type_, d, o);
            if (telegrams.empty()) return;
            // Counts packets that yielded something, not telegrams.
            ++counts_.radio;
            if (out.empty())
                out = std::move(telegrams);
            else
                std::move(telegrams.begin(), telegrams.end(), std::back_inserter(out));
            return;
        }
        default: return;
    }
}

std::vector<Erp1Telegram> Esp3Parser::feed(std::span<const std::uint8_t> bytes) {
    std::vector<Erp1Telegram> out;
    counts_.bytes += bytes.size();
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        switch (state_) {
            case State::WaitSync: {
                const void* sync = std::memchr(bytes.data() + i, SYNC, n - i);
                if (!sync) return out;
                // Continues after the sync byte, which the header CRC does not cover.
                i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - bytes.data()) + 1;
                header_.clear();
                state_ = State::Header;
                break;
            }
            case State::Header:
                header_.push_back(bytes[i++]);
                if (header_.size() == 4) state_ = State::HeaderCrc;
                break;
            case State::HeaderCrc: header_crc(bytes[i++]); break;
            case State::Data: {
                // Takes no more than the packet still lacks: with 17 expected, 5 held and 8
                // available, it takes 8 and leaves 4 for the next call.
                std::size_t take = std::min(data_len_ + opt_len_ - data_.size(), n - i);
                data_.insert(data_.end(), bytes.begin() + i, bytes.begin() + i + take);
                i += take;
                if (data_.size() == data_len_ + opt_len_) state_ = State::DataCrc;
                break;
            }
            case State::DataCrc:
                // The CRC byte is consumed either way, and a failed payload is dropped whole
                // without a search for a sync byte inside it.
                if (bytes[i++] == crc8(data_))
                    packet(out);
                else
                    ++counts_.crc_errors;
                reset();
                break;
        }
    }
    return out;
}

}  // namespace razad_shared::esp3
