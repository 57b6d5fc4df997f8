// The phone-pairing window: the link, the countdown, the item list and the window's frames.
#include <gtest/gtest.h>

#include "app/account/pairing.h"
#include "basis/widgets.h"
#include "support/headless.h"

using namespace veriroz_razad::pairing;
using namespace std::chrono_literals;
namespace model = razad_shared::model;

namespace {

// Only these four fields are set, so whatever else ScannedDevice holds keeps its default. A
// missing label or product is passed as std::nullopt, which is not the same as an empty text.
model::ScannedDevice device(std::string id, std::optional<std::string> label, std::optional<std::string> product,
                            std::string source) {
    model::ScannedDevice d;
    d.id = std::move(id);
    d.label = std::move(label);
    d.product = std::move(product);
    d.source = std::move(source);
    return d;
}

}  // namespace

TEST(Pairing, LinkAndLabels) {
    // No slash, one slash and three slashes at the end of the base give the same link, so trailing
    // slashes are stripped before the path is appended.
    for (const char* base : {"https://razad.example.ch", "https://razad.example.ch/", "https://razad.example.ch///"})
        EXPECT_EQ(link_for(base, "t-0AbC_9.~"), "https://razad.example.ch/app/pair#t-0AbC_9.~");
    // A token from the server cannot add to the link: everything beyond the safe characters is escaped.
    EXPECT_EQ(link_for("https://r.example", "a b#c/../d?e"), "https://r.example/app/pair#a%20b%23c%2F..%2Fd%3Fe");

    // The match is exact and case-sensitive. Anything but the three lower-case words, the empty
    // text included, becomes "Hand".
    EXPECT_STREQ(source_label("nfc"), "NFC");
    EXPECT_STREQ(source_label("usb"), "USB");
    EXPECT_STREQ(source_label("qr"), "QR");
    EXPECT_STREQ(source_label("NFC"), "Hand");
    EXPECT_STREQ(source_label(""), "Hand");

    // The label wins over the product. With neither, the text between the two double gaps is
    // empty, which leaves four blanks before the dot.
    EXPECT_EQ(item_line(device("0581A2C3", "Küche", "Taster", "nfc")), "0581A2C3  Küche  · NFC");
    EXPECT_EQ(item_line(device("0581A2C3", std::nullopt, "Taster", "qr")), "0581A2C3  Taster  · QR");
    EXPECT_EQ(item_line(device("0581A2C3", std::nullopt, std::nullopt, "x")), "0581A2C3    · Hand");
}

TEST(Pairing, Countdown) {
    razad_platform::ManualClock clock;
    Pairing p = Pairing::create("p-1", "Haus", "https://r.example/", "t-1", clock.now());
    EXPECT_EQ(p.link, "https://r.example/app/pair#t-1");
    ASSERT_TRUE(p.qr);
    EXPECT_EQ(countdown(remaining_seconds(p.expires, clock.now())), "Gültig noch 10:00 min");
    // After 300 ms, 599.7 s remain and 9:59 is shown: part seconds are cut off, not rounded.
    clock.advance(300ms);
    EXPECT_EQ(countdown(remaining_seconds(p.expires, clock.now())), "Gültig noch 9:59 min");
    clock.advance(std::chrono::seconds(540));
    EXPECT_EQ(countdown(remaining_seconds(p.expires, clock.now())), "Gültig noch 0:59 min");
    clock.advance(59s);
    EXPECT_EQ(countdown(remaining_seconds(p.expires, clock.now())), "Gültig noch 0:00 min");
    // In total 600.3 s have passed, 0.3 s beyond the ten minutes, and the rest stops at 0 instead
    // of going negative.
    clock.advance(1s);
    EXPECT_EQ(remaining_seconds(p.expires, clock.now()), 0);
}

TEST(Pairing, ItemsOncePerDevice) {
    razad_platform::ManualClock clock;
    Pairing p = Pairing::create("p-1", "Haus", "https://r.example", "t", clock.now());
    EXPECT_TRUE(p.add_item(device("A", std::nullopt, std::nullopt, "nfc")));
    // The id alone decides. A second scan with another label and source is refused and leaves the
    // first entry as it was.
    EXPECT_FALSE(p.add_item(device("A", "anders", std::nullopt, "qr")));
    EXPECT_TRUE(p.add_item(device("B", std::nullopt, std::nullopt, "qr")));
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].source, "nfc");
}

// Frames while the link is valid ask for a repaint each second; an expired pairing stays, offers
// a new one and asks for none.
TEST(Pairing, WindowFrames) {
    Headless gui({}, {1280, 820}, false);
    razad_platform::ManualClock clock;
    Pairing p = Pairing::create("p-1", "Haus", "https://r.example", "t", clock.now());
    p.add_item(device("0581A2C3", "Küche", std::nullopt, "nfc"));
    (void)razad_basis::widgets::take_repaint_deadline();
    gui.frame([&] { EXPECT_FALSE(p.window(clock.now())); });
    EXPECT_TRUE(razad_basis::widgets::take_repaint_deadline());
    // There is no margin on top of kValidity, so this very instant must already behave as expired.
    clock.advance(kValidity);
    gui.frame([&] { EXPECT_FALSE(p.window(clock.now())); });
    EXPECT_FALSE(razad_basis::widgets::take_repaint_deadline());
}
