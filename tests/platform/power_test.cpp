/*
 * Decides from a folder of power supplies whether the machine runs on battery. Each case is
 * written out as attribute files and the answer compared with the expected one: a battery of the
 * machine itself counts, unless some other supply is online.
 */
#include "platform/power.h"

#include <gtest/gtest.h>

#include <map>

#include "support/support.h"

namespace {

// One power supply: its folder name and attribute files.
struct Supply {
    std::string name;
    std::map<std::string, std::string> attributes;
};

}  // namespace

TEST(Power, BatteryOnlyWithoutOnlineSupply) {
    const Supply battery{"BAT0", {{"type", "Battery"}, {"present", "1"}, {"status", "Discharging"}}};
    const Supply mains_on{"AC", {{"type", "Mains"}, {"online", "1"}}};
    const Supply mains_off{"AC", {{"type", "Mains"}, {"online", "0"}}};
    const Supply usb_on{"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}}};
    // Scope Device marks the battery of a peripheral, which does not power the machine.
    const Supply mouse{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"present", "1"}}};
    const Supply battery_gone{"BAT1", {{"type", "Battery"}, {"present", "0"}}};
    // Without a present file the battery is taken as being there.
    const Supply battery_no_present{"BAT0", {{"type", "Battery"}}};
    struct Case {
        const char* what;
        std::vector<Supply> supplies;
        bool on_battery;
    } cases[] = {
        {"laptop unplugged", {battery, mains_off}, true},
        {"laptop plugged in", {battery, mains_on}, false},
        {"charging over USB-C", {battery, mains_off, usb_on}, false},
        {"battery without present file", {battery_no_present}, true},
        {"desktop", {}, false},
        {"desktop with a wireless mouse", {mouse}, false},
        {"empty battery bay", {battery_gone, mains_off}, false},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so no supply of an earlier case remains.
        razad_test::TempDir root;
        for (const Supply& s : c.supplies)
            for (const auto& [file, text] : s.attributes) razad_test::write_text(root / s.name / file, text + "\n");
        EXPECT_EQ(razad_platform::on_battery(root.path()), c.on_battery) << c.what;
    }
    // A folder that does not exist counts as not on battery.
    EXPECT_FALSE(razad_platform::on_battery("/nicht/vorhanden"));
}
