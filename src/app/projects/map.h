#pragma once
// The address map of the detail pane: its link to the public map search page.
#include <string>
#include <string_view>

namespace veriroz_razad::app {

// The public map search page; the address goes into the query key "query" under "/search".
inline constexpr std::string_view kMapSearchBase = "https://www.openstreetmap.org";

// The text form-encoded byte by byte over its UTF-8 form: ASCII letters, digits and "-", ".", "_",
// "~" stay, a space becomes "+", every other byte "%" and two upper-case hexadecimal digits.
std::string form_encode(std::string_view text);

// The search page's address for the project's address (untrimmed).
std::string map_search_url(std::string_view address);

}  // namespace veriroz_razad::app
