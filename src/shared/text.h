#pragma once
// Small helpers for UTF-8 text as the user sees it.
#include <cstddef>
#include <string_view>

namespace razad_shared::text {

// Number of characters (Unicode scalar values) of UTF-8 text: every byte that does not continue
// a sequence starts one.
std::size_t char_count(std::string_view s);

// The text without leading and trailing Unicode white space.
std::string_view trim(std::string_view s);

}  // namespace razad_shared::text
