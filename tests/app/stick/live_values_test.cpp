/*
 * Checks how telegram texts and ERP1 telegrams become the named rows of the live view. The tests
 * are tables: each case gives an input and the exact rows expected, compared as a whole, so order,
 * unit and value type count as much as the number. Text goes through from_text; telegrams go
 * through datapoints, which uses the profile where it fits and otherwise yields the rows of the
 * short German text. The battery row is taken from signal telegrams by a separate function.
 */
#include "app/stick/live_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/stick.h"

namespace lv = veriroz_razad::live_values;
using lv::DataPoint;
using razad_shared::esp3::Erp1Telegram;
using razad_test::make_telegram;

using Rows = std::vector<DataPoint>;

// The text is cut at the middle dots and each part gives one row. A part that starts with a number
// takes its name from the unit, or "Wert" when the unit is unknown or absent; any other part stays
// whole as "Zustand". A single decimal comma counts as a point, so "21,5" is 21.5, while "1,5,0 V"
// is no number and remains text. An empty part still gives a row, as the end of "12 W · " shows.
TEST(LiveValues, FromText) {
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"21,5 °C", {{"Temperatur", 21.5, "°C"}}},
        {"45 % rF · 21.3 °C", {{"Relative Feuchte", 45.0, "%"}, {"Temperatur", 21.3, "°C"}}},
        {"Kontakt offen", {{"Zustand", "Kontakt offen", ""}}},
        {"17", {{"Wert", 17.0, ""}}},
        {"3 A B", {{"Wert", 3.0, "A B"}}},
        {"12 W · ", {{"Leistung", 12.0, "W"}, {"Zustand", "", ""}}},
        {"1,5,0 V", {{"Zustand", "1,5,0 V", ""}}},
        {" \t2 lx ", {{"Beleuchtungsstärke", 2.0, "lx"}}},
        {"400 ppm · 5 Wh · 5 kWh · 230 V · 2 A · 40 % · 1 m", {{"CO₂", 400.0, "ppm"}, {"Energie", 5.0, "Wh"},
          {"Energie", 5.0, "kWh"}, {"Spannung", 230.0, "V"}, {"Strom", 2.0, "A"}, {"Anteil", 40.0, "%"}, {"Wert", 1.0, "m"}}},
        {"+1.5e2 °C", {{"Temperatur", 150.0, "°C"}}},
        {".5 · 1. · -0", {{"Wert", 0.5, ""}, {"Wert", 1.0, ""}, {"Wert", -0.0, ""}}},
        {"-INF · Infinity · 1e400 · -1e-400", {{"Wert", -INFINITY, ""}, {"Wert", INFINITY, ""}, {"Wert", INFINITY, ""}, {"Wert", -0.0, ""}}},
        {"0x1A · 1e · . · e5 · nan(1) · 1_0 · --1 · +-1 · 1e+", {{"Zustand", "0x1A", ""}, {"Zustand", "1e", ""},
          {"Zustand", ".", ""}, {"Zustand", "e5", ""}, {"Zustand", "nan(1)", ""}, {"Zustand", "1_0", ""},
          {"Zustand", "--1", ""}, {"Zustand", "+-1", ""}, {"Zustand", "1e+", ""}}},
        {"", {{"Zustand", "", ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::from_text(c.text), c.rows) << c.text;

    // NaN is unequal to itself, so this case cannot stand in the table and its fields are checked
    // one by one.
    auto nan = lv::from_text("NaN °C");
    ASSERT_EQ(nan.size(), 1u);
    EXPECT_EQ(nan[0].name, "Temperatur");
    ASSERT_TRUE(std::holds_alternative<double>(nan[0].value));
    EXPECT_TRUE(std::isnan(std::get<double>(nan[0].value)));
}

// Bytes 0x7D and 0x80 under A5-04-01 give 125 / 250 * 100 = 50 % and 128 / 250 * 40 = 20.48 °C.
// Under A5-02-01 the scale runs backwards: -40 * 128 / 255 = -20.078 °C. The current clamp packs
// 12-bit channels after the first byte: 0x009 and 0x07B are 9 and 123, which the divisor x/10
// turns into 0.9 A and 12.3 A.
TEST(LiveValues, ProfileOrQuickDecoder) {
    const std::string r1 = "Button A0: \"Switch light off\" or \"Dim light up\" or \"Move blind open\"";
    const struct {
        const char* name;
        Erp1Telegram telegram;
        // No profile and an unknown code lead to the same result: both contact cases fall back to
        // the quick decoder's row.
        std::optional<std::string_view> eep;
        Rows rows;
    } cases[] = {
        {"no profile, no text", make_telegram(0xD2, {0x01}), std::nullopt, {}},
        {"quick decoder without profile", make_telegram(0xD5, {0x09}), std::nullopt, {{"Zustand", "Kontakt geschlossen", ""}}},
        {"unknown profile code", make_telegram(0xD5, {0x09}), "D5-00-99", {{"Zustand", "Kontakt geschlossen", ""}}},
        {"profile", make_telegram(0xA5, {0x00, 0x7D, 0x80, 0x08}), " a5-04-01",
         {{"LRN Bit", "Data telegram", ""}, {"Humidity", 50.0, "%"}, {"Temperature", 20.48, "°C"}, {"T-Sensor", "not available", ""}}},
        {"4BS teach-in without profile information", make_telegram(0xA5, {0x00, 0x00, 0x80, 0x00}), "A5-02-01",
         {{"LRN Bit", "Teach-in telegram", ""}, {"Temperature", -20.07843137254902, "°C"}}},
        {"4BS teach-in with profile information", make_telegram(0xA5, {0x08, 0x08, 0x80, 0x80}), "A5-02-01", {}},
        {"4BS shorter than 4 bytes", make_telegram(0xA5, {0x00, 0x00, 0x80}), "A5-02-01", {{"Temperature", -20.07843137254902, "°C"}}},
        {"profile without a matching case", make_telegram(0xF6, {0x30}, 0x00), "F6-02-01", {{"Zustand", "Mehrere Tasten gedrückt", ""}}},
        {"rocker by profile", make_telegram(0xF6, {0x30}, 0x30), "F6-02-01",
         {{"T21", 1.0, ""}, {"NU", 1.0, ""}, {"Rocker 1st action", r1, ""}, {"Energy Bow", "pressed", ""},
          {"Rocker 2nd action", "Button AI: \"Switch light on\" or \"Dim light down\" or \"Move blind closed\"", ""},
          {"2nd Action", "No 2nd action", ""}}},
        {"current clamp: channels divided, the divisor kept as a row", make_telegram(0xD2, {0x40, 0x00, 0x90, 0x7B, 0x00, 0x00}), "D2-32-02",
         {{"Power Fail", "False", ""}, {"Divisor", "x/10", ""}, {"Channel 1", 0.9, "A"}, {"Channel 2", 12.3, "A"}, {"Channel 3", 0.0, "A"}}},
        {"secure telegrams never by profile", make_telegram(0x30, {0x00, 0x7D, 0x80, 0x08}), "A5-04-01", {{"Zustand", "Verschlüsselt (Secure)", ""}}},
        {"secure teach-in", make_telegram(0x35, {0x00}), "D5-00-01", {{"Zustand", "Secure-Anlerntelegramm", ""}}},
        {"signal telegram", make_telegram(0xD0, {0x06, 0x50}), "D5-00-01", {}},
        {"universal teach-in", make_telegram(0xD4, {0x09}), "D5-00-01", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::datapoints(c.telegram, c.eep), c.rows) << c.name;
}

// The row needs RORG 0xD0, a first byte of 0x06 and a second byte from 0 to 100. The value 101
// gives no row instead of being capped, and bytes after the second are ignored.
TEST(LiveValues, Battery) {
    const struct {
        Erp1Telegram telegram;
        std::optional<DataPoint> row;
    } cases[] = {
        {make_telegram(0xD0, {0x06, 100}), DataPoint{"Batterie / Energiespeicher", 100.0, "%"}},
        {make_telegram(0xD0, {0x06, 0, 0xFF}), DataPoint{"Batterie / Energiespeicher", 0.0, "%"}},
        {make_telegram(0xD0, {0x06, 101}), std::nullopt},
        {make_telegram(0xD0, {0x07, 50}), std::nullopt},
        {make_telegram(0xD0, {0x06}), std::nullopt},
        {make_telegram(0xA5, {0x06, 50}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::battery(c.telegram), c.row) << razad_shared::esp3::to_hex(c.telegram.data);
}
