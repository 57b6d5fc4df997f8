#pragma once
// Building a request or an answer from one of its kinds without compiling the variant's
// construction in every file that builds one: the header finds the kind's index at compile time
// and hands the value over by address; the one source of the request or answer moves it into
// place through a table with one entry per kind (`kind_builders`).
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace veriroz_razad::api {

// The index of T among the alternatives of the variant V, their count when T is none of them.
template <class T, class V>
inline constexpr std::size_t kind_index = 0;
template <class T, class... A>
inline constexpr std::size_t kind_index<T, std::variant<A...>> = [] {
    constexpr bool same[] = {std::is_same_v<T, A>...};
    std::size_t i = 0;
    while (i < sizeof...(A) && !same[i]) ++i;
    return i;
}();

// T is one of the alternatives of the variant V.
template <class T, class V>
concept KindOf = kind_index<T, V> < std::variant_size_v<V>;

// The variant V holding the value of its alternative I that `value` points to, moved out of it.
template <class V, std::size_t I>
V build_kind(void* value) {
    return V(std::in_place_index<I>, std::move(*static_cast<std::variant_alternative_t<I, V>*>(value)));
}

// `build_kind` of every alternative of V, by index; for the one source that builds V.
template <class V>
constexpr auto kind_builders() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<V (*)(void*), sizeof...(I)>{&build_kind<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>{});
}

}  // namespace veriroz_razad::api
