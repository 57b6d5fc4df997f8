// Every received telegram into the sender list, the project's found devices and the running
// capture; the start of a capture; the look-ups other screens make in the sender list; devices
// reported by a paired phone.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "shared/eep.h"
#include "shared/esp3.h"
#include "shared/model_share.h"
#include "shared/text.h"

namespace razad_planer {

namespace text = razad_shared::text;
namespace eep = razad_shared::eep;
using model::DeviceCategory;

namespace measure {

// NaN is tested by name because every comparison with it is false, so it would slip past both
// limits. Infinities and large values return at the limits, so lround and the cast see only
// numbers strictly between lo and hi. Halves round away from zero: -64.5 becomes -65.
std::int32_t round_clamped(double v, std::int32_t lo, std::int32_t hi) {
    if (std::isnan(v) || v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<std::int32_t>(std::lround(v));
}

// D4 carries the profile with its bytes reversed, so d[6], d[5], d[4] give RORG, FUNC, TYPE. A5
// packs FUNC into the top six bits of d[0] and TYPE into the next seven, which cross into d[1]:
// d[0] = 0x08 and d[1] = 0x28 give FUNC 0x02 and TYPE 0x05, thus A5-02-05. The mask 0x88 checks
// two flags at once: bit 7 must be set and bit 3 clear.
std::optional<std::array<std::uint8_t, 3>> teach_in_eep(const razad_shared::esp3::Erp1Telegram& t) {
    const auto& d = t.data;
    if (t.rorg == 0xD4 && d.size() >= 7) return std::array<std::uint8_t, 3>{d[6], d[5], d[4]};
    if (t.rorg == 0xA5 && d.size() >= 4 && (d[3] & 0x88) == 0x80)
        return std::array<std::uint8_t, 3>{0xA5, static_cast<std::uint8_t>(d[0] >> 2),
                                           static_cast<std::uint8_t>(((d[0] & 0x03) << 5) | (d[1] >> 3))};
    return std::nullopt;
}

// Cuts one part off the front per round. The first two parts must end in a dash, while the third
// may end at a dash or at the end of the text. The third is checked though its value is dropped,
// so "A5-02" gives none and "A5-02-05" gives A5 and 02.
std::optional<std::array<std::uint8_t, 2>> parse_eep(std::string_view eep) {
    std::array<std::uint8_t, 3> parts{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dash = eep.find('-');
        if (dash == std::string_view::npos && i < 2) return std::nullopt;
        std::string_view part = eep.substr(0, dash);
        eep = dash == std::string_view::npos ? std::string_view{} : eep.substr(dash + 1);
        // from_chars accepts no leading plus sign, so it is taken off first.
        if (part.starts_with('+')) part.remove_prefix(1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
        // The end pointer must reach the end of the part, otherwise "0G" would read as 0. The
        // range check comes before the cast to one byte, which would turn 0x1A5 into 0xA5.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value > 255) return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(value);
    }
    return std::array<std::uint8_t, 2>{parts[0], parts[1]};
}

std::pair<DeviceCategory, std::optional<std::string>> sender_category(const std::vector<SenderEntry>& senders,
                                                                      std::string_view id) {
    for (const SenderEntry& s : senders)
        if (s.id == id) return {s.category, s.eep};
    return {DeviceCategory::Unknown, std::nullopt};
}

// Only gaps are filled, so feed can call this for each matching telegram without replacing a
// category or profile the measurement already has.
void fill_category(model::Measurement& m, DeviceCategory category, std::optional<std::string> eep) {
    if (m.category == DeviceCategory::Unknown) m.category = category;
    if (!m.eep && eep) m.eep = std::move(eep);
}

std::uint64_t now_ms() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The sign is checked before the cast, which would turn a clock set before 1970 into a huge
    // number.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// The first limit is the last millisecond of the year 9999 in UTC. The year is checked again after
// the conversion, since an offset east of UTC can move a stamp just below that limit into the year
// 10000.
std::string local_time_ms(std::uint64_t ms) {
    if (ms > 253402300799999ull) return {};
    // The offset in force at the stamp itself: a summer reading viewed in winter keeps its hour.
    const razad_platform::DateTime t = razad_platform::local_time(static_cast<std::int64_t>(ms / 1000));
    if (t.year < 0 || t.year > 9999) return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace measure

namespace {

std::string hex2(std::uint8_t v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

// Exact match, for ids already in the list's spelling. The pointer leads into the vector, so it
// must not be kept across an insertion or removal.
SenderEntry* find_sender(std::vector<SenderEntry>& senders, std::string_view id) {
    for (SenderEntry& s : senders)
        if (s.id == id) return &s;
    return nullptr;
}

// Ignores ASCII case, because the public look-ups below take ids as their callers spell them.
const SenderEntry* find_sender_ci(const std::vector<SenderEntry>& senders, std::string_view id) {
    for (const SenderEntry& s : senders)
        if (text::equals_ascii_ci(s.id, id)) return &s;
    return nullptr;
}

}  // namespace

// Finds or creates the sender's entry, then applies the telegram to it, new or not. feed runs this
// before it touches the devices and the capture, because both read the profile and category
// settled here.
void FloorPlanEditor::update_sender(const razad_shared::esp3::Erp1Telegram& t, Instant at) {
    const std::string id = text::to_ascii_upper(t.sender);
    const std::uint8_t level = std::min<std::uint8_t>(t.level, 3);
    // Listed subtelegrams are counted. Without a list the reported count is used, raised to at
    // least 1, so that a telegram always adds something.
    const std::uint64_t subtels =
        t.subtelegrams.empty() ? std::max<std::uint64_t>(t.subtel_count, 1) : t.subtelegrams.size();
    std::vector<SenderEntry>& list = measure->senders;
    SenderEntry* entry = find_sender(list, id);
    if (!entry) {
        if (list.size() >= kSenderLimit) {
            // The least recently heard goes; on equal instants the one nearest the front.
            auto oldest = std::min_element(list.begin(), list.end(), [](const SenderEntry& a, const SenderEntry& b) {
                return a.last_seen < b.last_seen;
            });
            // Erasing, rather than swapping with the last entry, keeps the others in order of
            // first reception.
            list.erase(oldest);
        }
        SenderEntry fresh;
        fresh.id = id;
        fresh.last_seen = at;
        // The best level must start at a real reading: the default 0 would win every later
        // comparison with a negative dBm value. The counters stay at 0 here because the shared
        // code below counts this telegram.
        fresh.last_dbm = fresh.best_dbm = t.dbm;
        fresh.last_path = level;
        fresh.rorg = t.rorg;
        list.push_back(std::move(fresh));
        // Taken after the insertion, which may move the whole vector.
        entry = &list.back();
    }
    SenderEntry& e = *entry;
    // A teach-in telegram overrides the profile and category held so far. The telegram type is
    // used as a guess only while the entry has neither, so a D5 telegram from a sender with a
    // known profile leaves its category alone.
    if (auto teach = measure::teach_in_eep(t)) {
        e.eep = hex2((*teach)[0]) + "-" + hex2((*teach)[1]) + "-" + hex2((*teach)[2]);
        e.category = eep::category_from_eep((*teach)[0], (*teach)[1]);
    } else if (!e.eep && e.category == DeviceCategory::Unknown) {
        if (t.rorg == 0xD5) e.category = DeviceCategory::WindowDoor;
        else if (t.rorg == 0xF6) e.category = DeviceCategory::Button;
    }
    // D0 and D4 do not describe the sender's ordinary data, so they do not replace the stored
    // type. They remain in it only when the entry began with such a telegram.
    if (t.rorg != 0xD0 && t.rorg != 0xD4) e.rorg = t.rorg;
    e.telegrams = measure::add_sat(e.telegrams, 1);
    e.subtelegrams = measure::add_sat(e.subtelegrams, subtels);
    // Tests the raw level, as the array has three places. A telegram over level 3 or more counts
    // in the total but in no path, so the paths can add up to less than the total.
    if (t.level <= 2) e.per_path[t.level] = measure::add_sat(e.per_path[t.level], 1);
    e.last_dbm = t.dbm;
    e.best_dbm = std::max(e.best_dbm, t.dbm);
    e.last_path = level;
    e.last_seen = at;
    // A D0 telegram with the data 06 4B sets the energy to 75 and leaves the text as it was. A
    // value above 100 is not taken and goes on to the text decoder, which uses the profile as just
    // updated.
    if (t.rorg == 0xD0 && t.data.size() >= 2 && t.data[0] == 0x06 && t.data[1] <= 100) {
        e.energy = t.data[1];
    } else if (auto decoded = eep::decode_text(t, e.eep)) {
        e.text = std::move(*decoded);
    }
}

// Passes a telegram through three stages: the sender list, then the open project's devices, then
// the running capture. The later stages can be skipped without undoing the earlier ones, so a
// sender is listed even with no project and no capture.
void FloorPlanEditor::feed(const razad_shared::esp3::Erp1Telegram& t) {
    // A level of 0 dBm drops the telegram before any stage, so it is neither counted nor able to
    // end a capture.
    if (t.dbm == 0) return;
    const Instant at = now();
    const std::string id = text::to_ascii_upper(t.sender);
    const std::uint8_t level = std::min<std::uint8_t>(t.level, 3);
    const std::vector<std::int32_t> values = t.rssi_values();
    const std::uint32_t subtels = t.subtelegrams.empty()
                                      ? std::max<std::uint32_t>(t.subtel_count, 1)
                                      : static_cast<std::uint32_t>(std::min<std::size_t>(t.subtelegrams.size(), 255));
    update_sender(t, at);
    // The search cannot fail: update_sender has just found or added this same upper-case id. The
    // reference stays valid because feed does not change the sender list after this.
    const SenderEntry& entry = *find_sender(measure->senders, id);

    if (project_id) {
        const std::uint64_t ms = measure::now_ms();
        auto dev = std::find_if(devices.begin(), devices.end(), [&](const model::FoundDevice& d) { return d.id == id; });
        if (dev != devices.end()) {
            bool marked = false;
            // A profile in the sender list replaces a different one in the device, but a sender
            // without a profile never clears the device's.
            if (entry.eep && dev->eep != entry.eep) {
                dev->eep = entry.eep;
                marked = true;
            }
            // A category guessed from the telegram type alone (the entry has no EEP) does not
            // replace the one the device has already (from its profile or chosen by hand).
            if (entry.category != DeviceCategory::Unknown && dev->category != entry.category &&
                (entry.eep || dev->category == DeviceCategory::Unknown)) {
                marked = true;
                dev->category = entry.category;
            }
            // These running values change with each telegram and do not by themselves lead to
            // mark_changed in this stage. Only a new profile or category does, or a newly found
            // device.
            dev->rorg = entry.rorg;
            dev->count = measure::add_sat(dev->count, 1);
            dev->best_rssi = dev->best_rssi ? std::max(*dev->best_rssi, t.dbm) : t.dbm;
            dev->last_seen = ms;
            if (entry.text) dev->last_text = entry.text;
            if (marked) mark_changed();
        } else if (devices.size() < kDeviceLimit) {
            model::FoundDevice d;
            d.id = id;
            d.rorg = entry.rorg;
            d.eep = entry.eep;
            d.category = entry.category;
            d.count = 1;
            // Taken from the entry, as the sender may have been heard at a better level before
            // this device was created.
            d.best_rssi = entry.best_dbm;
            d.first_seen = d.last_seen = ms;
            d.last_text = entry.text;
            devices.push_back(std::move(d));
            mark_changed();
        }
    }

    if (!measure->capture) return;
    Capture& cap = *measure->capture;
    // The deadline is tested when a telegram arrives. The one that comes at or after it ends the
    // capture and is not recorded, though the sender and device stages have already counted it.
    if (cap.deadline && at >= *cap.deadline) {
        measure->capture.reset();
        return;
    }
    // The capture holds an id and an index instead of a pointer, so both are looked up again each
    // time. If the point or the measurement is gone, the capture ends.
    const auto pi = point_by_id(cap.point_id);
    if (!pi || cap.measurement >= points[*pi].measurements.size()) {
        measure->capture.reset();
        return;
    }
    // The reference is used up in the next line, before points.edit, so nothing depends on it
    // lasting beyond that call. A measurement without a sender treats each telegram as foreign.
    const std::optional<std::string>& sender = points[*pi].measurements[cap.measurement].sender_id;
    const bool other = !sender || *sender != id;
    model::MeasurementPoint& p = points.edit(*pi);
    model::Measurement& m = p.measurements[cap.measurement];
    if (other) {
        m.ignored_other = measure::add_sat(m.ignored_other, 1);
        mark_changed();
        return;
    }
    // Done before recording, so a teach-in telegram can supply the profile with which its own text
    // is decoded below.
    auto [category, eep_text] = measure::sender_category(measure->senders, id);
    measure::fill_category(m, category, std::move(eep_text));
    if (receiver_name) m.receiver = receiver_name;
    if (p.record_telegram(cap.measurement, static_cast<model::RepeaterLevel>(level), values, subtels,
                          measure::now_ms())) {
        model::Measurement& rec = p.measurements[cap.measurement];
        // Annotates the reading just added, hence only after record_telegram has returned true. It
        // decodes with the measurement's own profile, which can differ from the sender's because
        // fill_category keeps an existing one.
        rec.annotate_last(eep::decode_text(t, rec.eep), receiver_name, user_name);
        // In single mode the first recorded telegram opens a window of 800 ms. Later ones do not
        // extend it: with the first at 10.0 s, telegrams before 10.8 s are still taken.
        if (rec.capture_mode == model::CaptureMode::Single && !cap.deadline)
            cap.deadline = at + std::chrono::milliseconds(800);
    }
    mark_changed();
}

// Replaces any running capture. The five-second window starts at once, not at the first telegram;
// in single mode the deadline stays empty until feed sets it. The measurement's own mode comes
// before the default.
void FloorPlanEditor::start_capture(const std::string& point_id, std::size_t index) {
    model::CaptureMode mode = measure->default_capture_mode;
    if (auto pi = point_by_id(point_id); pi && index < points[*pi].measurements.size())
        mode = points[*pi].measurements[index].capture_mode;
    std::optional<Instant> deadline;
    if (mode == model::CaptureMode::Window5s) deadline = now() + std::chrono::seconds(5);
    measure->capture = Capture{point_id, deadline, index};
}

std::optional<std::string> FloorPlanEditor::sender_eep(std::string_view id) const {
    const SenderEntry* s = find_sender_ci(measure->senders, id);
    return s ? s->eep : std::nullopt;
}

std::optional<std::uint8_t> FloorPlanEditor::sender_energy(std::string_view id) const {
    const SenderEntry* s = find_sender_ci(measure->senders, id);
    return s ? s->energy : std::nullopt;
}

// None means the sender is not listed, while a listed sender without a known category gives
// Unknown.
std::optional<model::DeviceCategory> FloorPlanEditor::sender_category(std::string_view id) const {
    const SenderEntry* s = find_sender_ci(measure->senders, id);
    return s ? std::optional(s->category) : std::nullopt;
}

bool FloorPlanEditor::is_favorite(std::string_view id) const {
    const std::string key = text::to_ascii_upper(id);
    // The loaded set decides once it exists. Until then each call reads the settings anew, since
    // this const method does not fill the set.
    if (measure->favorites) return measure->favorites->contains(key);
    const auto stored = razad_basis::settings::Settings::load().sender_favorites;
    return stored && std::find(stored->begin(), stored->end(), key) != stored->end();
}

// Returns whether the scan changed anything. For a known device the scanned profile fills only a
// gap, while a label replaces a different text. At the device limit a new device is refused.
bool FloorPlanEditor::add_scanned(const model::ScannedDevice& scan) {
    std::optional<std::string> label = scan.label ? scan.label : scan.product;
    const std::uint64_t t = measure::now_ms();
    auto dev = std::find_if(devices.begin(), devices.end(), [&](const model::FoundDevice& d) { return d.id == scan.id; });
    if (dev != devices.end()) {
        bool changed = false;
        if (scan.eep && !dev->eep) {
            dev->eep = scan.eep;
            changed = true;
        }
        if (label && dev->last_text != label) {
            dev->last_text = label;
            changed = true;
        }
        if (!changed) return false;
    } else {
        if (devices.size() >= kDeviceLimit) return false;
        model::FoundDevice d;
        d.id = scan.id;
        // A profile text that cannot be read is still stored, but with RORG 0 and category
        // Unknown.
        const auto parsed = scan.eep ? measure::parse_eep(*scan.eep) : std::nullopt;
        d.rorg = parsed ? (*parsed)[0] : 0;
        d.eep = scan.eep;
        d.category = parsed ? eep::category_from_eep((*parsed)[0], (*parsed)[1]) : DeviceCategory::Unknown;
        d.first_seen = d.last_seen = t;
        d.last_text = label;
        devices.push_back(std::move(d));
    }
    // Run after the device list is up to date, so that the scanned device also appears among the
    // senders.
    merge_devices();
    mark_changed();
    return true;
}

void FloorPlanEditor::merge_devices() {
    const std::uint64_t wall = measure::now_ms();
    const Instant at = now();
    for (const model::FoundDevice& d : devices) {
        if (SenderEntry* e = find_sender(measure->senders, d.id)) {
            // Profile and category move together, so that the category matches the profile it came
            // with.
            if (!e->eep && d.eep) {
                e->eep = d.eep;
                e->category = d.category;
            } else if (e->category == DeviceCategory::Unknown || (!e->eep && d.category != DeviceCategory::Unknown)) {
                e->category = d.category;  // the device's category before a guess from the telegram type
            }
            continue;
        }
        if (measure->senders.size() >= kSenderLimit) return;
        SenderEntry s;
        s.id = d.id;
        s.eep = d.eep;
        s.text = d.last_text;
        // Device times are wall-clock, sender times monotonic, so only the age is carried over: a
        // device last heard 90,000 ms ago lands 90 s before now. The comparison keeps the unsigned
        // difference from wrapping when the stored time lies in the future; the age is then 0.
        const std::uint64_t age_s = wall > d.last_seen ? (wall - d.last_seen) / 1000 : 0;
        // The monotonic clock cannot go back before its own epoch.
        const auto back = std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(age_s, 1ull << 40)));
        s.last_seen = at.time_since_epoch() >= back ? at - back : at;
        s.telegrams = d.count;
        // Without a known level, -100 stands in, because 0 would count as the strongest and no
        // later negative reading could replace it as the best.
        s.last_dbm = s.best_dbm = d.best_rssi.value_or(-100);
        s.category = d.category;
        s.rorg = d.rorg;
        measure->senders.push_back(std::move(s));
    }
}

}  // namespace razad_planer
