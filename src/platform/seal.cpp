#include "platform/seal.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool write_all(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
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

    fs::path tmp = path;
    tmp += '.';
    tmp += random_hex(8);
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return key_error(path, errno_text(errno));
    bool ok = write_all(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        return key_error(path, errno_text(err));
    }
    int linked = ::link(tmp.c_str(), path.c_str());
    err = errno;
    ::unlink(tmp.c_str());
    if (linked == 0 || err == EEXIST) return {};
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return key_error(path, errno_text(err));

    // The file system has no hard links: create the key file in place, exclusively.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno == EEXIST ? Status{} : key_error(path, errno_text(errno));
    ok = write_all(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        return key_error(path, errno_text(err));
    }
    return {};
}

// The current user's key, created on first use.
Status load_key(Key& key) {
    auto path = seal_key_path();
    if (!path) return std::move(path).take_error();
    static std::mutex creating;  // one creator per process; other processes are handled by link()
    std::lock_guard lock(creating);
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

Error unseal_error() { return fail("Daten passen nicht zum Schlüssel dieses Benutzers oder sind beschädigt"); }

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
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail("Daten zu gross zum Versiegeln");

    std::string out(kNonceSize + bytes.size() + kTagSize, '\0');
    unsigned char* nonce = bytes_of(out);
    unsigned char* body = nonce + kNonceSize;
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return fail("Versiegeln fehlgeschlagen: kein Zufall verfügbar");
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &len, bytes_of(bytes), static_cast<int>(bytes.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + bytes.size()) != 1)
        return fail("Versiegeln fehlgeschlagen");
    return out;
}

Result<std::string> unseal(std::string_view blob) {
    if (blob.size() < kNonceSize + kTagSize) return fail("Daten unvollständig");
    if (blob.size() - kNonceSize - kTagSize > static_cast<std::size_t>(INT32_MAX)) return unseal_error();
    Key key;
    KeyGuard guard{key};
    if (auto loaded = load_key(key); !loaded) return std::move(loaded).take_error();

    std::string_view nonce = blob.substr(0, kNonceSize);
    std::string_view body = blob.substr(kNonceSize, blob.size() - kNonceSize - kTagSize);
    std::string tag(blob.substr(blob.size() - kTagSize));
    std::string out(body.size(), '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int tail = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes_of(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes_of(out), &len, bytes_of(body), static_cast<int>(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes_of(out) + len, &tail) != 1) {
        OPENSSL_cleanse(out.data(), out.size());
        return unseal_error();
    }
    return out;
}

}  // namespace razad_platform
