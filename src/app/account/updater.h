#pragma once
// The client updater: downloads the release the server offers (https only, SHA-256 checked, into
// a private temporary folder), and replaces the program's own file with it (a temporary sibling
// with the executable bit, checked again, renamed over the program; the old file is put back on
// any failure), then starts the new version. The next start removes the old file. This platform
// has no installer: only the portable program file is installed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/api/http.h"
#include "app/api/transfer.h"
#include "platform/result.h"

namespace veriroz_razad::updater {

using razad_platform::Result;
using razad_platform::Status;

// The largest accepted file, in bytes.
inline constexpr std::uint64_t kMaxBytes = 314'572'800;

// The name of the downloaded file: "VeRiroz-Razad-Setup" when the address contains it, else
// "veriroz-razad", then "-" and the release tag with everything but ASCII letters, digits and "."
// removed.
std::string file_name(std::string_view address, std::string_view release);

// Whether the SHA-256 (lower-case hex) matches the expected text: same length and equal without
// regard to the case of ASCII letters, after trimming white space from the expected text. An
// empty expected text never matches.
bool checksum_matches(std::string_view actual, std::string_view expected);

// The SHA-256 of a file's content as it is on disk.
Result<std::string> file_sha256(const std::filesystem::path& file);

// Downloads `address` (https only) with the worker's client, counting the bytes in `progress`,
// checks the body's SHA-256 against `sha256` and writes it to a new file in a private temporary
// folder, whose content is checked once more. Returns that file's path. A body above `limit`
// bytes is refused: before reading when its length is announced, else once it passes the limit.
Result<std::string> download(http::Client& client, const std::shared_ptr<transfer::TransferProgress>& progress,
                             std::string_view address, std::string_view sha256, std::string_view release,
                             std::uint64_t limit = kMaxBytes);

// The installer's parameters: "/SERVER=" and the address for an https address without a double
// quote, else none.
std::string installer_parameters(std::string_view server);

// Starts a downloaded installer. There are no installers on this platform: always fails.
Status launch(const std::string& path, std::string_view server);

// The file the running program is moved to while its successor takes its place ("razad" →
// "razad.old", "app.exe" → "app.old.exe").
std::filesystem::path old_path(const std::filesystem::path& program);

// Puts the downloaded file in place of `program`: copied to a temporary sibling with mode 0755,
// flushed, its SHA-256 checked against `sha256`, then renamed over the program; the old program
// stays beside it as `old_path(program)`. On any failure the program file is as it was.
Status replace_program(const std::filesystem::path& program, const std::filesystem::path& downloaded,
                       std::string_view sha256);

// `replace_program` on the running program, then starts the new version. When it cannot be
// started, the old program is put back.
Status replace_and_restart(const std::string& path, std::string_view sha256);
// The same for the program file `program`.
Status replace_and_restart(const std::string& path, std::string_view sha256, const std::filesystem::path& program);

// Removes the old program file a previous update left beside `program` (the running program when
// none is given); every failure is ignored.
void cleanup_old(const std::filesystem::path& program);
void cleanup_old();

// Whether an empty file can be created in `folder`.
bool probe_folder(const std::filesystem::path& folder);
// Whether the running program's folder is writable (probed on every call).
bool probe_replace_self();
// `probe_replace_self`, probed once per run.
bool can_replace_self();

}  // namespace veriroz_razad::updater
