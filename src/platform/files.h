#pragma once
// Reading and atomically replacing files.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace razad_platform {

// Replaces `path` with `bytes`: writes a unique sibling "<stem>.<32 random hex>.tmp", flushes it to
// disk and renames it over the target. Missing parent folders are created. On any failure the old
// file stays as it was and the temporary file is removed. `mode` is the new file's permission
// (0600 for secrets).
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// The whole file; fails with "Datei nicht lesbar: <path>: <cause>".
Result<std::string> read_file(const std::filesystem::path& path);

// The first line of a small text file (a kernel attribute such as "/sys/…/online") without its
// line break; empty when the file cannot be read.
std::string first_line(const std::filesystem::path& path);

// `n` random bytes from the kernel as lower-case hex (2n digits).
std::string random_hex(std::size_t n_bytes);

// The cause text of an errno value, in German where the program words it itself.
std::string errno_text(int err);

}  // namespace razad_platform
