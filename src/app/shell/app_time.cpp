/*
 * Turns clock values, ISO time texts and caught exceptions into short texts for display. Input
 * that cannot be shown gives a dash, an empty string or "unbekannt", so callers need no checks of
 * their own.
 */
#include "app/shell/app_time.h"

#include <cstdio>
#include <stdexcept>

namespace veriroz_razad::app {

std::string panic_text(std::exception_ptr payload) {
    try {
        // The type behind an exception_ptr can only be found by throwing it again. A null payload
        // skips this and ends at "unbekannt".
        if (payload) std::rethrow_exception(payload);
    } catch (const char* text) {
        // A thrown null pointer must not reach the std::string constructor; it falls through to
        // the last return.
        if (text) return text;
    } catch (const std::string& text) {
        return text;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unbekannt";
}

namespace {

// A position at which UTF-8 text may be cut: its end, or a byte that starts a character.
bool boundary(std::string_view s, std::size_t i) {
    return i == s.size() || (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80);
}

}  // namespace

std::string short_time(std::string_view text) {
    if (text.size() < 16) return "\u2013";
    // These are the edges of the pieces cut out below, so that no substr can split a character.
    for (std::size_t i : {4, 5, 7, 8, 10, 11, 16})
        if (!boundary(text, i)) return "\u2013";
    std::string out;
    out.reserve(16);
    out.append(text.substr(8, 2)).append(".").append(text.substr(5, 2)).append(".");
    out.append(text.substr(0, 4)).append(" ").append(text.substr(11, 5));
    return out;
}

std::int32_t current_year() { return razad_platform::local_now().year; }

std::string now_utc() { return razad_platform::now_utc(); }

std::string clock_text(const razad_platform::DateTime& t, ClockDigits digits) {
    // Second 60 passes as a leap second. The ranges also keep each field at two digits, which buf
    // relies on.
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60) return {};
    char buf[16];
    switch (digits) {
    case ClockDigits::Minutes:
        std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
        break;
    case ClockDigits::Seconds:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        break;
    case ClockDigits::Tenths:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%u", t.hour, t.minute, t.second,
                      (t.nanosecond % 1000000000u) / 100000000u);
        break;
    }
    return buf;
}

std::string clock_now() { return clock_text(razad_platform::local_now(), ClockDigits::Minutes); }

}  // namespace veriroz_razad::app
