/*
 * Carries the outcome of a fallible call as either a value or an `Error`. Both convert implicitly,
 * so a function can return its plain value or `fail(...)` directly. Callers test `ok()` before
 * they touch the value or the message. The `void` form has no value to store and keeps a flag
 * beside its text instead of a variant.
 */
#pragma once
// Result<T>: a value or a German, user-facing message. Fallible operations return it; nothing
// is thrown across module boundaries.
#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace razad_platform {

// A failure: the user-facing German message ("Datei nicht lesbar: …").
struct Error {
    std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(const T& value) : v_(std::in_place_index<0>, value) {}
    Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}
    // Takes whatever T can be built from, such as a string literal for `Result<std::string>`; the
    // exclusions leave T, Error and Result itself to the other constructors.
    template <class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::decay_t<U>, T> &&
                 !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result>)
    Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // With asserts compiled out, `std::get` throws `std::bad_variant_access` on a failed result.
    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { assert(!ok()); return std::get<1>(v_).message; }
    // Lets a caller pass a failure on as a Result of another type.
    Error take_error() && { return std::get<1>(std::move(v_)); }

    T value_or(T fallback) const& { return ok() ? std::get<0>(v_) : std::move(fallback); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { assert(failed_); return error_; }
    Error take_error() && { return Error{std::move(error_)}; }

private:
    std::string error_;
    // Kept apart from the text, so a failure with an empty message still counts.
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace razad_platform
