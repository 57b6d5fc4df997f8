#pragma once
// Sealing bytes for the current user: only this user, with this user's key, can unseal them.
//
// AES-256-GCM with a random 32-byte key kept in "<local data>/VeRiroz Razad/seal.key" (mode 0600,
// created on first use, never logged). A sealed blob is the 12-byte nonce, the ciphertext and the
// 16-byte authentication tag. A blob sealed with another key, altered or cut short does not
// unseal. Callers put their own message in front of the error texts.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace razad_platform {

// The key file of the current user; fails when no local data folder is known.
Result<std::filesystem::path> seal_key_path();

// Seals `bytes` with the current user's key (created on first use).
Result<std::string> seal(std::string_view bytes);

// The bytes sealed in `blob`.
Result<std::string> unseal(std::string_view blob);

// Unseals the blob that fills `buffer` from `offset` on without a second buffer: afterwards
// `buffer` holds only the unsealed bytes (cleared on failure).
Status unseal_in_place(std::string& buffer, std::size_t offset);

}  // namespace razad_platform
