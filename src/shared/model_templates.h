#pragma once
// A report letterhead that a company keeps on the server for all its users; the list travels
// as a whole (a JSON array of these records).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/json.h"

namespace razad_shared::model {

// No signer and no signature image: those stay with each user's local template.
struct SharedTemplate {
    // The key of the entry in the list.
    std::string name;
    std::string company;
    // Lines separated by line feeds.
    std::string contact;
    // Head band colour: red, green, blue.
    std::array<std::uint8_t, 3> accent{15, 23, 42};
    // The logo image file as Base64 text (standard alphabet); left out when none.
    std::optional<std::string> logo;
    std::string footer;
    // The report ends with a closing page for a signature.
    bool signature = false;
    std::string place;

    bool operator==(const SharedTemplate&) const = default;
    static constexpr std::string_view json_name = "SharedTemplate";
    static constexpr bool json_counted_array = true;
    template <class R = SharedTemplate>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("name", &R::name, required),
                          field("company", &R::company),
                          field("contact", &R::contact),
                          field("accent", &R::accent),
                          field("logo", &R::logo, skip_default),
                          field("footer", &R::footer),
                          field("signature", &R::signature),
                          field("place", &R::place)};
    }
};

}  // namespace razad_shared::model
