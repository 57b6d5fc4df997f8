#pragma once
// The signal scale: colours and grades of a dBm value against a reception threshold. Callers pass
// the project's effective threshold (`model::effective_threshold`).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace razad_shared::rssi {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The five stops t−15, t−6, t, t+9, t+20, ascending (limited to the 32-bit range).
std::array<std::int32_t, 5> scale_domain(std::int32_t threshold);

// The colour of a value on the five-stop scale from red (weak) to green (strong); a value that
// is not finite gets the weakest colour.
Rgb rssi_rgb(float dbm, std::int32_t threshold);

// The same scale for one threshold, set up once for colouring many values.
class RgbScale {
public:
    explicit RgbScale(std::int32_t threshold);
    Rgb operator()(float dbm) const;
    // The colour of every value into `out` (as long as `dbm`), as the call above gives it, several
    // values at a time where the processor allows.
    void colours(std::span<const float> dbm, std::span<Rgb> out) const;

private:
    std::array<float, 5> stops_{};
};

enum class Grade : std::uint8_t { Excellent, Good, Marginal, Critical, NoValues };

// The grade of a value: −65 and above is excellent whatever the threshold, then good from the
// threshold, marginal from 8 below it, else critical.
Grade grade(std::optional<std::int32_t> dbm, std::int32_t threshold);

// "Ausgezeichnet", "Bestanden (Gut)", "Grenzwertig", "Kritisch", "Keine Werte".
std::string_view label(Grade grade);

// The text colour of a grade: green for excellent and good, amber, red, and slate grey without values.
Rgb grade_rgb(Grade grade);

}  // namespace razad_shared::rssi
