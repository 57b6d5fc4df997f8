/*
 * Checks how device profile codes (EEP) become German display text: a name for a code, a label
 * that combines a code with the telegram's type byte (RORG), and a short reading of a telegram's
 * payload. Tables of inputs and expected results drive both tests, and an empty optional is the
 * expected answer where no text can be given. The tests share no state, and the expected strings
 * must match exactly, including blanks and letter case.
 */
#include "shared/eep.h"

#include <gtest/gtest.h>

#include "support/stick.h"

namespace eep = razad_shared::eep;
using razad_shared::esp3::Erp1Telegram;
using razad_test::make_telegram;

TEST(EepNames, CuratedNamesAndLabels) {
    // The lookup ignores case and outer blanks, and a code without its own name can take that of
    // its first two groups: F6-02-03 gets the same text as F6-02. A fourth group also leads to
    // that general name, so F6-02-01-00 does not get the "Wippschalter 2-fach" that F6-02-01 has
    // in the label table.
    const std::pair<const char*, std::optional<std::string_view>> names[] = {
        {" a5-07-02 ", "Präsenzmelder"}, {"F6-02-03", "Wippschalter"},   {"A5-04-03", std::nullopt},
        {"F6-02", "Wippschalter"},       {"F6-0", std::nullopt},         {"", std::nullopt},
        {"a5-14-0a", "Fenster-/Türkontakt (Mehrfach)"},                  {"D2-01-12", "Schalt-/Dimmaktor"},
        {"F6-02-01-00", "Wippschalter"}, {"A5-09-04", "CO₂, Temperatur, Feuchte"}, {"D2-14-41", "Multisensor"},
    };
    for (auto [code, name] : names) EXPECT_EQ(eep::eep_name(code), name) << code;

    // A given code decides the name even if it disagrees with the type byte, as D2-01-12 does with
    // 0xA5, and it is printed as written, blank and lower case included. Without a known name the
    // code stands alone. Without a code the type byte appears as two hex digits, so 0x05 gives
    // "05".
    const struct {
        std::uint8_t rorg;
        std::optional<std::string_view> eep;
        const char* label;
    } labels[] = {
        {0xA5, "a5-02-05", "a5-02-05 Temperatur"}, {0xA5, "D2-01-12", "D2-01-12 Schalt-/Dimmaktor"},
        {0xA5, "A5-13-01", "A5-13-01"},            {0xF6, " F6-02-01", " F6-02-01 Wippschalter 2-fach"},
        {0xD0, std::nullopt, "D0"},                {0x31, std::nullopt, "31 Secure"},
        {0x30, std::nullopt, "30 Secure"},         {0x35, std::nullopt, "35 Secure-Anlernen"},
        {0xA5, std::nullopt, "A5 4BS (Sensor)"},   {0xD2, std::nullopt, "D2 VLD"},
        {0xD4, std::nullopt, "D4 UTE (Anlernen)"}, {0xD5, std::nullopt, "D5 1BS (Kontakt)"},
        {0xF6, std::nullopt, "F6 RPS (Taster)"},   {0x05, std::nullopt, "05"},
    };
    for (const auto& l : labels) EXPECT_EQ(eep::eep_label(l.rorg, l.eep), l.label);
    EXPECT_EQ(eep::eep_text(0xA5, 0x02, 0x05), "A5-02-05");
    EXPECT_EQ(eep::eep_text(0xD2, 0xB0, 0x51), "D2-B0-51");
}

TEST(EepNames, QuickDecoder) {
    // With bytes counted from 0, A5-04-01 reads humidity from byte 1, 125 * 0.4 = 50, and
    // temperature from byte 2, 128 * 40 / 250 = 20.48, shown as 20.5. A5-02-05 falls as the byte
    // rises: 40 - 128 * 40 / 255 = 19.9.
    const struct {
        Erp1Telegram telegram;
        std::optional<std::string_view> eep;
        // Empty if the last 0xA5 byte or the 0xD5 byte lacks bit 0x08, if the payload is too
        // short, or if the code has a trailing blank, which eep_name would accept. Contact and
        // secure telegrams are read by type byte alone, so 0xD5 decodes even beside F6-02-01.
        std::optional<std::string> text;
    } cases[] = {
        {make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x08}), "A5-04-01", "20.5 °C · 50 % rF"},
        {make_telegram(0xA5, {0x00, 110, 133, 0x08}), "a5-04-01-xx", "21.3 °C · 44 % rF"},
        {make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x08}), "A5-02-05", "19.9 °C"},
        {make_telegram(0xA5, {0x00, 0x00, 0xFF, 0x08}), "A5-02-01", "-40.0 °C"},
        {make_telegram(0xA5, {0x00, 0x00, 0x00, 0x08}), "A5-02-13", "50.0 °C"},
        {make_telegram(0xA5, {0x00, 0x00, 0x01, 0x08}), "A5-02-01", "-0.2 °C"},
        {make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x08}), "A5-02-08", std::nullopt},
        {make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x08}), "A5-02-05 ", std::nullopt},
        {make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x00}), "A5-04-01", std::nullopt},
        {make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x08}), std::nullopt, std::nullopt},
        {make_telegram(0xA5, {0x00, 0x7D, 0x80}), "A5-04-01", std::nullopt},
        {make_telegram(0xF6, {0x70}, 0x30), std::nullopt, "Taste B0 gedrückt"},
        {make_telegram(0xF6, {0x30}, 0x30), std::nullopt, "Taste A0 gedrückt"},
        {make_telegram(0xF6, {0xC0}, 0x10), "F6-02-01", "Taste B1 losgelassen"},
        {make_telegram(0xF6, {0x00}, 0x20), std::nullopt, "Taste losgelassen"},
        {make_telegram(0xF6, {0x10}, 0x20), std::nullopt, "Mehrere Tasten gedrückt"},
        {make_telegram(0xF6, {0xD0}, 0x20), "F6-10-00", "Griff oben (gekippt)"},
        {make_telegram(0xF6, {0xC0}, 0x20), "f6-10-00", "Griff waagrecht (offen)"},
        {make_telegram(0xF6, {0xE0}, 0x20), "F6-10-00", "Griff waagrecht (offen)"},
        {make_telegram(0xF6, {0xF0}, 0x20), "F6-10-01", "Griff unten (geschlossen)"},
        {make_telegram(0xF6, {0x80}, 0x20), "F6-10-00", std::nullopt},
        {make_telegram(0xF6, {}, 0x30), std::nullopt, std::nullopt},
        {make_telegram(0xD5, {0x09}), std::nullopt, "Kontakt geschlossen"},
        {make_telegram(0xD5, {0x08}), "F6-02-01", "Kontakt offen"},
        {make_telegram(0xD5, {0x01}), std::nullopt, std::nullopt},
        {make_telegram(0x30, {}), "A5-04-01", "Verschlüsselt (Secure)"},
        {make_telegram(0x31, {0x01, 0x02}), std::nullopt, "Verschlüsselt (Secure)"},
        {make_telegram(0x35, {}), std::nullopt, "Secure-Anlerntelegramm"},
        {make_telegram(0xD2, {0x01, 0x02}), "D2-01-12", std::nullopt},
        {make_telegram(0xD0, {0x06, 0x50}), std::nullopt, std::nullopt},
    };
    // The rows have no names, so the payload in hex and the code identify the one that failed.
    for (const auto& c : cases)
        EXPECT_EQ(eep::decode_text(c.telegram, c.eep), c.text)
            << razad_shared::esp3::to_hex(c.telegram.data) << " " << c.eep.value_or("(none)");
}
