/*
 * Turns telegram types, profile codes and payload bytes into German labels and one-line texts,
 * using only constant tables and bit tests. `decode_text` picks a decoder by telegram type and
 * passes it an upper-case profile code, which the prefix tests in `four_bs` and `rps` rely on.
 * Sender labels take their names from `eep_name`, which tries the full code before the family.
 */
#include "shared/eep.h"

#include <array>
#include <cstdio>
#include <utility>

#include "shared/text.h"

namespace razad_shared::eep {

// The enum value is the index, so the labels must stay in the order of `DeviceCategory`. A value
// past the end gets the last label, "Unbekannt".
std::string_view label(DeviceCategory category) {
    static constexpr std::array<std::string_view, 10> labels{
        "Taster",      "Fenster / Tür",     "Raumklima",         "Präsenz / Licht", "Schaltaktor",
        "Dimmaktor",   "Storen / Jalousie", "Zähler / Sonstige", "Von Hand",        "Unbekannt"};
    auto i = static_cast<std::size_t>(category);
    return i < labels.size() ? labels[i] : labels.back();
}

// A family that is not listed gives `Unknown`, except under 0xF6, where everything but 0x10 counts
// as a button, and 0xD5, where the family is not looked at.
DeviceCategory category_from_eep(std::uint8_t rorg, std::uint8_t func) {
    using C = DeviceCategory;
    switch (rorg) {
        case 0xA5:  // 4BS
            switch (func) {
                case 0x02: case 0x04: case 0x09: case 0x10: case 0x13: case 0x20: return C::Climate;
                case 0x06: case 0x07: case 0x08: return C::Presence;
                case 0x12: return C::Meter;
                case 0x38: return C::Dimmer;
                default: return C::Unknown;
            }
        case 0xD2:  // VLD
            switch (func) {
                case 0x00: case 0x10: case 0x11: case 0x14: case 0x20: case 0x30: case 0x34: case 0x50: case 0xA0:
                    return C::Climate;
                case 0x01: return C::Switch;
                case 0x02: case 0x15: return C::Presence;
                case 0x03: return C::Button;
                case 0x05: return C::Shading;
                case 0x06: return C::WindowDoor;
                case 0x31: case 0x32: case 0xB0: return C::Meter;
                case 0x40: return C::Dimmer;
                default: return C::Unknown;
            }
        case 0xD5: return C::WindowDoor;  // 1BS
        case 0xF6: return func == 0x10 ? C::WindowDoor : C::Button;  // RPS
        default: return C::Unknown;
    }
}


namespace {

struct Named {
    std::string_view code;
    std::string_view name;
};

// Keys are full eight-character codes in upper case, because `find` compares them exactly.
constexpr Named kProfileNames[] = {
    {"F6-02-01", "Wippschalter 2-fach"},
    {"F6-02-02", "Wippschalter 2-fach"},
    {"F6-03-01", "Wippschalter 4-fach"},
    {"F6-03-02", "Wippschalter 4-fach"},
    {"F6-04-01", "Schlüsselkartenschalter"},
    {"F6-05-01", "Wassermelder"},
    {"F6-10-00", "Fenstergriff"},
    {"D5-00-01", "Fenster-/Türkontakt"},
    {"A5-04-01", "Temperatur und Feuchte"},
    {"A5-04-02", "Temperatur und Feuchte"},
    {"A5-06-01", "Helligkeit"},
    {"A5-06-02", "Helligkeit"},
    {"A5-07-01", "Präsenzmelder"},
    {"A5-07-02", "Präsenzmelder"},
    {"A5-07-03", "Präsenzmelder"},
    {"A5-09-04", "CO₂, Temperatur, Feuchte"},
    {"A5-10-06", "Raumbediengerät"},
    {"A5-12-00", "Zähler"},
    {"A5-12-01", "Stromzähler"},
    {"A5-14-01", "Fenster-/Türkontakt (Mehrfach)"},
    {"A5-14-09", "Fenster-/Türkontakt (Mehrfach)"},
    {"A5-14-0A", "Fenster-/Türkontakt (Mehrfach)"},
    {"A5-20-01", "Heizkörper-Stellantrieb"},
    {"A5-38-08", "Zentralbefehl (Schalten, Dimmen)"},
    {"D2-05-00", "Storen / Jalousie"},
    {"D2-14-41", "Multisensor"},
};

// Fallback by the first five characters: "F6-02-03" has no entry of its own above and becomes
// "Wippschalter".
constexpr Named kFamilyNames[] = {
    {"F6-02", "Wippschalter"},
    {"F6-03", "Wippschalter"},
    {"A5-02", "Temperatur"},
    {"A5-08", "Licht, Temperatur, Präsenz"},
    {"A5-11", "Licht-/Aktorstatus"},
    {"D2-01", "Schalt-/Dimmaktor"},
    {"D2-32", "Strommessung"},
    {"D2-50", "Lüftungsgerät"},
};

template <std::size_t N>
std::optional<std::string_view> find(const Named (&table)[N], std::string_view code) {
    for (const Named& n : table)
        if (n.code == code) return n.name;
    return std::nullopt;
}

// Pads to two digits (5 gives "05"), so the codes built by `eep_text` have the eight characters
// the name lookup expects.
std::string hex2(std::uint8_t v) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

// A 32-bit value with the given decimals, rounded as fixed-point formatting does.
std::string fixed(float v, int decimals) {
    // The largest float has 39 digits before the point, so the sign, the point and the few
    // decimals used here still fit.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

// Temperature range (min, max) of the A5-02 TYPEs the quick decoder knows.
std::optional<std::pair<float, float>> a502_range(std::string_view type) {
    static constexpr std::pair<std::string_view, std::pair<float, float>> kRanges[] = {
        {"01", {-40, 0}}, {"02", {-30, 10}}, {"03", {-20, 20}}, {"04", {-10, 30}},
        {"05", {0, 40}},  {"06", {10, 50}},  {"07", {20, 60}},  {"13", {-30, 50}},
    };
    for (const auto& [t, range] : kRanges)
        if (t == type) return range;
    return std::nullopt;
}

std::optional<std::string> four_bs(std::span<const std::uint8_t> d, const std::optional<std::string>& eep) {
    // Byte 3 is read here, so four bytes are required. Bit 0x08 of it is clear in a teach-in
    // telegram, which carries no measured values.
    if (d.size() < 4 || !(d[3] & 0x08) || !eep) return std::nullopt;
    std::string_view code = *eep;
    if (code.size() >= 8 && code.starts_with("A5-04-01")) {
        // Raw 0 to 250 spans 0 to 100 % and 0 to 40 °C: d[1] = 110 and d[2] = 133 give "21.3 °C ·
        // 44 % rF".
        float humidity = static_cast<float>(d[1]) * 100.0f / 250.0f;
        float temperature = static_cast<float>(d[2]) * 40.0f / 250.0f;
        return fixed(temperature, 1) + " °C · " + fixed(humidity, 0) + " % rF";
    }
    if (code.size() == 8 && code.starts_with("A5-02-")) {
        if (auto range = a502_range(code.substr(6))) {
            auto [min, max] = *range;
            // The scale falls: raw 0 is the maximum and raw 255 the minimum. For "A5-02-05" (0 to
            // 40) a raw 128 gives 40 - 20.08, shown as "19.9 °C".
            float temperature = ((max - min) * static_cast<float>(d[2])) / -255.0f + max;
            return fixed(temperature, 1) + " °C";
        }
    }
    return std::nullopt;
}

// Window handles are handled first, since their byte is a position and must not be read as
// buttons.
std::optional<std::string> rps(const esp3::Erp1Telegram& t, const std::optional<std::string>& eep) {
    if (t.data.empty()) return std::nullopt;
    std::uint8_t b = t.data[0];
    if (eep && eep->size() >= 5 && eep->starts_with("F6-10")) {
        // Keeps the index below within 0 to 3: 0xC0 maps to 0 and 0xF0 to 3, while a smaller byte
        // would give a negative index.
        if (b < 0xC0) return std::nullopt;
        static constexpr std::array<const char*, 4> kHandle{"Griff waagrecht (offen)", "Griff oben (gekippt)",
                                                            "Griff waagrecht (offen)", "Griff unten (geschlossen)"};
        return kHandle[(b >> 4) - 0xC];
    }
    // With this status bit set the byte names a button: bits 5 and 6 select it and bit 4 means
    // pressed. 0x70 gives index 3 and reads "Taste B0 gedrückt".
    if (t.status & 0x10) {
        static constexpr std::array<const char*, 4> kButtons{"A1", "A0", "B1", "B0"};
        return std::string("Taste ") + kButtons[(b >> 5) & 3] + ((b & 0x10) ? " gedrückt" : " losgelassen");
    }
    // Without the status bit no single button is named; the byte only tells whether something is
    // held.
    return b != 0 ? "Mehrere Tasten gedrückt" : "Taste losgelassen";
}

}  // namespace

// The result points into the constant tables, not into the local `upper`, so it stays valid after
// the return.
std::optional<std::string_view> eep_name(std::string_view code) {
    std::string upper = text::to_ascii_upper(text::trim(code));
    if (upper.size() < 5) return std::nullopt;
    if (upper.size() == 8)
        if (auto name = find(kProfileNames, upper)) return name;
    // Reached for codes of any length from five up, including full codes without an entry of their
    // own.
    return find(kFamilyNames, std::string_view(upper).substr(0, 5));
}

std::string_view path_label(std::uint8_t level) {
    switch (level) {
        case 0: return "Original";
        case 1: return "Level 1";
        case 2: return "Level 2";
        default: return "Andere";
    }
}

std::string eep_label(std::uint8_t rorg, std::optional<std::string_view> eep) {
    if (eep) {
        // The lookup ignores case and outer blanks, but the label repeats the code as the caller
        // wrote it.
        if (auto name = eep_name(*eep)) return std::string(*eep) + " " + std::string(*name);
        return std::string(*eep);
    }
    switch (rorg) {
        case 0x30:
        case 0x31: return hex2(rorg) + " Secure";
        case 0x35: return "35 Secure-Anlernen";
        case 0xA5: return "A5 4BS (Sensor)";
        case 0xD2: return "D2 VLD";
        case 0xD4: return "D4 UTE (Anlernen)";
        case 0xD5: return "D5 1BS (Kontakt)";
        case 0xF6: return "F6 RPS (Taster)";
        default: return hex2(rorg);
    }
}

std::string eep_text(std::uint8_t rorg, std::uint8_t func, std::uint8_t type) {
    return hex2(rorg) + "-" + hex2(func) + "-" + hex2(type);
}

std::optional<std::string> decode_text(const esp3::Erp1Telegram& t, std::optional<std::string_view> eep) {
    std::optional<std::string> code;
    // Copied in upper case because the decoders compare case-sensitively; without a code `four_bs`
    // gives nothing, while `rps` still reads the telegram as buttons.
    if (eep) code = text::to_ascii_upper(*eep);
    switch (t.rorg) {
        case 0x30:
        case 0x31: return "Verschlüsselt (Secure)";
        case 0x35: return "Secure-Anlerntelegramm";
        case 0xA5: return four_bs(t.data, code);
        case 0xD5:
            // As with 4BS, a clear bit 0x08 marks a teach-in telegram. Bit 0 is the contact: 0x09
            // reads closed, 0x08 open.
            if (t.data.empty() || !(t.data[0] & 0x08)) return std::nullopt;
            return (t.data[0] & 0x01) ? "Kontakt geschlossen" : "Kontakt offen";
        case 0xF6: return rps(t, code);
        default: return std::nullopt;
    }
}

}  // namespace razad_shared::eep
