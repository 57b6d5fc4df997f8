#include "platform/seal.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/dirs.h"
#include "platform/files.h"

namespace razad_platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

// Clears the key from memory when it goes out of scope.
struct KeyGuard {
    Key& key;
    ~KeyGuard() { OPENSSL_cleanse(key.data(), key.size()); }
};

Error key_error(const fs::path& path, const std::string& cause) {
    return fail("Schlüssel nicht verfügbar: " + path.string() + ": " + cause);
}

Status read_key(const fs::path& path, Key& key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return key_error(path, errno_text(errno));
    std::size_t got = 0;
    bool longer = false;
    for (;;) {
        unsigned char extra;
        ssize_t r = got < kKeySize ? ::read(fd, key.data() + got, kKeySize - got) : ::read(fd, &extra, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (got == kKeySize) {
            longer = true;
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    if (got != kKeySize || longer) return key_error(path, "Schlüsseldatei beschädigt");
    return {};
}

// Writes a new random key to `path` unless a key exists there already. The key is written to a
// private temporary file first and then linked to its name, so no other process ever sees a
// partly written key and an existing key is never replaced.
Status create_key(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return key_error(path, ec.message());
    Key fresh;
    KeyGuard guard{fresh};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        return key_error(path, "kein Zufall verfügbar");
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.data()), fresh.size());
    const auto pieces = std::span(&bytes, 1);

    fs::path tmp = temp_sibling(path);
    if (int err = write_new_file(tmp, pieces, 0600)) return key_error(path, errno_text(err));
    int linked = ::link(tmp.c_str(), path.c_str());
    int err = errno;
    ::unlink(tmp.c_str());
    if (linked == 0 || err == EEXIST) return {};
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return key_error(path, errno_text(err));

    // The file system has no hard links: create the key file in place, exclusively.
    err = write_new_file(path, pieces, 0600);
    if (err != 0 && err != EEXIST) return key_error(path, errno_text(err));
    return {};
}

// The current user's key, created on first use.
Status load_key(Key& key) {
    auto path = seal_key_path();
    if (!path) return std::move(path).take_error();
    static std::mutex creating;  // one creator per process; other processes are handled by link()
    std::lock_guard lock(creating);
    // The key is written once and never replaced, so its leftovers (copies of a key) are looked for
    // when it is first used.
    static fs::path* const swept = new fs::path;  // never destroyed: sealing threads may outlive main
    if (*swept != *path) {
        remove_stale_siblings(*path);
        *swept = *path;
    }
    if (::access(path->c_str(), F_OK) != 0 && errno == ENOENT) {
        if (auto created = create_key(*path); !created) return created;
    }
    return read_key(*path, key);
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes_of(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Runs a cipher update over `from` into `to` in pieces small enough for its int lengths; GCM
// writes exactly as many bytes as it reads.
template <class Update>
bool in_chunks(std::string_view from, unsigned char* to, Update update) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    for (std::size_t at = 0; at < from.size(); at += kChunk) {
        int n = static_cast<int>(std::min(kChunk, from.size() - at));
        int len = 0;
        if (update(to + at, &len, bytes_of(from) + at, n) != 1 || len != n) return false;
    }
    return true;
}

Error unseal_error() { return fail("Daten passen nicht zum Schlüssel dieses Benutzers oder sind beschädigt"); }

// Decrypts the body of a sealed blob (at least nonce and tag long) into `out`, which may be the
// body itself, and checks the tag.
Status open_blob(std::string_view blob, unsigned char* out) {
    Key key;
    KeyGuard guard{key};
    if (auto loaded = load_key(key); !loaded) return loaded;
    std::string_view body = blob.substr(kNonceSize, blob.size() - kNonceSize - kTagSize);
    std::array<unsigned char, kTagSize> tag;
    blob.copy(reinterpret_cast<char*>(tag.data()), kTagSize, blob.size() - kTagSize);
    Ctx ctx(EVP_CIPHER_CTX_new());
    int tail = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes_of(blob)) != 1 ||
        !in_chunks(body, out, [&](unsigned char* to, int* len, const unsigned char* from, int n) {
            return EVP_DecryptUpdate(ctx.get(), to, len, from, n);
        }) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + body.size(), &tail) != 1)
        return unseal_error();
    return {};
}

}  // namespace

Result<fs::path> seal_key_path() {
    auto base = local_data_dir();
    if (!base) return fail("Kein Ordner für lokale Daten bekannt (LOCALAPPDATA, XDG_DATA_HOME und HOME fehlen)");
    return *base / "VeRiroz Razad" / "seal.key";
}

Result<std::string> seal(std::string_view bytes) {
    Key key;
    KeyGuard guard{key};
    if (auto loaded = load_key(key); !loaded) return std::move(loaded).take_error();

    std::string out(kNonceSize + bytes.size() + kTagSize, '\0');
    unsigned char* nonce = bytes_of(out);
    unsigned char* body = nonce + kNonceSize;
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return fail("Versiegeln fehlgeschlagen: kein Zufall verfügbar");
    Ctx ctx(EVP_CIPHER_CTX_new());
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        !in_chunks(bytes, body, [&](unsigned char* to, int* len, const unsigned char* from, int n) {
            return EVP_EncryptUpdate(ctx.get(), to, len, from, n);
        }) ||
        EVP_EncryptFinal_ex(ctx.get(), body + bytes.size(), &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + bytes.size()) != 1)
        return fail("Versiegeln fehlgeschlagen");
    return out;
}

Result<std::string> unseal(std::string_view blob) {
    if (blob.size() < kNonceSize + kTagSize) return fail("Daten unvollständig");
    std::string out(blob.size() - kNonceSize - kTagSize, '\0');
    if (auto opened = open_blob(blob, bytes_of(out)); !opened) {
        OPENSSL_cleanse(out.data(), out.size());
        return std::move(opened).take_error();
    }
    return out;
}

Status unseal_in_place(std::string& buffer, std::size_t offset) {
    std::string_view blob = std::string_view(buffer).substr(std::min(offset, buffer.size()));
    if (blob.size() < kNonceSize + kTagSize) {
        buffer.clear();
        return fail("Daten unvollständig");
    }
    std::size_t body = offset + kNonceSize;
    if (auto opened = open_blob(blob, bytes_of(buffer) + body); !opened) {
        OPENSSL_cleanse(buffer.data(), buffer.size());
        buffer.clear();
        return opened;
    }
    buffer.resize(buffer.size() - kTagSize);
    buffer.erase(0, body);
    return {};
}

}  // namespace razad_platform
