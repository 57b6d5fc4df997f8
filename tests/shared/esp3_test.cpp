/*
 * Tests the parser that turns a serial byte stream into radio telegrams and a device version,
 * along with the helpers that read its results. Small builders make frames and expected telegrams,
 * and packet_cases pairs each stream with the telegrams and counters it must produce. That table
 * is fed whole, fed byte by byte and mixed into the random streams, so a new case takes part in
 * those tests too. A parser keeps unfinished input and counters between feed calls, so each
 * independent check starts with a new one.
 */
#include "shared/esp3.h"

#include <gtest/gtest.h>

#include <random>

#include "support/stick.h"

namespace razad_shared::esp3 {
// Readable failure output.
void PrintTo(const Erp1Telegram& t, std::ostream* os) {
    *os << "{" << t.sender << " rorg " << int(t.rorg) << " data " << to_hex(t.data) << " dest " << t.destination
        << " dBm " << t.dbm << " status " << int(t.status) << " level " << int(t.level) << " count "
        << int(t.subtel_count) << " subs";
    // Byte fields are cast to int here too, since a uint8_t would be streamed as a raw character.
    for (const SubTelegram& s : t.subtelegrams)
        *os << " (" << s.rssi << " #" << int(s.index) << " tick " << int(s.tick) << " status " << int(s.status) << ")";
    *os << "}";
}
}  // namespace razad_shared::esp3

namespace esp3 = razad_shared::esp3;
using razad_test::Bytes;
using razad_test::concat;
using razad_test::esp3_frame;

namespace {

// The cases fill this by position, in the order packets, radio, CRC errors, sub-telegram packets,
// so reordering the fields would silently change what they expect. The defaulted comparison covers
// all four in one EXPECT_EQ.
struct Counts {
    std::uint64_t packets = 0, radio = 0, crc_errors = 0, subtel_packets = 0;
    bool operator==(const Counts&) const = default;
};

Counts counts(const esp3::Esp3Parser& p) { return {p.packets(), p.radio(), p.crc_errors(), p.subtel_packets()}; }

// Data part of a radio packet: RORG, user data, sender 01 02 03 04, status.
Bytes radio_data(std::uint8_t rorg, Bytes user, std::uint8_t status) {
    // Everything but the user data adds up to six bytes, so an empty user part gives the shortest
    // data part that still yields a telegram.
    Bytes d{rorg};
    d.insert(d.end(), user.begin(), user.end());
    d.insert(d.end(), {0x01, 0x02, 0x03, 0x04, status});
    return d;
}

// Optional data of a sub-telegram list: count, destination, dBm, security, then (tick, dBm, status).
Bytes subtel_list(std::vector<std::array<std::uint8_t, 3>> entries) {
    // The fixed part is nine bytes, so entries start at offset 9. Its 0x50 is 80, read as -80 dBm,
    // and is the expected level of a telegram only when no entry can be used.
    Bytes o{static_cast<std::uint8_t>(entries.size()), 0xFF, 0xFF, 0xFF, 0xFF, 0x50, 0x00, 0x00, 0x00};
    for (auto& e : entries) o.insert(o.end(), e.begin(), e.end());
    return o;
}

// The rssi is passed in already negative, while a list entry carries the positive figure: an entry
// of 60 is expected as -60. The index is the entry's position in the list, counted from 1, and the
// last field is the level, the low four bits of the status.
esp3::SubTelegram sub(std::int32_t rssi, std::uint8_t index, std::uint8_t tick, std::uint8_t status) {
    return {rssi, index, tick, status, static_cast<std::uint8_t>(status & 0x0F)};
}

// The sender is fixed to the one radio_data writes. The count is passed separately and not taken
// from subs, because some cases expect a count without any list, such as 33 with no sub-telegrams.
esp3::Erp1Telegram telegram(std::uint8_t rorg, Bytes user, std::uint8_t status, std::string destination,
                            std::int32_t dbm, std::uint8_t subtel_count, std::vector<esp3::SubTelegram> subs = {}) {
    esp3::Erp1Telegram t;
    t.sender = "01020304";
    t.data = std::move(user);
    t.destination = std::move(destination);
    t.subtelegrams = std::move(subs);
    t.dbm = dbm;
    t.rorg = rorg;
    t.status = status;
    t.level = status & 0x0F;
    t.subtel_count = subtel_count;
    return t;
}

// The counters are totals after the entire stream, so junk placed before a good frame is part of
// them.
struct PacketCase {
    const char* name;
    Bytes stream;
    std::vector<esp3::Erp1Telegram> telegrams;
    Counts counts;
};

// Bad input affects the counters in different ways. A wrong header or data CRC adds one CRC error,
// an impossible length adds nothing, and an intact packet that is too short or of another type
// counts as a packet but not as radio. The length limit covers data and optional data together:
// 0x0400 plus 1 is 1025 and is dropped, while 1024 passes. A good frame behind a rejected header
// must still be found.
std::vector<PacketCase> packet_cases() {
    // The status 0x31 gives level 1 and is kept by the base telegram. Once a sub-telegram entry is
    // used, status and level come from the entry instead, which is why some cases expect 0x00 or
    // 0x02.
    const Bytes d = radio_data(0xA5, {0x00, 0x7D, 0x80, 0x08}, 0x31);
    const Bytes user{0x00, 0x7D, 0x80, 0x08};
    // In the grouping case level 1 comes first because its tick 2 is below 7, the first tick of
    // level 0. Level 0 holds 60 and 50 and reports the stronger -50 with a count of 2; both
    // telegrams together add only one to radio. Usable figures run from 10 to 125. The list length
    // shows where entries start: 13 bytes less two entries of 3 leaves offset 7, 12 leaves 6, and
    // 11 leaves 5, which fits no layout and gives the base telegram.
    return {
        {"erp1 with level", esp3_frame(esp3::RADIO_ERP1, d, {0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x3C, 0x00}),
         {telegram(0xA5, user, 0x31, "AABBCCDD", -60, 1)}, {1, 1, 0, 0}},
        {"erp1 without optional data", esp3_frame(esp3::RADIO_ERP1, d), {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 0, 0}},
        {"radio message like erp1", esp3_frame(esp3::RADIO_MESSAGE, d, {0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x4B}),
         {telegram(0xA5, user, 0x31, "AABBCCDD", -75, 1)}, {1, 1, 0, 0}},
        {"data part of 5 bytes", esp3_frame(esp3::RADIO_ERP1, {0xF6, 0x01, 0x02, 0x03, 0x04}), {}, {1, 0, 0, 0}},
        {"data part of 6 bytes, no user data", esp3_frame(esp3::RADIO_ERP1, radio_data(0xF6, {}, 0x20)),
         {telegram(0xF6, {}, 0x20, "", 0, 0)}, {1, 1, 0, 0}},
        {"other packet type ignored", esp3_frame(0x04, d), {}, {1, 0, 0, 0}},
        {"sub-telegrams grouped by level, sorted by first tick",
         esp3_frame(esp3::RADIO_SUB_TEL, d, subtel_list({{7, 60, 0x30}, {2, 80, 0x31}, {9, 50, 0x30}})),
         {telegram(0xA5, user, 0x31, "FFFFFFFF", -80, 1, {sub(-80, 2, 2, 0x31)}),
          telegram(0xA5, user, 0x30, "FFFFFFFF", -50, 2, {sub(-60, 1, 7, 0x30), sub(-50, 3, 9, 0x30)})},
         {1, 1, 0, 1}},
        {"sub-telegram count 0", esp3_frame(esp3::RADIO_SUB_TEL, d, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0x50, 0, 0, 0}),
         {telegram(0xA5, user, 0x31, "FFFFFFFF", -80, 0)}, {1, 1, 0, 1}},
        {"sub-telegram count 33", esp3_frame(esp3::RADIO_SUB_TEL, d, {33, 0xFF, 0xFF, 0xFF, 0xFF, 0x50, 0, 0, 0}),
         {telegram(0xA5, user, 0x31, "FFFFFFFF", -80, 33)}, {1, 1, 0, 1}},
        {"entries with dBm 9 and 126 dropped, indexes kept",
         esp3_frame(esp3::RADIO_SUB_TEL, d, subtel_list({{1, 40, 0}, {2, 9, 0}, {3, 126, 0}, {4, 125, 0}, {5, 10, 0}})),
         {telegram(0xA5, user, 0x00, "FFFFFFFF", -10, 3, {sub(-40, 1, 1, 0), sub(-125, 4, 4, 0), sub(-10, 5, 5, 0)})},
         {1, 1, 0, 1}},
        {"no usable entry gives the base telegram",
         esp3_frame(esp3::RADIO_SUB_TEL, d, subtel_list({{1, 9, 0}})),
         {telegram(0xA5, user, 0x31, "FFFFFFFF", -80, 1)}, {1, 1, 0, 1}},
        {"entries at offset 7",
         esp3_frame(esp3::RADIO_SUB_TEL, d, {2, 0xFF, 0xFF, 0xFF, 0xFF, 0x50, 0, 1, 70, 0x01, 2, 71, 0x01}),
         {telegram(0xA5, user, 0x01, "FFFFFFFF", -70, 2, {sub(-70, 1, 1, 0x01), sub(-71, 2, 2, 0x01)})},
         {1, 1, 0, 1}},
        {"entries at offset 6",
         esp3_frame(esp3::RADIO_SUB_TEL, d, {2, 0xFF, 0xFF, 0xFF, 0xFF, 0x50, 1, 70, 0x02, 2, 71, 0x02}),
         {telegram(0xA5, user, 0x02, "FFFFFFFF", -70, 2, {sub(-70, 1, 1, 0x02), sub(-71, 2, 2, 0x02)})},
         {1, 1, 0, 1}},
        {"list length fitting no layout", esp3_frame(esp3::RADIO_SUB_TEL, d, {2, 0xFF, 0xFF, 0xFF, 0xFF, 0x50, 0, 0, 0, 1, 70}),
         {telegram(0xA5, user, 0x31, "FFFFFFFF", -80, 2)}, {1, 1, 0, 1}},
        {"short list of 1", esp3_frame(esp3::RADIO_SUB_TEL, d, {55}), {telegram(0xA5, user, 0x31, "", -55, 0)}, {1, 1, 0, 1}},
        {"short list of 2 reads the second byte first", esp3_frame(esp3::RADIO_SUB_TEL, d, {55, 66}),
         {telegram(0xA5, user, 0x31, "", -66, 0)}, {1, 1, 0, 1}},
        {"short list of 3 counts one sub-telegram", esp3_frame(esp3::RADIO_SUB_TEL, d, {30, 10, 121}),
         {telegram(0xA5, user, 0x31, "", -30, 1)}, {1, 1, 0, 1}},
        {"short list of 5 without a usable level", esp3_frame(esp3::RADIO_SUB_TEL, d, {5, 6, 7, 8, 9}),
         {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 0, 1}},
        {"short list of 5 takes the last byte second", esp3_frame(esp3::RADIO_SUB_TEL, d, {5, 6, 7, 8, 99}),
         {telegram(0xA5, user, 0x31, "", -99, 0)}, {1, 1, 0, 1}},
        {"sub-telegram packet with 7 optional bytes", esp3_frame(esp3::RADIO_SUB_TEL, d, {1, 0, 0, 0, 0, 0x40, 0}),
         {telegram(0xA5, user, 0x31, "00000000", -64, 1)}, {1, 1, 0, 1}},
        {"sync byte inside the data does not restart",
         esp3_frame(esp3::RADIO_ERP1, radio_data(0xD5, {0x55}, 0x55)), {telegram(0xD5, {0x55}, 0x55, "", 0, 0)}, {1, 1, 0, 0}},
        {"length 0 dropped silently", concat({{0x55, 0, 0, 0, 1, esp3::crc8(Bytes{0, 0, 0, 1})}, esp3_frame(esp3::RADIO_ERP1, d)}),
         {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 0, 0}},
        {"length 1025 dropped silently", concat({{0x55, 0x04, 0x00, 0x01, 1, esp3::crc8(Bytes{0x04, 0x00, 0x01, 1})}, esp3_frame(esp3::RADIO_ERP1, d)}),
         {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 0, 0}},
        {"length 1024 accepted", esp3_frame(esp3::RADIO_ERP1, radio_data(0xD2, Bytes(1018, 0x11), 0), Bytes(0, 0)),
         {telegram(0xD2, Bytes(1018, 0x11), 0, "", 0, 0)}, {1, 1, 0, 0}},
        {"data CRC mismatch", [&] { Bytes f = esp3_frame(esp3::RADIO_ERP1, d); f.back() ^= 1; return f; }(), {}, {0, 0, 1, 0}},
        {"header CRC mismatch without sync byte", concat({{0x55, 0x00, 0x07, 0x00, 0x01, 0x00}, esp3_frame(esp3::RADIO_ERP1, d)}),
         {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 1, 0}},
        // The second header byte is the real frame's sync byte: the parser goes on from there.
        {"header CRC mismatch, sync byte in the header", concat({{0x55, 0x00}, esp3_frame(esp3::RADIO_ERP1, d)}),
         {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 1, 0}},
        // The CRC byte is the real frame's sync byte: a complete header follows.
        {"header CRC mismatch, sync byte first in the header", concat({{0x55}, esp3_frame(esp3::RADIO_ERP1, d)}),
         {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 1, 0}},
        {"header CRC mismatch, sync byte as CRC", concat({{0x55, 0x01, 0x02, 0x03, 0x04}, esp3_frame(esp3::RADIO_ERP1, d)}),
         {telegram(0xA5, user, 0x31, "", 0, 0)}, {1, 1, 1, 0}},
    };
}

// Feeds the stream in pieces of the given sizes (the rest in one piece) and collects the output.
std::vector<esp3::Erp1Telegram> feed_split(esp3::Esp3Parser& p, const Bytes& stream, std::span<const std::size_t> sizes) {
    std::vector<esp3::Erp1Telegram> out;
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        // Clamping keeps subspan inside the stream when the sizes add up to more than it holds, as
        // random sizes can.
        size = std::min(size, stream.size() - at);
        for (auto& t : p.feed(std::span(stream).subspan(at, size))) out.push_back(std::move(t));
        at += size;
    }
    // The rest may be empty, for example after one-byte pieces that covered the stream; feeding an
    // empty span must then add nothing.
    for (auto& t : p.feed(std::span(stream).subspan(at))) out.push_back(std::move(t));
    return out;
}

}  // namespace

TEST(Esp3, CrcTableAndVersionRequest) {
    // The CRC of a single byte is that byte's entry in the lookup table, so these calls check the
    // first eight entries.
    const Bytes first{0x00, 0x07, 0x0E, 0x09, 0x1C, 0x1B, 0x12, 0x15};
    for (std::uint8_t i = 0; i < first.size(); ++i) EXPECT_EQ(esp3::crc8(Bytes{i}), first[i]);
    // The header announces one data byte, no optional data and packet type 5, and 0x70 is its CRC.
    // The next line checks the CRC of the data part, the single byte 0x03.
    EXPECT_EQ(esp3::crc8(Bytes{0x00, 0x01, 0x00, 0x05}), 0x70);
    EXPECT_EQ(esp3::crc8(Bytes{0x03}), 0x09);
    EXPECT_EQ(esp3::to_hex(Bytes{0x01, 0xAB}), "01AB");
    EXPECT_EQ(esp3::to_hex(Bytes{}), "");
}

TEST(Esp3, PacketsWholeAndOneByteAtATime) {
    for (const PacketCase& c : packet_cases()) {
        SCOPED_TRACE(c.name);
        esp3::Esp3Parser whole;
        EXPECT_EQ(whole.feed(c.stream), c.telegrams);
        EXPECT_EQ(counts(whole), c.counts);
        // bytes() counts everything that was fed, including junk and dropped frames.
        EXPECT_EQ(whole.bytes(), c.stream.size());

        esp3::Esp3Parser single;
        // One-byte pieces put a call boundary at every position, also inside a header and in the
        // middle of finding the next sync byte, so whatever the parser holds back must survive
        // between calls.
        std::vector<std::size_t> ones(c.stream.size(), 1);
        EXPECT_EQ(feed_split(single, c.stream, ones), c.telegrams);
        EXPECT_EQ(counts(single), c.counts);
        // None of the cases contains a version answer, so radio traffic alone must not set a
        // version.
        EXPECT_FALSE(whole.version());
    }
}

TEST(Esp3, RssiValues) {
    // Without a list the telegram's own level is the single value. With a list the values come
    // from its entries in list order, and the telegram's own -50 is not added a second time.
    auto plain = telegram(0xF6, {0x30}, 0x30, "", -70, 0);
    EXPECT_EQ(plain.rssi_values(), std::vector<std::int32_t>{-70});
    auto grouped = telegram(0xF6, {0x30}, 0x30, "", -50, 2, {sub(-60, 1, 7, 0), sub(-50, 3, 9, 0)});
    EXPECT_EQ(grouped.rssi_values(), (std::vector<std::int32_t>{-60, -50}));
}

TEST(Esp3, VersionFromTheFirstValidAnswer) {
    Bytes answer = razad_test::version_frame("GATEWAYCTRL");
    Bytes refused = answer;  // return code 1
    // Cuts off the six leading bytes (sync, four header bytes, header CRC) and the data CRC at the
    // end. What remains is the data part, whose first byte is the return code changed below.
    Bytes data(answer.begin() + 6, answer.end() - 1);
    data[0] = 1;
    refused = esp3_frame(esp3::RESPONSE, data);
    data[0] = 0;
    // 32 bytes is one less than the 33 that VersionDescriptionText parses, 17 fixed bytes and 16
    // of description.
    Bytes too_short = esp3_frame(esp3::RESPONSE, Bytes(data.begin(), data.begin() + 32));
    Bytes other = razad_test::version_frame("OTHER");

    esp3::Esp3Parser p;
    EXPECT_TRUE(p.feed(concat({refused, too_short})).empty());
    EXPECT_FALSE(p.version());
    // Both frames have correct CRCs, so they count as packets although neither gives a version.
    EXPECT_EQ(p.packets(), 2u);
    // Two acceptable answers arrive in one call; the first one is kept and the second only raises
    // the packet count.
    p.feed(concat({answer, other}));
    ASSERT_TRUE(p.version());
    EXPECT_EQ(p.version()->app_text(), "2.14.0.3");
    EXPECT_EQ(p.version()->api_text(), "2.11.1.0");
    EXPECT_EQ(p.version()->chip_id, 0x0183A1B2u);
    EXPECT_EQ(p.version()->description, "GATEWAYCTRL");
    EXPECT_EQ(p.diagnostics().version, p.version());
    EXPECT_EQ(p.packets(), 4u);
    EXPECT_EQ(p.radio(), 0u);
}

TEST(Esp3, VersionDescriptionText) {
    struct Case {
        Bytes description;  // 16 bytes
        std::string text;
    };
    // Pads with NUL to the 16 bytes of the field. The padding must not reach the text, and white
    // space in front of it has to go as well, as the blank and tab after GATEWAY show.
    auto bytes16 = [](std::string s) { s.resize(16, '\0'); return Bytes(s.begin(), s.end()); };
    const Case cases[] = {
        {bytes16("  GATEWAY \t"), "GATEWAY"},
        {bytes16("\xC3\xA4 ZOD\xFF"), "\xC3\xA4 ZOD\xEF\xBF\xBD"},          // invalid byte replaced
        {bytes16("A\xE2\x82"), "A\xEF\xBF\xBD"},                             // cut sequence: one replacement
        {bytes16("\xE2\x80\x83" "x" "\xC2\xA0"), "x"},                       // Unicode white space
        {bytes16(""), ""},
    };
    for (const Case& c : cases) {
        // Return code, two versions of four bytes, the chip id at index 9 to 12 and four more
        // bytes make 17. The id is read high byte first, so 0, 0, 0, 9 gives 9.
        Bytes data{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 9, 0, 0, 0, 0};
        data.insert(data.end(), c.description.begin(), c.description.end());
        auto v = esp3::DeviceVersion::parse(data);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->description, c.text);
        EXPECT_EQ(v->chip_id, 9u);
    }
}

TEST(Esp3, SnifferAndDeviceName) {
    esp3::DeviceVersion sniff;
    sniff.description = "zod sniffer";
    esp3::DeviceVersion gateway;
    gateway.description = "GATEWAYCTRL";
    struct Case {
        esp3::Diagnostics d;
        bool sniffer;
    };
    // A description can mark a sniffer, but the counters are enough: the last two cases share the
    // same figures, one without a version and one with a gateway's, and both must be sniffers.
    // With nothing known the answer is no.
    const Case cases[] = {
        {{}, false},
        {{sniff}, true},
        {{gateway}, false},
        {{std::nullopt, 10, 1, 1, 0, 1}, true},
        {{gateway, 10, 1, 1, 0, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d.is_sniffer(), c.sniffer);
        EXPECT_EQ(c.d.device_name(), c.sniffer ? "ZODSniffer" : "ZOD300");
    }
    esp3::Esp3Parser p;
    // The packet has no optional data at all; its type alone settles the device name.
    p.feed(esp3_frame(esp3::RADIO_SUB_TEL, radio_data(0xF6, {0x30}, 0x30)));
    EXPECT_EQ(p.diagnostics().device_name(), "ZODSniffer");
}

// Random bytes with valid frames among them: no crash, the same result however the stream is
// split, counters consistent; frames separated by noise without sync bytes are all found.
TEST(Esp3, RandomStreams) {
    // The fixed seed repeats the same streams on each run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    std::vector<Bytes> frames, clean_frames;
    for (const PacketCase& c : packet_cases()) {
        frames.push_back(c.stream);
        // Clean rounds demand zero CRC errors, so cases that cause one stay out of their pool.
        // Frames that are dropped silently may stay in.
        if (c.counts.crc_errors == 0) clean_frames.push_back(c.stream);
    }

    for (int round = 0; round < 40; ++round) {
        Bytes stream;
        std::size_t frames_in = 0;
        bool clean_noise = round % 2 == 0;
        while (stream.size() < 100'000) {
            std::size_t noise = rng() % 64;
            for (std::size_t i = 0; i < noise; ++i) {
                std::uint8_t b = byte();
                // A stray sync byte could start a false header that swallows the beginning of the
                // next real frame, and the lower bound on packets would no longer hold.
                if (clean_noise && b == esp3::SYNC) continue;
                stream.push_back(b);
            }
            Bytes f = razad_test::erp1_frame(0xF6, {byte()}, rng(), 0x30, byte());
            // Flips one bit in about a quarter of the frames, anywhere from the sync byte to the
            // last CRC. Clean rounds skip this, as they expect each frame to be found.
            if (!clean_noise && rng() % 4 == 0) f[rng() % f.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            stream.insert(stream.end(), f.begin(), f.end());
            ++frames_in;
            if (rng() % 8 == 0) {
                const auto& pool = clean_noise ? clean_frames : frames;
                const Bytes& more = pool[rng() % pool.size()];
                stream.insert(stream.end(), more.begin(), more.end());
            }
        }
        esp3::Esp3Parser whole;
        auto expected = whole.feed(stream);
        std::vector<std::size_t> sizes;
        // Pieces have 0 to 599 bytes, so empty calls are covered too. The total grows after the
        // push, so back() has an element to read; the last piece may overshoot and is clamped in
        // feed_split.
        for (std::size_t total = 0; total < stream.size(); total += sizes.back()) sizes.push_back(rng() % 600);
        esp3::Esp3Parser split;
        EXPECT_EQ(feed_split(split, stream, sizes), expected);
        EXPECT_EQ(counts(split), counts(whole));
        EXPECT_EQ(split.bytes(), stream.size());
        EXPECT_LE(whole.radio(), whole.packets());
        // A radio packet gives at least one telegram, and one with sub-telegrams can give several,
        // so telegrams may outnumber packets.
        EXPECT_LE(whole.radio(), expected.size());
        if (clean_noise) {
            // A lower bound, because frames drawn from the pool add packets that frames_in does
            // not count.
            EXPECT_GE(whole.packets(), frames_in);
            EXPECT_EQ(whole.crc_errors(), 0u);
        }
    }
}
