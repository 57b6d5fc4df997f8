#pragma once
// Small text helpers shared by every layer.
#include <string_view>

namespace razad_shared::text {

// Whether the code point counts as white space (the Unicode White_Space property).
bool is_space(char32_t c);

// `s` without leading and trailing Unicode white space. Invalid UTF-8 is never trimmed.
std::string_view trim(std::string_view s);

}  // namespace razad_shared::text
