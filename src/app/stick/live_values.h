#pragma once
// The value rows of a received telegram for the live tab: through the sender's profile when one
// applies, otherwise read back from the quick decoder's text; and the energy row of a signal
// telegram.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/eep_db.h"
#include "shared/esp3.h"

namespace veriroz_razad::live_values {

using razad_shared::eep_db::Value;

// One row: label, value, unit symbol.
struct DataPoint {
    std::string name;
    Value value;
    std::string unit;
    bool operator==(const DataPoint&) const = default;
};

// The rows of a telegram of a sender with the given profile code (or none).
std::vector<DataPoint> datapoints(const razad_shared::esp3::Erp1Telegram& telegram, std::optional<std::string_view> eep);

// The energy level of a signal telegram ("Batterie / Energiespeicher", 0 to 100 %), or none.
std::optional<DataPoint> battery(const razad_shared::esp3::Erp1Telegram& telegram);

// One row per " · "-separated piece of a quick-decoder text.
std::vector<DataPoint> from_text(std::string_view text);

// The German name of a value with this unit ("°C" gives "Temperatur"; unknown units "Wert").
std::string_view name_for_unit(std::string_view unit);

}  // namespace veriroz_razad::live_values
