#pragma once
// Time and failure texts of the application: time stamps for the server and the offline copies,
// clock times for the status line and the lists, the date of server time stamps, and the text of a
// failure caught at the outermost frame of a background job. None of them fails.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace veriroz_razad::app {

// The message a caught failure carries: the text of a thrown string literal, string or standard
// exception; "unbekannt" for anything else.
std::string panic_text(std::exception_ptr payload);

// "17.05.2024 08:03" from an ISO date-time text ("2024-05-17T08:03:12Z"), cut at fixed byte
// positions without checking digits or converting the zone; "–" when the text is shorter than 16
// bytes or a cut would split a UTF-8 character.
std::string short_time(std::string_view text);

// The year of the local date (of the UTC date when the local offset is unknown).
std::int32_t current_year();

// The current UTC time as RFC 3339 text, a fraction of a second only when it is not zero; empty
// when it cannot be formatted.
std::string now_utc();

// How much of the time of day a clock text shows.
enum class ClockDigits { Minutes, Seconds, Tenths };

// "09:05", "09:05:07" or "09:05:07.4" (tenths cut, not rounded); empty for an impossible time.
std::string clock_text(const razad_platform::DateTime& time, ClockDigits digits);

// The local clock time now (UTC when the local offset is unknown) as hours and minutes.
std::string clock_now();

}  // namespace veriroz_razad::app
