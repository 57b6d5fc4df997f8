/*
 * Makes a certificate authority with OpenSSL and puts a TLS server in front of a plain loopback
 * port. The authority signs a server certificate and writes its own to a file for clients; the
 * front loads the server's certificate and key into its context. One thread accepts connections,
 * and each connection gets a thread that passes bytes both ways. A mutex guards the lists of
 * sockets and threads, through which the destructor wakes and joins them.
 */
#include "support/tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace razad_test {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("TLS-Testumgebung: ") + what);
}

EVP_PKEY* new_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "Schlüssel");
    return key;
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are handed over because values such as "hash" and "keyid:always" are
    // worked out from these certificates.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "Zertifikatserweiterung");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `cn`, signed by `issuer_key` (self-signed when `issuer` is null).
X509* new_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, long serial) {
    X509* cert = X509_new();
    // The version field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // Without an issuer the certificate is its own signer, so its subject name must be filled in
    // before it is copied as the issuer name.
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (issuer) {
        add_ext(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_ext(cert, signer, NID_key_usage, "critical,digitalSignature");
        add_ext(cert, signer, NID_ext_key_usage, "serverAuth");
        // Clients compare the host they connect to with these entries, and an address in a URL
        // needs the IP form.
        add_ext(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
        add_ext(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_ext(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // This comes before the authority identifier, which is taken from the signer's subject
    // identifier; in a self-signed certificate that is the one added here.
    add_ext(cert, signer, NID_subject_key_identifier, "hash");
    add_ext(cert, signer, NID_authority_key_identifier, "keyid:always");
    // Signed last, since the signature covers all the fields and extensions set above.
    check(X509_sign(cert, issuer_key, EVP_sha256()) > 0, "Signatur");
    return cert;
}

}  // namespace

// Owns the four OpenSSL objects. The free functions accept null, so when the constructor of TestCa
// throws half way, whatever was stored here is still freed.
struct TestCa::Keys {
    EVP_PKEY* ca_key = nullptr;
    X509* ca = nullptr;
    EVP_PKEY* server_key = nullptr;
    X509* server = nullptr;
    ~Keys() {
        X509_free(server);
        EVP_PKEY_free(server_key);
        X509_free(ca);
        EVP_PKEY_free(ca_key);
    }
};

TestCa::TestCa() : keys_(std::make_unique<Keys>()) {
    keys_->ca_key = new_key();
    keys_->ca = new_cert(keys_->ca_key, "Razad Test-CA", nullptr, keys_->ca_key, 1);
    keys_->server_key = new_key();
    keys_->server = new_cert(keys_->server_key, "127.0.0.1", keys_->ca, keys_->ca_key, 2);
    ca_file_ = dir_ / "ca.pem";
    std::FILE* f = std::fopen(ca_file_.c_str(), "w");
    check(f != nullptr, "CA-Datei");
    PEM_write_X509(f, keys_->ca);
    std::fclose(f);
}

// Defaulted here, where Keys is complete; the unique_ptr could not delete it from the header.
TestCa::~TestCa() = default;

struct TlsFront::Context {
    SSL_CTX* ctx = nullptr;
    ~Context() { SSL_CTX_free(ctx); }
};

TlsFront::TlsFront(const TestCa& ca, unsigned short backend_port)
    : context_(std::make_unique<Context>()), backend_(backend_port) {
    // OpenSSL writes to the socket with write(): a client that went away must not end the tests.
    ::signal(SIGPIPE, SIG_IGN);
    context_->ctx = SSL_CTX_new(TLS_server_method());
    check(context_->ctx != nullptr, "SSL_CTX");
    // The context takes its own references to certificate and key, so it does not depend on `ca`
    // living on.
    check(SSL_CTX_use_certificate(context_->ctx, ca.keys().server) == 1, "Serverzertifikat");
    check(SSL_CTX_use_PrivateKey(context_->ctx, ca.keys().server_key) == 1, "Serverschlüssel");

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(listener_ >= 0, "Socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    check(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
    check(::listen(listener_, 64) == 0, "listen");
    // The address was bound with port 0, which lets the system pick a free one; the socket is
    // asked which it got.
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters: the flag is set before the shutdown wakes the acceptor, and the acceptor is
// joined before the lists are emptied, so no connection can be added afterwards.
TlsFront::~TlsFront() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Only shut down, which wakes a relay blocked on the socket; closing is left to the relay.
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
        threads = std::move(connections_);
    }
    // Joined without the lock, because each relay takes mutex_ at its end to remove its sockets
    // and would otherwise wait forever.
    for (auto& t : threads) t.join();
}

std::string TlsFront::base() const { return "https://127.0.0.1:" + std::to_string(port_); }

void TlsFront::accept_loop() {
    while (!stopping_) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_) return;
            continue;
        }
        std::lock_guard lock(mutex_);
        // Stopping may have begun while accept4 was returning; such a connection is dropped
        // instead of getting a thread.
        if (stopping_) {
            ::close(fd);
            return;
        }
        open_fds_.push_back(fd);
        connections_.emplace_back([this, fd] { relay(fd); });
    }
}

void TlsFront::relay(int client) {
    int backend = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    {
        std::lock_guard lock(mutex_);
        open_fds_.push_back(backend);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(backend_);
    int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(backend, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL* ssl = SSL_new(context_->ctx);
    SSL_set_fd(ssl, client);
    // The backend is connected first: if that fails, no handshake takes place and the client just
    // sees the connection close.
    bool up = ::connect(backend, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && SSL_accept(ssl) == 1;
    char buf[65536];
    while (up && !stopping_) {
        pollfd fds[2] = {{client, POLLIN, 0}, {backend, POLLIN, 0}};
        // Bytes OpenSSL has already decrypted are invisible to poll, so it is skipped while some
        // are pending; revents then stay 0 and the backend waits for a later round. The 200 ms
        // limit lets an idle relay notice stopping_.
        if (SSL_pending(ssl) == 0 && ::poll(fds, 2, 200) < 0) break;
        if (SSL_pending(ssl) > 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) {
                int err = SSL_get_error(ssl, n);
                if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) continue;
                break;
            }
            if (!send_all(backend, buf, static_cast<std::size_t>(n))) break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(backend, buf, sizeof buf, 0);
            // The end of either side ends the whole relay; a half-closed connection is not kept
            // up.
            if (n <= 0) break;
            if (SSL_write(ssl, buf, static_cast<int>(n)) <= 0) break;
        }
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    // Closing and removing happen under one lock, so the destructor cannot shut down a descriptor
    // number that was closed here and reused elsewhere.
    std::lock_guard lock(mutex_);
    for (int fd : {client, backend}) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        std::erase(open_fds_, fd);
    }
}

}  // namespace razad_test
