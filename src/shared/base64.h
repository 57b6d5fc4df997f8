#pragma once
// Base64 with the standard alphabet ("A"–"Z", "a"–"z", "0"–"9", "+", "/") and "=" padding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace razad_shared::base64 {

// The bytes as Base64 text, padded to a multiple of four characters.
std::string encode(std::string_view bytes);

// The bytes of padded Base64 text; none when the text is not: a length that is no multiple of
// four, a character outside the alphabet, padding anywhere but at the end, or bits left over in
// the last character.
std::optional<std::string> decode(std::string_view text);

// How many bytes `decode` would give, without making them; none when it would give none.
std::optional<std::size_t> decoded_size(std::string_view text);

}  // namespace razad_shared::base64
