#pragma once
// The user manual "Benutzerhandbuch.pdf": beside the program, or fetched once from the server into
// the configuration folder in the background at start, and opened with the desktop's program for
// PDF files. `open_file` is the program's general way to hand a file or folder to the desktop.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/api/http.h"
#include "platform/result.h"

namespace veriroz_razad::manual {

using razad_platform::Status;

inline constexpr std::string_view kFileName = "Benutzerhandbuch.pdf";
// The largest manual accepted, in bytes.
inline constexpr std::uint64_t kMaxBytes = 200ull * 1024 * 1024;

// "Benutzerhandbuch.pdf" in the configuration folder (it need not exist); none without one.
std::optional<std::filesystem::path> downloaded();

// The manual to open: beside the program, else the downloaded one; only a file counts (links are
// followed); none when neither place holds one.
std::optional<std::filesystem::path> path();
// The same with the two places given.
std::optional<std::filesystem::path> find(const std::optional<std::filesystem::path>& program_folder,
                                          const std::optional<std::filesystem::path>& download);

// The server address without trailing "/", followed by "/handbuch.pdf".
std::string address_of(std::string_view server);

// When no manual exists and the server address is an https address, starts one detached thread
// that downloads the manual into the configuration folder; returns at once. `options` may name
// the authorities to trust (tests).
void ensure(std::string server, http::Options options = {});

// The download itself: GET within 30 s, a body that starts with "%PDF" and is at most `limit`
// bytes long, streamed into "<target>.part" and moved to `target` only when complete. Nothing
// stays behind on failure.
Status download(const std::string& address, const std::filesystem::path& target, http::Options options = {},
                std::uint64_t limit = kMaxBytes);

// Opens the manual; "Handbuch noch nicht vorhanden (wird beim nächsten Start geladen)" without
// one.
Status open();

// Hands a file or folder to the desktop's program for it; "Kein Programm zum Öffnen von {path}
// gefunden" when that fails.
Status open_file(const std::filesystem::path& target);

}  // namespace veriroz_razad::manual
